// The upgrade of an older main database. Versions 1 to 6 each lack the changes of the steps from
// their own number on: step 1 SensData.Visible, step 2 ObjConfig, step 3 BaseInfo.Pass, step 4 the
// archives DTF/DTR/DTE + serial moving into the sensor files, step 5 ObjConfig.PsgInt, step 6 the
// archive states moving into the sensor files.
#include <fmt/format.h>

#include <cmath>
#include <vector>

#include "store/main_db.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;
using enum MigrateResult;

// One row of Sensors as the archive-state step needs it: the serial, and the Type column, which is
// passed on as the code that names the sensor's file.
struct SensorRow {
    uint32_t serial;
    int code;
};

// The steps run on `main_` inside the single transaction that Migrate opens, while each sensor
// file gets its own transaction, committed before the main one. A sensor file that is already
// committed cannot be rolled back with the main database. For that reason every file this upgrade
// creates is recorded in `created_`, so that removeCreatedFiles can delete it after a failure.
class Migration {
  public:
    Migration(const DataPaths& paths, Connection& main) : paths_(paths), main_(main) {}

    // Step n brings a version-n database to version n+1. Steps 1, 3 and 5 add a column and give
    // every existing row a starting value: 1, the factory digest, and 1. Any other step number is
    // a failure.
    MigrateResult runStep(int step) {
        switch (step) {
            case 1:
                return addColumn("SELECT Visible FROM SensData LIMIT 1;",
                                 "ALTER TABLE SensData ADD Visible TINYINT;",
                                 "UPDATE SensData SET Visible=?1;", 1);
            case 2:
                return createObjConfig();
            case 3:
                return addColumn("SELECT Pass FROM BaseInfo;",
                                 "ALTER TABLE BaseInfo ADD Pass VARCHAR(200);",
                                 "UPDATE BaseInfo SET Pass=?1;", kFactoryPasswordDigest);
            case 4:
                return moveArchives();
            case 5:
                return addColumn("SELECT PsgInt FROM ObjConfig;",
                                 "ALTER TABLE ObjConfig ADD PsgInt SMALLINT UNSIGNED;",
                                 "UPDATE ObjConfig SET PsgInt=?1;", 1);
            case 6:
                return moveArchiveStates();
            default:
                return kFailed;
        }
    }

    // Nothing the failed upgrade wrote into new sensor files is kept: the main database, rolled
    // back, still holds all of it, and the next attempt starts from clean.
    void removeCreatedFiles() {
        // Errors go into `ec` and are ignored. A file that cannot be removed is skipped, and the
        // loop carries on with the rest.
        std::error_code ec;
        for (const fs::path& file : created_) {
            fs::remove(file, ec);
            // SQLite keeps its rollback journal beside the database as the same name plus
            // "-journal".
            fs::remove(file.string() + "-journal", ec);
        }
        // Cleared so that a second call removes nothing twice.
        created_.clear();
    }

  private:
    // A step of the main database alone: its change runs only when the probe finds the table or
    // column missing.
    template <typename Change>
    MigrateResult whenMissing(std::string_view probe, Change change) {
        // kPresent means the step was applied before, so a repeated upgrade skips it. kFailed
        // means the probe itself could not run.
        switch (main_.probe(probe)) {
            case Probe::kPresent:
                return kOk;
            case Probe::kFailed:
                return kFailed;
            case Probe::kMissing:
                break;
        }
        return change() ? kOk : kFailed;
    }

    template <typename Value>
    MigrateResult addColumn(std::string_view probe, std::string_view alter, std::string_view fill,
                            const Value& value) {
        // ALTER TABLE ADD leaves the new column NULL in existing rows, so the UPDATE without WHERE
        // fills every row with `value` bound as ?1.
        return whenMissing(probe, [&] {
            return main_.exec(alter) == SQLITE_OK && main_.exec(fill, value) == SQLITE_OK;
        });
    }

    MigrateResult createObjConfig() {
        // Six columns: PsgInt arrives with step 5.
        return whenMissing("SELECT ObjID FROM ObjConfig LIMIT 1;", [&] {
            return main_.exec(
                       "CREATE TABLE ObjConfig (ObjID INT UNSIGNED, Up SMALLINT UNSIGNED, "
                       "Down SMALLINT UNSIGNED, RUp SMALLINT UNSIGNED, "
                       "RDown SMALLINT UNSIGNED, FWindow SMALLINT UNSIGNED);") == SQLITE_OK;
        });
    }

    // Opens (creating) a sensor file and remembers it when this upgrade created it.
    int openSensorFile(Connection& db, const fs::path& file) {
        std::error_code ec;
        // Checked before opening, because opening creates a missing file. Only files that were
        // absent before and present after are recorded, so a sensor file that already held records
        // is never deleted by removeCreatedFiles.
        const bool existed = fs::exists(file, ec);
        const int rc = db.open(file);
        if (!existed && fs::exists(file, ec)) created_.push_back(file);
        return rc;
    }

