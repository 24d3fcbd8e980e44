#include "window/object_editor_model.h"

#include <gtest/gtest.h>

#include "store/calibration_file.h"
#include "store/main_db.h"
#include "store/object_commands.h"
#include "support/scripted_prompt.h"
#include "window/calibration_editor_model.h"
#include "window/virtual_sensor_editor_model.h"
#include "window/window_fixture.h"

namespace tv::window {
namespace {

using core::PromptAnswer;

struct Editor {
    explicit Editor(test::WindowFolder& folder, std::optional<size_t> row = {},
                    std::deque<PromptAnswer> answers = {})
        : prompt(std::move(answers)) {
        EXPECT_EQ(store::LoadObjects(folder.paths, objects), store::ObjectsResult::kOk);
        model.emplace(folder.paths, objects, prompt, row);
        model->SetColourSource([n = 0u]() mutable { return n++; });
        EXPECT_TRUE(model->Open());
    }
    // A complete sensor row at the end.
    void Sensor(const std::string& type, const std::string& serial, const std::string& name) {
        model->AddSensor();
        const size_t row = model->sensors().size() - 1;
        model->ChooseType(row, type);
        model->CommitSerial(row, serial);
        model->CommitPassword(row, "1234");
        model->CommitName(row, name);
    }
    store::ObjectList objects;
    test::ScriptedPrompt prompt;
    std::optional<ObjectEditorModel> model;
};

std::string FileBytes(const std::filesystem::path& p) {
    return test::ReadFileBytes(p);
}

TEST(ObjectEditorModel, AddsAnObjectWithCalibrationAndAVirtualSumOfTwoTanks) {
    test::WindowFolder folder({"Новый объект", "Новый объект 1"});
    Editor e(folder);
    EXPECT_EQ(e.model->name(), "Новый объект 2");
    e.model->SetName("Бензовоз");
    e.model->SetChannel(4);
    e.Sensor("QX-145", "300301", "Бак");
    e.Sensor("QX-130", "300302", "Бак 2");
    EXPECT_EQ(e.model->sensors()[0].serialCell, "300301");
    EXPECT_TRUE(e.model->sensors()[0].hasCalibration());

    // The first tank's table, as the calibration editor stores it.
    CalibrationTable& table = e.model->calibration(0);
    CalibrationEditorModel cal(table, "300301", 15, e.prompt);
    cal.Show();
    cal.SetUsed(true);
    cal.Add();
    cal.CommitRaw(0, "0");
    cal.CommitLiter(0, "0");
    cal.Enter(0);
    cal.CommitRaw(1, "4095");
    cal.CommitLiter(1, "300");
    ASSERT_TRUE(cal.Ok());
    EXPECT_TRUE(table.modified);
    e.model->CalibrationChanged(0);

    ASSERT_TRUE(e.model->virtualButtonsEnabled());
    ASSERT_TRUE(e.model->MayCreateVirtual());
    VirtualSensorEditorModel v(*e.model, e.prompt);
    ASSERT_EQ(v.categories().size(), 1u);
    EXPECT_EQ(v.categories()[0].text, "ДУТ");
    EXPECT_EQ(v.name(), "Объединённые датчики");
    v.SetName("Оба бака");
    v.Tick(0, true);
    v.Tick(1, true);
    ASSERT_TRUE(v.Confirm());
    ASSERT_EQ(e.model->channels().size(), 2u);
    EXPECT_EQ(e.model->channels()[0].title, "Сумма уровней топлива (Оба бака)");

    e.model->ShowPage(EditorPage::kChannels);
    e.model->ShowPage(EditorPage::kReports);
    EXPECT_EQ(e.model->ReportMenu(),
              (std::vector<std::string>{"По маршруту", "По топливу", "По качеству вождения"}));
    e.model->AddReport("По топливу");
    const auto sources = e.model->ReportSources(0);
    ASSERT_EQ(sources.size(), 4u);  // both tanks, the sum and the mean
    EXPECT_EQ(sources[2].text, "Сумма уровней топлива (Оба бака)");
    e.model->ChooseReportSource(0, sources[2]);
    e.model->AddReport("По маршруту");  // left without a source: asked about and dropped

    e.prompt = test::ScriptedPrompt({PromptAnswer::kYes});
    const EditorParts done = e.model->Ok();
    ASSERT_TRUE(done.has(EditorPart::kSaved)) << ::testing::PrintToString(e.prompt.lines());
    ASSERT_EQ(e.objects.size(), 3u);
    EXPECT_EQ(e.model->storedRow(), 2u);

    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[2], stored),
              store::ObjectsResult::kOk);
    EXPECT_EQ(stored.Name, "Бензовоз");
    EXPECT_EQ(stored.Channel, "4");
    ASSERT_EQ(stored.sensors.size(), 2u);
    EXPECT_EQ(stored.sensors[0].Calibration,
              (std::vector<store::CalibrationPoint>{{0, 0.0}, {4095, 300.0}}));
    ASSERT_EQ(stored.virtualSensors.size(), 1u);
    EXPECT_EQ(stored.virtualSensors[0].VirtList, "300301300302");
    EXPECT_EQ(stored.virtualSensors[0].Type, "11");
    ASSERT_EQ(stored.reports.size(), 1u);
    EXPECT_EQ(stored.reports[0].RepCode, "2");
    EXPECT_NE(stored.reports[0].VirtID, "0");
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
    const CalibrationTable& held = e.model->calibration(0);
    ASSERT_EQ(held.points.size(), 200u);
    EXPECT_EQ(held.points.back(), (store::CalibrationPoint{199, 398.0}));
    EXPECT_FALSE(held.modified);
}

