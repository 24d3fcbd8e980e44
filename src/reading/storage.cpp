#include "reading/storage.h"

#include <fmt/format.h>

#include "core/catalogue.h"
#include "store/paths.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::reading {
namespace {

std::filesystem::path SensorFile(const std::filesystem::path& home, uint8_t code,
                                 const ReadingSensor& s) {
    return store::SensorFilePath(store::DataPaths{home}, code, s.serial);
}

int64_t TableSerial(const ReadingSensor& s) {
    try {
        return std::stoll(s.tableSerial);
    } catch (...) {
        return static_cast<int64_t>(s.serial);
    }
}

// Newest record first, for the last data time: the code's first table (a full fuel sensor's level
// counts only where its movement was recorded too); empty for a code outside the catalogue.
std::string NewestQuery(int code) {
    const auto tables = core::ArchiveTables(code);
    if (tables.empty()) return {};
    if (tables.front() == core::ArchiveTable::kFuel)
        return "SELECT Fuel.Dati FROM Fuel, Ride WHERE Fuel.Dati=Ride.Dati AND Fuel.Dati<=?1 "
               "ORDER BY Fuel.Dati DESC";
    return fmt::format("SELECT Dati FROM {} WHERE Dati<=?1 ORDER BY Dati DESC",
                       core::ArchiveTableName(tables.front()));
}

// The rows already stored at a record's time, to keep a record that comes a second time (a ring
// read again after a reset, a position lost with its file) from being stored twice. Only where
// the position is unknown: a sensor may well write two identical records in one minute (its clock
// set back), and a reading between them must store both.
class StoredRows {
  public:
    explicit StoredRows(store::Connection& db) : db_(db) {}

    // 1 when an identical row is there, 0 when not, an SQLite code on failure.
    int Has(const RecordRow& row, const std::string& dati) {
        auto& st = selects_[row.kind];
        if (!st) {
            int rc = SQLITE_OK;
            st = db_.prepare(
                fmt::format("SELECT * FROM {} WHERE Dati=?1;", core::ArchiveTableName(row.kind)),
                &rc);
            if (!st) return rc;
        }
        if (const int rc = st.bindAll(dati); rc != SQLITE_OK) return rc;
        int rc;
        bool found = false;
        while (!found && (rc = st.step()) == SQLITE_ROW) found = Same(st, row);
        st.reset();
        if (found) return 1;
        return rc == SQLITE_DONE ? 0 : rc;
    }
    // Statements end before the transaction does.
    void Clear() { selects_.clear(); }

  private:
    static bool Same(const store::Statement& st, const RecordRow& row) {
        if (st.columnCount() != static_cast<int>(row.values.size()) + 1) return false;
        for (size_t k = 0; k < row.values.size(); ++k) {
            const int col = static_cast<int>(k + 1);
            const bool same = std::visit(
                [&](auto v) {
                    if constexpr (std::is_same_v<decltype(v), double>)
                        return st.columnType(col) != SQLITE_NULL && st.columnDouble(col) == v;
                    else
                        return st.columnType(col) == SQLITE_INTEGER && st.columnInt(col) == v;
                },
                row.values[k]);
            if (!same) return false;
        }
        return true;
    }

    store::Connection& db_;
    std::map<core::ArchiveTable, store::Statement> selects_;
};

}  // namespace

std::map<uint8_t, ArchiveSlot> LoadArchiveSlots(const std::filesystem::path& home, uint8_t dataCode,
                                                const ReadingSensor& sensor) {
    std::map<uint8_t, ArchiveSlot> slots;
    store::Connection db;
    if (db.open(SensorFile(home, dataCode, sensor), store::OpenMode::kExisting) != SQLITE_OK)
        return slots;
    auto st = db.prepare(
        "SELECT ArcType, LastRead, LastReaded, OverCnt FROM ArcStatus WHERE SNum=?1 ORDER BY "
        "ArcType;");
    if (!st || st.bindAll(TableSerial(sensor)) != SQLITE_OK) return slots;
    const auto archives = ArchivesOf(dataCode);
    while (st.step() == SQLITE_ROW) {
        const int64_t a = st.columnInt(0);
        if (a <= 0 || std::find(archives.begin(), archives.end(), a) == archives.end()) continue;
        slots[static_cast<uint8_t>(a)] = {static_cast<uint16_t>(st.columnInt(1)),
                                          static_cast<uint16_t>(st.columnInt(2)),
                                          static_cast<uint8_t>(st.columnInt(3))};
    }
    return slots;
}

