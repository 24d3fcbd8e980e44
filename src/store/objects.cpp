#include "store/objects.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

#include "core/catalogue.h"
#include "core/numbers.h"
#include "core/translation.h"
#include "store/main_db.h"
#include "store/sqlite.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReplacedSuffix = ".replaced";
constexpr int kRemovedFileTries = 3;

// A whole decimal number, optionally signed; nothing else around it.
std::optional<int64_t> ParseNumber(std::string_view text) {
    return core::IntegerFromText(text, {.plusSign = true});
}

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

// Opens the main database and begins the operation's transaction; false when either fails.
bool Begin(const DataPaths& paths, Connection& db, Transaction& tx) {
    return db.open(paths.mainDatabase(), OpenMode::kExisting) == SQLITE_OK &&
           tx.begin() == SQLITE_OK;
}

// A missing Visible (files from before legend visibility existed) means shown.
bool VisibleFlag(const Statement& st, int column) {
    return st.isNull(column) || st.columnInt(column) != 0;
}

std::string Text(const Statement& st, int column, std::string_view ifNull = {}) {
    return st.isNull(column) ? std::string(ifNull) : st.columnText(column);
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

// A main database of version 7 made before the rules were a choice has no ObjFuelRules: all its
// objects have the default rules until one stores the earlier ones.
Probe FuelRulesTable(Connection& db) {
    return db.probe("SELECT ObjID FROM ObjFuelRules LIMIT 1;");
}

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

std::string PeriodText(core::DateTime t) {
    return core::FormatDateTime(t);
}

ObjectEntry ObjectFromRow(const Statement& st, core::DateTime now) {
    ObjectEntry o;
    o.ID = static_cast<uint32_t>(st.columnInt(0));
    o.IdText = std::to_string(o.ID);
    o.Name = st.columnText(1);
    o.Channel = static_cast<uint8_t>(st.columnInt(2));
    const std::string actual = Text(st, 3);
    o.LastDataText = actual.empty() || actual == "1899-12-30 00:00:00"
                         ? core::Translate(kNoDataText)
                         : core::DatiToDisplay(actual);
    const std::string minText = Text(st, 4);
    const std::string maxText = Text(st, 5);
    const auto start = core::ParseDateTime(minText);
    const auto end = core::ParseDateTime(maxText);
    if (start && end) {
        o.PeriodStart = *start;
        o.PeriodEnd = *end;
        o.PeriodStartText = minText;
        o.PeriodEndText = maxText;
    } else {
        // No period stored yet, or a text that is no time: the last week.
        o.PeriodEnd = now;
        o.PeriodStart = now - 7.0;
        o.PeriodStartText = PeriodText(o.PeriodStart);
        o.PeriodEndText = PeriodText(o.PeriodEnd);
    }
    return o;
}

}  // namespace

std::string SensorFileStem(int code, std::string_view serialText) {
    return core::FileCode(code) + std::string(serialText);
}

ObjectsResult LoadObjects(const DataPaths& paths, ObjectList& list) {
    list.clear();
    Connection db;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK)
        return ObjectsResult::kDatabaseFailed;
    Statement st = db.prepare("SELECT ID, Name, Chan, ActualDati, MinDati, MaxDati FROM Objects;");
    if (!st) return ObjectsResult::kDatabaseFailed;
    const core::DateTime now = core::Now();
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) list.push_back(ObjectFromRow(st, now));
    if (rc != SQLITE_DONE) {
        list.clear();
        return ObjectsResult::kDatabaseFailed;
    }
    return ObjectsResult::kOk;
}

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
    if (!Begin(paths, db, tx)) return kDatabaseFailed;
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

