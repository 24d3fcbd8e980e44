#pragma once
// The program folder of the report benchmarks: an object with fuel sensors of code 15, every
// report and every chart parameter of each, and one-minute records; shared by bench_report and the
// whole-process driver (bench/year_folder.cpp).
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "store/header_vfs.h"
#include "store/main_db.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::bench {

constexpr int kCode = 15;
constexpr int kMinutesPerDay = 24 * 60;

inline void Check(int rc, const char* what) {
    if (rc != 0) throw std::runtime_error(std::string("bench setup: ") + what);
}

inline core::DateTime Day(int year, int month, int day) {
    return *core::EncodeDateTime({year, month, day, 0, 0, 0, 0});
}

// An object with fuel sensors of code 15 in an open main database, every report and every chart
// parameter of each, the default thresholds and a seven-point calibration; its sensor files made
// empty.
inline void AddObject(const store::DataPaths& paths, store::Connection& db, int64_t id,
                      const std::string& name, const std::vector<uint32_t>& serials) {
    Check(db.exec("INSERT INTO Objects (ID, Name, Chan) VALUES (?1, ?2, 1);", id, name), "object");
    Check(db.exec("INSERT INTO ObjConfig (ObjID, Up, Down, RUp, RDown, FWindow, PsgInt) "
                  "VALUES (?1, 15, 15, 50, 50, 9, 1);",
                  id),
          "thresholds");
    const std::vector<store::CalibrationPoint> table = {
        {0, 0}, {500, 48}, {1000, 97}, {2000, 199}, {3000, 301}, {4000, 402}, {5000, 500}};
    for (uint32_t serial : serials) {
        Check(db.exec("INSERT INTO Sensors (Serial, Type, ObjID, Pswrd, Name) "
                      "VALUES (?1, ?2, ?3, 0, 'Tank');",
                      serial, kCode, id),
              "sensor");
        for (int p = 1; p <= 10; ++p)
            Check(db.exec("INSERT INTO SensData VALUES (0, ?1, ?2, ?3, 255, ?4, 1, '255', 0, 1);",
                          id, serial, p, std::to_string(p)),
                  "chart parameter");
        for (int r = 1; r <= 3; ++r)
            Check(db.exec("INSERT INTO Reports VALUES (?1, ?2, ?3, 0);", id, r, serial), "report");
        Check(core::ResultCode(store::CreateSensorDatabase(
                  store::SensorFilePath(paths, kCode, serial), kCode, serial, table)),
              "sensor file");
    }
}

// A program folder with its main database and the one object 1, "Bench", with those sensors.
inline void MakeObject(const store::DataPaths& paths, const std::vector<uint32_t>& serials) {
    std::filesystem::create_directories(paths.sensors());
    Check(core::ResultCode(store::CreateMainDatabase(paths.mainDatabase())), "main database");
    store::Connection db;
    Check(db.open(paths.mainDatabase()), "open main database");
    AddObject(paths, db, 1, "Bench", serials);
}

// One-minute Fuel and Ride records from `start` on: parked at night, three trips a day, a
// refuelling every morning, a drain every tenth night; an overturn record once a week.
inline void FillSensor(const std::filesystem::path& file, core::DateTime start, int minutes) {
    store::Connection db;
    Check(db.open(file, store::OpenMode::kExisting), "open sensor file");
    store::Transaction tx(db);
    Check(tx.begin(), "begin");
    store::Statement fuel = db.prepare(store::ArchiveInsertSql(core::ArchiveTable::kFuel));
    store::Statement ride = db.prepare(store::ArchiveInsertSql(core::ArchiveTable::kRide));
    store::Statement emer = db.prepare(store::ArchiveInsertSql(core::ArchiveTable::kEmer));
    uint32_t seed = 1;
    const auto noise = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
    };
    double litres = 300;
    uint16_t holes = 0;
    for (int i = 0; i < minutes; ++i) {
        const int day = i / kMinutesPerDay;
        const int m = i % kMinutesPerDay;
        const bool driving =
            (m >= 360 && m < 540) || (m >= 570 && m < 780) || (m >= 840 && m < 1080);
        if (driving) litres -= 1.0 / 3.0;
        if (m >= 550 && m < 555) litres += 24;
        if (day % 10 == 3 && m >= 1320 && m < 1330) litres -= 4;
        if (m == 0) litres = 300, holes = 0;
        if (driving && i % 17 == 0) ++holes;
        const std::string dati = core::DatiText(start + static_cast<double>(i) / kMinutesPerDay);
        const double raw = std::round((litres * 10 + noise() * 10) * 10) / 10;
        Check(fuel.bindAll(dati, 20 + static_cast<int>(noise() * 3), 3, 4, raw), "bind fuel");
        Check(fuel.run(), "fuel row");
        Check(ride.bindAll(dati, driving ? 1 : 0, holes, 0, 0, 0), "bind ride");
        Check(ride.run(), "ride row");
        if (i % (7 * kMinutesPerDay) == 700) {
            Check(emer.bindAll(dati, 1), "bind emer");
            Check(emer.run(), "emer row");
        }
    }
    Check(tx.commit(), "commit");
}

}  // namespace tv::bench

namespace tv::bench {

// The sensor files of a program folder, in the order of their names.
inline std::vector<std::filesystem::path> SensorFiles(const store::DataPaths& paths) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(paths.sensors()))
        if (e.path().extension() == ".db") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The baseline of the report's loading: the rows of the period of the Fuel, Ride and Emer tables
// of each file, read with the plain libsqlite3 calls and nothing of our own wrapper (the header
// VFS aside, without which SQLite refuses the files): every row stepped, Dati read as text and
// every value column as a number. Returns the number of rows; the sum keeps the reads alive.
inline size_t PlainRead(const std::vector<std::filesystem::path>& files,
                        const std::string& fromDati, const std::string& toDati, double& sum) {
    Check(store::EnsureHeaderVfs(), "header VFS");
    static const char* const kQueries[] = {
        "SELECT Dati, Fuel, Temper, Tan, Kren FROM Fuel WHERE Dati BETWEEN ?1 AND ?2 ORDER BY "
        "Dati;",
        "SELECT Dati, Move, Hole, Boost, Brake, Turn FROM Ride WHERE Dati BETWEEN ?1 AND ?2 "
        "ORDER BY Dati;",
        "SELECT Dati, Code FROM Emer WHERE Dati BETWEEN ?1 AND ?2 ORDER BY Dati;",
    };
    size_t rows = 0;
    for (const auto& file : files) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            Check(1, "plain open");
        for (const char* sql : kQueries) {
            sqlite3_stmt* st = nullptr;
            Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), "plain prepare");
            sqlite3_bind_text(st, 1, fromDati.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, toDati.c_str(), -1, SQLITE_STATIC);
            const int columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                sum += sqlite3_column_bytes(st, 0) + sqlite3_column_text(st, 0)[0];
                for (int c = 1; c < columns; ++c) sum += sqlite3_column_double(st, c);
                ++rows;
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
    }
    return rows;
}

}  // namespace tv::bench