std::optional<BlockStart> LoadBlockStart(const std::filesystem::path& home, uint8_t dataCode,
                                         const ReadingSensor& sensor) {
    store::Connection db;
    if (db.open(SensorFile(home, dataCode, sensor), store::OpenMode::kExisting) != SQLITE_OK)
        return std::nullopt;
    const auto start = store::ReadBlockStart(db, TableSerial(sensor));
    if (!start) return std::nullopt;
    return static_cast<BlockStart>(*start);
}

int StoreArchives(const std::filesystem::path& home, uint8_t dataCode, const ReadingSensor& sensor,
                  const DownloadResult& download, StoreSummary* summary) {
    StoreSummary local;
    store::Connection db;
    if (int rc = db.open(SensorFile(home, dataCode, sensor), store::OpenMode::kExisting);
        rc != SQLITE_OK)
        return rc;
    store::Transaction tx(db);
    if (int rc = tx.begin(); rc != SQLITE_OK) return rc;
    // Files written before the archive tables had their Dati index get it now. The index only
    // speeds up the reports: a file that cannot take it still stores its records.
    store::EnsureDatiIndexes(db, dataCode);

    DuplicateCounter dup;
    StoredRows stored(db);
    std::map<core::ArchiveTable, store::Statement> inserts;  // one prepared statement per table
    for (const auto& arc : download.archives) {
        const size_t rs = arc.recordSize;
        for (int i = 0; i < arc.count; ++i) {
            const std::span<const uint8_t> rec(arc.records.data() + i * rs, rs);
            auto row = DecodeRecord(dataCode, arc.archive, rec);
            if (!row || !row->validTime) {
                ++local.skipped;
                continue;
            }
            if (row->usesDuplicateCounter) row->time.second = dup.Next(row->time);
            const std::string dati = core::DatiText(*core::EncodeDateTime(row->time));
            if (const int have = arc.mayRepeat ? stored.Has(*row, dati) : 0; have == 1) {
                ++local.repeated;
                continue;
            } else if (have != 0) {
                return have;
            }
            auto& st = inserts[row->kind];
            if (!st) {
                const std::string sql = store::ArchiveInsertSql(row->kind);
                int rc = SQLITE_OK;
                st = db.prepare(sql, &rc);
                if (!st) return rc;
            }
            int rc = st.bind(1, dati);
            for (size_t k = 0; k < row->values.size() && rc == SQLITE_OK; ++k)
                rc = std::visit([&](auto v) { return st.bind(static_cast<int>(k + 2), v); },
                                row->values[k]);
            if (rc == SQLITE_OK) rc = st.run();
            if (rc != SQLITE_OK) return rc;  // the frame rolls everything of this sensor back
            ++local.stored[arc.archive];
        }
    }
    // Where this reading stopped, stored with the records it belongs to.
    for (const auto& arc : download.archives) {
        if (!arc.delivered) continue;
        const int64_t serial = TableSerial(sensor);
        if (int rc = db.exec("DELETE FROM ArcStatus WHERE SNum=?1 AND ArcType=?2;", serial,
                             int64_t{arc.archive});
            rc != SQLITE_OK)
            return rc;
        if (int rc = db.exec("INSERT INTO ArcStatus VALUES (?1, ?2, ?3, ?4, ?5);", serial,
                             int64_t{arc.archive}, int64_t{arc.writePos}, int64_t{arc.unread},
                             int64_t{arc.wrapCount});
            rc != SQLITE_OK)
            return rc;
    }
    if (download.learnedStart)
        if (int rc = store::WriteBlockStart(db, TableSerial(sensor),
                                            static_cast<int>(*download.learnedStart));
            rc != SQLITE_OK)
            return rc;
    inserts.clear();
    stored.Clear();
    if (int rc = tx.commit(); rc != SQLITE_OK) return rc;
    if (summary) *summary = std::move(local);
    return 0;
}

