#include "store/objects.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

#include "core/catalogue.h"
#include "core/numbers.h"
#include "core/translation.h"
#include "store/main_db.h"
#include "store/object_rows.h"
#include "store/sqlite.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;

// Less room than a page or two of a database and its journal: whatever failed to be written
// failed for lack of space.
bool NoRoomLeft(const fs::path& folder) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    return !ec && space.available < (64u << 10);
}

constexpr const char* kReplacedSuffix = ".replaced";
constexpr int kRemovedFileTries = 3;

void RemoveWithJournal(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(fs::path(file.string() + "-journal"), ec);
}

// The sensor files an operation has created or set aside, kept apart from the main transaction so
// that both end the same way: when the operation fails, the files it created go (with their
// journals) and the files it set aside come back; when it commits, what it set aside or marked
// for deletion goes.
class FileChanges {
  public:
    FileChanges() = default;
    FileChanges(const FileChanges&) = delete;
    FileChanges& operator=(const FileChanges&) = delete;
    ~FileChanges() {
        if (!committed_) undo();
    }

    // Before a file is created at `file`, which does not exist yet: whatever lands there is ours.
    void created(const fs::path& file) { created_.push_back(file); }

    // Moves an existing file (and a journal beside it) out of the way; false when it cannot be.
    bool setAside(const fs::path& file) {
        std::error_code ec;
        fs::rename(file, aside(file), ec);
        if (ec) return false;
        const fs::path journal(file.string() + "-journal");
        if (fs::exists(journal, ec)) fs::rename(journal, aside(journal), ec);
        setAside_.push_back(file);
        return true;
    }

    void deleteAfterCommit(const fs::path& file) { deleteLater_.push_back(file); }

    // The main transaction has committed: the changes stay. What cannot be deleted any more is
    // left on disk; the configuration no longer refers to it.
    void commit() {
        committed_ = true;
        for (const fs::path& file : setAside_) {
            RemoveWithJournal(aside(file));
        }
        for (const fs::path& file : deleteLater_) {
            for (int attempt = 0; attempt < kRemovedFileTries; ++attempt) {
                std::error_code ec;
                fs::remove(file, ec);
                if (!ec) break;
            }
            std::error_code ec;
            fs::remove(fs::path(file.string() + "-journal"), ec);
        }
    }

  private:
    static fs::path aside(const fs::path& file) { return file.string() + kReplacedSuffix; }

    void undo() {
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) RemoveWithJournal(*it);
        for (const fs::path& file : setAside_) {
            std::error_code ec;
            fs::rename(aside(file), file, ec);
            const fs::path journal(file.string() + "-journal");
            if (fs::exists(aside(journal), ec)) fs::rename(aside(journal), journal, ec);
        }
    }

    std::vector<fs::path> created_;
    std::vector<fs::path> setAside_;
    std::vector<fs::path> deleteLater_;
    bool committed_ = false;
};

// Creates a sensor's file with all its tables. A file already at that place belongs to someone
// else (another object's sensor, or data waiting to be looked at): it is neither used nor deleted.
SensorFileResult CreateSensorFile(FileChanges& files, const fs::path& file, int code,
                                  uint32_t serial, std::span<const CalibrationPoint> points) {
    std::error_code ec;
    if (fs::exists(file, ec) || ec) return SensorFileResult::kTablesFailed;
    files.created(file);
    return CreateSensorDatabase(file, code, serial, points);
}

// The row of Sensors for one draft sensor; `alias` is bound only when known.
int InsertSensor(Connection& db, int64_t objectId, const DraftSensor& s, const std::string* alias) {
    if (alias)
        return db.exec(
            "INSERT INTO Sensors (Serial, Type, Alias, ObjID, Pswrd, Name) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6);",
            s.Serial, s.DataCode, *alias, objectId, s.Password, s.Name);
    return db.exec(
        "INSERT INTO Sensors (Serial, Type, ObjID, Pswrd, Name) VALUES (?1, ?2, ?3, ?4, ?5);",
        s.Serial, s.DataCode, objectId, s.Password, s.Name);
}

