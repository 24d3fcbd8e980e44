/*
 * Tests the object commands (add from a draft, show, replace and remove) against real main
 * databases and sensor files, with a scripted prompt that records each line shown and supplies the
 * answers. Most tests add the FuelTruck fixture first, then change the stored files or the draft
 * and check the command's result, what it said and which rows and files remain. Showing an object
 * fills a draft that ObjectDocumentJson turns into a document, and ParseObjectDocument plus
 * AddObjectFromDraft rebuild it in another folder. Prompt lines have the form "title|text", and a
 * leading '?' marks a question that takes an answer.
 */
#include "store/object_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "object_fixture.h"
#include "store/object_document.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/scripted_prompt.h"
#include "support/small_filesystem.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;
using core::PromptAnswer;

// The configuration as it would be copied: the database's own numbering of virtual rows aside.
ObjectDraft Configuration(ObjectDraft d) {
    // Drafts read from two databases differ in their virtual row ids, change marks and loaded data
    // codes, so these are reset to make only the shared configuration count in comparisons.
    RenumberVirtualIds(d, 0, 0);
    d.changed = {};
    for (DraftSensor& s : d.sensors) {
        s.CalibrationModified = false;
        s.LoadedDataCode.reset();
    }
    return d;
}

// Each test gets the folder's paths and row helpers, plus an empty list that the commands keep in
// step with the main database.
class ObjectCommands : public test::ProgramFolder {
  protected:
    // Shows the object at `row` in a fresh draft and fails the test if the command did not finish
    // or said anything, so it is used only where silence is expected.
    ObjectDraft show(const DataPaths& where, const ObjectList& objects, size_t row) {
        ObjectDraft d;
        test::ScriptedPrompt quiet;
        EXPECT_EQ(ShowObject(where, objects, row, d, quiet), store::CommandResult::kDone);
        EXPECT_TRUE(quiet.shown.empty());
        return d;
    }
    // Index 0 is the first object added by the test.
    ObjectList list;
};

TEST_F(ObjectCommands, ObjectCopiedThroughItsDocumentIsTheSameInAnotherFolder) {
    test::ScriptedPrompt prompt;
    ASSERT_EQ(AddObjectFromDraft(paths, list, test::FuelTruck(), prompt),
              store::CommandResult::kDone);
    // The document is built from what the database stored, not from the draft that was passed in.
    const std::string json = ObjectDocumentJson(show(paths, list, 0));

    // The other folder already has an object with virtual rows: the copy's ids must not collide.
    test::MainDatabaseFolder other;
    ObjectList otherList;
    // A different serial base lets this truck coexist, and its virtual rows take ids first, so the
    // copy's ids must be chosen anew.
    ASSERT_EQ(AddObjectFromDraft(other.paths, otherList, test::FuelTruck(300301), prompt),
              store::CommandResult::kDone);
    const DocumentParse parsed = ParseObjectDocument(json);
    ASSERT_TRUE(parsed.draft) << parsed.error;
    ASSERT_EQ(AddObjectFromDraft(other.paths, otherList, *parsed.draft, prompt),
              store::CommandResult::kDone);
    EXPECT_TRUE(prompt.shown.empty());

    ASSERT_EQ(otherList.size(), 2u);
    const ObjectDraft copy = show(other.paths, otherList, 1);
    // Both the draft and its JSON must match once database numbering is stripped.
    EXPECT_EQ(Configuration(copy), Configuration(show(paths, list, 0)));
    EXPECT_EQ(ObjectDocumentJson(Configuration(copy)),
              ObjectDocumentJson(Configuration(show(paths, list, 0))));
    // These exact rows show the virtual ids after both adds: each SensData and Reports reference
    // points at its own id.
    EXPECT_EQ(test::Rows(other.paths.mainDatabase(), "SELECT ID, VSID FROM SensData WHERE ID<>0;"),
              "1|1\n2|2\n");
    EXPECT_EQ(test::Rows(other.paths.mainDatabase(),
                         "SELECT ObjID, VirtID FROM Reports WHERE VirtID<>0;"),
              "1|1\n2|2\n");
}