TEST(ObjectEditorModel, EditingATypeOrRemovingASensorTakesItsChannelsAndReports) {
    test::WindowFolder folder;
    store::ObjectList list;
    store::ObjectDraft d = test::SmallObject("Автобус", 1, 100100);
    d.sensors.push_back(d.sensors[0]);
    d.sensors[1].Serial = "100101";
    d.sensors[1].SerialText = "100101";
    d.sensors[1].DataCode = "51";
    d.sensors[1].Name = "Салон";
    d.parameters = {{"0", "100100", "1", "255", "Бак", true, "255", "0", true},
                    {"0", "100101", "1", "255", "Салон", true, "255", "0", true}};
    d.reports = {{"2", "100100", "0"}, {"1", "100101", "0"}};
    ASSERT_EQ(store::AddObject(folder.paths, list, d), store::AddObjectResult::kOk);
    const auto stem = folder.paths.sensors();
    ASSERT_TRUE(std::filesystem::exists(stem / "DT100101.db"));

    // Cancel after changes: nothing reaches the database.
    const std::string before = FileBytes(folder.paths.mainDatabase());
    {
        Editor e(folder, 0, {PromptAnswer::kYes, PromptAnswer::kNo});
        e.model->ChooseType(0, "QX-110");
        e.model->RemoveSensor(1);
        EXPECT_TRUE(e.model->Close().has(EditorPart::kClose));
    }
    EXPECT_EQ(FileBytes(folder.paths.mainDatabase()), before);

    Editor e(folder, 0, {PromptAnswer::kYes, PromptAnswer::kYes});
    ASSERT_EQ(e.model->channels().size(), 2u);
    // 15 → 11: its channel and report go at once.
    const EditorParts typed = e.model->ChooseType(0, "QX-110");
    EXPECT_TRUE(typed.has(EditorPart::kChannels));
    EXPECT_EQ(e.model->channels().size(), 1u);
    EXPECT_EQ(e.model->reports().size(), 1u);
    // The temperature sensor with its channel and report.
    e.model->RemoveSensor(1);
    EXPECT_TRUE(e.model->channels().empty());
    EXPECT_TRUE(e.model->reports().empty());
    ASSERT_TRUE(e.model->Ok().has(EditorPart::kSaved))
        << ::testing::PrintToString(e.prompt.lines());
    EXPECT_EQ(e.prompt.lines().back(),
              "?Внимание|Тип некоторых датчиков изменен.\rДанные этих датчиков будут "
              "потеряны.\rПродолжить?");
    EXPECT_FALSE(std::filesystem::exists(stem / "DT100101.db"));
    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[0], stored),
              store::ObjectsResult::kOk);
    ASSERT_EQ(stored.sensors.size(), 1u);
    EXPECT_EQ(stored.sensors[0].DataCode, "11");
    EXPECT_TRUE(stored.reports.empty());
    // The new type's parameters were made when the object was stored.
    EXPECT_EQ(stored.parameters.size(), 10u);
}