EditObjectResult EditObject(const DataPaths& paths, ObjectEntry& object,
                            std::span<const ObjectSensor> current, const ObjectDraft& draft) {
    using enum EditObjectResult;
    Connection db;
    Transaction tx(db);
    AttachedFiles attached;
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
    if (!Begin(paths, db, tx)) return kDatabaseFailed;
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

ObjectsResult LoadObjectSensors(const DataPaths& paths, uint32_t objectId,
                                std::vector<ObjectSensor>& out) {
    out.clear();
    Connection db;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK)
        return ObjectsResult::kDatabaseFailed;
    std::vector<StoredSensor> rows;
    if (LoadSensorRows(db, objectId, rows) != SQLITE_OK) return ObjectsResult::kDatabaseFailed;
    for (const StoredSensor& s : rows)
        out.push_back({static_cast<uint32_t>(s.Serial), static_cast<int>(s.Type), s.Alias, s.Name});
    return ObjectsResult::kOk;
}

namespace {

// The values of an object's rows as the editor takes them: every number parsed here, once, and a
// value that is no number of its column said by name instead of being handed on as a text.
class EditorRowReader {
  public:
    EditorRowReader(Connection& db, int64_t objectId) : db_(db), objectId_(objectId) {}

    // Runs the SELECT for the object and hands every row to `add`; false when a statement fails
    // or a value is damaged.
    template <typename Add>
    bool rows(const char* sql, const Add& add) {
        Statement st = db_.prepare(sql);
        if (!st || st.bindAll(objectId_) != SQLITE_OK) return false;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) add(st);
        return rc == SQLITE_DONE && damaged_.empty();
    }

    // A whole number column as the draft's field `T` takes it; `ifNull` for NULL. A text that is
    // no whole number, a fraction, a blob or a number beyond `T` is damage: the first one is kept
    // for the message.
    template <typename T>
    T number(const Statement& st, int column, const char* name, T ifNull = 0) {
        switch (st.columnType(column)) {
            case SQLITE_NULL:
                return ifNull;
            case SQLITE_INTEGER:
                return fitted<T>(st.columnInt(column), name, st, column);
            case SQLITE_FLOAT: {
                const double v = st.columnDouble(column);
                if (v == static_cast<double>(static_cast<int64_t>(v)))
                    return fitted<T>(static_cast<int64_t>(v), name, st, column);
                break;
            }
            case SQLITE_TEXT:
                if (const auto v = ParseNumber(st.columnText(column)))
                    return fitted<T>(*v, name, st, column);
                break;
            default:
                break;
        }
        return damage<T>(name, st.columnText(column));
    }
    // The same for a number kept as a text by the caller (Sensors.Pswrd, ...).
    template <typename T>
    T number(std::string_view text, const char* name) {
        const auto v = ParseNumber(text);
        if (v && std::in_range<T>(*v)) return static_cast<T>(*v);
        return damage<T>(name, text);
    }

    const std::string& damaged() const { return damaged_; }

  private:
    template <typename T>
    T fitted(int64_t v, const char* name, const Statement& st, int column) {
        return std::in_range<T>(v) ? static_cast<T>(v) : damage<T>(name, st.columnText(column));
    }
    template <typename T>
    T damage(const char* name, std::string_view value) {
        if (damaged_.empty()) damaged_ = fmt::format("{} = ''{}''", name, value);
        return 0;
    }

    Connection& db_;
    int64_t objectId_;
    std::string damaged_;
};

bool LoadEditorSensors(const DataPaths& paths, Connection& db, EditorRowReader& read,
                       int64_t objectId, ObjectDraft& draft) {
    std::vector<StoredSensor> sensors;
    if (LoadSensorRows(db, objectId, sensors) != SQLITE_OK) return false;
    for (const StoredSensor& row : sensors) {
        DraftSensor s;
        s.DataCode =
            row.TypeAsStored.empty() ? 0 : read.number<int>(row.TypeAsStored, "Sensors.Type");
        s.Serial = read.number<uint32_t>(row.SerialAsStored, "Sensors.Serial");
        s.Password = read.number<uint32_t>(row.PasswordAsStored, "Sensors.Pswrd");
        if (!read.damaged().empty()) return false;
        s.LoadedDataCode = s.DataCode;
        s.SerialText = fmt::format("{:06}", s.Serial);
        s.Name = row.Name;
        if (core::IsFuelCode(s.DataCode)) {
            const CalibrationReadResult result =
                ReadSensorCalibration(SensorFilePath(paths, s.DataCode, s.Serial), s.Calibration);
            // No file or no table: a sensor stored without a calibration.
            if (result == CalibrationReadResult::kUnreadable ||
                result == CalibrationReadResult::kTruncated)
                s.CalibrationRead = result;
        }
        draft.sensors.push_back(std::move(s));
    }
    return true;
}