// The rules chosen for an object reach another program folder through `object show --json` and
// `object add`.
TEST_F(ObjectCommands, TheRulesOfFindingRefuellingsTravelWithTheDocument) {
    // An empty rule name stands for the object that has no rules of its own.
    for (const char* rules : {"classic", ""}) {
        SCOPED_TRACE(rules);
        // Fresh folders on each pass keep the first pass's ObjFuelRules row out of the second
        // pass.
        test::MainDatabaseFolder from, to;
        ObjectList fromList, toList;
        ObjectDraft truck = test::FuelTruck();
        truck.thresholds.FuelEvents = rules;
        test::ScriptedPrompt prompt;
        ASSERT_EQ(AddObjectFromDraft(from.paths, fromList, truck, prompt),
                  store::CommandResult::kDone);
        const DocumentParse parsed =
            ParseObjectDocument(ObjectDocumentJson(show(from.paths, fromList, 0)));
        ASSERT_TRUE(parsed.draft) << parsed.error;
        ASSERT_EQ(AddObjectFromDraft(to.paths, toList, *parsed.draft, prompt),
                  store::CommandResult::kDone);
        EXPECT_EQ(show(to.paths, toList, 0).thresholds, truck.thresholds);
        // Only a named rule stores a row, keyed by object 1.
        EXPECT_EQ(to.rows("SELECT * FROM ObjFuelRules;"), *rules ? "1|'classic'\n" : "");
    }
}

TEST_F(ObjectCommands, SerialOfAnotherObjectOrNoNameIsRefusedBeforeAnythingIsWritten) {
    test::ScriptedPrompt prompt;
    ASSERT_EQ(AddObjectFromDraft(paths, list, test::FuelTruck(), prompt),
              store::CommandResult::kDone);
    // Snapshot taken before both refused adds; each refusal must leave the rows and files exactly
    // as they were.
    const std::string stored = rows("SELECT * FROM Objects;") + rows("SELECT * FROM Sensors;");
    const auto files = sensorFiles();

    ObjectDraft other = test::FuelTruck(100104);  // its first sensor is the truck's fourth
    EXPECT_EQ(AddObjectFromDraft(paths, list, other, prompt), store::CommandResult::kRefused);
    other = test::FuelTruck(500501);
    // A free serial but no name reaches the second refusal.
    other.Name.clear();
    EXPECT_EQ(AddObjectFromDraft(paths, list, other, prompt), store::CommandResult::kRefused);
    // Each refusal says exactly one line, in the order of the attempts.
    EXPECT_EQ(prompt.lines(),
              (std::vector<std::string>{"Внимание|Датчик номер 100104 принадлежит другому объекту",
                                        "Ошибка|Введите имя"}));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(rows("SELECT * FROM Objects;") + rows("SELECT * FROM Sensors;"), stored);
    EXPECT_EQ(sensorFiles(), files);
}

TEST_F(ObjectCommands, LeftoverFileOfAFreeSerialMakesWayForTheNewSensor) {
    const fs::path file = SensorFilePath(paths, 15, 100101);
    // These bytes are no database, so the add must replace the file instead of reusing it.
    test::WriteFileBytes(file, "records of a sensor deleted long ago");
    test::ScriptedPrompt prompt;
    ASSERT_EQ(AddObjectFromDraft(paths, list, test::FuelTruck(), prompt),
              store::CommandResult::kDone);
    // A new empty Fuel table and the fixture's three calibration points show that the file was
    // rebuilt.
    EXPECT_EQ(test::Rows(file, "SELECT COUNT (*) FROM Fuel;"), "0\n");
    EXPECT_EQ(test::Rows(file, "SELECT COUNT (*) FROM TarTable;"), "3\n");
}

