/*
 * Tests the object store against a real main database in a temporary program folder: adding,
 * loading for the editor, editing and deleting objects, and the sensor file each sensor gets.
 * Whole table dumps and file maps are taken before and after each step. A failed add, edit or
 * delete must leave no row or file changed, and a successful edit must touch only the pages its
 * draft marks changed. Other tests cover how damaged stored values are named, the per-object
 * fuel-event rules, the list's period and last-data texts, and the editors' lookups.
 */
#include "store/objects.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "object_fixture.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;
using test::FuelTruck;

// What a draft says about the stored configuration, without the editor's own bookkeeping.
ObjectDraft Stored(ObjectDraft d) {
    d.changed = {};
    d.removedFiles.clear();
    for (DraftSensor& s : d.sensors) {
        s.LoadedDataCode.reset();
        s.CalibrationModified = false;
    }
    return d;
}

// Opens the file as an existing database, so a wrong path fails instead of making a new file. The
// ASSERTs inside this helper end only the helper, not the calling test.
void Exec(const fs::path& file, const std::string& sql) {
    Connection db;
    ASSERT_EQ(db.open(file, OpenMode::kExisting), SQLITE_OK);
    ASSERT_EQ(db.exec(sql), SQLITE_OK) << sql;
}

class ObjectStore : public test::ProgramFolder {
  protected:
    // Path of a sensor's file from its data code and serial, as the store names it.
    fs::path file(int code, uint32_t serial) const { return SensorFilePath(paths, code, serial); }

    // The object's sensors as now stored, handed to EditObject and DeleteObject as the state the
    // change starts from.
    std::vector<ObjectSensor> sensors(uint32_t id) const {
        std::vector<ObjectSensor> out;
        EXPECT_EQ(LoadObjectSensors(paths, id, out), store::ObjectsResult::kOk);
        return out;
    }

    // Every configuration table of all objects in one text, compared whole to prove that nothing
    // at all changed.
    std::string allRows() const {
        return rows("SELECT * FROM Objects;") + rows("SELECT * FROM Sensors;") +
               rows("SELECT * FROM VSensors;") + rows("SELECT * FROM SensData;") +
               rows("SELECT * FROM Reports;") + rows("SELECT * FROM ObjConfig;") +
               rows("SELECT * FROM ObjFuelRules;");
    }

    // The in-memory object list that AddObject, EditObject and DeleteObject update together with
    // the database.
    ObjectList list;
};

TEST_F(ObjectStore, AddedObjectComesBackWhole) {
    const ObjectDraft truck = FuelTruck();
    // The first object in an empty database gets ID 1, shown as the text "1".
    ASSERT_EQ(AddObject(paths, list, truck), store::AddObjectResult::kOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ID, 1u);
    EXPECT_EQ(list[0].IdText, "1");
    EXPECT_EQ(list[0].Name, "Бензовоз 'Ладога'");
    EXPECT_EQ(list[0].Channel, 3);
    // No data has been read yet, so the last-data text is the no-data mark.
    EXPECT_EQ(list[0].LastDataText, "н/д");

    // One file per sensor, named by its file code and serial, with the tables of its code.
    EXPECT_EQ(sensorFiles().size(), 4u);
    EXPECT_EQ(test::Schema(file(15, 100101)).size(), 6u);  // Fuel, Ride, Emer, TarTable, ...
    EXPECT_EQ(test::Rows(file(15, 100101), "SELECT * FROM TarTable;"),
              "0|0r\n2000|120.5r\n4095|250r\n");
    // The second tank was built without a calibration table, and its file has no TarTable.
    EXPECT_EQ(test::Schema(file(14, 100102)).count("TarTable"), 0u);
    EXPECT_EQ(test::Rows(file(68, 100103), "SELECT * FROM SensorInfo;"), "100103|68|7\n");
    EXPECT_TRUE(fs::exists(file(51, 100104)));

    // Visible follows the chart check box of a new row; the sensors' identification texts are
    // left for the reading to fill in.
    EXPECT_EQ(rows("SELECT Serial, Alias, Graph, Visible FROM SensData WHERE Serial=100103;"),
              "100103|'Ускорения'|0|0\n");
    // The identification texts stay NULL after an add, since only a reading fills them.
    EXPECT_EQ(rows("SELECT COUNT (*) FROM Sensors WHERE Alias IS NULL;"), "4\n");
    // Object 1's thresholds row: the draft's five numbers with a 50 in the fourth column, which
    // the draft does not carry.
    EXPECT_EQ(rows("SELECT * FROM ObjConfig;"), "1|20|25|50|60|7|2\n");

    ObjectDraft loaded;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], loaded), store::ObjectsResult::kOk);
    EXPECT_EQ(Stored(loaded), Stored(truck));
    // LoadedDataCode records the code the sensor had when loaded, so a later edit can tell a
    // changed code from the stored one.
    EXPECT_EQ(loaded.sensors[0].LoadedDataCode, 15);
    // A freshly loaded draft has nothing marked changed, so storing it unedited writes nothing.
    EXPECT_EQ(loaded.changed, DraftChanges{});
}

