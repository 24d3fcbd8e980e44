/*
 * Reads and writes the main database's object configuration: the object list, an object's sensors,
 * the editor's draft, the largest row IDs, serial lookups and the rows a reading or a report
 * needs. Every public loader opens its own Connection on the existing main database, while the
 * lower `Load...Rows` functions run inside a caller's connection and return the library's code.
 * LoadObjectForEditor and LoadObjectReportRows chain several of these inside one transaction, so
 * the rows they read belong together. EditorRowReader checks each value the editor takes and keeps
 * the first bad one as a message.
 */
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

// A whole decimal number, optionally signed; nothing else around it.
std::optional<int64_t> ParseNumber(std::string_view text) {
    // Accepts a leading plus as well as a minus, so "+42" and "-42" parse; anything else in the
    // text gives nullopt.
    return core::IntegerFromText(text, {.plusSign = true});
}

std::string Text(const Statement& st, int column, std::string_view ifNull = {}) {
    // A NULL column gives `ifNull` and never the library's text for NULL, so callers can tell it
    // from a stored empty text only by the `ifNull` they pass.
    return st.isNull(column) ? std::string(ifNull) : st.columnText(column);
}

// A missing Visible (files from before legend visibility existed) means shown.
bool VisibleFlag(const Statement& st, int column) {
    // Any nonzero integer counts as shown, not just 1.
    return st.isNull(column) || st.columnInt(column) != 0;
}

std::string PeriodText(core::DateTime t) {
    return core::FormatDateTime(t);
}

// Builds one list entry from a row of the Objects query in LoadObjects, whose column order (ID,
// Name, Chan, ActualDati, MinDati, MaxDati) the indexes here follow.
ObjectEntry ObjectFromRow(const Statement& st, core::DateTime now) {
    ObjectEntry o;
    // The stored ID is narrowed to 32 bits and Chan to 8 bits without a range check.
    o.ID = static_cast<uint32_t>(st.columnInt(0));
    o.IdText = std::to_string(o.ID);
    o.Name = st.columnText(1);
    o.Channel = static_cast<uint8_t>(st.columnInt(2));
    const std::string actual = Text(st, 3);
    // An empty ActualDati and that fixed text both show the translated no-data text; any other
    // text is converted for display.
    o.LastDataText = actual.empty() || actual == "1899-12-30 00:00:00"
                         ? core::Translate(kNoDataText)
                         : core::DatiToDisplay(actual);
    const std::string minText = Text(st, 4);
    const std::string maxText = Text(st, 5);
    const auto start = core::ParseDateTime(minText);
    const auto end = core::ParseDateTime(maxText);
    // Both period ends must parse; if either fails, both are replaced, so a stored start is never
    // paired with a made-up end.
    if (start && end) {
        o.PeriodStart = *start;
        o.PeriodEnd = *end;
        o.PeriodStartText = minText;
        o.PeriodEndText = maxText;
    } else {
        // No period stored yet, or a text that is no time: the last week.
        o.PeriodEnd = now;
        // DateTime counts in days here, so 7.0 is the seven days that the header promises for an
        // object without a period.
        o.PeriodStart = now - 7.0;
        o.PeriodStartText = PeriodText(o.PeriodStart);
        o.PeriodEndText = PeriodText(o.PeriodEnd);
    }
    return o;
}

}  // namespace

bool BeginMainDatabase(const DataPaths& paths, Connection& db, Transaction& tx) {
    // The transaction begins only when the open succeeded; a failed open never reaches `begin`.
    return db.open(paths.mainDatabase(), OpenMode::kExisting) == SQLITE_OK &&
           tx.begin() == SQLITE_OK;
}

Probe FuelRulesTable(Connection& db) {
    // Only asks whether the table can be queried; the probe tells present, missing and failed
    // apart, which LoadObjectForEditor needs because older files lack this table.
    return db.probe("SELECT ObjID FROM ObjFuelRules LIMIT 1;");
}