bool LoadEditorRows(EditorRowReader& read, ObjectDraft& draft) {
    return read.rows("SELECT ID, Alias, VirtList, Type FROM VSensors WHERE ObjID=?1;",
                     [&](const Statement& st) {
                         draft.virtualSensors.push_back({read.number<int64_t>(st, 0, "VSensors.ID"),
                                                         Text(st, 1), Text(st, 2),
                                                         read.number<int>(st, 3, "VSensors.Type")});
                     }) &&
           read.rows(
               "SELECT Serial, DataCode, OperCode, Alias, Graph, VSID, ID, Color, Visible "
               "FROM SensData WHERE ObjID=?1;",
               [&](const Statement& st) {
                   DraftParameter p;
                   p.Serial = read.number<uint32_t>(st, 0, "SensData.Serial");
                   p.DataCode = read.number<int>(st, 1, "SensData.DataCode");
                   p.OperCode = read.number<int>(st, 2, "SensData.OperCode", kRealSensorOperation);
                   p.Alias = Text(st, 3);
                   p.Graph = st.columnInt(4) != 0;
                   p.VSID = read.number<int64_t>(st, 5, "SensData.VSID");
                   p.ID = read.number<int64_t>(st, 6, "SensData.ID");
                   // An empty text is a line without a colour yet: it gets one when stored.
                   if (!Text(st, 7).empty() || st.isNull(7))
                       p.Color = read.number<int64_t>(st, 7, "SensData.Color");
                   // Rows from before the legend existed are shown.
                   p.Visible = VisibleFlag(st, 8);
                   draft.parameters.push_back(std::move(p));
               }) &&
           read.rows("SELECT RepCode, Serial, VirtID FROM Reports WHERE ObjID=?1;",
                     [&](const Statement& st) {
                         draft.reports.push_back({read.number<int>(st, 0, "Reports.RepCode"),
                                                  read.number<uint32_t>(st, 1, "Reports.Serial"),
                                                  read.number<int64_t>(st, 2, "Reports.VirtID")});
                     }) &&
           read.rows("SELECT Up, Down, RDown, FWindow, PsgInt FROM ObjConfig WHERE ObjID=?1;",
                     [&](const Statement& st) {
                         DraftThresholds& t = draft.thresholds;
                         t.Up = read.number(st, 0, "ObjConfig.Up", t.Up);
                         t.Down = read.number(st, 1, "ObjConfig.Down", t.Down);
                         t.RDown = read.number(st, 2, "ObjConfig.RDown", t.RDown);
                         t.FWindow = read.number(st, 3, "ObjConfig.FWindow", t.FWindow);
                         t.PsgInt = read.number(st, 4, "ObjConfig.PsgInt", t.PsgInt);
                     });
}

}  // namespace