// The editor gets numbers parsed where they leave the store: a value stored as a text or a whole
// real reads as its number, and a value that is no number of its column is named, not handed on.
TEST_F(ObjectStore, TheEditorsNumbersAreParsedOnceAndDamageIsNamed) {
    // A colour stored as the text '0255' and a VirtID stored as the real 9.0 both load as plain
    // numbers, with no damage reported.
    ASSERT_EQ(AddObject(paths, list, FuelTruck()), AddObjectResult::kOk);
    Exec(paths.mainDatabase(), "UPDATE SensData SET Color='0255' WHERE Serial=100102;");
    Exec(paths.mainDatabase(), "UPDATE Reports SET VirtID=9.0 WHERE VirtID=9;");
    ObjectDraft loaded;
    std::string damaged;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], loaded, &damaged), ObjectsResult::kOk);
    EXPECT_EQ(damaged, "");
    EXPECT_EQ(loaded.parameters[1].Color, 255);
    EXPECT_EQ(loaded.reports[2].VirtID, 9);

    // Each value is no number of its column, or does not fit the draft's field. The load fails
    // with kDatabaseFailed and names table.column with the value, single quotes doubled.
    const struct {
        const char* sql;
        const char* damaged;
    } cases[] = {
        {"UPDATE SensData SET DataCode='abc' WHERE Serial=100101;",
         "SensData.DataCode = ''abc''"},
        {"UPDATE VSensors SET Type='11 pcs';", "VSensors.Type = ''11 pcs''"},
        {"UPDATE Reports SET RepCode=2.5 WHERE VirtID=9;", "Reports.RepCode = ''2.5''"},
        {"UPDATE ObjConfig SET Up='many';", "ObjConfig.Up = ''many''"},
        {"UPDATE Sensors SET Pswrd='x' WHERE Serial=100102;", "Sensors.Pswrd = ''x''"},
        // A number the draft's field cannot hold is no number of its column either.
        {"UPDATE Sensors SET Pswrd=-1 WHERE Serial=100102;", "Sensors.Pswrd = ''-1''"},
        {"UPDATE SensData SET Serial=4294967296 WHERE Serial=100102;",
         "SensData.Serial = ''4294967296''"},
        {"UPDATE ObjConfig SET FWindow='99999999999';", "ObjConfig.FWindow = ''99999999999''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // A fresh folder per case, so one case's damage never reaches the next.
        test::MainDatabaseFolder folder;
        ObjectList objects;
        ASSERT_EQ(AddObject(folder.paths, objects, FuelTruck()), AddObjectResult::kOk);
        Exec(folder.paths.mainDatabase(), c.sql);
        EXPECT_EQ(LoadObjectForEditor(folder.paths, objects[0], loaded, &damaged),
                  ObjectsResult::kDatabaseFailed);
        EXPECT_EQ(damaged, c.damaged);
    }
}

// What the editor loads and stores again leaves every stored text as it was: the colours stay
// decimal texts, the numbers numbers, a line without a colour an empty text.
TEST_F(ObjectStore, StoringWhatWasLoadedLeavesTheStoredTextsAsTheyWere) {
    ASSERT_EQ(AddObject(paths, list, FuelTruck()), AddObjectResult::kOk);
    // The fourth parameter's colour becomes an empty text, standing for no colour.
    Exec(paths.mainDatabase(), "UPDATE SensData SET Color='' WHERE Serial=100104;");
    const std::string stored = allRows();
    // Colours are stored as decimal texts, not integers.
    EXPECT_EQ(rows("SELECT Serial, Color, typeof (Color) FROM SensData WHERE ID=0;"),
              "100101|'16711680'|'text'\n100102|'255'|'text'\n100103|'65280'|'text'\n"
              "100104|''|'text'\n");

    ObjectDraft d;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), ObjectsResult::kOk);
    // The empty text loads as no colour (nullopt), and it must be written back as an empty text
    // again.
    EXPECT_EQ(d.parameters[3].Color, std::nullopt);
    // Every page is marked changed so that everything is rewritten; the dump must still match byte
    // for byte.
    d.changed = DraftChanges::all();
    ASSERT_EQ(EditObject(paths, list[0], sensors(1), d), EditObjectResult::kOk);
    EXPECT_EQ(allRows(), stored);
}