// Example: the file code of `code` followed by "000123"; the serial text is appended as given, so
// it must already be zero-padded.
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
    // A step error mid-way empties the list, so the caller never sees a partial list with a
    // failure result.
    if (rc != SQLITE_DONE) {
        list.clear();
        return ObjectsResult::kDatabaseFailed;
    }
    return ObjectsResult::kOk;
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
    // Holds the connection by reference, so the reader must not outlive the `db` it was built
    // with.
    EditorRowReader(Connection& db, int64_t objectId) : db_(db), objectId_(objectId) {}

    // Runs the SELECT for the object and hands every row to `add`; false when a statement fails
    // or a value is damaged.
    template <typename Add>
    bool rows(const char* sql, const Add& add) {
        Statement st = db_.prepare(sql);
        if (!st || st.bindAll(objectId_) != SQLITE_OK) return false;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) add(st);
        // Also fails once any value read so far was damaged, even in an earlier call, so after the
        // first damage every later `rows` call returns false.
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
                // SQLite integers are already 64-bit; only the range of `T` is checked.
                return fitted<T>(st.columnInt(column), name, st, column);
            case SQLITE_FLOAT: {
                const double v = st.columnDouble(column);
                // A whole float is accepted: 12.0 gives 12, while 12.5 falls through to damage.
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
        // Blobs and unparsable texts end here; the damage text is the column's text form.
        return damage<T>(name, st.columnText(column));
    }
    // The same for a number kept as a text by the caller (Sensors.Pswrd, ...).
    template <typename T>
    T number(std::string_view text, const char* name) {
        const auto v = ParseNumber(text);
        // Example: "-1" parses but is out of range for uint32_t, so it is damage, not a wrapped
        // 4294967295.
        if (v && std::in_range<T>(*v)) return static_cast<T>(*v);
        return damage<T>(name, text);
    }

    const std::string& damaged() const { return damaged_; }

  private:
    template <typename T>
    T fitted(int64_t v, const char* name, const Statement& st, int column) {
        // Example: int64 5000000000 for an `int` field is damage; the original text goes into the
        // message.
        return std::in_range<T>(v) ? static_cast<T>(v) : damage<T>(name, st.columnText(column));
    }
    template <typename T>
    T damage(const char* name, std::string_view value) {
        // Only the first damaged value is kept; the name and the value are wrapped as in
        // "Sensors.Serial = ''abc''".
        if (damaged_.empty()) damaged_ = fmt::format("{} = ''{}''", name, value);
        // Returns 0 so the caller can go on filling the draft; the failure is reported through
        // `damaged()` and the false from `rows`.
        return 0;
    }

    Connection& db_;
    int64_t objectId_;
    std::string damaged_;
};

bool LoadEditorSensors(const DataPaths& paths, Connection& db, EditorRowReader& read,
                       int64_t objectId, ObjectDraft& draft) {
    // Reads the stored texts rather than the integers, so that a damaged text is caught by the
    // reader instead of being silently read as an integer.
    std::vector<StoredSensor> sensors;
    if (LoadSensorRows(db, objectId, sensors) != SQLITE_OK) return false;
    for (const StoredSensor& row : sensors) {
        DraftSensor s;
        s.DataCode =
            row.TypeAsStored.empty() ? 0 : read.number<int>(row.TypeAsStored, "Sensors.Type");
        s.Serial = read.number<uint32_t>(row.SerialAsStored, "Sensors.Serial");
        s.Password = read.number<uint32_t>(row.PasswordAsStored, "Sensors.Pswrd");
        // Stops at the first damaged sensor before any sensor file is opened for it.
        if (!read.damaged().empty()) return false;
        s.LoadedDataCode = s.DataCode;
        // Pads to six digits: 123 gives "000123"; a seven-digit serial keeps all seven.
        s.SerialText = fmt::format("{:06}", s.Serial);
        s.Name = row.Name;
        // Only fuel sensors have a calibration read; for others Calibration stays empty and
        // CalibrationRead stays kLoaded.
        if (core::IsFuelCode(s.DataCode)) {
            const CalibrationReadResult result =
                ReadSensorCalibration(SensorFilePath(paths, s.DataCode, s.Serial), s.Calibration);
            // No table: a sensor stored without a calibration. No file (or one that does not
            // open) leaves the table unknown, which is no empty table.
            if (result == CalibrationReadResult::kUnreadable ||
                result == CalibrationReadResult::kTruncated ||
                result == CalibrationReadResult::kNoFile)
                s.CalibrationRead = result;
        }
        // Any other calibration result keeps the default kLoaded together with whatever points the
        // read filled.
        draft.sensors.push_back(std::move(s));
    }
    return true;
}

