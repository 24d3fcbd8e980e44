#include "window/object_editor_model.h"

#include <gtest/gtest.h>

#include "store/main_db.h"
#include "store/object_commands.h"
#include "window/calibration_editor_model.h"
#include "window/object_editor_fixture.h"
#include "window/virtual_sensor_editor_model.h"

namespace tv::window {
namespace {

using core::PromptAnswer;

TEST(ObjectEditorModel, AddsAnObjectWithCalibrationAndAVirtualSumOfTwoTanks) {
    test::WindowFolder folder({"Новый объект", "Новый объект 1"});
    Editor e(folder);
    EXPECT_EQ(e.model->name(), "Новый объект 2");
    e.model->setName("Бензовоз");
    e.model->setChannel(4);
    e.sensor("QX-145", "300301", "Бак");
    e.sensor("QX-130", "300302", "Бак 2");
    EXPECT_EQ(e.sensors().rows()[0].serialCell, "300301");
    EXPECT_TRUE(e.sensors().rows()[0].hasCalibration());

    // The first tank's table, as the calibration editor stores it.
    CalibrationDraft& table = e.sensors().calibration(0);
    CalibrationEditorModel cal(table, "300301", 15, e.prompt);
    cal.show();
    cal.setUsed(true);
    cal.add();
    cal.commitRaw(0, "0");
    cal.commitLiter(0, "0");
    cal.enter(0);
    cal.commitRaw(1, "4095");
    cal.commitLiter(1, "300");
    ASSERT_TRUE(cal.ok());
    EXPECT_TRUE(table.modified);
    e.sensors().calibrationChanged(0);

    VirtualSensorListModel& virtuals = e.model->virtualSensors();
    ASSERT_TRUE(virtuals.buttonsEnabled());
    ASSERT_TRUE(virtuals.mayCreate());
    VirtualSensorEditorModel v(virtuals, e.prompt);
    ASSERT_EQ(v.categories().size(), 1u);
    EXPECT_EQ(v.categories()[0].text, "ДУТ");
    EXPECT_EQ(v.name(), "Объединённые датчики");
    v.setName("Оба бака");
    v.tick(0, true);
    v.tick(1, true);
    ASSERT_TRUE(v.confirm());
    ASSERT_EQ(e.model->channelGrid().rows().size(), 2u);
    EXPECT_EQ(e.model->channelGrid().rows()[0].title, "Сумма уровней топлива (Оба бака)");

    e.model->showPage(EditorPage::kChannels);
    // A new sensor's chart shows its fuel and the sum the tanks' total; the other lines wait in
    // the legend, unticked, and the editor's "На графике" says just that.
    for (const EditorChannelRow& c : e.model->channelGrid().rows()) {
        const bool drawn = (c.parameter.Serial != 0 && c.parameter.DataCode == 1) ||
                           c.title == "Сумма уровней топлива (Оба бака)";
        EXPECT_EQ(ChannelGridModel::onChart(c.parameter), drawn) << c.title;
        EXPECT_EQ(c.parameter.Visible.value_or(c.parameter.Graph), drawn) << c.title;
    }
    e.model->showPage(EditorPage::kReports);
    ReportListModel& reports = e.model->reportList();
    // Each tank came with the route and the fuel report, drawn from it, and the sum with the fuel
    // report as its tanks have.
    const auto kinds = [&] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const EditorReportRow& r : reports.rows()) out.emplace_back(r.name, r.source);
        return out;
    };
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(kinds(), (Rows{{"По топливу", "Сумма уровней топлива (Оба бака)"},
                             {"По маршруту", "300301"},
                             {"По топливу", "300301"},
                             {"По маршруту", "300302"},
                             {"По топливу", "300302"}}));
    // One the user does not want goes for good, whichever page is shown next.
    e.prompt = test::ScriptedPrompt({PromptAnswer::kYes});
    reports.remove(3);
    e.model->showPage(EditorPage::kChannels);
    e.model->showPage(EditorPage::kReports);
    EXPECT_EQ(reports.rows().size(), 4u);
    EXPECT_EQ(reports.menu(),
              (std::vector<std::string>{"По маршруту", "По топливу", "По качеству вождения"}));
    reports.add("По топливу");
    const auto sources = reports.sources(4);
    ASSERT_EQ(sources.size(), 1u);  // the mean: each tank and the sum feed their own already
    EXPECT_EQ(sources[0].text, "Среднее значение уровней топлива (Оба бака)");
    reports.chooseSource(4, sources[0]);
    reports.add("По маршруту");  // left without a source: asked about and dropped

