#pragma once
// The sensor type catalogue, the one table of sensor facts: the data code of a sensor (one byte
// naming its model) decides its name, kind, archives with their tables and record sizes, file
// name, parameters and how they read out, report kinds, and the parameters its clock and
// identification are asked on. Every layer reads these facts here: the store its files, the radio
// its requests, the reading its archives, the reports and the chart their parameters, and the
// simulated sensors what they are. All of it is one compiled table; these are the look-ups over
// it. None fails: a code outside the table gets the empty or "Неизвестный тип" answer documented
// below.
//
// Every look-up takes the code as a number: a text read from a file or a database is parsed once
// where it is read (CodeFromText for the three-digit texts of the grids).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/translation.h"

namespace tv::core {

enum class SensorKind : uint8_t {
    kUnknown,
    kFuelLevel,
    kPassenger,
    kTilt,
    kContainer,
    kTemperature,
    kDiscreteInput,
    kExcavator,
    kJammerDetector,
    kRotation,
    kEngineHours,
    kDrivingQuality,
};

// The archive tables of the sensor databases, and beside them the names the tables have in the
// files. kFuelShort is the Fuel table of the level-only fuel sensors (no pitch and roll).
enum class ArchiveTable : uint8_t {
    kFuel,
    kFuelShort,
    kRide,
    kEmer,
    kPassenger,
    kAngle,
    kTrash,
    kTemper,
    kDiscret,
    kExcavator,
    kDetector,
    kRotate,
    kMoto,
};
inline constexpr std::array<std::string_view, 13> kArchiveTableNames = {
    "Fuel",   "Fuel",    "Ride",      "Emer",     "Passenger", "Angle", "Trash",
    "Temper", "Discret", "Excavator", "Detector", "Rotate",    "Moto",
};
constexpr std::string_view ArchiveTableName(ArchiveTable table) {
    return kArchiveTableNames[static_cast<size_t>(table)];
}

// The number of the archive that keeps the table's records on the sensor: 1 Fuel, 2 Ride, 3 Emer,
// and 1 for the one table of every other kind.
uint8_t ArchiveNumber(ArchiveTable table);
// Bytes of one record of the table as the sensor sends it.
uint8_t RecordSize(ArchiveTable table);

// Largest block of records a sensor sends in one radio answer.
inline constexpr int kMaxBlockBytes = 120;
// Points of a fuel sensor's calibration table at the most.
inline constexpr size_t kMaxCalibrationPoints = 200;

// How the value of a parameter is read out at a moment of the chart: as litres, a whole number,
// moving or standing, present or absent, on or off; or not at all.
enum class Readout : uint8_t { kNone, kFuel, kInteger, kMoving, kPresent, kOnOff };

// Where a sensor keeps its clock: the parameter it is read on (function 0x04) and the one it is
// written to (function 0x06), which differ, and whether the sensor is set with the direct clock
// function 0x12 instead of the write.
struct SensorClock {
    uint8_t readParameter = 0;
    uint8_t writeParameter = 0;
    bool direct = false;
    bool operator==(const SensorClock&) const = default;
};

inline constexpr std::string_view kUnknownType = TranslateLater("Неизвестный тип");

// Decimal digits only ("11"); 0 for anything else.
int CodeFromText(std::string_view text);

SensorKind KindOf(int code);
bool IsKnownCode(int code);
// Every data code of the table, in increasing order.
std::span<const uint8_t> AllCodes();

// "QX-110"...; kUnknownType for a code outside the table.
std::string ModelName(int code);
// What a sensor of the code is, for a user choosing its type ("датчик уровня топлива", and for
// the fuel sensors that keep no movement "датчик уровня топлива, только уровень"); untranslated,
// empty for a code outside the table.
std::string KindDescription(int code);
// Exact, case-sensitive match against the model names; 0 when nothing matches.
int CodeFromModelName(std::string_view name);
// Two letters of the sensor file name ("FS"); empty for a code outside the table.
std::string FileCode(int code);
// The archive tables in index order (also the archives a reading downloads); empty when unknown.
std::span<const ArchiveTable> ArchiveTables(int code);
// 3 for 11, 13, 15; 2 for 68, 88; 1 for every other code, known or not.
int TableCount(int code);

// List names (the object editor's parameter list) in parameter-number order; empty when unknown.
std::vector<std::string> ParameterNames(int code);
// Display name of parameter `number` (from 1), or its counted form when `counted` (virtual sensor
// titles); empty for a number outside the kind. The fuel kinds share one list of ten names, so the
// level-only codes answer for numbers they do not offer.
std::string ParameterName(int code, int number, bool counted = false);
// "1".."10" for a list name of the code; empty when it is not one.
std::string ParameterNumberFromName(int code, std::string_view listName);

// How parameter `number` (from 1) of the code reads out; kNone for a number outside its kind and
// for a code outside the table.
Readout ReadoutOf(int code, int number);
// The unit parameter `number` (from 1) of the code is read in, as the chart's readout says it
// ("л", "°C", "°", "об/мин"); empty for counts, states and anything unknown. A fuel level is in
// litres only through a calibration table: without one it is in the sensor's units
// (kRawLevelUnit).
std::string_view ParameterUnit(int code, int number);
inline constexpr std::string_view kRawLevelUnit = TranslateLater("ед.");

// Whether a sensor of the code records whether the vehicle moves: one of the parameters it offers
// reads out as moving or standing (the fuel sensors with a ride archive, the driving-quality
// sensors). An engine-hours output is no such record: an engine also runs while the vehicle idles.
bool RecordsMovement(int code);

// Whether a new sensor's parameter `number` (from 1) is drawn on the chart from the start: what a
// user reads first, the fuel level of a fuel sensor, a kind's main quantity otherwise (the
// passengers present, the inputs of a discrete sensor, movement of a driving-quality sensor). The
// other parameters are offered in the legend, unticked.
bool ChartedByDefault(int code, int number);
// The RepCodes of the reports a new sensor of the code gets: a fuel sensor its fuel report and,
// where it records movement, the route; a driving-quality sensor the route and driving quality;
// every other kind its one report. Empty when the code is unknown.
std::vector<int> DefaultReportCodes(int code);

// nullopt for a code outside the table.
std::optional<SensorClock> ClockOf(int code);
// The parameter a sensor answers its identification text on: 18 for the fuel sensors with ride
// archives, 0 for every other code.
uint8_t IdentificationParameter(int code);

// Name of report kind `repCode` for a sensor of `code`; empty where there is none. Kinds with one
// report kind answer for any RepCode.
std::string ReportName(int repCode, int code);
// The RepCodes whose reports a sensor of the code can make: the level-only fuel sensors only the
// fuel report, the driving-quality sensors the route and driving reports; empty when unknown.
std::span<const int> ReportCodes(int code);

// 1 "Сумма", 2 "Среднее значение"; empty otherwise.
std::string VirtualOperationName(int operation);
// Name of the member kind of a virtual sensor (VSensors.Type): 11, 19, 51; kUnknownType otherwise.
std::string MemberKindName(int type);

// The kinds a virtual sensor combines (VSensors.Type) in the order the virtual sensor editor
// offers them: 11 fuel level, 51 temperature, 19 passengers.
std::span<const int> VirtualMemberKinds();
// Whether a sensor of data code `code` can be a member of a virtual sensor of member kind `kind`.
bool IsVirtualMember(int code, int kind);
// The lines a new virtual sensor of member kind `kind` gets: the title (the editor adds the
// sensor's name), the parameter number and the operation (1 sum, 2 mean). Passengers: the sum of
// those present and the sum of all; the others: the sum and the mean. `charted`: drawn on a new
// sensor's chart (the tanks' sum, the temperatures' mean, both passenger lines); the others are
// offered in the legend unticked.
struct VirtualLine {
    const char* title;
    int parameter;
    int operation;
    bool charted;
};
std::span<const VirtualLine> VirtualLines(int kind);
// The report kinds (names of ReportMenu) a virtual sensor of member kind `kind` can feed: the fuel
// report for fuel tanks, the temperature report for temperatures; none for passengers.
std::vector<std::string> VirtualReportKinds(int kind);

// The report kinds of the object editor's "Добавить отчет" menu for a sensor of the code, in menu
// order, and the RepCode each is stored with (the kinds with one report store 1). The menu names
// two kinds otherwise than ReportName does ("По выгрузке контейнеров", "По работе GPS/ГЛОНАСС
// подавителя"), as the editor always has; both names are in stored data.
struct ReportMenuItem {
    std::string name;
    int repCode = 1;
};
std::vector<ReportMenuItem> ReportMenu(int code);

bool IsFuelCode(int code);
bool IsTemperatureCode(int code);
// Whether the sensor's archive password must equal its settings password.
bool ArchivePasswordIsSettingsPassword(int code);

// Whether `code` belongs to the kind whose base code is `baseCode` (26 tilt, 27 container,
// 31 excavator, 51 temperature, 52 rotation, 53 engine hours, 68 driving quality; also 11 fuel,
// 19 passenger, 29 discrete input, 42 jammer detector). Any other base code: false.
bool InKind(int code, int baseCode);
// Whether a sensor with `candidate` may serve a report row of a sensor with `base`: same kind; for
// RepCodes 1 and 3 the fuel and driving-quality kinds also serve each other.
bool ReportCanUse(int base, int candidate, int repCode);

// The object editor's hint about archive passwords for the given sensor codes; empty when none of
// them has the rule.
std::string PasswordRuleHint(std::span<const int> codes);

}  // namespace tv::core