int InsertVirtualSensor(Connection& db, int64_t objectId, const DraftVirtualSensor& v) {
    return db.exec(
        "INSERT INTO VSensors (ObjID, ID, Alias, VirtList, Type) VALUES (?1, ?2, ?3, ?4, ?5);",
        objectId, v.ID, v.Alias, v.VirtList, v.Type);
}

// SensData.Color as it has always been stored: the decimal text, or an empty one.
std::string ColorText(const std::optional<int64_t>& color) {
    return color ? std::to_string(*color) : std::string();
}

int InsertParameter(Connection& db, int64_t objectId, const DraftParameter& p) {
    const bool visible = p.Visible.value_or(p.Graph);
    return db.exec(
        "INSERT INTO SensData (ID, ObjID, Serial, DataCode, OperCode, Alias, Graph, Color, VSID, "
        "Visible) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10);",
        p.ID, objectId, p.Serial, p.DataCode, p.OperCode, p.Alias, p.Graph ? 1 : 0,
        ColorText(p.Color), p.VSID, visible ? 1 : 0);
}

int InsertReport(Connection& db, int64_t objectId, const DraftReport& r) {
    return db.exec("INSERT INTO Reports VALUES (?1, ?2, ?3, ?4);", objectId, r.RepCode, r.Serial,
                   r.VirtID);
}

// The thresholds' rules: true for the earlier ones, nullopt for a name the store does not know.
std::optional<bool> ClassicRules(const DraftThresholds& t) {
    const bool classic = t.FuelEvents == kClassicFuelEvents;
    if (!classic && !t.FuelEvents.empty()) return std::nullopt;
    return classic;
}

// RUp is always 50; the analysis does not use it.
constexpr int kRUp = 50;

int DeleteFuelRules(Connection& db, int64_t objectId) {
    switch (FuelRulesTable(db)) {
        case Probe::kPresent:
            return db.exec("DELETE FROM ObjFuelRules WHERE ObjID=?1;", objectId);
        case Probe::kMissing:
            return SQLITE_OK;
        case Probe::kFailed:
            break;
    }
    return SQLITE_ERROR;
}

// The earlier rules are a row, the default ones none. Every write of an object's thresholds
// leaves the row as the draft says, so that an object added under the ID of a deleted one starts
// with the default rules whatever was left behind.
int WriteFuelRules(Connection& db, int64_t objectId, bool classic) {
    if (!classic) return DeleteFuelRules(db, objectId);
    if (const int rc = CreateFuelRulesTable(db); rc != SQLITE_OK) return rc;
    return db.exec("INSERT OR REPLACE INTO ObjFuelRules (ObjID, Rules) VALUES (?1, ?2);", objectId,
                   kClassicFuelEvents);
}

int InsertThresholds(Connection& db, int64_t objectId, const DraftThresholds& t) {
    const auto classic = ClassicRules(t);
    if (!classic) return SQLITE_MISMATCH;
    if (const int rc =
            db.exec("INSERT INTO ObjConfig (ObjID, Up, Down, RUp, RDown, FWindow, PsgInt) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);",
                    objectId, t.Up, t.Down, kRUp, t.RDown, t.FWindow, t.PsgInt);
        rc != SQLITE_OK)
        return rc;
    return WriteFuelRules(db, objectId, *classic);
}

int WriteThresholds(Connection& db, int64_t objectId, const DraftThresholds& t) {
    Statement st = db.prepare("SELECT ObjID FROM ObjConfig WHERE ObjID=?1;");
    if (!st || st.bindAll(objectId) != SQLITE_OK) return SQLITE_ERROR;
    const int rc = st.step();
    if (rc == SQLITE_DONE) return InsertThresholds(db, objectId, t);
    if (rc != SQLITE_ROW) return rc;
    const auto classic = ClassicRules(t);
    if (!classic) return SQLITE_MISMATCH;
    if (const int updated =
            db.exec("UPDATE ObjConfig SET Up=?1, Down=?2, RUp=?3, RDown=?4, FWindow=?5, PsgInt=?6 "
                    "WHERE ObjID=?7;",
                    t.Up, t.Down, kRUp, t.RDown, t.FWindow, t.PsgInt, objectId);
        updated != SQLITE_OK)
        return updated;
    return WriteFuelRules(db, objectId, *classic);
}