// A new ID is the largest stored one plus one, not the first gap. Deleting the last object (index
// 2, ID 3) lets 3 be given again. Deleting the first (ID 1) leaves 2 and 3, so the next is 4.
TEST_F(ObjectStore, NewObjectTakesTheLargestIdPlusOne) {
    const auto add = [&](const std::string& name) {
        ObjectDraft d;
        d.Name = name;
        d.Channel = 1;
        EXPECT_EQ(AddObject(paths, list, d), store::AddObjectResult::kOk);
        // AddObject appends the new entry, so the last one in the list is the object just added.
        return list.back().ID;
    };
    EXPECT_EQ(add("a"), 1u);
    EXPECT_EQ(add("b"), 2u);
    EXPECT_EQ(add("c"), 3u);
    ASSERT_EQ(DeleteObject(paths, list, 2, {}), store::DeleteObjectResult::kOk);
    EXPECT_EQ(add("after the last was deleted"), 3u);
    ASSERT_EQ(DeleteObject(paths, list, 0, {}), store::DeleteObjectResult::kOk);
    EXPECT_EQ(add("after the first was deleted"), 4u);
}

TEST_F(ObjectStore, FailedAddLeavesNeitherRowNorFile) {
    // A file that another sensor owns, in the way of the truck's third sensor.
    const fs::path foreign = file(68, 100103);
    test::WriteFileBytes(foreign, "someone else's records");
    // A table that refuses the second row written to it, so that each part fails midway.
    const auto refuse = [&](const char* table) {
        // The trigger lets a table take its first row and aborts each later insert. The truck
        // writes several rows to each table, so the add fails partway through.
        Exec(paths.mainDatabase(),
             fmt::format("CREATE TRIGGER Refuse BEFORE INSERT ON {0} WHEN (SELECT COUNT (*) "
                         "FROM {0}) >= 1 BEGIN SELECT RAISE (ABORT, 'refused'); END;",
                         table));
    };
    // Each case spoils the truck or a table so that the add fails in a different part, and names
    // the result that part must give.
    struct Case {
        const char* name;
        void (*spoil)(ObjectDraft&);
        const char* refusingTable;
        AddObjectResult result;
        bool foreignFile;
    } cases[] = {
        {"sensor", [](ObjectDraft&) {}, "Sensors", AddObjectResult::kDatabaseFailed, false},
        {"existing file", [](ObjectDraft&) {}, nullptr, AddObjectResult::kSensorTablesFailed,
         true},
        {"virtual sensor", [](ObjectDraft& d) { d.virtualSensors.push_back(d.virtualSensors[0]); },
         "VSensors", AddObjectResult::kVirtualSensorFailed, false},
        {"parameter", [](ObjectDraft&) {}, "SensData", AddObjectResult::kParameterFailed, false},
        {"report", [](ObjectDraft&) {}, "Reports", AddObjectResult::kReportFailed, false},
        {"thresholds", [](ObjectDraft& d) { d.thresholds.FuelEvents = "newest"; }, nullptr,
         AddObjectResult::kThresholdsFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The foreign file is put back or removed before each case, so only the "existing file"
        // case meets it.
        if (c.foreignFile)
            test::WriteFileBytes(foreign, "someone else's records");
        else
            fs::remove(foreign);
        ObjectDraft d = FuelTruck();
        c.spoil(d);
        // The trigger exists only for its own case and is dropped right after, so the next case's
        // tables accept rows again.
        if (c.refusingTable) refuse(c.refusingTable);
        EXPECT_EQ(AddObject(paths, list, d), c.result);
        if (c.refusingTable) Exec(paths.mainDatabase(), "DROP TRIGGER Refuse;");
        EXPECT_TRUE(list.empty());
        // No row is left in any table and the sensor files written before the failure are gone
        // too. Only a foreign file that was already there remains.
        EXPECT_EQ(allRows(), "");
        const auto files = sensorFiles();
        EXPECT_EQ(files.size(), c.foreignFile ? 1u : 0u);
        if (c.foreignFile) {
            // The foreign file keeps its bytes: the add does not overwrite a file it did not
            // create.
            EXPECT_EQ(files.at("DK100103.db"), "someone else's records");
        }
    }
}

TEST_F(ObjectStore, EditKeepsIdentificationTextsAndRemovesWhatWasRemoved) {
    ASSERT_EQ(AddObject(paths, list, FuelTruck()), store::AddObjectResult::kOk);
    // The reading has identified two of the sensors.
    Exec(paths.mainDatabase(), "UPDATE Sensors SET Alias='QX-145 v3.2 ''N''' WHERE Serial=100101;");
    Exec(paths.mainDatabase(), "UPDATE Sensors SET Alias='QU-320 v1.4' WHERE Serial=100103;");
    // One record in the first tank's file, so that keeping the file can be checked.
    Exec(file(15, 100101), "INSERT INTO Fuel VALUES ('2024-03-07 09:00:00', 20, 1, 2, 1500.0);");

    ObjectDraft d;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
    d.Name = "Бензовоз \"Нева\"";
    d.Channel = 12;
    d.sensors.erase(d.sensors.begin() + 2);  // driving quality goes
    // The first tank was removed in the editor and added again: it keeps its file.
    d.removedFiles = {SensorFileStem(68, "100103"), SensorFileStem(15, "100101")};
    // A sensor new to the object gets a new file of its own code.
    d.sensors.push_back(test::Sensor(19, 100200, 5555, "Салон"));
    // parameters[2] and reports[1] are the removed sensor 100103's rows in the fixture.
    d.parameters.erase(d.parameters.begin() + 2);
    d.reports.erase(d.reports.begin() + 1);
    d.changed = DraftChanges::all();
    ASSERT_EQ(EditObject(paths, list[0], sensors(1), d), store::EditObjectResult::kOk);

    EXPECT_EQ(list[0].Name, "Бензовоз \"Нева\"");
    EXPECT_EQ(list[0].Channel, 12);
    // Sensors that stay keep their identification texts, while the new sensor starts with NULL.
    EXPECT_EQ(rows("SELECT Serial, Alias FROM Sensors;"),
              "100101|'QX-145 v3.2 'N''\n100102|NULL\n100104|NULL\n100200|NULL\n");
    EXPECT_FALSE(fs::exists(file(68, 100103)));
    EXPECT_TRUE(fs::exists(file(19, 100200)));
    // A sensor that stays keeps its records.
    EXPECT_EQ(test::Rows(file(15, 100101), "SELECT COUNT (*) FROM Fuel;"), "1\n");

    ObjectDraft loaded;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], loaded), store::ObjectsResult::kOk);
    // Reloading gives back the edited draft apart from bookkeeping.
    EXPECT_EQ(Stored(loaded), Stored(d));
}