std::optional<core::DateTime> UpdateLastDataTime(const std::filesystem::path& home,
                                                 uint32_t objectId) {
    const store::DataPaths paths{home};
    store::Connection main;
    if (main.open(paths.mainDatabase(), store::OpenMode::kExisting) != SQLITE_OK)
        return std::nullopt;
    store::Transaction tx(main);
    if (tx.begin() != SQLITE_OK) return std::nullopt;
    auto sensors = main.prepare("SELECT Serial, Type FROM Sensors WHERE ObjID=?1;");
    if (!sensors || sensors.bindAll(int64_t{objectId}) != SQLITE_OK) return std::nullopt;
    core::DateTime t = core::kEndMark;
    bool found = false;
    int rc = SQLITE_OK;
    while ((rc = sensors.step()) == SQLITE_ROW) {
        const int64_t serial = sensors.columnInt(0);
        const int code = static_cast<int>(sensors.columnInt(1));
        const std::string query = NewestQuery(code);
        if (query.empty() || serial < 0) continue;
        store::Connection db;
        if (db.open(store::SensorFilePath(paths, code, static_cast<uint32_t>(serial)),
                    store::OpenMode::kExisting) != SQLITE_OK)
            continue;
        auto st = db.prepare(query);
        if (!st || st.bindAll(core::DatiText(t)) != SQLITE_OK) continue;
        while (st.step() == SQLITE_ROW) {
            const core::DateTime rt = core::ParseDati(st.columnText(0));
            if (rt != 0.0 && rt <= t) {
                t = rt;
                found = true;
                break;
            }
        }
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    if (found && main.exec("UPDATE Objects SET ActualDati=?1 WHERE ID=?2;", core::DatiText(t),
                           int64_t{objectId}) != SQLITE_OK)
        return std::nullopt;
    if (tx.commit() != SQLITE_OK || !found) return std::nullopt;
    return t;
}

int UpdateSensorAlias(const std::filesystem::path& home, const std::string& tableSerial,
                      const std::string& alias) {
    store::Connection main;
    if (int rc = main.open(store::DataPaths{home}.mainDatabase(), store::OpenMode::kExisting);
        rc != SQLITE_OK)
        return rc;
    store::Transaction tx(main);
    if (int rc = tx.begin(); rc != SQLITE_OK) return rc;
    int64_t serial = 0;
    try {
        serial = std::stoll(tableSerial);
    } catch (...) {
        return SQLITE_MISMATCH;
    }
    if (int rc = main.exec("UPDATE Sensors SET Alias=?1 WHERE Serial=?2;", alias, serial);
        rc != SQLITE_OK)
        return rc;
    return tx.commit();
}

std::optional<std::vector<ReadingObject>> LoadReadingObjects(const std::filesystem::path& home) {
    store::Connection main;
    if (main.open(store::DataPaths{home}.mainDatabase(), store::OpenMode::kExisting) != SQLITE_OK)
        return std::nullopt;
    auto objects = main.prepare("SELECT ID, Chan FROM Objects;");
    if (!objects) return std::nullopt;
    std::vector<ReadingObject> out;
    int rc;
    while ((rc = objects.step()) == SQLITE_ROW) {
        ReadingObject o;
        o.id = static_cast<uint32_t>(objects.columnInt(0));
        o.chanText = objects.columnText(1);
        auto sensors = main.prepare(
            "SELECT Serial, Type, Pswrd, Alias FROM Sensors WHERE ObjID=?1 ORDER BY rowid;");
        if (!sensors || sensors.bindAll(int64_t{o.id}) != SQLITE_OK) return std::nullopt;
        int src;
        while ((src = sensors.step()) == SQLITE_ROW) {
            ReadingSensor s;
            s.tableSerial = sensors.columnText(0);
            s.serial = static_cast<uint32_t>(sensors.columnInt(0));
            s.serialText = fmt::format("{:06}", s.serial);
            s.dataCodeText = sensors.columnText(1);
            s.password = static_cast<uint32_t>(sensors.columnInt(2));
            s.alias = sensors.columnText(3);
            o.sensors.push_back(std::move(s));
        }
        if (src != SQLITE_DONE) return std::nullopt;
        out.push_back(std::move(o));
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return out;
}

}  // namespace tv::reading