// Runs one write per item and maps the first failure to `failure`.
template <typename Items, typename Write>
AddObjectResult WriteAll(const Items& items, Write write, AddObjectResult failure) {
    for (const auto& item : items)
        if (write(item) != SQLITE_OK) return failure;
    return AddObjectResult::kOk;
}

// A new sensor file's failure as AddObject and EditObject give it: the same number.
template <typename Result>
Result SensorFileFailure(SensorFileResult rc) {
    switch (rc) {
        case SensorFileResult::kOk:
            return Result::kOk;
        case SensorFileResult::kOpenFailed:
            return Result::kSensorFileOpenFailed;
        case SensorFileResult::kTablesFailed:
            return Result::kSensorTablesFailed;
        case SensorFileResult::kCalibrationFailed:
            return Result::kSensorCalibrationFailed;
        case SensorFileResult::kArcStatusFailed:
            return Result::kSensorArcStatusFailed;
        case SensorFileResult::kInfoFailed:
            return Result::kSensorInfoFailed;
    }
    return Result::kDatabaseFailed;
}

}  // namespace

SavePeriodsResult SaveObjectPeriods(const DataPaths& paths, const ObjectList& list) {
    using enum SavePeriodsResult;
    Connection db;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK) return kDatabaseFailed;
    Transaction tx(db);
    if (tx.begin() != SQLITE_OK) return kBeginFailed;
    for (const ObjectEntry& o : list) {
        if (db.exec("UPDATE Objects SET MinDati=?1, MaxDati=?2 WHERE ID=?3;", o.PeriodStartText,
                    o.PeriodEndText, o.ID) != SQLITE_OK)
            return kUpdateFailed;
    }
    return tx.commit() == SQLITE_OK ? kOk : kDatabaseFailed;
}

AddObjectResult AddObject(const DataPaths& paths, ObjectList& list, const ObjectDraft& draft) {
    using enum AddObjectResult;
    Connection db;
    Transaction tx(db);
    if (!BeginMainDatabase(paths, db, tx)) return kDatabaseFailed;
    FileChanges files;

    Statement max = db.prepare("SELECT MAX (ID) FROM Objects;");
    if (!max || max.step() != SQLITE_ROW) return kDatabaseFailed;
    const int64_t id = max.columnInt(0) + 1;
    max = Statement();

    if (db.exec("INSERT INTO Objects (ID, Name, Chan) VALUES (?1, ?2, ?3);", id, draft.Name,
                draft.Channel) != SQLITE_OK)
        return kDatabaseFailed;

    for (const DraftSensor& s : draft.sensors) {
        if (InsertSensor(db, id, s, nullptr) != SQLITE_OK) return kDatabaseFailed;
        if (const SensorFileResult rc =
                CreateSensorFile(files, SensorFilePath(paths, s.DataCode, s.Serial), s.DataCode,
                                 s.Serial, s.Calibration);
            rc != SensorFileResult::kOk)
            return SensorFileFailure<AddObjectResult>(rc);
    }
    if (const AddObjectResult rc = WriteAll(
            draft.virtualSensors,
            [&](const DraftVirtualSensor& v) { return InsertVirtualSensor(db, id, v); },
            kVirtualSensorFailed);
        rc != kOk)
        return rc;
    if (const AddObjectResult rc = WriteAll(
            draft.parameters, [&](const DraftParameter& p) { return InsertParameter(db, id, p); },
            kParameterFailed);
        rc != kOk)
        return rc;
    if (const AddObjectResult rc = WriteAll(
            draft.reports, [&](const DraftReport& r) { return InsertReport(db, id, r); },
            kReportFailed);
        rc != kOk)
        return rc;
    if (InsertThresholds(db, id, draft.thresholds) != SQLITE_OK) return kThresholdsFailed;

    if (tx.commit() != SQLITE_OK) return kDatabaseFailed;
    files.commit();

    ObjectEntry o;
    o.Name = draft.Name;
    o.ID = static_cast<uint32_t>(id);
    o.IdText = std::to_string(id);
    o.LastDataText = core::Translate(kNoDataText);
    o.Channel = static_cast<uint8_t>(draft.Channel);
    list.push_back(std::move(o));
    return kOk;
}