TEST_F(ObjectStore, ChangedDataCodeStartsTheSensorFileAfresh) {
    ObjectDraft truck = FuelTruck();
    ASSERT_EQ(AddObject(paths, list, truck), store::AddObjectResult::kOk);
    Exec(file(51, 100104), "INSERT INTO Temper VALUES ('2024-03-07 09:00:00', 21, 0);");
    Exec(file(14, 100102), "INSERT INTO Fuel VALUES ('2024-03-07 09:00:00', 21, 800.0);");

    ObjectDraft d;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
    d.sensors[3].DataCode = 61;  // same file code DT: the same file, emptied
    d.sensors[1].DataCode = 51;  // FS to DT: a new file, and the old one goes
    // The rows that used the second tank as a fuel tank go with its code: its level row, the sum
    // sensor, the sum's row (the last one) and all reports.
    d.parameters.erase(d.parameters.begin() + 1);
    d.virtualSensors.clear();
    d.parameters.pop_back();
    d.reports = {};
    d.changed = DraftChanges::all();
    ASSERT_EQ(EditObject(paths, list[0], sensors(1), d), store::EditObjectResult::kOk);

    // Same file, emptied of records, and its SensorInfo now names code 61.
    EXPECT_EQ(test::Rows(file(61, 100104), "SELECT COUNT (*) FROM Temper;"), "0\n");
    EXPECT_EQ(test::Rows(file(61, 100104), "SELECT * FROM SensorInfo;"), "100104|61|7\n");
    EXPECT_FALSE(fs::exists(file(14, 100102)));
    // The moved sensor's new file carries the new code in SensorInfo.
    EXPECT_EQ(test::Rows(file(51, 100102), "SELECT * FROM SensorInfo;"), "100102|51|7\n");
    const auto files = sensorFiles();
    EXPECT_EQ(files.size(), 4u);  // nothing set aside is left behind
}

