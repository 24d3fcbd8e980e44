#include "window/virtual_sensor_editor_model.h"

#include <gtest/gtest.h>

#include "store/sqlite.h"
#include "window/object_editor_fixture.h"

namespace tv::window {
namespace {

// A stored sum renamed: its chart lines and the report drawn from one of them take the new name,
// a line the user named otherwise keeps its name.
TEST(VirtualSensorListModel, RenamingAVirtualSensorRenamesItsChartLines) {
    test::WindowFolder folder;
    {
        Editor e(folder);
        e.sensor("QX-145", "300301", "Бак");
        e.sensor("QX-130", "300302", "Бак 2");
        VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
        v.setName("Оба бака");
        v.tick(0, true);
        v.tick(1, true);
        ASSERT_TRUE(v.confirm());
        e.model->reportList().add("По топливу");
        e.model->reportList().chooseSource(0, e.model->reportList().sources(0)[2]);  // the sum
        ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved))
            << ::testing::PrintToString(e.prompt.lines());
    }
    Editor e(folder, 0);
    const auto line = [&](const std::string& start) {
        for (const EditorChannelRow& c : e.model->channelGrid().rows())
            if (c.title.starts_with(start)) return c;
        ADD_FAILURE() << start;
        return EditorChannelRow{};
    };
    const size_t mean = static_cast<size_t>(
        std::find_if(e.model->channelGrid().rows().begin(), e.model->channelGrid().rows().end(),
                     [](const EditorChannelRow& c) { return c.title.starts_with("Среднее"); }) -
        e.model->channelGrid().rows().begin());
    e.model->channelGrid().commitName(mean, "Среднее");
    VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt, 0);
    v.setName("Баки");
    ASSERT_TRUE(v.confirm());
    EXPECT_TRUE(v.changes().has(EditorPart::kChannels));
    EXPECT_EQ(line("Сумма").parameter.Alias, "Сумма уровней топлива (Баки)");
    EXPECT_EQ(line("Сумма").title, "Сумма уровней топлива (Баки)");
    EXPECT_EQ(line("Среднее").parameter.Alias, "Среднее");
    EXPECT_EQ(e.model->reportList().rows()[0].source, "Сумма уровней топлива (Баки)");
    ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved))
        << ::testing::PrintToString(e.prompt.lines());

    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[0], stored), store::ObjectsResult::kOk);
    std::vector<std::string> virtualLines;
    for (const store::DraftParameter& p : stored.parameters)
        if (p.VSID != 0) virtualLines.push_back(p.Alias);
    EXPECT_EQ(virtualLines, (std::vector<std::string>{"Сумма уровней топлива (Баки)", "Среднее"}));
    ASSERT_EQ(stored.virtualSensors.size(), 1u);
    EXPECT_EQ(stored.virtualSensors[0].Alias, "Баки");
}

TEST(VirtualSensorEditorModel, OffersOnlyKindsWithTwoSensorsAndRefusesTwins) {
    test::WindowFolder folder;
    Editor e(folder);
    e.sensor("QX-145", "1", "Б1");
    e.sensor("QU-320 (Датчик температуры)", "2", "Т1");
    {
        VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
        EXPECT_TRUE(v.categories().empty());
    }
    e.sensor("QU-320 (Датчик температуры)", "3", "Т2");
    e.sensor("QX-130", "4", "Б2");
    VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
    ASSERT_EQ(v.categories().size(), 2u);
    EXPECT_EQ(v.categories()[0].text, "Датчик температуры");  // its second sensor comes first
    v.tick(0, true);
    v.tick(1, true);
    ASSERT_TRUE(v.confirm());
    VirtualSensorEditorModel twin(e.model->virtualSensors(), e.prompt);
    EXPECT_EQ(twin.name(), "Объединённые датчики 1");
    twin.tick(0, true);
    twin.tick(1, true);
    EXPECT_FALSE(twin.confirm());
    EXPECT_EQ(e.prompt.lines().back(), "Внимание!|Датчик уже существует");
}

// Ids go on above the database's and the grid's, however many digits they have.
TEST(VirtualSensorListModel, TwoNewSensorsGetTwoIdsAboveTheStoredOnes) {
    test::WindowFolder folder;
    {
        store::Connection db;
        ASSERT_EQ(db.open(folder.paths.mainDatabase(), store::OpenMode::kExisting), SQLITE_OK);
        ASSERT_EQ(db.exec("INSERT INTO VSensors (ObjID, ID, Alias, VirtList, Type) "
                          "VALUES (7, 1200, 'Чужой', '', 11);"),
                  SQLITE_OK);
    }
    Editor e(folder);
    for (const char* serial : {"1", "2", "3", "4"}) e.sensor("QX-145", serial, serial);
    for (const auto& [first, second] : {std::pair{0, 1}, std::pair{2, 3}}) {
        VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
        v.setName("Пара " + std::to_string(first));
        v.tick(static_cast<size_t>(first), true);
        v.tick(static_cast<size_t>(second), true);
        ASSERT_TRUE(v.confirm()) << ::testing::PrintToString(e.prompt.lines());
    }
    const auto& rows = e.model->virtualSensors().rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sensor.ID, 1201);
    EXPECT_EQ(rows[1].sensor.ID, 1202);
}

TEST(VirtualSensorEditorModel, BadInputIsRefusedWithItsMessage) {
    const Refusal cases[] = {
        {"a line break in a virtual sensor's name",
         [](Editor& e) {
             e.sensor("QX-145", "7", "Б2");
             VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
             v.chooseCategory(0);
             v.tick(0, true);
             v.tick(1, true);
             v.setName("Оба\nбака");
             EXPECT_FALSE(v.confirm());
         },
         "Внимание!|Имя не может содержать переводы строк и другие управляющие символы"},
        {"a virtual sensor of one member",
         [](Editor& e) {
             e.sensor("QX-145", "7", "Б2");
             VirtualSensorEditorModel v(e.model->virtualSensors(), e.prompt);
             v.tick(0, true);
             EXPECT_FALSE(v.confirm());
         },
         "Внимание!|Выберите более одного датчика"},
        {"a virtual sensor without kin",
         [](Editor& e) {
             e.sensor("QU-320 (Датчик температуры)", "7", "Т");
             EXPECT_FALSE(e.model->virtualSensors().mayCreate());
         },
         "Внимание!|Недостаточно реальных датчиков"},
    };
    ExpectRefusals(cases);
}

}  // namespace
}  // namespace tv::window