bool LoadEditorRows(EditorRowReader& read, ObjectDraft& draft) {
    // The four SELECTs run in order and the `&&` chain stops at the first failure or damage, so
    // the later draft lists stay empty then.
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
                   // A NULL operation reads as a real sensor's operation (255).
                   p.OperCode = read.number<int>(st, 2, "SensData.OperCode", kRealSensorOperation);
                   p.Alias = Text(st, 3);
                   // Graph is read raw, without the damage check: any nonzero value means charted.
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
                         // Each default is passed as `ifNull`, so a NULL column keeps the editor's
                         // default (Up 15, for example); with several ObjConfig rows, the last one
                         // read wins.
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
    // The draft is reset first, so a failed load never leaves values from an earlier object in it.
    draft = ObjectDraft{};
    draft.Name = object.Name;
    draft.Channel = object.Channel;
    Connection db;
    Transaction tx(db);
    if (!BeginMainDatabase(paths, db, tx)) return ObjectsResult::kDatabaseFailed;
    // The object's uint32 ID widens to the reader's int64.
    EditorRowReader read(db, object.ID);
    const bool ok =
        LoadEditorSensors(paths, db, read, object.ID, draft) && LoadEditorRows(read, draft);
    // Set before the result is known; after a plain statement failure it is empty, so an empty
    // text with kDatabaseFailed means the failure was not damage.
    if (damaged) *damaged = read.damaged();
    // Only the earlier rules are kept by name; anything else stored is the default.
    const Probe table = ok ? FuelRulesTable(db) : Probe::kFailed;
    // A missing table counts as success with the default rules; an existing table is read, and
    // only the stored text "classic" changes the draft.
    const bool rules =
        table == Probe::kMissing ||
        (table == Probe::kPresent &&
         read.rows("SELECT Rules FROM ObjFuelRules WHERE ObjID=?1;", [&](const Statement& st) {
             if (Text(st, 0) == kClassicFuelEvents)
                 draft.thresholds.FuelEvents = kClassicFuelEvents;
         }));
    // The commit is tried only when everything before succeeded.
    if (!ok || !rules || tx.commit() != SQLITE_OK) return ObjectsResult::kDatabaseFailed;
    return ObjectsResult::kOk;
}

// Only fixed pairs are allowed because `table` and `column` are pasted into the SQL text; any
// other pair returns −1 before the database is opened.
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
    // MAX over an empty table is NULL, which gives 0; IDs 3 and 7 give 7.
    return st.isNull(0) ? 0 : st.columnInt(0);
}

int SerialInUse(const DataPaths& paths, uint32_t serial) {
    Connection db;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK) return -1;
    Statement st = db.prepare("SELECT ObjID FROM Sensors WHERE Serial=?1;");
    if (!st || st.bindAll(serial) != SQLITE_OK) return -1;
    const int rc = st.step();
    // Only the first row is stepped; one match is enough for 1.
    if (rc == SQLITE_ROW) return 1;
    return rc == SQLITE_DONE ? 0 : -1;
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
    // The conversion to 32 bits keeps the bit pattern, so an old signed −1 gives 0xFFFFFFFF.
    p.Color = static_cast<uint32_t>(st.columnInt(7));
    p.Visible = VisibleFlag(st, 8);
    return p;
}

}  // namespace

int LoadSensorRows(Connection& db, int64_t objectId, std::vector<StoredSensor>& out) {
    out.clear();
    // ORDER BY rowid gives the order the rows were inserted in, which the editor and readings rely
    // on.
    return db.forEachRow(
        "SELECT Serial, Type, Alias, Pswrd, Name FROM Sensors WHERE ObjID=?1 ORDER BY rowid;",
        [&](const Statement& st) {
            StoredSensor s;
            s.Serial = st.columnInt(0);
            // Each numeric column is read both as an integer and as its text, so that the editor
            // can parse the text itself and report it when damaged.
            s.SerialAsStored = st.columnText(0);
            s.Type = st.columnInt(1);
            s.TypeAsStored = st.columnText(1);
            s.Alias = Text(st, 2);
            s.Password = st.columnInt(3);
            // A NULL password becomes the text "0", so the editor's parse gives 0 instead of
            // damage.
            s.PasswordAsStored = Text(st, 3, "0");
            s.Name = Text(st, 4);
            out.push_back(std::move(s));
        },
        objectId);
}

int LoadObjectChannels(Connection& db, std::vector<StoredObjectChannel>& out) {
    out.clear();
    return db.forEachRow("SELECT ID, Chan, Name FROM Objects;", [&](const Statement& st) {
        out.push_back({st.columnInt(0), st.columnText(1), st.columnText(2)});
    });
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
    // An empty query means the sensor kinds need no thresholds: success with no values.
    if (query.empty()) return SQLITE_OK;
    int rc = SQLITE_OK;
    Statement st = db.prepare(query, &rc);
    if (!st) return rc;
    rc = st.step();
    // No row is success with `values` left empty, which callers read as "use defaults".
    if (rc == SQLITE_DONE) return SQLITE_OK;  // no row
    if (rc != SQLITE_ROW) return rc;
    // Takes only the first row, one value per column, in the query's column order.
    for (int c = 0; c < st.columnCount(); ++c) values.push_back(st.columnInt(c));
    return SQLITE_OK;
}