TEST_F(ObjectStore, FailedEditLeavesEverythingAsItWas) {
    ASSERT_EQ(AddObject(paths, list, FuelTruck()), store::AddObjectResult::kOk);
    Exec(file(51, 100104), "INSERT INTO Temper VALUES ('2024-03-07 09:00:00', 21, 0);");
    const std::string rows = allRows();
    const auto files = sensorFiles();
    // The entry is copied so the list can be checked after the failed edit.
    const ObjectEntry entry = list[0];

    ObjectDraft d;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
    d.Name = "Другое имя";
    // These steps replace one file, create another and remove a third before the thresholds write
    // fails. Every file step must be undone, not only the rows.
    d.sensors[3].DataCode = 61;                                 // its file is replaced...
    d.sensors.push_back(test::Sensor(29, 100300, 1, "Входы"));  // ...a new one created...
    d.removedFiles = {SensorFileStem(68, "100103")};
    // "newest" is not a rule the store accepts, so the thresholds write fails after the earlier
    // steps.
    d.thresholds.FuelEvents = "newest";  // ...and then a write fails
    d.changed = DraftChanges::all();
    EXPECT_EQ(EditObject(paths, list[0], sensors(1), d), store::EditObjectResult::kDatabaseFailed);

    // Rows, sensor files and the list entry are all exactly as before the edit.
    EXPECT_EQ(allRows(), rows);
    EXPECT_EQ(sensorFiles(), files);
    EXPECT_EQ(list[0], entry);
}

TEST_F(ObjectStore, EditWritesOnlyTheChangedPages) {
    ASSERT_EQ(AddObject(paths, list, FuelTruck()), store::AddObjectResult::kOk);
    // Without an ObjConfig row, the thresholds write must create one rather than only update.
    Exec(paths.mainDatabase(), "DELETE FROM ObjConfig;");  // as objects of old versions are
    const std::string others = rows("SELECT * FROM Sensors;") + rows("SELECT * FROM VSensors;") +
                               rows("SELECT * FROM SensData;") + rows("SELECT * FROM Reports;");
    const auto files = sensorFiles();

    ObjectDraft d;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
    d.sensors.clear();  // pages not marked changed are not written, whatever they hold
    d.parameters.clear();
    d.thresholds = {30, 35, 70, 0, 5, ""};
    // Only the thresholds page is marked changed.
    d.changed.thresholds = true;
    ASSERT_EQ(EditObject(paths, list[0], sensors(1), d), store::EditObjectResult::kOk);
    // A new row is made with 50 in the column the draft does not hold.
    EXPECT_EQ(rows("SELECT * FROM ObjConfig;"), "1|30|35|50|70|0|5\n");

    // The changed flag is still set from the first edit, so this edit writes the thresholds again
    // while the fourth column stays 50.
    d.thresholds = {1, 2, 3, 4, 5, ""};
    ASSERT_EQ(EditObject(paths, list[0], sensors(1), d), store::EditObjectResult::kOk);
    EXPECT_EQ(rows("SELECT * FROM ObjConfig;"), "1|1|2|50|3|4|5\n");
    // The other tables and the sensor files are untouched, though the draft's sensors and
    // parameters are now empty.
    EXPECT_EQ(rows("SELECT * FROM Sensors;") + rows("SELECT * FROM VSensors;") +
                  rows("SELECT * FROM SensData;") + rows("SELECT * FROM Reports;"),
              others);
    EXPECT_EQ(sensorFiles(), files);
}