TEST_F(ObjectCommands, ReplacingAsksBeforeADataCodeChangeLosesRecords) {
    test::ScriptedPrompt setup;
    ASSERT_EQ(AddObjectFromDraft(paths, list, test::FuelTruck(), setup),
              store::CommandResult::kDone);
    {
        Connection db;
        ASSERT_EQ(db.open(paths.mainDatabase()), SQLITE_OK);
        // The alias is written only to the database; it appears in the expected rows below, so
        // replacing keeps it.
        ASSERT_EQ(db.exec("UPDATE Sensors SET Alias=?1 WHERE Serial=100101;", "QX-145 №7"),
                  SQLITE_OK);
    }
    ObjectDraft d = show(paths, list, 0);
    // Changing the data code of the fourth sensor is what prompts the question about lost records.
    d.sensors[3].DataCode = 81;
    // The third sensor (100103) is dropped, and one parameter and one report are dropped with it.
    d.sensors.erase(d.sensors.begin() + 2);
    d.parameters.erase(d.parameters.begin() + 2);
    d.reports.erase(d.reports.begin() + 1);
    const std::string question =
        "?Внимание|Тип некоторых датчиков изменен.\rДанные этих датчиков будут "
        "потеряны.\rПродолжить?";

    // After a no, the object's rows must match this snapshot.
    const std::string before = objectRows(1);
    test::ScriptedPrompt no({PromptAnswer::kNo});
    EXPECT_EQ(ReplaceObjectFromDraft(paths, list, 0, d, no), store::CommandResult::kRefused);
    EXPECT_EQ(no.lines(), std::vector<std::string>{question});
    EXPECT_EQ(objectRows(1), before);

    test::ScriptedPrompt yes({PromptAnswer::kYes});
    ASSERT_EQ(ReplaceObjectFromDraft(paths, list, 0, d, yes), store::CommandResult::kDone);
    EXPECT_EQ(yes.lines(), std::vector<std::string>{question});
    EXPECT_EQ(rows("SELECT Serial, Type, Alias FROM Sensors;"),
              "100101|15|'QX-145 №7'\n100102|14|NULL\n100104|81|NULL\n");
    // The sensor left out of the document went with its file.
    EXPECT_FALSE(fs::exists(SensorFilePath(paths, 68, 100103)));
    // One file for each of the three remaining sensors.
    EXPECT_EQ(sensorFiles().size(), 3u);
    EXPECT_EQ(Configuration(show(paths, list, 0)), Configuration(d));
}

TEST_F(ObjectCommands, RemovingAsksAndTellsTheStoreResultPlusSixty) {
    test::ScriptedPrompt setup;
    ASSERT_EQ(AddObjectFromDraft(paths, list, test::FuelTruck(), setup),
              store::CommandResult::kDone);
    const std::string question =
        "?Внимание!|Вы действительно хотите удалить объект ''Бензовоз 'Ладога'''?";

    test::ScriptedPrompt no({PromptAnswer::kNo});
    EXPECT_EQ(RemoveObject(paths, list, 0, no), store::CommandResult::kRefused);
    EXPECT_EQ(no.lines(), std::vector<std::string>{question});
    EXPECT_EQ(list.size(), 1u);

    // A folder at the path with the ".replaced" suffix makes the removal fail; the reported code
    // 62 is a store result of 2 plus sixty.
    fs::create_directories(SensorFilePath(paths, 51, 100104).string() + ".replaced/x");
    test::ScriptedPrompt failing({PromptAnswer::kYes});
    EXPECT_EQ(RemoveObject(paths, list, 0, failing), store::CommandResult::kFailed);
    EXPECT_EQ(failing.lines(),
              (std::vector<std::string>{
                  question,
                  "Ошибка|Произошла ошибка при удалении объекта ''Бензовоз 'Ладога'''.\n"
                  "Код ошибки: 62."}));
    // With the blocker gone, the next removal can succeed.
    fs::remove_all(SensorFilePath(paths, 51, 100104).string() + ".replaced");

    test::ScriptedPrompt yes({PromptAnswer::kYes});
    ASSERT_EQ(RemoveObject(paths, list, 0, yes), store::CommandResult::kDone);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(objectRows(1), "");
    EXPECT_TRUE(sensorFiles().empty());
}