namespace {

// The sensors page of an edit: the rows are replaced, identification texts kept, and every
// sensor's file made to match its data code.
// The sensor files whose calibration an edit replaces, by path: the name each is attached under.
using AttachedFiles = std::map<fs::path, std::string>;

// The sensor files of fuel sensors that keep their file and get a new table are attached to the
// main database before the edit's transaction begins: their tables then change in that one
// transaction, and a crash leaves the configuration and the tables both as they were or both as
// edited. SQLite attaches only a few files to a connection; a table beyond those is written on
// its own.
bool AttachCalibrationFiles(const DataPaths& paths, Connection& db, const ObjectDraft& draft,
                            AttachedFiles& attached) {
    constexpr size_t kMaxAttached = 8;
    for (const DraftSensor& s : draft.sensors) {
        if (!s.CalibrationModified || !core::IsFuelCode(s.DataCode)) continue;
        // The file is replaced, not written.
        if (s.LoadedDataCode && *s.LoadedDataCode != s.DataCode) continue;
        const fs::path file = SensorFilePath(paths, s.DataCode, s.Serial);
        std::error_code ec;
        if (attached.size() >= kMaxAttached || attached.contains(file) || !fs::exists(file, ec))
            continue;
        const std::string schema = fmt::format("sensor{}", attached.size());
        if (db.exec(fmt::format("ATTACH DATABASE ?1 AS {};", schema), file.string()) != SQLITE_OK)
            return false;
        attached.emplace(file, schema);
    }
    return true;
}

// A rewritten calibration's failure as EditObject gives it: the same number.
EditObjectResult CalibrationFailure(CalibrationWriteResult rc) {
    switch (rc) {
        case CalibrationWriteResult::kOk:
            return EditObjectResult::kOk;
        case CalibrationWriteResult::kOpenFailed:
            return EditObjectResult::kSensorFileOpenFailed;
        case CalibrationWriteResult::kBeginFailed:
            return EditObjectResult::kCalibrationBeginFailed;
        case CalibrationWriteResult::kPointFailed:
            return EditObjectResult::kCalibrationPointFailed;
        case CalibrationWriteResult::kTableFailed:
            return EditObjectResult::kCalibrationTableFailed;
    }
    return EditObjectResult::kDatabaseFailed;
}

EditObjectResult EditSensors(const DataPaths& paths, Connection& db, FileChanges& files, int64_t id,
                             std::span<const ObjectSensor> current, const ObjectDraft& draft,
                             const AttachedFiles& attached) {
    using enum EditObjectResult;
    // Only what a reading has actually reported is carried over.
    std::vector<std::pair<uint32_t, std::string>> remembered;
    for (const ObjectSensor& c : current)
        if (!c.alias.empty() && c.alias != kNoDataText) remembered.emplace_back(c.serial, c.alias);

    if (db.exec("DELETE FROM Sensors WHERE ObjID=?1;", id) != SQLITE_OK) return kDatabaseFailed;
    for (const DraftSensor& s : draft.sensors) {
        const auto known = std::find_if(remembered.begin(), remembered.end(),
                                        [&](const auto& r) { return r.first == s.Serial; });
        if (InsertSensor(db, id, s, known != remembered.end() ? &known->second : nullptr) !=
            SQLITE_OK)
            return kDatabaseFailed;

        const int code32 = s.DataCode;
        const uint32_t serial = s.Serial;
        const fs::path file = SensorFilePath(paths, code32, serial);
        const auto& loaded = s.LoadedDataCode;
        const bool codeChanged = loaded && *loaded != code32;
        std::error_code ec;
        bool exists = fs::exists(file, ec);
        if (exists && codeChanged) {
            // The records of the old code do not fit the new one. The old file is only set aside
            // until the edit commits, so that a failed edit gets it back.
            if (!files.setAside(file)) return kSetAsideFailed;
            exists = false;
        } else if (exists && core::IsFuelCode(code32) && s.CalibrationModified) {
            const auto schema = attached.find(file);
            const CalibrationWriteResult rc =
                schema != attached.end() ? WriteCalibrationInto(db, schema->second, s.Calibration)
                                         : WriteCalibration(file, s.Calibration);
            if (rc != CalibrationWriteResult::kOk) return CalibrationFailure(rc);
        }
        if (!exists) {
            if (const SensorFileResult rc =
                    CreateSensorFile(files, file, code32, serial, s.Calibration);
                rc != SensorFileResult::kOk)
                return SensorFileFailure<EditObjectResult>(rc);
        }
        // A new code with another file code leaves the old file unused: it goes with the commit.
        if (codeChanged) {
            const fs::path old = SensorFilePath(paths, *loaded, serial);
            if (old != file) files.deleteAfterCommit(old);
        }
    }
    return kOk;
}

}  // namespace