ObjectsResult LoadObjectForEditor(const DataPaths& paths, const ObjectEntry& object,
                                  ObjectDraft& draft, std::string* damaged) {
    draft = ObjectDraft{};
    draft.Name = object.Name;
    draft.Channel = object.Channel;
    Connection db;
    Transaction tx(db);
    if (!Begin(paths, db, tx)) return ObjectsResult::kDatabaseFailed;
    EditorRowReader read(db, object.ID);
    const bool ok =
        LoadEditorSensors(paths, db, read, object.ID, draft) && LoadEditorRows(read, draft);
    if (damaged) *damaged = read.damaged();
    // Only the earlier rules are kept by name; anything else stored is the default.
    const Probe table = ok ? FuelRulesTable(db) : Probe::kFailed;
    const bool rules =
        table == Probe::kMissing ||
        (table == Probe::kPresent &&
         read.rows("SELECT Rules FROM ObjFuelRules WHERE ObjID=?1;", [&](const Statement& st) {
             if (Text(st, 0) == kClassicFuelEvents)
                 draft.thresholds.FuelEvents = kClassicFuelEvents;
         }));
    if (!ok || !rules || tx.commit() != SQLITE_OK) return ObjectsResult::kDatabaseFailed;
    return ObjectsResult::kOk;
}

int64_t MaxValue(const DataPaths& paths, std::string_view table, std::string_view column) {
    // SQL text only ever holds fixed names: the pairs the editors number their rows with.
    static constexpr std::pair<std::string_view, std::string_view> kKnown[] = {
        {"SensData", "ID"}, {"VSensors", "ID"}, {"Objects", "ID"}};
    const auto known = std::find(std::begin(kKnown), std::end(kKnown), std::pair{table, column});
    if (known == std::end(kKnown)) return -1;
    Connection db;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK) return -1;
    Statement st = db.prepare(fmt::format("SELECT MAX ({}) FROM {};", column, table));
    if (!st || st.step() != SQLITE_ROW) return -1;
    return st.isNull(0) ? 0 : st.columnInt(0);
}

int SerialInUse(const DataPaths& paths, uint32_t serial) {
    Connection db;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK) return -1;
    Statement st = db.prepare("SELECT ObjID FROM Sensors WHERE Serial=?1;");
    if (!st || st.bindAll(serial) != SQLITE_OK) return -1;
    const int rc = st.step();
    if (rc == SQLITE_ROW) return 1;
    return rc == SQLITE_DONE ? 0 : -1;
}

ObjectsResult SetParameterVisible(const DataPaths& paths, uint32_t objectId, std::string_view title,
                                  bool visible) {
    Connection db;
    Transaction tx(db);
    if (!Begin(paths, db, tx) ||
        db.exec("UPDATE SensData SET Visible=?1 WHERE ObjID=?2 AND Alias=?3;", visible ? 1 : 0,
                objectId, title) != SQLITE_OK ||
        tx.commit() != SQLITE_OK)
        return ObjectsResult::kDatabaseFailed;
    return ObjectsResult::kOk;
}

// ---- the rows of one object ----

namespace {

// "SELECT ID, Serial, DataCode, OperCode, VSID, Graph, Alias, Color, Visible FROM SensData ...".
StoredParameter ParameterRow(const Statement& st) {
    StoredParameter p;
    p.ID = st.columnInt(0);
    p.Serial = st.columnInt(1);
    p.DataCode = st.columnInt(2);
    p.OperCode = st.columnInt(3);
    p.VSID = st.columnInt(4);
    p.Graph = st.columnInt(5);
    p.Alias = st.columnText(6);
    p.Color = static_cast<uint32_t>(st.columnInt(7));
    p.Visible = VisibleFlag(st, 8);
    return p;
}

}  // namespace

int LoadSensorRows(Connection& db, int64_t objectId, std::vector<StoredSensor>& out) {
    out.clear();
    return db.forEachRow(
        "SELECT Serial, Type, Alias, Pswrd, Name FROM Sensors WHERE ObjID=?1 ORDER BY rowid;",
        [&](const Statement& st) {
            StoredSensor s;
            s.Serial = st.columnInt(0);
            s.SerialAsStored = st.columnText(0);
            s.Type = st.columnInt(1);
            s.TypeAsStored = st.columnText(1);
            s.Alias = Text(st, 2);
            s.Password = st.columnInt(3);
            s.PasswordAsStored = Text(st, 3, "0");
            s.Name = Text(st, 4);
            out.push_back(std::move(s));
        },
        objectId);
}

