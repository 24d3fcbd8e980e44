#pragma once
// A program folder with a main database and sensor files, filled row by row with plain SQL the
// way the object editor and the reading store them, for the tests of the report assembly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "store/main_db.h"
#include "store/objects.h"
#include "store/paths.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"

namespace tv::test {

// "dd.mm.yyyy hh:nn[:ss]" → date-time; a bad text fails the test at once.
inline core::DateTime When(const std::string& text) {
    const auto t = core::ParseDateTime(text);
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(0.0);
}

inline std::string DatiOf(const std::string& text) {
    return core::DatiText(When(text));
}

class ProgramFolder {
  public:
    ProgramFolder() {
        paths.programFolder = dir.path();
        std::filesystem::create_directories(paths.sensors());
        EXPECT_EQ(store::CreateMainDatabase(paths.mainDatabase()),
                  store::CreateDatabaseResult::kOk);
    }

    template <typename... Values>
    void sql(std::string_view sql, const Values&... values) {
        store::Connection db;
        ASSERT_EQ(db.open(paths.mainDatabase()), SQLITE_OK);
        ASSERT_EQ(db.exec(sql, values...), SQLITE_OK) << sql << ": " << db.errorMessage();
    }

    // The Objects row and, as the object editor always stores one, its ObjConfig row with the
    // editor's default thresholds. The rules of finding refuellings and drains are the earlier
    // ones unless told otherwise ("" is the default: no ObjFuelRules row): the expected rows of
    // the fuel, trip and stop reports of these tests were worked out by them.
    void addObject(int64_t id, const std::string& name,
                   std::string_view fuelEvents = store::kClassicFuelEvents) {
        sql("INSERT INTO Objects (ID, Name, Chan) VALUES (?1, ?2, 1);", id, name);
        sql("INSERT INTO ObjConfig (ObjID, Up, Down, RUp, RDown, FWindow, PsgInt) "
            "VALUES (?1, 15, 15, 50, 50, 9, 1);",
            id);
        if (!fuelEvents.empty())
            sql("INSERT INTO ObjFuelRules (ObjID, Rules) VALUES (?1, ?2);", id, fuelEvents);
    }

    // The Sensors row and the sensor's file with its empty tables (and calibration points).
    void addSensor(int64_t object, uint32_t serial, int code, const std::string& name,
                   std::vector<store::CalibrationPoint> points = {}) {
        sql("INSERT INTO Sensors (Serial, Type, ObjID, Pswrd, Name) VALUES (?1, ?2, ?3, 0, ?4);",
            serial, code, object, name);
        ASSERT_EQ(store::CreateSensorDatabase(sensorFile(code, serial), code, serial, points),
                  store::SensorFileResult::kOk);
    }

    void addChart(int64_t object, uint32_t serial, int parameter, const std::string& alias,
                  int visible = 1, int64_t colour = 255) {
        sql("INSERT INTO SensData (ID, ObjID, Serial, DataCode, OperCode, Alias, Graph, Color, "
            "VSID, Visible) VALUES (0, ?1, ?2, ?3, 255, ?4, 1, ?5, 0, ?6);",
            object, serial, parameter, alias, std::to_string(colour), visible);
    }

    void addReport(int64_t object, uint32_t serial, int repCode, int64_t virtId = 0) {
        sql("INSERT INTO Reports VALUES (?1, ?2, ?3, ?4);", object, repCode, serial, virtId);
    }

    void addVirtualSensor(int64_t object, int64_t id, const std::string& alias,
                          const std::string& virtList, int type) {
        sql("INSERT INTO VSensors (ObjID, ID, Alias, VirtList, Type) VALUES (?1, ?2, ?3, ?4, ?5);",
            object, id, alias, virtList, type);
    }

    void addVirtualParameter(int64_t object, int64_t id, int64_t vsid, int parameter, int operCode,
                             const std::string& alias, int graph, int visible = 1) {
        sql("INSERT INTO SensData (ID, ObjID, Serial, DataCode, OperCode, Alias, Graph, Color, "
            "VSID, Visible) VALUES (?1, ?2, 0, ?3, ?4, ?5, ?6, '0', ?7, ?8);",
            id, object, parameter, operCode, alias, graph, vsid, visible);
    }

    void setThresholds(int64_t object, int up, int down, int rdown, int window, int psgInt) {
        sql("UPDATE ObjConfig SET Up=?2, Down=?3, RDown=?4, FWindow=?5, PsgInt=?6 WHERE ObjID=?1;",
            object, up, down, rdown, window, psgInt);
    }

    std::filesystem::path sensorFile(int code, uint32_t serial) const {
        return store::SensorFilePath(paths, code, serial);
    }

    // Rows of one archive table; each row starts with its time as "dd.mm.yyyy hh:nn".
    void addRecords(int code, uint32_t serial, core::ArchiveTable table,
                    const std::vector<std::vector<store::SqlValue>>& rows) {
        store::Connection db;
        ASSERT_EQ(db.open(sensorFile(code, serial), store::OpenMode::kExisting), SQLITE_OK);
        store::Statement insert = db.prepare(store::ArchiveInsertSql(table));
        ASSERT_TRUE(insert) << db.errorMessage();
        for (std::vector<store::SqlValue> row : rows) {
            row[0] = DatiOf(std::get<std::string>(row[0]));
            ASSERT_EQ(insert.bindValues(row), SQLITE_OK);
            ASSERT_EQ(insert.run(), SQLITE_OK) << db.errorMessage();
        }
    }

    // A sensor of an object with its chart parameters, reports and records.
    struct Sensor {
        uint32_t serial = 0;
        int code = 0;
        std::string name;
        std::vector<std::pair<int, std::string>> chart;  // parameter number, alias
        std::vector<int> reports;
        std::vector<std::pair<core::ArchiveTable, std::vector<std::vector<store::SqlValue>>>>
            records;
        std::vector<store::CalibrationPoint> calibration = {};
    };

    void add(int64_t object, const Sensor& s) {
        addSensor(object, s.serial, s.code, s.name, s.calibration);
        for (const auto& [number, alias] : s.chart) addChart(object, s.serial, number, alias);
        for (int r : s.reports) addReport(object, s.serial, r);
        for (const auto& [table, rows] : s.records) addRecords(s.code, s.serial, table, rows);
    }

    TempDir dir;
    store::DataPaths paths;
};

}  // namespace tv::test