// The earlier rules of finding refuellings and drains are a row of ObjFuelRules, the default ones
// none; any other stored text loads as the default, and a draft naming other rules is refused.
TEST_F(ObjectStore, TheRulesOfFindingRefuellingsAreStoredPerObject) {
    ObjectDraft truck = FuelTruck();
    truck.thresholds.FuelEvents = "classic";
    ASSERT_EQ(AddObject(paths, list, truck), store::AddObjectResult::kOk);
    // "classic" is stored as a row of ObjFuelRules, and ObjConfig keeps only the numbers.
    EXPECT_EQ(rows("SELECT * FROM ObjFuelRules;"), "1|'classic'\n");
    EXPECT_EQ(rows("SELECT * FROM ObjConfig;"), "1|20|25|50|60|7|2\n");
    ObjectDraft d;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
    EXPECT_EQ(d.thresholds, truck.thresholds);

    // Only the thresholds page is marked, and clearing FuelEvents deletes the object's
    // ObjFuelRules row.
    d.changed = {};
    d.changed.thresholds = true;
    d.thresholds.FuelEvents.clear();
    ASSERT_EQ(EditObject(paths, list[0], sensors(1), d), store::EditObjectResult::kOk);
    EXPECT_EQ(rows("SELECT * FROM ObjFuelRules;"), "");
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
    EXPECT_EQ(d.thresholds.FuelEvents, "");
    d.changed.thresholds = true;
    d.thresholds.FuelEvents = "classic";
    ASSERT_EQ(EditObject(paths, list[0], sensors(1), d), store::EditObjectResult::kOk);
    EXPECT_EQ(rows("SELECT * FROM ObjFuelRules;"), "1|'classic'\n");

    // Every stored value except 'classic' loads as the default: 'tank', an empty text, a different
    // case, a number and NULL.
    for (const char* stored : {"'tank'", "''", "'Classic'", "1", "NULL"}) {
        SCOPED_TRACE(stored);
        Exec(paths.mainDatabase(), std::string("UPDATE ObjFuelRules SET Rules=") + stored + ";");
        ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
        EXPECT_EQ(d.thresholds.FuelEvents, "");
    }

    // "tank" is accepted in a document but refused when storing a draft. The failed edit leaves
    // every row as it was.
    const std::string rows = allRows();
    d.changed = {};
    d.changed.thresholds = true;
    d.thresholds.FuelEvents = "tank";
    EXPECT_EQ(EditObject(paths, list[0], sensors(1), d), store::EditObjectResult::kDatabaseFailed);
    EXPECT_EQ(allRows(), rows);
}

// An object added under the ID of a deleted one starts with the default rules, whichever program
// deleted the old object and added the new one: the Windows program, which knows nothing of the
// rules, deletes and inserts its rows alone (ObjConfig by position), and the trigger has taken the
// old row with the Objects row; our add clears a row left behind even where the trigger is gone.
TEST_F(ObjectStore, AnIdGivenAgainDoesNotInheritTheRules) {
    // Deletes object 2 from every table except ObjFuelRules, with the Objects row last.
    const auto deleteAsTheWindowsProgram = [](const fs::path& base) {
        for (const char* table : {"Sensors", "VSensors", "SensData", "Reports", "ObjConfig"})
            Exec(base, std::string("DELETE FROM ") + table + " WHERE ObjID=2;");
        Exec(base, "DELETE FROM Objects WHERE ID=2;");
    };
    struct Case {
        const char* what;
        bool trigger;
        bool addedByUs;
        const char* leftBehind;  // ObjFuelRules between the delete and the new object
    } cases[] = {
        {"the Windows program deletes and adds", true, false, "1|'classic'\n"},
        {"the Windows program deletes, we add", true, true, "1|'classic'\n"},
        {"no trigger, we add", false, true, "1|'classic'\n2|'classic'\n"},
    };
    // With the trigger, deleting the Objects row takes the object's ObjFuelRules row with it.
    // Without it, the row of object 2 stays behind until our add clears it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::MainDatabaseFolder folder;
        ObjectList objects;
        ObjectDraft classic = FuelTruck();
        classic.thresholds.FuelEvents = "classic";
        ASSERT_EQ(AddObject(folder.paths, objects, classic), store::AddObjectResult::kOk);
        // The second truck's serials start at 200201, so its files do not clash with the first
        // truck's.
        classic = FuelTruck(200201);
        classic.thresholds.FuelEvents = "classic";
        ASSERT_EQ(AddObject(folder.paths, objects, classic), store::AddObjectResult::kOk);
        if (!c.trigger)
            Exec(folder.paths.mainDatabase(), "DROP TRIGGER ObjFuelRulesOfDeletedObject;");

        deleteAsTheWindowsProgram(folder.paths.mainDatabase());
        // Mirrors the outside delete in the in-memory list.
        objects.pop_back();
        EXPECT_EQ(folder.rows("SELECT * FROM ObjFuelRules;"), c.leftBehind);

        // ID 2 is given again, because the largest stored ID is now 1.
        if (c.addedByUs) {
            ASSERT_EQ(AddObject(folder.paths, objects, FuelTruck(300301)),
                      store::AddObjectResult::kOk);
        } else {
            const fs::path base = folder.paths.mainDatabase();
            // The Windows program's add: rows inserted directly, and then the list is read again
            // from the database.
            Exec(base, "INSERT INTO Objects (ID, Name, Chan) VALUES (2, 'Новый', 5);");
            Exec(base, "INSERT INTO ObjConfig VALUES (2, 15, 15, 50, 50, 9, 1);");
            ASSERT_EQ(LoadObjects(folder.paths, objects), store::ObjectsResult::kOk);
        }
        ASSERT_EQ(objects.size(), 2u);
        ASSERT_EQ(objects[1].ID, 2u);
        ObjectDraft d;
        ASSERT_EQ(LoadObjectForEditor(folder.paths, objects[1], d), store::ObjectsResult::kOk);
        // The new object 2 has the default rules, whoever added it, while object 1 keeps
        // "classic". Only object 1's row remains.
        EXPECT_EQ(d.thresholds.FuelEvents, "");
        ASSERT_EQ(LoadObjectForEditor(folder.paths, objects[0], d), store::ObjectsResult::kOk);
        EXPECT_EQ(d.thresholds.FuelEvents, "classic");
        EXPECT_EQ(folder.rows("SELECT * FROM ObjFuelRules;"), "1|'classic'\n");
    }
}