TEST(ObjectEditorModel, BadInputIsRefusedWithItsMessage) {
    test::WindowFolder folder({"Другой"});  // owns 100100
    struct Case {
        const char* what;
        std::function<void(Editor&)> act;
        std::string message;
    } cases[] = {
        {"serial 0", [](Editor& e) { e.model->CommitSerial(0, "0"); },
         "Внимание|Серийный номер датчика должен быть от 1 до 999999"},
        {"a seventh serial digit", [](Editor& e) { e.model->CommitSerial(0, "1000000"); },
         "Внимание!|Максимальная длина поля ''Серийный номер датчика'' - 6 знаков"},
        {"a line break in a sensor's name", [](Editor& e) { e.model->CommitName(0, "Бак\n2"); },
         "Внимание!|Имя не может содержать переводы строк и другие управляющие символы"},
        {"a carriage return in a channel's name",
         [](Editor& e) {
             e.model->ShowPage(EditorPage::kChannels);
             e.model->CommitChannelName(0, "Уровень\r");
         },
         "Внимание!|Имя не может содержать переводы строк и другие управляющие символы"},
        {"a NUL in the object's name",
         [](Editor& e) {
             e.model->SetName(std::string("Бензо") + '\0' + "воз");
             e.model->Ok();
         },
         "Ошибка|Имя не может содержать переводы строк и другие управляющие символы"},
        {"a line break in a virtual sensor's name",
         [](Editor& e) {
             e.Sensor("QX-145", "7", "Б2");
             VirtualSensorEditorModel v(*e.model, e.prompt);
             v.ChooseCategory(0);
             v.Tick(0, true);
             v.Tick(1, true);
             v.SetName("Оба\nбака");
             EXPECT_FALSE(v.Confirm());
         },
         "Внимание!|Имя не может содержать переводы строк и другие управляющие символы"},
        {"another object's serial", [](Editor& e) { e.model->CommitSerial(0, "100100"); },
         "Внимание|Датчик номер 100100 принадлежит другому объекту"},
        {"a serial twice",
         [](Editor& e) {
             e.Sensor("QX-145", "7", "Б2");
             e.model->CommitSerial(1, "5");
         },
         "Внимание|Датчик номер 000005 уже существует"},
        {"letters in a serial", [](Editor& e) { e.model->CommitSerial(0, "12a"); },
         "Внимание!|Поле ''Серийный номер датчика'' может содержать только цифры!"},
        {"a ninth password digit", [](Editor& e) { e.model->CommitPassword(0, "123456789"); },
         "Внимание!|Максимальная длина поля ''Пароль'' - 8 знаков"},
        {"an incomplete row", [](Editor& e) { e.model->AddSensor(), e.model->AddSensor(); },
         "Внимание!|Поле ''Тип датчика'' обязательно для заполнения"},
        {"an empty name",
         [](Editor& e) {
             e.model->SetName("");
             e.model->Ok();
         },
         "Ошибка|Введите имя"},
        {"a channel name twice",
         [](Editor& e) {
             e.model->ShowPage(EditorPage::kChannels);
             e.model->CommitChannelName(1, e.model->channels()[0].parameter.Alias);
         },
         "Ошибка|''Уровень топлива (000005)'' уже существует. Задайте другое имя"},
        {"a virtual sensor of one member",
         [](Editor& e) {
             e.Sensor("QX-145", "7", "Б2");
             VirtualSensorEditorModel v(*e.model, e.prompt);
             v.Tick(0, true);
             EXPECT_FALSE(v.Confirm());
         },
         "Внимание!|Выберите более одного датчика"},
        {"a virtual sensor without kin",
         [](Editor& e) {
             e.Sensor("QU-320 (Датчик температуры)", "7", "Т");
             EXPECT_FALSE(e.model->MayCreateVirtual());
         },
         "Внимание!|Недостаточно реальных датчиков"},
        {"an empty threshold",
         [](Editor& e) {
             e.model->SetThreshold(&store::DraftThresholds::Up, "");
             e.model->Ok();
         },
         "Внимание|Введите признаки заправки топлива"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = FileBytes(folder.paths.mainDatabase());
        Editor e(folder);
        e.Sensor("QX-145", "5", "Бак");
        e.prompt.shown.clear();
        c.act(e);
        ASSERT_FALSE(e.prompt.shown.empty());
        EXPECT_EQ(e.prompt.lines().back(), c.message);
        EXPECT_FALSE(e.model->saved());
        EXPECT_EQ(FileBytes(folder.paths.mainDatabase()), before);
    }
}

// The same range as the object documents take.
TEST(ObjectEditorModel, TakesSerialsUpToSixNines) {
    test::WindowFolder folder;
    Editor e(folder);
    e.Sensor("QX-145", "999999", "Бак");
    e.Sensor("QX-145", "1", "Бак 2");
    EXPECT_TRUE(e.prompt.shown.empty()) << e.prompt.lines().front();
    EXPECT_EQ(e.model->sensors()[0].serialCell, "999999");
    EXPECT_EQ(e.model->sensors()[1].serialCell, "000001");
}

// Editing a stored object: the table comes from a file, and "OK" of both windows stores it. A
// later opening cancelled keeps what the first one did.
TEST(ObjectEditorModel, ACalibrationTableLoadedFromAFileIsStored) {
    test::WindowFolder folder({"Тягач"});
    const std::vector<store::CalibrationPoint> points{{0, 0.0}, {2000, 120.5}, {4095, 300.0}};
    ASSERT_TRUE(store::WriteCalibrationFile(folder.dir / "t.tankviewtt", points));
    Editor e(folder, 0);
    ASSERT_TRUE(e.model->sensors()[0].hasCalibration());
    {
        CalibrationEditorModel cal(e.model->calibration(0), "100100", 15, e.prompt);
        cal.Show();
        EXPECT_FALSE(cal.used());
        cal.SetUsed(true);
        ASSERT_TRUE(cal.Load(folder.dir / "t.tankviewtt"));
        ASSERT_TRUE(cal.Ok());
    }
    EXPECT_TRUE(e.model->calibration(0).modified);
    e.model->CalibrationChanged(0);
    {
        CalibrationEditorModel cal(e.model->calibration(0), "100100", 15, e.prompt);
        cal.Show();
        cal.Clear();
        cal.Cancel();
    }
    EXPECT_EQ(e.model->calibration(0).points, points);
    EXPECT_TRUE(e.model->calibration(0).modified);
    ASSERT_TRUE(e.model->Ok().has(EditorPart::kSaved))
        << ::testing::PrintToString(e.prompt.lines());

    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[0], stored),
              store::ObjectsResult::kOk);
    ASSERT_EQ(stored.sensors.size(), 1u);
    EXPECT_EQ(stored.sensors[0].Calibration, points);
    Editor again(folder, 0);
    CalibrationEditorModel cal(again.model->calibration(0), "100100", 15, again.prompt);
    cal.Show();
    EXPECT_TRUE(cal.used());
    EXPECT_EQ(cal.rows().size(), 3u);
}

