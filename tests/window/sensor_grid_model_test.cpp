/*
 * Tests the object editor's sensor grid: how catalogue type names become drop-down labels, how
 * changing a sensor's type or removing it takes its channel lines and reports with it, which
 * serial, name, password and row entries are refused and with what message, and how a calibration
 * table loaded from a file reaches the stored object. Each test builds an Editor over a temporary
 * window folder and scripted prompt answers. It drives the grid through its choose, commit and add
 * calls, then checks the rows, the prompt lines and what the store functions read back from disk.
 */
#include "window/sensor_grid_model.h"

#include <gtest/gtest.h>

#include "store/calibration_file.h"
#include "window/calibration_editor_model.h"
#include "window/object_editor_fixture.h"

namespace tv::window {
namespace {

using core::PromptAnswer;

// The drop-down names every type in one form, the model, a dash and what it is, whatever form
// the catalogue's name has.
TEST(SensorTypeLabel, EveryTypeInOneForm) {
    // Catalogue names with a space before the parenthesis, with none, with a longer description,
    // and one with no parenthesis at all, which must come back unchanged.
    const struct {
        const char* name;
        const char* label;
    } cases[] = {
        {"QU-310 (Датчик температуры)", "QU-310 — датчик температуры"},
        {"QU-325(Датчик вращения)", "QU-325 — датчик вращения"},
        {"QU-320 (Датчик работы экскаватора)", "QU-320 — датчик работы экскаватора"},
        {"не тип", "не тип"},
    };
    for (const auto& c : cases) EXPECT_EQ(SensorTypeLabel(c.name), c.label) << c.name;
    // The label must start with the name's first six characters, for example QU-310, then a dash
    // between spaces, and keep no parenthesis; rfind at position 0 returning 0 is the starts-with
    // check.
    for (const std::string& name : SensorTypeNames()) {
        const std::string label = SensorTypeLabel(name);
        EXPECT_EQ(label.rfind(name.substr(0, 6) + " — ", 0), 0u) << label;
        EXPECT_EQ(label.find('('), std::string::npos) << label;
    }
}

TEST(SensorGridModel, EditingATypeOrRemovingASensorTakesItsChannelsAndReports) {
    test::WindowFolder folder;
    store::ObjectList list;
    store::ObjectDraft d = test::SmallObject("Автобус", 1, 100100);
    // The second sensor is a copy of the first and differs only in serial, data code and name.
    d.sensors.push_back(d.sensors[0]);
    d.sensors[1].Serial = 100101;
    d.sensors[1].SerialText = "100101";
    d.sensors[1].DataCode = 51;
    d.sensors[1].Name = "Салон";
    // One parameter line per sensor, keyed by its serial, so each sensor has a channel line of its
    // own.
    d.parameters = {{0, 100100, 1, 255, "Бак", true, 255, 0, true},
                    {0, 100101, 1, 255, "Салон", true, 255, 0, true}};
    // One report per sensor; the middle field is the serial of the sensor that feeds it.
    d.reports = {{2, 100100, 0}, {1, 100101, 0}};
    ASSERT_EQ(store::AddObject(folder.paths, list, d), store::AddObjectResult::kOk);
    const auto stem = folder.paths.sensors();
    // AddObject gave the second sensor a data file of its own; the end of the test checks that
    // saving the removal deletes it.
    ASSERT_TRUE(std::filesystem::exists(stem / "DT100101.db"));

    // Cancel after changes: nothing reaches the database.
    const std::string before = FileBytes(folder.paths.mainDatabase());
    {
        // This editor gets two scripted answers and is then closed without OK, so its type change
        // and removal are dropped.
        Editor e(folder, 0, {PromptAnswer::kYes, PromptAnswer::kNo});
        e.sensors().chooseType(0, "QX-110");
        e.sensors().removeSensor(1);
        EXPECT_TRUE(e.model->close().has(EditorPart::kClose));
    }
    // The editor was destroyed at the closing brace, so the bytes compared are those after a full
    // close.
    EXPECT_EQ(FileBytes(folder.paths.mainDatabase()), before);

    // Reopened with two Yes answers, so every question asked on the way through OK is accepted.
    Editor e(folder, 0, {PromptAnswer::kYes, PromptAnswer::kYes});
    ASSERT_EQ(e.model->channelGrid().rows().size(), 2u);
    // A stored line is titled with its parameter and its sensor's six digits.
    EXPECT_EQ(e.model->channelGrid().rows()[1].title, "Температура (100101)");
    // 15 → 11: its channel and report go at once.
    const EditorParts typed = e.sensors().chooseType(0, "QX-110");
    // chooseType returns the editor parts it changed; kChannels is set because the old type's
    // channel line went.
    EXPECT_TRUE(typed.has(EditorPart::kChannels));
    // Changing sensor 0's type removes its channel line and its report at once, leaving the other
    // sensor's one of each.
    EXPECT_EQ(e.model->channelGrid().rows().size(), 1u);
    EXPECT_EQ(e.model->reportList().rows().size(), 1u);
    // The temperature sensor with its channel and report.
    e.sensors().removeSensor(1);
    // With sensor 1 removed too, neither sensor has a line or a report left.
    EXPECT_TRUE(e.model->channelGrid().rows().empty());
    EXPECT_TRUE(e.model->reportList().rows().empty());
    // OK must save; on failure the prompt lines are printed to show which step stopped it.
    ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved))
        << ::testing::PrintToString(e.prompt.lines());
    EXPECT_EQ(e.prompt.lines().back(),
              "?Внимание|Тип некоторых датчиков изменен.\rДанные этих датчиков будут "
              "потеряны.\rПродолжить?");
    // Removing the sensor and saving deleted its data file from the sensors folder.
    EXPECT_FALSE(std::filesystem::exists(stem / "DT100101.db"));
    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[0], stored),
              store::ObjectsResult::kOk);
    ASSERT_EQ(stored.sensors.size(), 1u);
    // The stored data code is the chosen type's, not the 15 the object was stored with.
    EXPECT_EQ(stored.sensors[0].DataCode, 11);
    EXPECT_TRUE(stored.reports.empty());
    // The new type's parameters were made when the object was stored.
    EXPECT_EQ(stored.parameters.size(), 10u);
}