TEST_F(ObjectStore, ModifiedCalibrationIsWrittenIntoTheExistingFile) {
    ASSERT_EQ(AddObject(paths, list, FuelTruck()), store::AddObjectResult::kOk);
    Exec(file(15, 100101), "INSERT INTO Fuel VALUES ('2024-03-07 09:00:00', 20, 1, 2, 1500.0);");
    ObjectDraft d;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
    d.sensors[0].Calibration = {{0, 0.0}, {4095, 300.04}};
    d.sensors[0].CalibrationModified = true;
    // Not marked modified, so it is not written.
    d.sensors[1].Calibration = {{0, 0.0}, {100, 10.0}};  // not marked: stays as it is
    // Only the sensors page is marked changed.
    d.changed.sensors = true;
    ASSERT_EQ(EditObject(paths, list[0], sensors(1), d), store::EditObjectResult::kOk);
    EXPECT_EQ(test::Rows(file(15, 100101), "SELECT * FROM TarTable;"), "0|0r\n4095|300r\n");
    // The record in Fuel survives, so the table is rewritten inside the existing file rather than
    // by a new file.
    EXPECT_EQ(test::Rows(file(15, 100101), "SELECT COUNT (*) FROM Fuel;"), "1\n");
    // The unmarked sensor still has no calibration table.
    EXPECT_EQ(test::Schema(file(14, 100102)).count("TarTable"), 0u);
}

TEST_F(ObjectStore, DeleteTakesTheObjectsRowsAndFilesOnly) {
    for (uint32_t serial : {100101u, 200201u}) {
        ObjectDraft d = FuelTruck(serial);
        d.thresholds.FuelEvents = "classic";
        ASSERT_EQ(AddObject(paths, list, d), store::AddObjectResult::kOk);
    }
    // The second object's rows are taken before deleting the first, to show they stay identical.
    const std::string second = objectRows(2);
    // Index 0 in the list is object 1.
    ASSERT_EQ(DeleteObject(paths, list, 0, sensors(1)), store::DeleteObjectResult::kOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ID, 2u);
    EXPECT_EQ(objectRows(1), "");
    EXPECT_EQ(objectRows(2), second);
    // After the two-character prefix, each remaining file name starts with 200, so only the second
    // truck's files remain.
    for (const auto& [name, bytes] : sensorFiles()) EXPECT_EQ(name.substr(2, 3), "200") << name;
    EXPECT_EQ(sensorFiles().size(), 4u);
}

TEST_F(ObjectStore, DeleteThatCannotRemoveAFileKeepsTheWholeObject) {
    ASSERT_EQ(AddObject(paths, list, FuelTruck()), store::AddObjectResult::kOk);
    const std::string rows = allRows();
    const auto files = sensorFiles();
    // The third sensor's file cannot be moved out of the way.
    fs::create_directories(file(68, 100103).string() + ".replaced/x");
    EXPECT_EQ(DeleteObject(paths, list, 0, sensors(1)),
              store::DeleteObjectResult::kSensorFileFailed);
    // Removed before comparing, so the folder holds the same entries as before.
    fs::remove_all(file(68, 100103).string() + ".replaced");
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(allRows(), rows);
    EXPECT_EQ(sensorFiles(), files);
}