// Enter in the grid appends a row only from the last one, and only when no cell is empty.
TEST(CalibrationEditorModel, EnterAppendsARowFromACompleteLastRow) {
    CalibrationTable table{{{0, 0.0}, {1000, 50.0}}, false};
    test::ScriptedPrompt prompt;
    CalibrationEditorModel cal(table, "000042", 15, prompt);
    cal.Show();
    EXPECT_EQ(cal.Enter(0), std::nullopt);  // not the last row
    EXPECT_EQ(cal.rows().size(), 2u);
    EXPECT_EQ(cal.Enter(1), std::optional<size_t>(2));
    ASSERT_EQ(cal.rows().size(), 3u);
    EXPECT_EQ(cal.rows()[2], CalibrationRow{});
    EXPECT_EQ(cal.Enter(2), std::nullopt);  // its cells are empty
    cal.CommitRaw(2, "3000");
    EXPECT_EQ(cal.Enter(2), std::nullopt);
    cal.CommitLiter(2, "150");
    EXPECT_EQ(cal.Enter(2), std::optional<size_t>(3));
    EXPECT_EQ(cal.rows().size(), 4u);
}

// A stored sum renamed: its chart lines and the report drawn from one of them take the new name,
// a line the user named otherwise keeps its name.
TEST(ObjectEditorModel, RenamingAVirtualSensorRenamesItsChartLines) {
    test::WindowFolder folder;
    {
        Editor e(folder);
        e.Sensor("QX-145", "300301", "Бак");
        e.Sensor("QX-130", "300302", "Бак 2");
        VirtualSensorEditorModel v(*e.model, e.prompt);
        v.SetName("Оба бака");
        v.Tick(0, true);
        v.Tick(1, true);
        ASSERT_TRUE(v.Confirm());
        e.model->AddReport("По топливу");
        e.model->ChooseReportSource(0, e.model->ReportSources(0)[2]);  // the sum
        ASSERT_TRUE(e.model->Ok().has(EditorPart::kSaved))
            << ::testing::PrintToString(e.prompt.lines());
    }
    Editor e(folder, 0);
    const auto line = [&](const std::string& start) {
        for (const EditorChannelRow& c : e.model->channels())
            if (c.title.starts_with(start)) return c;
        ADD_FAILURE() << start;
        return EditorChannelRow{};
    };
    const size_t mean = static_cast<size_t>(
        std::find_if(e.model->channels().begin(), e.model->channels().end(),
                     [](const EditorChannelRow& c) { return c.title.starts_with("Среднее"); }) -
        e.model->channels().begin());
    e.model->CommitChannelName(mean, "Среднее");
    VirtualSensorEditorModel v(*e.model, e.prompt, 0);
    v.SetName("Баки");
    ASSERT_TRUE(v.Confirm());
    EXPECT_TRUE(v.changes().has(EditorPart::kChannels));
    EXPECT_EQ(line("Сумма").parameter.Alias, "Сумма уровней топлива (Баки)");
    EXPECT_EQ(line("Сумма").title, "Сумма уровней топлива (Баки)");
    EXPECT_EQ(line("Среднее").parameter.Alias, "Среднее");
    EXPECT_EQ(e.model->reports()[0].source, "Сумма уровней топлива (Баки)");
    ASSERT_TRUE(e.model->Ok().has(EditorPart::kSaved))
        << ::testing::PrintToString(e.prompt.lines());

    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[0], stored),
              store::ObjectsResult::kOk);
    std::vector<std::string> virtualLines;
    for (const store::DraftParameter& p : stored.parameters)
        if (p.VSID != "0") virtualLines.push_back(p.Alias);
    EXPECT_EQ(virtualLines, (std::vector<std::string>{"Сумма уровней топлива (Баки)", "Среднее"}));
    ASSERT_EQ(stored.virtualSensors.size(), 1u);
    EXPECT_EQ(stored.virtualSensors[0].Alias, "Баки");
}