int LoadFuelEventsRule(Connection& db, int64_t objectId, std::optional<std::string>& rules) {
    rules.reset();
    const BoundSql query = FuelEventsQuery(objectId);
    // The table is probed first because older files lack it; a missing table is success with no
    // rule.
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
    // A NULL Rules leaves nullopt, the same as no row.
    if (rc == SQLITE_ROW && !st.isNull(0)) rules = st.columnText(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

ObjectsResult LoadObjectsWithSensors(const DataPaths& paths,
                                     std::vector<StoredObjectSensors>& out) {
    out.clear();
    Connection db;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK)
        return ObjectsResult::kDatabaseFailed;
    std::vector<StoredObjectChannel> objects;
    if (LoadObjectChannels(db, objects) != SQLITE_OK) return ObjectsResult::kDatabaseFailed;
    for (StoredObjectChannel& object : objects) {
        // The object is moved out of `objects`, which is not used again.
        StoredObjectSensors entry{std::move(object), {}};
        if (LoadSensorRows(db, entry.object.ID, entry.sensors) != SQLITE_OK) {
            // Any sensor failure empties `out`, so no partial list comes back.
            out.clear();
            return ObjectsResult::kDatabaseFailed;
        }
        out.push_back(std::move(entry));
    }
    return ObjectsResult::kOk;
}

namespace {

int LoadReportThresholds(Connection& db, int64_t objectId, ObjectReportRows& out) {
    // Both flags come from `out.sensors`, so the sensors must be filled before this is called.
    const bool fuel = std::any_of(
        out.sensors.begin(), out.sensors.end(),
        [](const StoredSensor& s) { return core::IsFuelCode(static_cast<int>(s.Type)); });
    const bool passenger =
        std::any_of(out.sensors.begin(), out.sensors.end(), [](const StoredSensor& s) {
            return core::KindOf(static_cast<int>(s.Type)) == core::SensorKind::kPassenger;
        });
    if (int rc = LoadObjConfigValues(db, fuel, passenger, objectId, out.thresholds);
        rc != SQLITE_OK)
        return rc;
    // No row (or nothing asked): the defaults stay, the rules' too.
    if (out.thresholds.empty() || !fuel) return SQLITE_OK;
    return LoadFuelEventsRule(db, objectId, out.fuelEventsRule);
}

int LoadReportRowsOf(Connection& db, int64_t objectId, ObjectReportRows& out) {
    if (int rc = LoadReportThresholds(db, objectId, out); rc != SQLITE_OK) return rc;
    if (int rc = LoadVirtualSensorRows(db, objectId, out.virtualSensors); rc != SQLITE_OK)
        return rc;
    if (int rc = LoadVirtualParameterRows(db, objectId, out.virtualParameters); rc != SQLITE_OK)
        return rc;
    // `chart[s]` and `reports[s]` belong to `sensors[s]`; the sizes are set before the loop so
    // that the indexes match.
    out.chart.resize(out.sensors.size());
    out.reports.resize(out.sensors.size());
    for (size_t s = 0; s < out.sensors.size(); ++s) {
        const int64_t serial = out.sensors[s].Serial;
        // Returns at the first failure, leaving the later per-sensor lists empty.
        if (int rc = LoadChartParameterRows(db, objectId, serial, out.chart[s]); rc != SQLITE_OK)
            return rc;
        if (int rc = LoadReportRows(db, objectId, serial, out.reports[s]); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

}  // namespace

ObjectsResult LoadObjectReportRows(const DataPaths& paths, int64_t objectId, bool loadSensors,
                                   std::span<const StoredSensor> known, ObjectReportRows& out) {
    out = ObjectReportRows{};
    Connection db;
    if (db.open(paths.mainDatabase(), OpenMode::kExisting) != SQLITE_OK)
        return ObjectsResult::kDatabaseFailed;
    Transaction tx(db);
    // A read transaction, so that every following SELECT sees the same state of the database.
    if (tx.beginRead() != SQLITE_OK) return ObjectsResult::kDatabaseFailed;
    int rc = SQLITE_OK;
    if (loadSensors)
        rc = LoadSensorRows(db, objectId, out.sensors);
    else
        out.sensors.assign(known.begin(), known.end());
    if (rc == SQLITE_OK) rc = LoadReportRowsOf(db, objectId, out);
    // Even a read transaction must commit for the result to be kOk.
    if (rc == SQLITE_OK) rc = tx.commit();
    // Whatever was not committed is rolled back at the frame's end.
    return rc == SQLITE_OK ? ObjectsResult::kOk : ObjectsResult::kDatabaseFailed;
}

}  // namespace tv::store