// The editor reads a sensor's calibration as the report does: a table it cannot take whole is
// said, once per sensor, and never shown as if it were the whole table.
TEST_F(ObjectCommands, ADamagedCalibrationTableIsSaidWhenTheObjectIsShown) {
    struct Case {
        const char* name;
        std::vector<const char*> damage;  // run on the fuel sensor's file
        CalibrationReadResult read;
        size_t points;
        std::string message;  // empty: nothing is said
    };
    // With 201 points, the fixture's three (raw 0 and up) and i = 3..200 (raw 5003..5200) are
    // present; the 200 lowest end at 5199, so 5200 is dropped. In the unreadable case, abs of the
    // smallest 64-bit integer makes SQLite fail on the view's second row.
    const Case cases[] = {
        {"201 points",
         {"WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
          "INSERT INTO TarTable SELECT 5000 + i, i FROM n;"},
         store::CalibrationReadResult::kTruncated,
         200,
         "Тарировочная таблица датчика № 100101 повреждена: в ней более 200 точек. Загружены 200 "
         "точек с наименьшими значениями"},
        // Rows that fail part way through: nothing of them is taken.
        {"unreadable",
         {"DROP TABLE TarTable;",
          "CREATE VIEW TarTable AS SELECT 1 AS Raw, 2.0 AS Liter UNION ALL "
          "SELECT 2, abs(-9223372036854775807 - 1);"},
         store::CalibrationReadResult::kUnreadable,
         0,
         "Тарировочная таблица датчика № 100101 повреждена и не может быть прочитана (файл {})"},
        // A fuel sensor stored without a calibration has no table: nothing to say.
        {"no table", {"DROP TABLE TarTable;"}, store::CalibrationReadResult::kLoaded, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps the damage of one case from reaching the next.
        test::MainDatabaseFolder folder;
        ObjectList objects;
        test::ScriptedPrompt prompt;
        ASSERT_EQ(AddObjectFromDraft(folder.paths, objects, test::FuelTruck(), prompt),
                  store::CommandResult::kDone);
        {
            Connection db;
            // kExisting opens the file that the add already created.
            ASSERT_EQ(db.open(SensorFilePath(folder.paths, 15, 100101), OpenMode::kExisting),
                      SQLITE_OK);
            for (const char* sql : c.damage) ASSERT_EQ(db.exec(sql), SQLITE_OK) << sql;
        }
        test::ScriptedPrompt shown;
        ObjectDraft d;
        // A damaged table still lets the object be shown; the damage only comes out as a warning
        // line.
        ASSERT_EQ(ShowObject(folder.paths, objects, 0, d, shown), store::CommandResult::kDone);
        ASSERT_EQ(d.sensors.size(), 4u);
        const DraftSensor& fuel = d.sensors[0];
        EXPECT_EQ(fuel.CalibrationRead, c.read);
        ASSERT_EQ(fuel.Calibration.size(), c.points);
        if (c.points > 0) {  // the lowest raw values, in order
            EXPECT_EQ(fuel.Calibration.front(), (CalibrationPoint{0, 0.0}));
            EXPECT_EQ(fuel.Calibration.back(), (CalibrationPoint{5199, 199.0}));
        }
        // Messages with {} name the sensor file; the others are used unchanged.
        std::vector<std::string> expected;
        if (!c.message.empty())
            expected.push_back("Внимание!|" +
                               fmt::format(fmt::runtime(c.message),
                                           SensorFilePath(folder.paths, 15, 100101).string()));
        EXPECT_EQ(shown.lines(), expected);
    }
}

// A sensor file that is gone or is no database of the program leaves the calibration unknown,
// which is no empty table: it is said with the file, and the draft says the table was not read.
TEST_F(ObjectCommands, AnUnreadableSensorFileIsNamedWhenTheObjectIsShown) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"missing", [](const fs::path& f) { fs::remove(f); },
         "Файл датчика № 100101 не найден: {}. Тарировочная таблица не прочитана"},
        {"overwritten",
         [](const fs::path& f) { test::WriteFileBytes(f, std::string(8192, '\x5a')); },
         "Файл датчика № 100101 не открывается как файл датчика программы: {}. Тарировочная "
         "таблица не прочитана"},
        {"a folder",
         [](const fs::path& f) {
             // The file is replaced by a folder of the same name.
             fs::remove(f);
             fs::create_directory(f);
         },
         "Файл датчика № 100101 не открывается как файл датчика программы: {}. Тарировочная "
         "таблица не прочитана"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MainDatabaseFolder folder;
        ObjectList objects;
        test::ScriptedPrompt prompt;
        ASSERT_EQ(AddObjectFromDraft(folder.paths, objects, test::FuelTruck(), prompt),
                  store::CommandResult::kDone);
        const fs::path file = SensorFilePath(folder.paths, 15, 100101);
        c.spoil(file);
        test::ScriptedPrompt shown;
        ObjectDraft d;
        // All three spoils give kNoFile, so the calibration is marked unread rather than loaded as
        // empty.
        ASSERT_EQ(ShowObject(folder.paths, objects, 0, d, shown), store::CommandResult::kDone);
        ASSERT_FALSE(d.sensors.empty());
        EXPECT_EQ(d.sensors[0].CalibrationRead, store::CalibrationReadResult::kNoFile);
        EXPECT_EQ(shown.lines(),
                  std::vector<std::string>{"Внимание!|" +
                                           fmt::format(fmt::runtime(c.message), file.string())});
    }
}