// Each Refusal holds a label, an action on an Editor and the one message that action must raise;
// ExpectRefusals runs every case.
TEST(SensorGridModel, BadInputIsRefusedWithItsMessage) {
    const Refusal cases[] = {
        {"serial 0", [](Editor& e) { e.sensors().commitSerial(0, "0"); },
         "Внимание|Серийный номер датчика должен быть от 1 до 999999"},
        {"a seventh serial digit", [](Editor& e) { e.sensors().commitSerial(0, "1000000"); },
         "Внимание!|Максимальная длина поля ''Серийный номер датчика'' - 6 знаков"},
        {"a line break in a sensor's name", [](Editor& e) { e.sensors().commitName(0, "Бак\n2"); },
         "Внимание!|Имя не может содержать переводы строк и другие управляющие символы"},
        {"another object's serial", [](Editor& e) { e.sensors().commitSerial(0, "100100"); },
         "Внимание|Датчик номер 100100 принадлежит другому объекту"},
        {"a serial twice",
         [](Editor& e) {
             // A second row is added and given serial 5. The refusal says that serial already
             // exists and shows it padded to six digits.
             e.sensor("QX-145", "7", "Б2");
             e.sensors().commitSerial(1, "5");
         },
         "Внимание|Датчик номер 000005 уже существует"},
        {"letters in a serial", [](Editor& e) { e.sensors().commitSerial(0, "12a"); },
         "Внимание!|Поле ''Серийный номер датчика'' может содержать только цифры!"},
        {"a ninth password digit", [](Editor& e) { e.sensors().commitPassword(0, "123456789"); },
         "Внимание!|Максимальная длина поля ''Пароль'' - 8 знаков"},
        {"an incomplete row", [](Editor& e) { e.sensors().addSensor(), e.sensors().addSensor(); },
         "Внимание!|Поле ''Тип датчика'' обязательно для заполнения"},
    };
    // The last case adds a second row while the first still has no type, which the grid refuses
    // because that column must be filled.
    ExpectRefusals(cases);
}