    e.prompt = test::ScriptedPrompt({PromptAnswer::kYes});
    const EditorParts done = e.model->ok();
    ASSERT_TRUE(done.has(EditorPart::kSaved)) << ::testing::PrintToString(e.prompt.lines());
    ASSERT_EQ(e.objects.size(), 3u);
    EXPECT_EQ(e.model->storedRow(), 2u);

    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[2], stored),
              store::ObjectsResult::kOk);
    EXPECT_EQ(stored.Name, "Бензовоз");
    EXPECT_EQ(stored.Channel, 4);
    ASSERT_EQ(stored.sensors.size(), 2u);
    EXPECT_EQ(stored.sensors[0].Calibration,
              (std::vector<store::CalibrationPoint>{{0, 0.0}, {4095, 300.0}}));
    ASSERT_EQ(stored.virtualSensors.size(), 1u);
    EXPECT_EQ(stored.virtualSensors[0].VirtList, "300301300302");
    EXPECT_EQ(stored.virtualSensors[0].Type, 11);
    ASSERT_EQ(stored.reports.size(), 5u);
    for (const size_t r : {0u, 4u}) {
        EXPECT_EQ(stored.reports[r].RepCode, 2);
        EXPECT_NE(stored.reports[r].VirtID, 0);
    }
    // Every parameter of both tanks and the two of the sum.
    EXPECT_EQ(stored.parameters.size(), 10u + 10u + 2u);
}

// A table the report would read as damaged is said when the editor opens the object, and the
// editor holds what the report would take of it.
TEST(ObjectEditorModel, OpeningAnObjectSaysItsDamagedCalibrationTable) {
    test::WindowFolder folder;
    store::ObjectList list;
    store::ObjectDraft d = test::SmallObject("Бензовоз", 1, 100100);
    for (uint16_t raw = 0; raw <= 200; ++raw) d.sensors[0].Calibration.push_back({raw, raw * 2.0});
    ASSERT_EQ(store::AddObject(folder.paths, list, d),
              store::AddObjectResult::kOk);  // the store takes what it is given

    Editor e(folder, 0);
    EXPECT_EQ(e.prompt.lines(),
              (std::vector<std::string>{
                  "Внимание!|Тарировочная таблица датчика № 100100 повреждена: в ней более 200 "
                  "точек. Загружены 200 точек с наименьшими значениями"}));
    const CalibrationDraft& held = e.sensors().calibration(0);
    ASSERT_EQ(held.points.size(), 200u);
    EXPECT_EQ(held.points.back(), (store::CalibrationPoint{199, 398.0}));
    EXPECT_FALSE(held.modified);
}

TEST(ObjectEditorModel, RefusesABadObjectName) {
    const Refusal cases[] = {
        {"a NUL in the object's name",
         [](Editor& e) {
             e.model->setName(std::string("Бензо") + '\0' + "воз");
             e.model->ok();
         },
         "Ошибка|Имя не может содержать управляющий символ U+0000 (позиция 6)"},
        {"a tab in the object's name",
         [](Editor& e) {
             e.model->setName("Бензо\tвоз");
             e.model->ok();
         },
         "Ошибка|Имя не может содержать управляющий символ U+0009 (позиция 6)"},
        {"a right-to-left override in the object's name",
         [](Editor& e) {
             e.model->setName("Бензовоз\u202E");
             e.model->ok();
         },
         "Ошибка|Имя не может содержать символ U+202E (позиция 9): его нет в кодировке "
         "Windows-1251"},
        {"an empty name",
         [](Editor& e) {
             e.model->setName("");
             e.model->ok();
         },
         "Ошибка|Введите имя"},
    };
    ExpectRefusals(cases);
}

}  // namespace
}  // namespace tv::window