// A calibration table stored on a full disk fails as a full disk, in words, not as the step of the
// edit that happened to write first; nothing of the edit is stored.
TEST_F(ObjectCommands, AnEditOnAFullDiskSaysTheDiskIsFull) {
    // A 1 MiB file system that can be filled up; the test is skipped where it cannot be mounted.
    test::SmallFileSystem disk(1 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    DataPaths small;
    small.programFolder = disk.path();
    // The sensors folder must exist before objects with sensor files are added.
    fs::create_directories(small.sensors());
    ASSERT_EQ(CreateMainDatabase(small.mainDatabase()), CreateDatabaseResult::kOk);
    ObjectList objects;
    test::ScriptedPrompt prompt;
    ASSERT_EQ(AddObjectFromDraft(small, objects, test::FuelTruck(), prompt),
              store::CommandResult::kDone);
    // The draft is read before the disk fills, so showing it cannot fail.
    ObjectDraft d = show(small, objects, 0);
    const std::string before = test::Rows(small.mainDatabase(), "SELECT * FROM Objects;");
    d.sensors[0].Calibration.clear();
    // Two hundred points, raw 0..3980 in steps of 20 and litres 0..497.5, enough to need new pages
    // on a full disk.
    for (int raw = 0; raw < 200; ++raw)
        d.sensors[0].Calibration.push_back({static_cast<uint16_t>(raw * 20), raw * 2.5});
    // Without this mark, the replacement might not write the table at all.
    d.sensors[0].CalibrationModified = true;
    // A name change that would show up in Objects if any part of the edit were stored.
    d.Name = "Бензовоз 2";
    // The disk is filled only after setup, so only the replacement meets a full disk.
    disk.fill();
    test::ScriptedPrompt failed;
    EXPECT_EQ(ReplaceObjectFromDraft(small, objects, 0, d, failed), store::CommandResult::kFailed);
    EXPECT_EQ(failed.lines(),
              std::vector<std::string>{"Ошибка|Нет места на диске (папка " + small.data().string() +
                                       "): изменения объекта не сохранены"});
    EXPECT_EQ(test::Rows(small.mainDatabase(), "SELECT * FROM Objects;"), before);
}

// An object whose stored configuration holds a value that is no number says which one, where a
// failing statement says its code.
TEST_F(ObjectCommands, ShowingADamagedObjectNamesTheDamagedValue) {
    test::ScriptedPrompt prompt;
    ASSERT_EQ(AddObjectFromDraft(paths, list, test::FuelTruck(), prompt), CommandResult::kDone);
    {
        Connection db;
        ASSERT_EQ(db.open(paths.mainDatabase(), OpenMode::kExisting), SQLITE_OK);
        // A text value where a number is expected, written directly so that only reading it back
        // can notice.
        ASSERT_EQ(db.exec("UPDATE SensData SET OperCode='sum' WHERE Serial=0;"), SQLITE_OK);
    }
    ObjectDraft d;
    // The error names the table, the column and the quoted value, and nothing else is said.
    EXPECT_EQ(ShowObject(paths, list, 0, d, prompt), CommandResult::kFailed);
    EXPECT_EQ(prompt.lines(),
              (std::vector<std::string>{"Ошибка!|Настройки объекта повреждены: SensData.OperCode = "
                                        "''sum''"}));
}

}  // namespace
}  // namespace tv::store
