#pragma once
// The configuration of the objects (vehicles) in the main database: the object list shown by the
// main window, the draft an editor fills, and the operations that add, change, delete and load an
// object together with its sensor files. Each writing operation is one transaction on the main
// database, and a failed one leaves neither a row nor a file it created behind.
//
// Where the program takes values from its main window (the identification texts of the sensors,
// the periods an object shows), the operations take them as plain inputs.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "core/translation.h"
#include "store/paths.h"
#include "store/sensor_db.h"

namespace tv::store {

// One entry of the object list.
struct ObjectEntry {
    std::string Name;
    uint32_t ID = 0;
    std::string IdText;        // ID in decimal
    std::string LastDataText;  // newest record as "dd.mm.yyyy hh:nn:ss", or "н/д"
    uint8_t Channel = 0;       // radio channel, 1 to 16
    core::DateTime PeriodStart = 0.0;
    core::DateTime PeriodEnd = 0.0;
    std::string PeriodStartText;  // "dd.mm.yyyy hh:nn:ss"
    std::string PeriodEndText;
    uint8_t ReadingState = 0;  // mark of the last reading; 0 none
    std::string Spare;
    bool operator==(const ObjectEntry&) const = default;
};

using ObjectList = std::vector<ObjectEntry>;

// "No data": the list's text for an object without records, translated where it is shown. As a
// stored sensor alias the Russian text itself means none.
inline constexpr std::string_view kNoDataText = core::TranslateLater("н/д");

// What an editor hands to AddObject and EditObject. The numbers are numbers: they are parsed once,
// where they leave the store (LoadObjectForEditor), a document (ParseObjectDocument) or a template
// file (LoadThresholdTemplate), and written back as the same decimal texts.
struct DraftSensor {
    int DataCode = 0;
    uint32_t Serial = 0;
    std::string SerialText;  // at least six digits, zero-padded
    uint32_t Password = 0;
    std::string Name;
    std::optional<int> LoadedDataCode;  // editing: the code the row had when loaded; none for new
    std::vector<CalibrationPoint> Calibration;
    bool CalibrationModified = false;
    // Loading: kUnreadable or kTruncated when the sensor file's table could not be read whole
    // (ReadSensorCalibration), kNoFile when the sensor file is missing or does not open,
    // otherwise kLoaded.
    CalibrationReadResult CalibrationRead = CalibrationReadResult::kLoaded;
    bool operator==(const DraftSensor&) const = default;
};

struct DraftVirtualSensor {
    int64_t ID = 0;
    std::string Alias;
    std::string VirtList;  // member serials, six digits each, one after another
    int Type = 0;          // member kind: 11, 19 or 51
    bool operator==(const DraftVirtualSensor&) const = default;
};

// The operation of a real sensor's parameter.
inline constexpr int kRealSensorOperation = 255;

struct DraftParameter {
    int64_t ID = 0;                       // 0 for a real sensor's parameter
    uint32_t Serial = 0;                  // 0 for a virtual sensor's parameter
    int DataCode = 0;                     // parameter number
    int OperCode = kRealSensorOperation;  // 1 sum, 2 mean for a virtual sensor's parameter
    std::string Alias;
    bool Graph = true;
    // The 32-bit colour, stored as its decimal text (signed in files of old); none for a line
    // without a colour yet (an empty text), which gets one when the editor stores it.
    std::optional<int64_t> Color;
    int64_t VSID = 0;  // the virtual sensor's ID, 0 for a real sensor's parameter
    // A new row is visible when drawn; a loaded row (and a copied one) keeps its own state.
    std::optional<bool> Visible;
    bool operator==(const DraftParameter&) const = default;
};

struct DraftReport {
    int RepCode = 0;
    uint32_t Serial = 0;  // 0 for a virtual parameter's report
    int64_t VirtID = 0;   // 0 for a sensor's report
    bool operator==(const DraftReport&) const = default;
};

// The rules by which an object's refuellings and drains are found, as ObjFuelRules.Rules and the
// object document's "fuel_events" name them. The default rules are stored as no row and written as
// no key; the earlier ones are chosen per object, so that the reports of its past stay as they
// were.
inline constexpr std::string_view kTankFuelEvents = "tank";
inline constexpr std::string_view kClassicFuelEvents = "classic";

// The editor's defaults.
struct DraftThresholds {
    int Up = 15;
    int Down = 15;
    int RDown = 50;
    int FWindow = 9;
    int PsgInt = 1;
    std::string FuelEvents;  // kClassicFuelEvents, or empty for the default rules
    bool operator==(const DraftThresholds&) const = default;
};

// Editing: which pages were changed. Only those are written.
struct DraftChanges {
    bool sensors = false;
    bool virtualSensors = false;
    bool parameters = false;
    bool reports = false;
    bool thresholds = false;
    static DraftChanges all() { return {true, true, true, true, true}; }
    bool operator==(const DraftChanges&) const = default;
};

struct ObjectDraft {
    std::string Name;
    int Channel = 1;  // 1 to 16
    std::vector<DraftSensor> sensors;
    std::vector<DraftVirtualSensor> virtualSensors;
    std::vector<DraftParameter> parameters;
    std::vector<DraftReport> reports;
    DraftThresholds thresholds;
    DraftChanges changed;
    // Editing: file code + SerialText of every sensor removed in the editor.
    std::vector<std::string> removedFiles;
    bool operator==(const ObjectDraft&) const = default;
};

// A sensor of an object as the main window's sensor list shows it.
struct ObjectSensor {
    uint32_t serial = 0;
    int code = 0;
    std::string alias;  // identification text from the last reading; empty when not known
    std::string name;   // the display name the user gave it
    bool operator==(const ObjectSensor&) const = default;
};

// Results of LoadObjects, LoadObjectSensors, LoadObjectForEditor and SetParameterVisible: the
// main database could be read (or written) or not.
enum class ObjectsResult : int {
    kOk = 0,
    kDatabaseFailed = 1,
};

// Results of SaveObjectPeriods.
enum class SavePeriodsResult : int {
    kOk = 0,
    kDatabaseFailed = 1,  // open or commit
    kBeginFailed = 2,
    kUpdateFailed = 3,
};

// Results of AddObject. The numbers are shown ("Код ошибки: 4"); a few stand for two failures, as
// they always have: a sensor file's failure keeps its number (SensorFileResult).
enum class AddObjectResult : int {
    kOk = 0,
    kDatabaseFailed = 1,
    kSensorFileOpenFailed = 3,
    kSensorTablesFailed = 4,  // also a file already at the new sensor file's place
    kSensorCalibrationFailed = 5,
    kVirtualSensorFailed = 6,
    kReportFailed = 7,
    kThresholdsFailed = 8,
    kParameterFailed = 9,
    kSensorArcStatusFailed = 9,
    kSensorInfoFailed = 10,
};

// Results of EditObject. A new sensor file's failure keeps its number (SensorFileResult), a
// rewritten calibration's too (CalibrationWriteResult).
enum class EditObjectResult : int {
    kOk = 0,
    kDatabaseFailed = 1,
    kSensorFileOpenFailed = 3,
    kSetAsideFailed = 4,  // the file of a sensor whose data code changed could not be moved away
    kSensorTablesFailed = 4,
    kSensorCalibrationFailed = 5,
    kCalibrationBeginFailed = 6,
    kCalibrationPointFailed = 7,
    kSensorArcStatusFailed = 9,
    kSensorInfoFailed = 10,
    kCalibrationTableFailed = 10,
    kDiskFull = 11,  // a write found the disk full, whichever step it was
};

// Results of DeleteObject.
enum class DeleteObjectResult : int {
    kOk = 0,
    kDatabaseFailed = 1,
    kSensorFileFailed = 2,  // a sensor file cannot be deleted
};

// Empties the list and appends one entry per Objects row, in the order the rows are read. An
// object without a stored period gets the last seven days up to now.
ObjectsResult LoadObjects(const DataPaths& paths, ObjectList& list);

// Stores every object's period texts.
SavePeriodsResult SaveObjectPeriods(const DataPaths& paths, const ObjectList& list);

// Stores a new object with the next free ID (largest + 1) and the files of its sensors; appends it
// to the list on success.
AddObjectResult AddObject(const DataPaths& paths, ObjectList& list, const ObjectDraft& draft);

// Stores the changed pages of the draft for `object`, whose sensors are `current` (with their
// identification texts, kept for the sensors that stay). Updates the entry's Name and Channel on
// success.
EditObjectResult EditObject(const DataPaths& paths, ObjectEntry& object,
                            std::span<const ObjectSensor> current, const ObjectDraft& draft);

// Deletes the files of `sensors` and every row of object list[row]; removes it from the list on
// success.
DeleteObjectResult DeleteObject(const DataPaths& paths, ObjectList& list, size_t row,
                                std::span<const ObjectSensor> sensors);

// An edit or a delete sets a sensor file aside (as "<file>.replaced") until its transaction
// commits. A program killed in between leaves it there: this puts each such file back where the
// main database says it belongs. With no file at its place it goes back; beside a file made for
// another type at the same place, the one whose type the main database names stays. Run once the
// main database is ready, before anything reads a sensor file. The number of files put back.
int RecoverSetAsideSensorFiles(const DataPaths& paths);

// Fills a draft with everything stored for the object: name and channel from its entry, then
// sensors with their calibrations (ReadSensorCalibration, its result kept with each), virtual
// sensors, chart parameters, reports and thresholds (the editor's defaults when the object has
// none; the default rules unless "classic" is stored). Nothing is marked changed. Every number
// is parsed here, once. kDatabaseFailed when a statement fails or a stored value is no number of
// its column (or one too large for the draft's field); `damaged` then names the first such value
// ("SensData.DataCode = ''abc''"), and is empty otherwise.
ObjectsResult LoadObjectForEditor(const DataPaths& paths, const ObjectEntry& object,
                                  ObjectDraft& draft, std::string* damaged = nullptr);

// The sensors of an object in the order they are stored.
ObjectsResult LoadObjectSensors(const DataPaths& paths, uint32_t objectId,
                                std::vector<ObjectSensor>& out);

// The largest value of ("SensData", "ID"), ("VSensors", "ID") or ("Objects", "ID"); 0 for an empty
// table, −1 when the database fails or the pair is not one of these.
int64_t MaxValue(const DataPaths& paths, std::string_view table, std::string_view column);

// 1 when a sensor of any object has the serial, 0 when none, −1 when the database fails.
int SerialInUse(const DataPaths& paths, uint32_t serial);

// Shows or hides the object's chart parameter titled `title` (the chart legend).
ObjectsResult SetParameterVisible(const DataPaths& paths, uint32_t objectId, std::string_view title,
                                  bool visible);

// "FS000123": the name of a sensor file without folder and extension, as the removed-files list
// holds it.
std::string SensorFileStem(int code, std::string_view serialText);

// ---- the rows of one object, inside the caller's connection ----
// Each gives SQLITE_OK or the library's code; the rows come in the order they are stored.

// One Sensors row of an object, field for field. The *AsStored texts are the values as stored,
// for the callers that keep them as texts.
struct StoredSensor {
    int64_t Serial = 0;
    std::string SerialAsStored;
    int64_t Type = 0;  // the data code
    std::string TypeAsStored;
    std::string Alias;  // empty when not known
    int64_t Password = 0;
    std::string PasswordAsStored;  // "0" when none is stored
    std::string Name;
    bool operator==(const StoredSensor&) const = default;
};
int LoadSensorRows(Connection& db, int64_t objectId, std::vector<StoredSensor>& out);

// Objects.ID, Objects.Chan (as stored) and Objects.Name of every object.
struct StoredObjectChannel {
    int64_t ID = 0;
    std::string Chan;
    std::string Name;
};
int LoadObjectChannels(Connection& db, std::vector<StoredObjectChannel>& out);

// Objects.ActualDati, the time up to which every sensor of the object has records.
int StoreLastDataTime(Connection& db, int64_t objectId, core::DateTime t);
// Sensors.Alias of the sensor with that serial.
int StoreSensorAlias(Connection& db, int64_t serial, std::string_view alias);

struct StoredVirtualSensor {
    int64_t ID = 0;
    std::string VirtList;
    int64_t Type = 0;
};
int LoadVirtualSensorRows(Connection& db, int64_t objectId, std::vector<StoredVirtualSensor>& out);

// One SensData row; a missing Visible (rows from before the legend existed) reads as shown.
struct StoredParameter {
    int64_t ID = 0;
    int64_t Serial = 0;
    int64_t DataCode = 0;
    int64_t OperCode = 0;
    int64_t VSID = 0;
    int64_t Graph = 0;
    std::string Alias;
    uint32_t Color = 0;
    bool Visible = true;
};
// The parameters of the object's virtual sensors (Serial 0).
int LoadVirtualParameterRows(Connection& db, int64_t objectId, std::vector<StoredParameter>& out);
// The chart parameters (Graph 1) of the sensor with that serial and those of every virtual sensor.
int LoadChartParameterRows(Connection& db, int64_t objectId, int64_t serial,
                           std::vector<StoredParameter>& out);

struct StoredReport {
    int64_t RepCode = 0;
    int64_t VirtID = 0;
};
// The reports of the sensor with that serial and those of every virtual sensor.
int LoadReportRows(Connection& db, int64_t objectId, int64_t serial,
                   std::vector<StoredReport>& out);

// The analysis thresholds of ObjConfigQuery, in its column order; empty when the object has no
// row or needs none.
int LoadObjConfigValues(Connection& db, bool hasFuelSensor, bool hasPassengerSensor,
                        int64_t objectId, std::vector<int64_t>& values);
// ObjFuelRules.Rules of the object; nullopt without a row, without a text or without the table.
int LoadFuelEventsRule(Connection& db, int64_t objectId, std::optional<std::string>& rules);

// ---- what a reading asks of the main database ----

// An object with its sensors, as a reading goes through them.
struct StoredObjectSensors {
    StoredObjectChannel object;
    std::vector<StoredSensor> sensors;  // in the order they are stored
};
// Every object with its sensors, in the order the objects are stored.
ObjectsResult LoadObjectsWithSensors(const DataPaths& paths, std::vector<StoredObjectSensors>& out);

// Finds the latest time at or before which every sensor of the object with a readable file has a
// record (NewestRecordTime, each sensor's bounding the next) and stores it as
// Objects.ActualDati, in one transaction on the main database. nullopt when no sensor has a
// record there, or the main database could not be read or written.
std::optional<core::DateTime> UpdateLastDataTime(const DataPaths& paths, int64_t objectId);

// Sensors.Alias of the sensor with that serial, in its own transaction.
ObjectsResult StoreSensorAlias(const DataPaths& paths, int64_t serial, std::string_view alias);

// ---- what a report asks of the main database ----

// The rows an object's reports and chart are made of.
struct ObjectReportRows {
    std::vector<StoredSensor> sensors;  // the object's sensors, read or as the caller knew them
    // LoadObjConfigValues for the kinds among the sensors; empty when the object has no row or
    // needs none.
    std::vector<int64_t> thresholds;
    // LoadFuelEventsRule, read only where the sensors include a fuel sensor and the object has
    // its row of thresholds.
    std::optional<std::string> fuelEventsRule;
    std::vector<StoredVirtualSensor> virtualSensors;
    std::vector<StoredParameter> virtualParameters;
    std::vector<std::vector<StoredParameter>> chart;  // LoadChartParameterRows, per sensor
    std::vector<std::vector<StoredReport>> reports;   // LoadReportRows, per sensor
};

// Reads them in one read transaction, so that the sensor list, the parameters and the reports fit
// together even while a reading writes to the main database. With `loadSensors` the object's
// sensors are read first; otherwise `known` are the sensors (their Serial and Type count).
// kDatabaseFailed when the main database cannot be opened or a read fails.
ObjectsResult LoadObjectReportRows(const DataPaths& paths, int64_t objectId, bool loadSensors,
                                   std::span<const StoredSensor> known, ObjectReportRows& out);

}  // namespace tv::store