// A refused serial leaves the cell as it was: the accepted serial stays.
TEST(SensorGridModel, ARefusedSerialKeepsTheAcceptedOne) {
    test::WindowFolder folder({"Другой"});  // owns 100100
    Editor e(folder);
    e.sensor("QX-145", "5", "Бак");
    e.sensor("QX-145", "7", "Б2");
    // A zero, the serial row 0 already holds and an empty cell are each refused. After each one,
    // the cell still shows 000007 and the value stays 7.
    for (const char* refused : {"0", "5", ""}) {
        SCOPED_TRACE(refused);
        e.sensors().commitSerial(1, refused);
        EXPECT_EQ(e.sensors().rows()[1].serialCell, "000007");
        EXPECT_EQ(e.sensors().rows()[1].serial, 7u);
    }
    // Another object's serial empties the row's serial.
    e.sensors().commitSerial(1, "100100");
    // Unlike the other refusals, a serial that belongs to another object clears both the cell text
    // and the value.
    EXPECT_EQ(e.sensors().rows()[1].serialCell, "");
    EXPECT_EQ(e.sensors().rows()[1].serial, 0u);
}

// The same range as the object documents take.
TEST(SensorGridModel, TakesSerialsUpToSixNines) {
    test::WindowFolder folder;
    Editor e(folder);
    // 999999, the top of the range, is taken with no prompt, and serial 1 is shown padded to six
    // digits.
    e.sensor("QX-145", "999999", "Бак");
    e.sensor("QX-145", "1", "Бак 2");
    EXPECT_TRUE(e.prompt.shown.empty()) << e.prompt.lines().front();
    EXPECT_EQ(e.sensors().rows()[0].serialCell, "999999");
    EXPECT_EQ(e.sensors().rows()[1].serialCell, "000001");
}

// Editing a stored object: the table comes from a file, and "OK" of both windows stores it. A
// later opening cancelled keeps what the first one did.
TEST(SensorGridModel, ACalibrationTableLoadedFromAFileIsStored) {
    // The folder holds one stored object; Editor(folder, 0) opens it for editing.
    test::WindowFolder folder({"Тягач"});
    // Three points are written to a calibration file, which is loaded below and compared with what
    // gets stored.
    const std::vector<store::CalibrationPoint> points{{0, 0.0}, {2000, 120.5}, {4095, 300.0}};
    ASSERT_TRUE(store::WriteCalibrationFile(folder.dir / "t.tankviewtt", points));
    Editor e(folder, 0);
    ASSERT_TRUE(e.sensors().rows()[0].hasCalibration());
    {
        // The calibration editor works on the grid's calibration for row 0; its OK writes into
        // that object, as the checks after the block show.
        CalibrationEditorModel cal(e.sensors().calibration(0), "100100", 15, e.prompt);
        cal.show();
        // It opens unused, so use must be turned on before the file is loaded.
        EXPECT_FALSE(cal.used());
        cal.setUsed(true);
        ASSERT_TRUE(cal.load(folder.dir / "t.tankviewtt"));
        ASSERT_TRUE(cal.ok());
    }
    EXPECT_TRUE(e.sensors().calibration(0).modified);
    // Tells the grid that row 0's calibration was edited.
    e.sensors().calibrationChanged(0);
    {
        // A second calibration editor clears the table and is cancelled, so the points and the
        // modified flag from the first one stay.
        CalibrationEditorModel cal(e.sensors().calibration(0), "100100", 15, e.prompt);
        cal.show();
        cal.clear();
        cal.cancel();
    }
    EXPECT_EQ(e.sensors().calibration(0).points, points);
    EXPECT_TRUE(e.sensors().calibration(0).modified);
    // Only the editor's OK writes the calibration to disk; the calibration editor's OK changed
    // memory alone.
    ASSERT_TRUE(e.model->ok().has(EditorPart::kSaved))
        << ::testing::PrintToString(e.prompt.lines());

    store::ObjectDraft stored;
    ASSERT_EQ(store::LoadObjectForEditor(folder.paths, e.objects[0], stored),
              store::ObjectsResult::kOk);
    ASSERT_EQ(stored.sensors.size(), 1u);
    EXPECT_EQ(stored.sensors[0].Calibration, points);
    // A fresh editor on the stored object opens the calibration as used, with the three points
    // from the file.
    Editor again(folder, 0);
    CalibrationEditorModel cal(again.sensors().calibration(0), "100100", 15, again.prompt);
    cal.show();
    EXPECT_TRUE(cal.used());
    EXPECT_EQ(cal.rows().size(), 3u);
}

}  // namespace
}  // namespace tv::window