namespace {

EditObjectResult EditObjectIn(const DataPaths& paths, Connection& db, Transaction& tx,
                              AttachedFiles& attached, ObjectEntry& object,
                              std::span<const ObjectSensor> current, const ObjectDraft& draft) {
    using enum EditObjectResult;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK ||
        !AttachCalibrationFiles(paths, db, draft, attached) || tx.begin() != SQLITE_OK)
        return kDatabaseFailed;
    FileChanges files;
    const int64_t id = object.ID;

    if (draft.Name != object.Name &&
        db.exec("UPDATE Objects SET Name=?1 WHERE ID=?2;", draft.Name, id) != SQLITE_OK)
        return kDatabaseFailed;
    const bool channelChanged = draft.Channel != object.Channel;
    if (channelChanged &&
        db.exec("UPDATE Objects SET Chan=?1 WHERE ID=?2;", draft.Channel, id) != SQLITE_OK)
        return kDatabaseFailed;
    if (draft.changed.sensors) {
        if (const EditObjectResult rc = EditSensors(paths, db, files, id, current, draft, attached);
            rc != kOk)
            return rc;
    }
    const auto replace = [&](bool changed, const char* deleteSql, const auto& rows,
                             const auto& insert) {
        if (!changed) return true;
        if (db.exec(deleteSql, id) != SQLITE_OK) return false;
        for (const auto& row : rows)
            if (insert(db, id, row) != SQLITE_OK) return false;
        return true;
    };
    if (!replace(draft.changed.virtualSensors, "DELETE FROM VSensors WHERE ObjID=?1;",
                 draft.virtualSensors, InsertVirtualSensor) ||
        !replace(draft.changed.parameters, "DELETE FROM SensData WHERE ObjID=?1;", draft.parameters,
                 InsertParameter) ||
        !replace(draft.changed.reports, "DELETE FROM Reports WHERE ObjID=?1;", draft.reports,
                 InsertReport))
        return kDatabaseFailed;
    if (draft.changed.thresholds && WriteThresholds(db, id, draft.thresholds) != SQLITE_OK)
        return kDatabaseFailed;

    // Files of removed sensors go only once the edit has committed, and never a file that a
    // sensor of the draft uses (a sensor removed and added again keeps its records).
    for (const std::string& stem : draft.removedFiles) {
        const fs::path file = paths.sensors() / (stem + ".db");
        const bool inUse =
            std::any_of(draft.sensors.begin(), draft.sensors.end(), [&](const DraftSensor& s) {
                return SensorFilePath(paths, s.DataCode, s.Serial) == file;
            });
        if (!inUse && stem.find('/') == std::string::npos) files.deleteAfterCommit(file);
    }