    MigrateResult moveArchives() {
        // The serials are read completely, and the statement ends with its scope, before any
        // archive is moved. The moves drop tables on the same connection, and SQLite refuses a
        // DROP TABLE while a statement on it is still reading.
        std::vector<uint32_t> serials;
        {
            Statement st = main_.prepare("SELECT Serial FROM Sensors;");
            if (!st) return kFailed;
            int rc;
            while ((rc = st.step()) == SQLITE_ROW)
                serials.push_back(static_cast<uint32_t>(st.columnInt(0)));
            if (rc != SQLITE_DONE) return kFailed;
        }
        for (uint32_t serial : serials)
            if (const MigrateResult rc = moveArchivesOf(serial); rc != kOk) return rc;
        return kOk;
    }

    MigrateResult moveArchivesOf(uint32_t serial) {
        struct Old {
            std::string name;
            core::ArchiveTable table;
            bool present;
        };
        // The serial is padded to six digits: serial 42 gives "000042", so the old tables are
        // DTF000042, DTR000042 and DTE000042.
        const std::string s = fmt::format("{:06}", serial);
        Old old[] = {{"DTF" + s, core::ArchiveTable::kFuel, false},
                     {"DTR" + s, core::ArchiveTable::kRide, false},
                     {"DTE" + s, core::ArchiveTable::kEmer, false}};
        bool any = false;
        for (Old& o : old) {
            const Probe p = main_.probe(fmt::format("SELECT * FROM {};", o.name));
            if (p == Probe::kFailed) return kFailed;
            o.present = p == Probe::kPresent;
            any = any || o.present;
        }
        // The same code 11 also picks the three tables created in the file below.
        const fs::path file = SensorFilePath(paths_, 11, serial);
        std::error_code ec;
        // There are no old tables and the file exists, so this sensor was moved by an earlier run.
        // When neither exists, a file with empty tables is still created.
        if (!any && fs::is_regular_file(file, ec)) return kOk;  // moved already
        if (fs::is_regular_file(file, ec)) {
            // Left by an upgrade that was interrupted before it could clean up; the old tables
            // in the main database are still the archive, so the file is written afresh.
            fs::remove(file, ec);
            fs::remove(file.string() + "-journal", ec);
        }
        Connection db;
        // The existing file was removed just above, so the file opened here is normally new and
        // recorded for deletion should the upgrade fail.
        if (openSensorFile(db, file) != SQLITE_OK) return kSensorOpenFailed;
        Transaction tx(db);
        if (tx.begin() != SQLITE_OK) return kSensorFileFailed;
        for (int i = 0; i < 3; ++i)
            if (db.exec(CreateTableSql(11, i)) != SQLITE_OK) return kSensorFileFailed;
        for (const Old& o : old) {
            if (!o.present) continue;
            // The DROP runs in the main transaction. If a later step fails, the rollback brings
            // the old table back while the new file is deleted.
            if (copyArchive(o.name, o.table, db) != SQLITE_OK ||
                main_.exec(fmt::format("DROP TABLE {};", o.name)) != SQLITE_OK)
                return kSensorFileFailed;
        }
        // A failed commit of the sensor file counts as kFailed, not as kSensorFileFailed.
        return tx.commit() == SQLITE_OK ? kOk : kFailed;
    }