TEST(CalibrationEditorModel, CellChecksAndOkRefuseWhatATableCannotHold) {
    CalibrationTable table;
    test::ScriptedPrompt prompt;
    CalibrationEditorModel cal(table, "000042", 15, prompt);
    cal.Show();
    EXPECT_FALSE(cal.used());
    cal.SetUsed(true);
    cal.Add();
    EXPECT_FALSE(cal.CommitRaw(0, "70000"));
    EXPECT_EQ(prompt.lines().back(), "Внимание|Значение не может превышать 65535");
    EXPECT_EQ(cal.rows()[0].raw, "");
    cal.CommitRaw(0, "100");
    cal.CommitLiter(0, "10");
    cal.Add();
    EXPECT_FALSE(cal.CommitRaw(1, "100"));
    EXPECT_EQ(prompt.lines().back(), "Внимание|Значение ''100'' уже есть в таблице");
    EXPECT_FALSE(cal.CommitLiter(1, "5"));
    EXPECT_EQ(prompt.lines().back(),
              "Внимание|Каждое следующее значение должно быть больше предыдущего");
    cal.CommitRaw(1, "50");
    cal.CommitLiter(1, "20");
    cal.SortByRaw();
    EXPECT_EQ(cal.rows()[0], (CalibrationRow{"50", "20"}));
    // Sorted by raw, the litres now fall.
    EXPECT_FALSE(cal.Ok());
    EXPECT_EQ(prompt.lines().back(),
              "Внимание|Ошибка в строке 1.\rКаждое следующее значение должно быть больше "
              "предыдущего.\rИзмените значение или удалите строку");
    cal.Remove(0);
    cal.Add();
    cal.CommitRaw(1, "200");
    EXPECT_FALSE(cal.Ok());  // an empty litres cell in the last row
    EXPECT_EQ(prompt.lines().back(),
              "Внимание|Ошибка в строке 2. Ячейки не должны быть пустыми.\rВведите значение или "
              "удалите строку");
    EXPECT_EQ(table.points, (std::vector<store::CalibrationPoint>{{100, 10.0}}));
    cal.CommitLiter(1, "30,5");
    ASSERT_TRUE(cal.Ok());
    EXPECT_EQ(table.points, (std::vector<store::CalibrationPoint>{{100, 10.0}, {200, 30.5}}));

    // Unticked and "OK": no table.
    cal.SetUsed(false);
    ASSERT_TRUE(cal.Ok());
    EXPECT_TRUE(table.points.empty());
}