    if (tx.commit() != SQLITE_OK) return kDatabaseFailed;
    files.commit();
    object.Name = draft.Name;
    if (channelChanged) object.Channel = static_cast<uint8_t>(draft.Channel);
    return kOk;
}

}  // namespace

EditObjectResult EditObject(const DataPaths& paths, ObjectEntry& object,
                            std::span<const ObjectSensor> current, const ObjectDraft& draft) {
    Connection db;
    Transaction tx(db);
    AttachedFiles attached;
    const EditObjectResult rc = EditObjectIn(paths, db, tx, attached, object, current, draft);
    // A full disk fails whichever step wrote first (the main database, a calibration table, the
    // journal): it is said as what it is, not as that step. Looked at before the rollback.
    if (rc != EditObjectResult::kOk && db.handle() &&
        (sqlite3_errcode(db.handle()) == SQLITE_FULL || NoRoomLeft(paths.data())))
        return EditObjectResult::kDiskFull;
    return rc;
}

namespace {

// The serial and type a sensor file's SensorInfo row names; nullopt when it cannot be read.
struct SensorFileIdentity {
    int64_t serial = 0;
    int64_t type = 0;
    bool operator==(const SensorFileIdentity&) const = default;
};
std::optional<SensorFileIdentity> ReadSensorFileIdentity(const fs::path& file) {
    Connection db;
    if (db.open(file, OpenMode::kExisting) != SQLITE_OK) return std::nullopt;
    Statement st = db.prepare("SELECT SNum, Type FROM SensorInfo LIMIT 1;");
    if (!st || st.step() != SQLITE_ROW) return std::nullopt;
    return SensorFileIdentity{st.columnInt(0), st.columnInt(1)};
}

// The type the main database gives the sensor with that serial.
std::optional<int64_t> ConfiguredType(const DataPaths& paths, int64_t serial) {
    Connection db;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK) return std::nullopt;
    Statement st = db.prepare("SELECT Type FROM Sensors WHERE Serial=?1;");
    if (!st || st.bindAll(serial) != SQLITE_OK || st.step() != SQLITE_ROW) return std::nullopt;
    return st.columnInt(0);
}

// Puts a set-aside file (and the journal set aside with it) back at its place.
void PutBack(const fs::path& file, const fs::path& place) {
    std::error_code ec;
    RemoveWithJournal(place);
    fs::rename(file, place, ec);
    const fs::path journal = place.string() + "-journal" + kReplacedSuffix;
    if (fs::exists(journal, ec)) fs::rename(journal, place.string() + "-journal", ec);
}

}  // namespace

int RecoverSetAsideSensorFiles(const DataPaths& paths) {
    std::error_code ec;
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(paths.sensors(), ec))
        if (e.path().filename().string().ends_with(std::string(".db") + kReplacedSuffix))
            aside.push_back(e.path());
    int recovered = 0;
    for (const fs::path& file : aside) {
        const std::string text = file.string();
        const fs::path place =
            text.substr(0, text.size() - std::string_view(kReplacedSuffix).size());
        if (!fs::exists(place, ec)) {
            PutBack(file, place);
            ++recovered;
            continue;
        }
        // Two files for one place: the one of the type the configuration names stays.
        const auto old = ReadSensorFileIdentity(file);
        const auto now = ReadSensorFileIdentity(place);
        if (!old) continue;
        const auto configured = ConfiguredType(paths, old->serial);
        if (!configured) continue;
        if (*configured == old->type && (!now || now->type != old->type)) {
            PutBack(file, place);
            ++recovered;
        } else if (now && *configured == now->type) {
            RemoveWithJournal(file);
            fs::remove(place.string() + "-journal" + kReplacedSuffix, ec);
        }
    }
    return recovered;
}

