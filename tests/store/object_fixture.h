/*
 * Test helpers for the store. MainDatabaseFolder makes a temporary program folder holding a fresh
 * main database and the sensors folder, and dumps sensor files and table rows for comparison;
 * ProgramFolder turns it into a gtest fixture. Sensor and Parameter build draft rows as the editor
 * would. FuelTruck builds a full draft whose virtual sum, parameter rows and reports refer to each
 * other by serial and id.
 */
#pragma once
// A program folder with a fresh main database, and the drafts of the objects the tests store.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "db_dump.h"
#include "store/main_db.h"
#include "store/objects.h"
#include "support/temp_dir.h"

namespace tv::test {

struct MainDatabaseFolder {
    // Runs after dir and paths are constructed, so dir.path() already exists when the sensors
    // folder and database are made inside it.
    MainDatabaseFolder() {
        paths.programFolder = dir.path();
        std::filesystem::create_directories(paths.sensors());
        EXPECT_EQ(store::CreateMainDatabase(paths.mainDatabase()),
                  store::CreateDatabaseResult::kOk);
    }

    // Every file of Data/Sensors with its bytes.
    std::map<std::string, std::string> sensorFiles() const {
        std::map<std::string, std::string> files;
        // Keyed by file name only, so the maps of two dumps compare equal when the same names hold
        // the same bytes.
        for (const auto& e : std::filesystem::directory_iterator(paths.sensors()))
            files[e.path().filename().string()] = ReadFileBytes(e.path());
        return files;
    }

    std::string rows(const std::string& sql) const { return test::Rows(paths.mainDatabase(), sql); }

    // The object's rows of every configuration table.
    std::string objectRows(uint32_t id) const {
        // The Objects row is selected by ID and every other table by ObjID, ObjFuelRules included.
        // The result is empty only when the object has no row anywhere.
        const std::string where = " WHERE ObjID=" + std::to_string(id) + ";";
        return rows("SELECT ID, Name, Chan FROM Objects WHERE ID=" + std::to_string(id) + ";") +
               rows("SELECT * FROM Sensors" + where) + rows("SELECT * FROM VSensors" + where) +
               rows("SELECT * FROM SensData" + where) + rows("SELECT * FROM Reports" + where) +
               rows("SELECT * FROM ObjConfig" + where) + rows("SELECT * FROM ObjFuelRules" + where);
    }

    // Declared before paths; the constructor body fills paths.programFolder from it.
    TempDir dir;
    store::DataPaths paths;
};

class ProgramFolder : public ::testing::Test, public MainDatabaseFolder {};

// Builds a real sensor. SerialText is the serial zero-padded to six digits (5 becomes "000005").
// CalibrationModified is set only when points are given, so a sensor built with a table has it
// written on store.
inline store::DraftSensor Sensor(int code, uint32_t serial, uint32_t password, std::string name,
                                 std::vector<store::CalibrationPoint> calibration = {}) {
    store::DraftSensor s;
    s.DataCode = code;
    s.Serial = serial;
    // Sixteen bytes hold any uint32_t in decimal (at most ten digits) plus the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%06u", serial);
    s.SerialText = text;
    s.Password = password;
    s.Name = std::move(name);
    s.Calibration = std::move(calibration);
    s.CalibrationModified = !s.Calibration.empty();
    return s;
}

// Builds a real sensor's parameter row: ID and VSID 0, OperCode kRealSensorOperation, and Visible
// following graph as for a row newly added in the editor.
inline store::DraftParameter Parameter(uint32_t serial, int number, std::string alias,
                                       int64_t color, bool graph = true) {
    store::DraftParameter p;
    p.ID = 0;
    p.Serial = serial;
    p.DataCode = number;
    p.OperCode = store::kRealSensorOperation;
    p.Alias = std::move(alias);
    p.Graph = graph;
    p.Color = color;
    p.VSID = 0;
    p.Visible = graph;
    return p;
}

// A fuel truck: two tanks (one with a calibration table), driving quality and a temperature
// sensor, the sum of both tanks as a virtual sensor, and reports on all of them. Names carry
// quotes, as users type them.
inline store::ObjectDraft FuelTruck(uint32_t firstSerial = 100101) {
    // Every serial is counted from firstSerial, so two trucks built with different starting
    // serials own different sensor files.
    const uint32_t s = firstSerial;
    store::ObjectDraft d;
    d.Name = "Бензовоз 'Ладога'";
    d.Channel = 3;
    d.sensors = {Sensor(15, s, 1111, "Бак 'левый'", {{0, 0.0}, {2000, 120.5}, {4095, 250.0}}),
                 Sensor(14, s + 1, 2222, "Бак правый"), Sensor(68, s + 2, 3333, "Качество"),
                 Sensor(51, s + 3, 4444, "Кузов")};
    // The members text is the two tank serials, each as six zero-padded digits, joined with no
    // separator.
    char members[16];
    std::snprintf(members, sizeof members, "%06u%06u", s, s + 1);
    // Virtual sensor 5 of type 11, summing the two tanks named in the members text.
    d.virtualSensors = {{5, "Баки", members, 11}};
    d.parameters = {Parameter(s, 1, "Левый бак", 16711680), Parameter(s + 1, 1, "Правый бак", 255),
                    Parameter(s + 2, 3, "Ускорения", 65280, false),
                    Parameter(s + 3, 1, "Температура", 0)};
    // The sum's row reads the virtual sensor rather than a real one, so Serial is 0 and VSID 5
    // points at the virtual sensor; ID 9 is what a report uses to refer to it.
    store::DraftParameter sum;
    sum.ID = 9;
    sum.Serial = 0;
    sum.DataCode = 1;
    sum.OperCode = 1;
    sum.Alias = "Сумма уровней топлива";
    sum.Graph = true;
    sum.Color = 8421504;
    sum.VSID = 5;
    sum.Visible = true;
    d.parameters.push_back(sum);
    // The third report has serial 0 and VirtID 9, so it reports on the sum row rather than on a
    // sensor.
    d.reports = {{2, s, 0}, {1, s + 2, 0}, {2, 0, 9}, {1, s + 3, 0}};
    // Five threshold numbers and an empty FuelEvents, meaning the default rules.
    d.thresholds = {20, 25, 60, 7, 2, ""};
    // All pages marked changed, so adding or editing with this draft writes every part.
    d.changed = store::DraftChanges::all();
    return d;
}

}  // namespace tv::test
