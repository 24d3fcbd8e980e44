#include "reading/storage.h"

#include <fmt/format.h>

#include <optional>

#include "core/catalogue.h"
#include "core/numbers.h"
#include "store/objects.h"
#include "store/paths.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::reading {
namespace {

// A serial kept as text, read as std::stoll read it (leading blanks, a sign and text after the
// number allowed), without its exceptions.
constexpr core::NumberRules kStoredSerial{
    .blanks = core::Blanks::kLeadingWhitespace, .plusSign = true, .leadingOnly = true};

std::filesystem::path SensorFile(const std::filesystem::path& home, uint8_t code,
                                 const ReadingSensor& s) {
    return store::SensorFilePath(store::DataPaths{home}, code, s.serial);
}

// The serial as the sensor table stores it; the sensor's own where that text is no number.
int64_t TableSerial(const ReadingSensor& s) {
    return core::IntegerFromText(s.tableSerial, kStoredSerial)
        .value_or(static_cast<int64_t>(s.serial));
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
            st = store::PrepareArchiveRowsAt(db_, row.kind, &rc);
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

SensorReadingState LoadReadingState(const std::filesystem::path& home, uint8_t dataCode,
                                    const ReadingSensor& sensor) {
    SensorReadingState state;
    store::Connection db;
    if (db.open(SensorFile(home, dataCode, sensor), store::OpenMode::kExisting) != SQLITE_OK)
        return state;
    // The rows read before a failure count, as they always have. A row no sensor could have
    // written (one an earlier import took from elsewhere) tells nothing: its archive is read as
    // one never read.
    std::vector<store::ArchiveState> states;
    store::ReadArchiveStates(db, TableSerial(sensor), states, true);
    const auto archives = ArchivesOf(dataCode);
    for (const store::ArchiveState& row : states) {
        const int64_t a = row.ArcType;
        if (a <= 0 || std::find(archives.begin(), archives.end(), a) == archives.end()) continue;
        state.archiveSlots[static_cast<uint8_t>(a)] = {static_cast<uint16_t>(row.LastRead),
                                                       static_cast<uint16_t>(row.LastReaded),
                                                       static_cast<uint8_t>(row.OverCnt)};
    }
    if (const auto start = store::ReadBlockStart(db, TableSerial(sensor)))
        state.blockStart = static_cast<BlockStart>(*start);
    return state;
}

int StoreArchives(const std::filesystem::path& home, uint8_t dataCode, const ReadingSensor& sensor,
                  const DownloadResult& download, StoreSummary* summary) {
    StoreSummary local;
    const std::filesystem::path file = SensorFile(home, dataCode, sensor);
    // A sensor whose file went missing gets a new one, as a new sensor does: its records are
    // still on the sensor, and without a file no reading could ever store them. Its calibration
    // went with the old file.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) {
        if (store::CreateSensorDatabase(file, dataCode, sensor.serial, {}) !=
            store::SensorFileResult::kOk) {
            std::filesystem::remove(file, ec);
            return SQLITE_CANTOPEN;
        }
        local.fileCreated = true;
        if (summary) summary->fileCreated = true;  // told also when the records then fail
    }
    store::Connection db;
    if (int rc = db.open(file, store::OpenMode::kExisting); rc != SQLITE_OK) return rc;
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
                int rc = SQLITE_OK;
                st = store::PrepareArchiveInsert(db, row->kind, &rc);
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
        const store::ArchiveState state{arc.archive, arc.writePos, arc.unread, arc.wrapCount};
        if (int rc = store::StoreArchiveState(db, TableSerial(sensor), state); rc != SQLITE_OK)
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
    std::vector<store::StoredSensor> sensors;
    if (store::LoadSensorRows(main, objectId, sensors) != SQLITE_OK) return std::nullopt;
    core::DateTime t = core::kEndMark;
    bool found = false;
    for (const store::StoredSensor& sensor : sensors) {
        const int code = static_cast<int>(sensor.Type);
        if (core::ArchiveTables(code).empty() || sensor.Serial < 0) continue;
        store::Connection db;
        if (db.open(store::SensorFilePath(paths, code, static_cast<uint32_t>(sensor.Serial)),
                    store::OpenMode::kExisting) != SQLITE_OK)
            continue;
        if (const auto newest = store::NewestRecordTime(db, code, t)) {
            t = *newest;
            found = true;
        }
    }
    if (found && store::StoreLastDataTime(main, objectId, t) != SQLITE_OK) return std::nullopt;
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
    const std::optional<int64_t> serial = core::IntegerFromText(tableSerial, kStoredSerial);
    if (!serial) return SQLITE_MISMATCH;
    if (int rc = store::StoreSensorAlias(main, *serial, alias); rc != SQLITE_OK) return rc;
    return tx.commit();
}

std::optional<std::vector<ReadingObject>> LoadReadingObjects(const std::filesystem::path& home) {
    store::Connection main;
    if (main.open(store::DataPaths{home}.mainDatabase(), store::OpenMode::kExisting) != SQLITE_OK)
        return std::nullopt;
    std::vector<store::StoredObjectChannel> objects;
    if (store::LoadObjectChannels(main, objects) != SQLITE_OK) return std::nullopt;
    std::vector<ReadingObject> out;
    for (const store::StoredObjectChannel& object : objects) {
        ReadingObject o;
        o.id = static_cast<uint32_t>(object.ID);
        o.chanText = object.Chan;
        std::vector<store::StoredSensor> sensors;
        if (store::LoadSensorRows(main, int64_t{o.id}, sensors) != SQLITE_OK) return std::nullopt;
        for (const store::StoredSensor& row : sensors) {
            ReadingSensor s;
            s.tableSerial = row.SerialAsStored;
            s.serial = static_cast<uint32_t>(row.Serial);
            s.serialText = fmt::format("{:06}", s.serial);
            s.dataCodeText = row.TypeAsStored;
            s.password = static_cast<uint32_t>(row.Password);
            s.alias = row.Alias;
            o.sensors.push_back(std::move(s));
        }
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace tv::reading