TEST_F(ObjectStore, PeriodsAndLastDataComeBackAsTheListShowsThem) {
    ObjectDraft a, b;
    a.Name = "a";
    a.Channel = 1;
    b.Name = "b";
    b.Channel = 16;
    ASSERT_EQ(AddObject(paths, list, a), store::AddObjectResult::kOk);
    ASSERT_EQ(AddObject(paths, list, b), store::AddObjectResult::kOk);
    // Saving an empty list succeeds.
    EXPECT_EQ(SaveObjectPeriods(paths, {}), store::SavePeriodsResult::kOk);
    list[0].PeriodStartText = "01.03.2024 00:00:00";
    list[0].PeriodEndText = "07.03.2024 23:59:59";
    list.pop_back();  // b's period was never chosen
    ASSERT_EQ(SaveObjectPeriods(paths, list), store::SavePeriodsResult::kOk);
    Exec(paths.mainDatabase(), "UPDATE Objects SET ActualDati='2024-03-07 09:05:04' WHERE ID=1;");
    // Object 2 gets a stored time that must still show as the no-data mark, like an object never
    // read.
    Exec(paths.mainDatabase(), "UPDATE Objects SET ActualDati='1899-12-30 00:00:00' WHERE ID=2;");

    ASSERT_EQ(LoadObjects(paths, list), store::ObjectsResult::kOk);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "a");
    EXPECT_EQ(list[0].IdText, "1");
    EXPECT_EQ(list[0].LastDataText, "07.03.2024 09:05:04");
    EXPECT_EQ(list[0].Channel, 1);
    EXPECT_EQ(list[0].PeriodStartText, "01.03.2024 00:00:00");
    EXPECT_EQ(list[0].PeriodEndText, "07.03.2024 23:59:59");
    // The stored period start loads as the encoded value of its text, not only as the text.
    EXPECT_EQ(list[0].PeriodStart, *core::EncodeDateTime({2024, 3, 1, 0, 0, 0}));
    EXPECT_EQ(list[1].LastDataText, "н/д");
    EXPECT_EQ(list[1].Channel, 16);
    // No period stored: the week up to now.
    EXPECT_DOUBLE_EQ(list[1].PeriodEnd - list[1].PeriodStart, 7.0);
    // The end text is the end value formatted, so the texts match the numbers.
    EXPECT_EQ(list[1].PeriodEndText, core::FormatDateTime(list[1].PeriodEnd));
}

TEST_F(ObjectStore, LookupsOfTheEditors) {
    // An empty table gives 0, while failure gives -1.
    EXPECT_EQ(MaxValue(paths, "SensData", "ID"), 0);
    ASSERT_EQ(AddObject(paths, list, FuelTruck()), store::AddObjectResult::kOk);
    // The largest SensData ID is the sum row's 9, and the largest VSensors ID is the virtual
    // sensor's 5.
    EXPECT_EQ(MaxValue(paths, "SensData", "ID"), 9);
    EXPECT_EQ(MaxValue(paths, "VSensors", "ID"), 5);
    // A table name holding more than a name gives -1, the same as a failure.
    EXPECT_EQ(MaxValue(paths, "Sensors; DROP TABLE Objects", "ID"), -1);
    // 1 when some object already uses the serial, 0 when none does.
    EXPECT_EQ(SerialInUse(paths, 100102), 1);
    EXPECT_EQ(SerialInUse(paths, 100109), 0);

    ASSERT_EQ(AddObject(paths, list, FuelTruck(200201)), store::AddObjectResult::kOk);
    // Matched by object and alias, so only object 1's row is hidden; the second truck's row of the
    // same alias stays visible.
    EXPECT_EQ(SetParameterVisible(paths, 1, "Левый бак", false), store::ObjectsResult::kOk);
    EXPECT_EQ(rows("SELECT ObjID, Visible FROM SensData WHERE Serial IN (100101, 200201);"),
              "1|0\n2|1\n");
    Exec(paths.mainDatabase(),
         "UPDATE SensData SET Alias='Tank ''L''' WHERE ObjID=2 AND Serial=200201;");
    // An alias holding a single quote is matched as it stands.
    EXPECT_EQ(SetParameterVisible(paths, 2, "Tank 'L'", false), store::ObjectsResult::kOk);
    EXPECT_EQ(rows("SELECT Visible FROM SensData WHERE ObjID=2 AND Serial=200201;"), "0\n");

    // In a folder without a main database, lookups give -1, loading fails and empties the list,
    // and no database file is created.
    test::TempDir empty;
    const DataPaths missing{empty.path()};
    EXPECT_EQ(MaxValue(missing, "SensData", "ID"), -1);
    EXPECT_EQ(SerialInUse(missing, 1), -1);
    EXPECT_EQ(LoadObjects(missing, list), store::ObjectsResult::kDatabaseFailed);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(SetParameterVisible(missing, 1, "x", true), store::ObjectsResult::kDatabaseFailed);
    EXPECT_FALSE(fs::exists(missing.mainDatabase()));
}

}  // namespace
}  // namespace tv::store