TEST(CalibrationEditorModel, FileRoundTripAndADamagedFileLeavesTheGrid) {
    test::TempDir dir;
    CalibrationTable table{{{0, 0.0}, {1000, 50.0}, {4095, 300.0}}, false};
    test::ScriptedPrompt prompt;
    CalibrationEditorModel cal(table, "000042", 15, prompt);
    cal.Show();
    EXPECT_EQ(cal.DefaultFileName(), "Тарировочная таблица QX-145 000042.tankviewtt");
    ASSERT_TRUE(cal.Save(dir / "t.tankviewtt"));
    cal.Clear();
    ASSERT_TRUE(cal.Load(dir / "t.tankviewtt"));
    EXPECT_EQ(cal.rows().size(), 4u);  // and one empty row
    ASSERT_TRUE(cal.Ok());
    EXPECT_EQ(table.points,
              (std::vector<store::CalibrationPoint>{{0, 0.0}, {1000, 50.0}, {4095, 300.0}}));

    std::string bytes = test::ReadFileBytes(dir / "t.tankviewtt");
    bytes[12] ^= 1;
    test::WriteFileBytes(dir / "bad.tankviewtt", bytes);
    const auto rows = cal.rows();
    EXPECT_FALSE(cal.Load(dir / "bad.tankviewtt"));
    EXPECT_EQ(prompt.lines().back(), "Ошибка|Файл поврежден");
    EXPECT_EQ(cal.rows(), rows);
}

TEST(VirtualSensorEditorModel, OffersOnlyKindsWithTwoSensorsAndRefusesTwins) {
    test::WindowFolder folder;
    Editor e(folder);
    e.Sensor("QX-145", "1", "Б1");
    e.Sensor("QU-320 (Датчик температуры)", "2", "Т1");
    {
        VirtualSensorEditorModel v(*e.model, e.prompt);
        EXPECT_TRUE(v.categories().empty());
    }
    e.Sensor("QU-320 (Датчик температуры)", "3", "Т2");
    e.Sensor("QX-130", "4", "Б2");
    VirtualSensorEditorModel v(*e.model, e.prompt);
    ASSERT_EQ(v.categories().size(), 2u);
    EXPECT_EQ(v.categories()[0].text, "Датчик температуры");  // its second sensor comes first
    v.Tick(0, true);
    v.Tick(1, true);
    ASSERT_TRUE(v.Confirm());
    VirtualSensorEditorModel twin(*e.model, e.prompt);
    EXPECT_EQ(twin.name(), "Объединённые датчики 1");
    twin.Tick(0, true);
    twin.Tick(1, true);
    EXPECT_FALSE(twin.Confirm());
    EXPECT_EQ(e.prompt.lines().back(), "Внимание!|Датчик уже существует");
}