    int copyArchive(const std::string& oldTable, core::ArchiveTable table, Connection& db) {
        int rc = SQLITE_OK;
        Statement from = main_.prepare(fmt::format("SELECT * FROM {};", oldTable), &rc);
        if (!from) return rc;
        Statement to = PrepareArchiveInsert(db, table, &rc);
        if (!to) return rc;
        // The first insert parameter takes the old row's text column. The rest are integers: one
        // fewer than the parameters, or two fewer for fuel. A fuel insert with 6 parameters gives
        // 4, so columns 1 to 4 go to parameters 2 to 5.
        const int integers = to.parameterCount() - (table == core::ArchiveTable::kFuel ? 2 : 1);
        while ((rc = from.step()) == SQLITE_ROW) {
            rc = to.bind(1, from.columnText(0));
            for (int c = 1; c <= integers && rc == SQLITE_OK; ++c)
                rc = to.bind(c + 1, from.columnInt(c));
            // The raw fuel level keeps one decimal.
            if (table == core::ArchiveTable::kFuel && rc == SQLITE_OK)
                rc = to.bind(5, std::round(from.columnDouble(4) * 10.0) / 10.0);
            if (rc == SQLITE_OK) rc = to.run();
            if (rc != SQLITE_OK) return rc;
        }
        // SQLITE_DONE means every old row was copied. Any other code is the failing read.
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    MigrateResult moveArchiveStates() {
        // Probed once before the loop. Without an old ArcStatus table, each sensor file still gets
        // empty ArcStatus and SensorInfo tables.
        const Probe oldStates = main_.probe("SELECT * FROM ArcStatus;");
        if (oldStates == Probe::kFailed) return kFailed;
        std::vector<SensorRow> sensors;
        {
            Statement st = main_.prepare("SELECT Serial, Type FROM Sensors;");
            if (!st) return kFailed;
            int rc;
            while ((rc = st.step()) == SQLITE_ROW)
                sensors.push_back(
                    {static_cast<uint32_t>(st.columnInt(0)), static_cast<int>(st.columnInt(1))});
            if (rc != SQLITE_DONE) return kFailed;
        }
        for (const SensorRow& sensor : sensors)
            if (const MigrateResult rc = moveArchiveStateOf(sensor, oldStates == Probe::kPresent);
                rc != kOk)
                return rc;
        // The old table is dropped only after every sensor file holds its copy.
        if (oldStates == Probe::kPresent && main_.exec("DROP TABLE ArcStatus;") != SQLITE_OK)
            return kFailed;
        return kOk;
    }

    MigrateResult moveArchiveStateOf(const SensorRow& sensor, bool oldStates) {
        Connection db;
        if (openSensorFile(db, SensorFilePath(paths_, sensor.code, sensor.serial)) != SQLITE_OK)
            return kFailed;
        Transaction tx(db);
        if (tx.begin() != SQLITE_OK) return kFailed;
        switch (db.probe("SELECT * FROM ArcStatus;")) {
            // An ArcStatus table already in the sensor file means its states were copied before,
            // so a repeated upgrade copies nothing twice.
            case Probe::kPresent:  // copied before: not again
                break;
            case Probe::kFailed:
                return kSensorFileFailed;
            case Probe::kMissing:
                // The table is created and filled in the same sensor transaction, so a failed copy
                // leaves neither behind.
                if (db.exec(kCreateArcStatusSql) != SQLITE_OK) return kSensorFileFailed;
                if (oldStates) {
                    if (const MigrateResult rc = copyArchiveStates(sensor.serial, db); rc != kOk)
                        return rc;
                }
                break;
        }
        switch (db.probe("SELECT * FROM SensorInfo;")) {
            case Probe::kPresent:
                break;
            case Probe::kFailed:
                return kSensorFileFailed;
            case Probe::kMissing:
                // SensorInfo records the serial, the code and the sensor file's version.
                if (db.exec(kCreateSensorInfoSql) != SQLITE_OK ||
                    db.exec(kInsertSensorInfoSql, sensor.serial, sensor.code, kSensorFileVersion) !=
                        SQLITE_OK)
                    return kSensorFileFailed;
                break;
        }
        return tx.commit() == SQLITE_OK ? kOk : kFailed;
    }

    MigrateResult copyArchiveStates(uint32_t serial, Connection& db) {
        std::vector<ArchiveState> states;
        // A failed read of the main database is kFailed. A failed write to the sensor file is
        // kSensorFileFailed.
        if (ReadArchiveStates(main_, serial, states) != SQLITE_OK) return kFailed;
        for (const ArchiveState& state : states)
            if (StoreArchiveState(db, serial, state) != SQLITE_OK) return kSensorFileFailed;
        return kOk;
    }

    // Both references must outlive the Migration. In MigrateMainDatabase, the paths and the
    // connection are the caller's and locals that do.
    const DataPaths& paths_;
    Connection& main_;
    std::vector<fs::path> created_;
};

// Steps run from `fromVersion` through 6: a version-4 database runs steps 4, 5 and 6. Version 7
// runs none and only rewrites Version. The first failure returns before the commit.
MigrateResult Migrate(Migration& migration, Connection& main, int fromVersion) {
    Transaction tx(main);
    if (tx.begin() != SQLITE_OK) return kFailed;
    for (int step = fromVersion; step <= 6; ++step)
        if (const MigrateResult rc = migration.runStep(step); rc != kOk) return rc;
    if (main.exec("UPDATE BaseInfo SET Version=?1;", kDatabaseVersion) != SQLITE_OK) return kFailed;
    return tx.commit() == SQLITE_OK ? kOk : kFailed;
}

}  // namespace

MigrateResult MigrateMainDatabase(const DataPaths& paths, int fromVersion) {
    // The current version itself is accepted. It runs no step and only writes the version again.
    if (fromVersion < 1 || fromVersion > kDatabaseVersion) return kFailed;
    Connection main;
    // kExisting: a missing main database is a failure, never a new empty file.
    if (main.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK) return kFailed;
    Migration migration(paths, main);
    const MigrateResult result = Migrate(migration, main, fromVersion);
    main.close();
    // Only a failed upgrade deletes the sensor files it created. After success they hold the moved
    // archives.
    if (result != kOk) migration.removeCreatedFiles();
    return result;
}

}  // namespace tv::store