int LoadObjectChannels(Connection& db, std::vector<StoredObjectChannel>& out) {
    out.clear();
    return db.forEachRow("SELECT ID, Chan FROM Objects;", [&](const Statement& st) {
        out.push_back({st.columnInt(0), st.columnText(1)});
    });
}

int StoreLastDataTime(Connection& db, int64_t objectId, core::DateTime t) {
    return db.exec("UPDATE Objects SET ActualDati=?1 WHERE ID=?2;", core::DatiText(t), objectId);
}

int StoreSensorAlias(Connection& db, int64_t serial, std::string_view alias) {
    return db.exec("UPDATE Sensors SET Alias=?1 WHERE Serial=?2;", alias, serial);
}

int LoadVirtualSensorRows(Connection& db, int64_t objectId, std::vector<StoredVirtualSensor>& out) {
    out.clear();
    return db.forEachRow(
        "SELECT ID, VirtList, Type FROM VSensors WHERE ObjID=?1;",
        [&](const Statement& st) {
            out.push_back({st.columnInt(0), st.columnText(1), st.columnInt(2)});
        },
        objectId);
}

int LoadVirtualParameterRows(Connection& db, int64_t objectId, std::vector<StoredParameter>& out) {
    out.clear();
    return db.forEachRow(
        "SELECT ID, Serial, DataCode, OperCode, VSID, Graph, Alias, Color, Visible FROM SensData "
        "WHERE ObjID=?1 AND Serial=0;",
        [&](const Statement& st) { out.push_back(ParameterRow(st)); }, objectId);
}

int LoadChartParameterRows(Connection& db, int64_t objectId, int64_t serial,
                           std::vector<StoredParameter>& out) {
    out.clear();
    return db.forEachRow(
        "SELECT ID, Serial, DataCode, OperCode, VSID, Graph, Alias, Color, Visible FROM SensData "
        "WHERE ObjID=?1 AND (Serial=?2 OR ID<>0) AND Graph=1;",
        [&](const Statement& st) { out.push_back(ParameterRow(st)); }, objectId, serial);
}

int LoadReportRows(Connection& db, int64_t objectId, int64_t serial,
                   std::vector<StoredReport>& out) {
    out.clear();
    return db.forEachRow(
        "SELECT RepCode, VirtID FROM Reports WHERE ObjID=?1 AND (Serial=?2 OR VirtID<>0);",
        [&](const Statement& st) {
            out.push_back({st.columnInt(0), st.columnInt(1)});
        },
        objectId, serial);
}

int LoadObjConfigValues(Connection& db, bool hasFuelSensor, bool hasPassengerSensor,
                        int64_t objectId, std::vector<int64_t>& values) {
    values.clear();
    const BoundSql query = ObjConfigQuery(hasFuelSensor, hasPassengerSensor, objectId);
    if (query.empty()) return SQLITE_OK;
    int rc = SQLITE_OK;
    Statement st = db.prepare(query, &rc);
    if (!st) return rc;
    rc = st.step();
    if (rc == SQLITE_DONE) return SQLITE_OK;  // no row
    if (rc != SQLITE_ROW) return rc;
    for (int c = 0; c < st.columnCount(); ++c) values.push_back(st.columnInt(c));
    return SQLITE_OK;
}

int LoadFuelEventsRule(Connection& db, int64_t objectId, std::optional<std::string>& rules) {
    rules.reset();
    const BoundSql query = FuelEventsQuery(objectId);
    switch (db.probe(query.sql)) {
        case Probe::kPresent:
            break;
        case Probe::kMissing:
            return SQLITE_OK;
        case Probe::kFailed:
            return SQLITE_ERROR;
    }
    int rc = SQLITE_OK;
    Statement st = db.prepare(query, &rc);
    if (!st) return rc;
    rc = st.step();
    if (rc == SQLITE_ROW && !st.isNull(0)) rules = st.columnText(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace tv::store