TEST(ObjectEditorModel, TemplatesCarryTheThresholds) {
    test::WindowFolder folder;
    Editor e(folder);
    e.model->SetThreshold(&store::DraftThresholds::Up, "2a5");
    EXPECT_EQ(e.model->thresholds().Up, "25");
    const auto file = folder.dir / "t.aft";
    ASSERT_TRUE(e.model->SaveTemplate(file));
    e.model->DefaultThresholds();
    EXPECT_EQ(e.model->thresholds().Up, "15");
    e.model->LoadTemplate(file);
    EXPECT_EQ(e.model->thresholds().Up, "25");
    test::WriteFileBytes(folder.dir / "x.aft", "MZ\x01");
    EXPECT_FALSE(e.model->LoadTemplate(folder.dir / "x.aft").any());
    EXPECT_EQ(e.prompt.lines().back(), "Внимание!|Ошибка при загрузке шаблона.");
}

// "Поиск сливов и заправок": an object's choice shows when it is edited, reaches the stored
// object on "OK", and stays through "По умолчанию" and a template.
TEST(ObjectEditorModel, TheChoiceOfRulesForRefuellingsAndDrainsReachesTheStoredObject) {
    using analysis::FuelEventRules;
    test::WindowFolder folder({"Автобус"});
    const auto stored = [&](size_t row) {
        store::ObjectList list;
        EXPECT_EQ(store::LoadObjects(folder.paths, list), store::ObjectsResult::kOk);
        store::ObjectDraft d;
        EXPECT_EQ(store::LoadObjectForEditor(folder.paths, list.at(row), d),
                  store::ObjectsResult::kOk);
        return d.thresholds.FuelEvents;
    };
    EXPECT_EQ(std::string(kFuelEventRuleTitles[static_cast<size_t>(FuelEventRules::kClassic)]),
              "Прежний (как в ранних отчётах)");
    {
        Editor e(folder, 0);
        EXPECT_EQ(e.model->fuelEventRules(), FuelEventRules::kTank);
        EXPECT_FALSE(e.model->SetFuelEventRules(FuelEventRules::kTank).any());
        EXPECT_FALSE(e.model->changed());
        EXPECT_TRUE(
            e.model->SetFuelEventRules(FuelEventRules::kClassic).has(EditorPart::kSettings));
        EXPECT_TRUE(e.model->changed());
        const auto file = folder.dir / "t.aft";
        ASSERT_TRUE(e.model->SaveTemplate(file));
        e.model->DefaultThresholds();
        EXPECT_TRUE(e.model->LoadTemplate(file).has(EditorPart::kSettings));
        EXPECT_EQ(e.model->fuelEventRules(), FuelEventRules::kClassic);
        ASSERT_TRUE(e.model->Ok().has(EditorPart::kSaved))
            << ::testing::PrintToString(e.prompt.lines());
    }
    EXPECT_EQ(stored(0), "classic");
    {
        Editor e(folder, 0);
        EXPECT_EQ(e.model->fuelEventRules(), FuelEventRules::kClassic);
        e.model->SetFuelEventRules(FuelEventRules::kTank);
        ASSERT_TRUE(e.model->Ok().has(EditorPart::kSaved));
    }
    EXPECT_EQ(stored(0), "");
    // A new object with the earlier rules.
    Editor e(folder);
    e.Sensor("QX-145", "300301", "Бак");
    e.model->SetFuelEventRules(FuelEventRules::kClassic);
    ASSERT_TRUE(e.model->Ok().has(EditorPart::kSaved));
    EXPECT_EQ(stored(1), "classic");
}

}  // namespace
}  // namespace tv::window