DeleteObjectResult DeleteObject(const DataPaths& paths, ObjectList& list, size_t row,
                                std::span<const ObjectSensor> sensors) {
    using enum DeleteObjectResult;
    if (row >= list.size()) return kDatabaseFailed;
    const int64_t id = list[row].ID;
    Connection db;
    Transaction tx(db);
    if (!BeginMainDatabase(paths, db, tx)) return kDatabaseFailed;
    // The files are set aside first and deleted only with the commit: a failure on the way gives
    // back the whole object, records included.
    FileChanges files;
    for (const ObjectSensor& s : sensors) {
        const fs::path file = SensorFilePath(paths, s.code, s.serial);
        std::error_code ec;
        if (fs::exists(file, ec) && !files.setAside(file)) return kSensorFileFailed;
    }
    for (const char* sql :
         {"DELETE FROM Objects WHERE ID=?1;", "DELETE FROM Sensors WHERE ObjID=?1;",
          "DELETE FROM VSensors WHERE ObjID=?1;", "DELETE FROM SensData WHERE ObjID=?1;",
          "DELETE FROM Reports WHERE ObjID=?1;", "DELETE FROM ObjConfig WHERE ObjID=?1;"}) {
        if (db.exec(sql, id) != SQLITE_OK) return kDatabaseFailed;
    }
    // The trigger has taken the row with the object's Objects row; a table that lost its trigger
    // is cleaned all the same.
    if (DeleteFuelRules(db, id) != SQLITE_OK) return kDatabaseFailed;
    if (tx.commit() != SQLITE_OK) return kDatabaseFailed;
    files.commit();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(row));
    return kOk;
}

ObjectsResult SetParameterVisible(const DataPaths& paths, uint32_t objectId, std::string_view title,
                                  bool visible) {
    Connection db;
    Transaction tx(db);
    if (!BeginMainDatabase(paths, db, tx) ||
        db.exec("UPDATE SensData SET Visible=?1 WHERE ObjID=?2 AND Alias=?3;", visible ? 1 : 0,
                objectId, title) != SQLITE_OK ||
        tx.commit() != SQLITE_OK)
        return ObjectsResult::kDatabaseFailed;
    return ObjectsResult::kOk;
}

int StoreLastDataTime(Connection& db, int64_t objectId, core::DateTime t) {
    return db.exec("UPDATE Objects SET ActualDati=?1 WHERE ID=?2;", core::DatiText(t), objectId);
}

int StoreSensorAlias(Connection& db, int64_t serial, std::string_view alias) {
    return db.exec("UPDATE Sensors SET Alias=?1 WHERE Serial=?2;", alias, serial);
}

std::optional<core::DateTime> UpdateLastDataTime(const DataPaths& paths, int64_t objectId) {
    Connection main;
    Transaction tx(main);
    if (!BeginMainDatabase(paths, main, tx)) return std::nullopt;
    std::vector<StoredSensor> sensors;
    if (LoadSensorRows(main, objectId, sensors) != SQLITE_OK) return std::nullopt;
    core::DateTime t = core::kEndMark;
    bool found = false;
    for (const StoredSensor& sensor : sensors) {
        const int code = static_cast<int>(sensor.Type);
        if (core::ArchiveTables(code).empty() || sensor.Serial < 0) continue;
        Connection db;
        if (db.open(SensorFilePath(paths, code, static_cast<uint32_t>(sensor.Serial)),
                    OpenMode::kExisting) != SQLITE_OK)
            continue;
        if (const auto newest = NewestRecordTime(db, code, t)) {
            t = *newest;
            found = true;
        }
    }
    if (found && StoreLastDataTime(main, objectId, t) != SQLITE_OK) return std::nullopt;
    if (tx.commit() != SQLITE_OK || !found) return std::nullopt;
    return t;
}

ObjectsResult StoreSensorAlias(const DataPaths& paths, int64_t serial, std::string_view alias) {
    Connection db;
    Transaction tx(db);
    if (!BeginMainDatabase(paths, db, tx) || StoreSensorAlias(db, serial, alias) != SQLITE_OK ||
        tx.commit() != SQLITE_OK)
        return ObjectsResult::kDatabaseFailed;
    return ObjectsResult::kOk;
}

}  // namespace tv::store
