/*
 * Holds the whole sensor catalogue as constant tables and answers look-ups over it by data code.
 * Each kCodes row names a SensorKind and points at a Layout: its tables, how many of the kind's
 * parameters it offers, its RepCodes and its identification parameter. The kind's Kind row carries
 * the file code, the full parameter list and the report names, and kTableFacts gives each
 * ArchiveTable its archive number and record size. Most public functions start with FindCode or
 * KindOfCode, both linear scans, and fall back to an empty, zero or unknown answer when the code
 * is absent. Nothing here is written after start-up, so calls may come in any order.
 */
#include "core/catalogue.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tv::core {
namespace {

using K = SensorKind;
using T = ArchiveTable;

// One parameter of a kind. listName feeds ParameterNames and ParameterNumberFromName, displayName
// and counted feed ParameterName, and readout feeds ReadoutOf and RecordsMovement.
struct Parameter {
    const char* listName;
    const char* displayName;
    const char* counted;  // nullptr: the display name serves
    Readout readout;
};

// Facts shared by every code of one SensorKind. parameters is the kind's full list, which a Layout
// may cut short through parameterCount.
struct Kind {
    SensorKind id;
    const char* fileCode;
    // The code InKind accepts as naming this kind. It must be a kCodes entry of this same kind, or
    // InKind never matches it.
    int baseCode;
    std::span<const Parameter> parameters;
    // Report names by RepCode 1..3; a kind with one report kind has it under every RepCode.
    std::array<const char*, 3> reports;
    // When true, ReportName returns reports[0] for any RepCode, so the two other slots stay null.
    bool oneReport;
};

// Data codes of one kind that share their tables: the fuel kind has a full and a level-only form.
struct Layout {
    // Kept in index order; its size is what TableCount answers.
    std::span<const ArchiveTable> tables;
    // How many leading entries of the kind's parameter list these codes offer. The level-only fuel
    // form offers 2 of the fuel list's 10.
    int parameterCount;
    std::span<const int> reports;  // the RepCodes these tables can serve
    // 0 means the codes have no identification parameter.
    uint8_t identificationParameter;
};

// One row per data code; the codes must be unique, since FindCode returns the first match.
struct Code {
    uint8_t code;
    const char* model;
    SensorKind kind;
    const Layout* layout;
    bool archivePasswordIsSettingsPassword;
    SensorClock clock;  // fixed by the sensors' firmware
};

// kTableFacts is indexed by the ArchiveTable value, and TableFactsInEnumOrder checks that at
// compile time.
struct TableFacts {
    ArchiveTable table;
    uint8_t archive;
    uint8_t recordSize;
};

using R = Readout;

// Their order gives parameter numbers 1..10. The level-only layout offers just the first two
// (level, temperature), so ParameterUnit's degree case for numbers 9 and 10 only ever reaches the
// full fuel codes.
constexpr Parameter kFuelParams[] = {
    {TranslateLater("Уровень топлива"), TranslateLater("Уровень топлива"),
     TranslateLater("уровней топлива"), R::kFuel},
    {TranslateLater("Температура"), TranslateLater("Температура"), TranslateLater("температур"),
     R::kInteger},
    {TranslateLater("Движение"), TranslateLater("Движение"), "", R::kMoving},
    {TranslateLater("Попадание в ямы"), TranslateLater("Попадание в ямы"),
     TranslateLater("попаданий в ямы"), R::kInteger},
    {TranslateLater("Резкое ускорение"), TranslateLater("Резкое ускорение"),
     TranslateLater("резких ускорений"), R::kInteger},
    {TranslateLater("Резкое торможение"), TranslateLater("Резкое торможение"),
     TranslateLater("резкий торможений"), R::kInteger},
    {TranslateLater("Резкий поворот"), TranslateLater("Резкий поворот"),
     TranslateLater("резких поворотов"), R::kInteger},
    {TranslateLater("Опрокидывание"), TranslateLater("Опрокидывание"), "", R::kNone},
    {TranslateLater("Угол тангажа"), TranslateLater("Угол тангажа"), "", R::kInteger},
    {TranslateLater("Угол крена"), TranslateLater("Угол крена"), "", R::kInteger},
};
// The counted forms match the passenger titles that VirtualLines gives.
constexpr Parameter kPassengerParams[] = {
    {TranslateLater("Присутствие пассажира"), TranslateLater("Присутствие пассажира"),
     TranslateLater("Сумма присутствующих пассажиров"), R::kPresent},
    {TranslateLater("Количество пассажиров"), TranslateLater("Количество пассажиров"),
     TranslateLater("Общее количество пассажиров"), R::kInteger},
};
// Shared by the tilt and excavator kinds.
constexpr Parameter kAngleParams[] = {
    {TranslateLater("Угол наклона"), TranslateLater("Угол наклона"), nullptr, R::kInteger},
    {TranslateLater("Состояние выхода 1"), TranslateLater("Состояние выхода 1"), nullptr,
     R::kOnOff},
    {TranslateLater("Состояние выхода 2"), TranslateLater("Состояние выхода 2"), nullptr,
     R::kOnOff},
};
constexpr Parameter kContainerParams[] = {
    {TranslateLater("Опрокидывание контейнера"), TranslateLater("Опрокидывание контейнера"),
     nullptr, R::kNone},
};
constexpr Parameter kTemperatureParams[] = {
    {TranslateLater("Температура"), TranslateLater("Температура"), TranslateLater("температур"),
     R::kInteger},
    {TranslateLater("Состояние выхода 1"), TranslateLater("Состояние выхода 1"), "", R::kOnOff},
    {TranslateLater("Состояние выхода 2"), TranslateLater("Состояние выхода 2"), "", R::kOnOff},
};
constexpr Parameter kDiscreteParams[] = {
    {TranslateLater("Температура"), TranslateLater("Температура"), nullptr, R::kInteger},
    {TranslateLater("Состояние выхода 1"), TranslateLater("Состояние выхода 1"), nullptr,
     R::kOnOff},
    {TranslateLater("Состояние выхода 2"), TranslateLater("Состояние выхода 2"), nullptr,
     R::kOnOff},
    {TranslateLater("Состояние входа 1"), TranslateLater("Состояние входа 1"), nullptr, R::kOnOff},
    {TranslateLater("Состояние входа 2"), TranslateLater("Состояние входа 2"), nullptr, R::kOnOff},
};
constexpr Parameter kJammerParams[] = {
    {TranslateLater("Обнаружение сигнала"), TranslateLater("Обнаружение сигнала"), nullptr,
     R::kPresent},
};
// The only parameter here whose list name differs from its display name, so
// ParameterNumberFromName must be given the list name.
constexpr Parameter kRotationParams[] = {
    {TranslateLater("Скорость вращения"), TranslateLater("Вращение"), nullptr, R::kInteger},
    {TranslateLater("Состояние выхода 1"), TranslateLater("Состояние выхода 1"), nullptr,
     R::kOnOff},
    {TranslateLater("Состояние выхода 2"), TranslateLater("Состояние выхода 2"), nullptr,
     R::kOnOff},
};
constexpr Parameter kEngineHoursParams[] = {
    {TranslateLater("Состояние выхода"), TranslateLater("Состояние выхода"), nullptr, R::kOnOff},
};
// The same names as fuel parameters 3..8, but numbered 1..6 for this kind.
constexpr Parameter kDrivingParams[] = {
    {TranslateLater("Движение"), TranslateLater("Движение"), nullptr, R::kMoving},
    {TranslateLater("Попадание в ямы"), TranslateLater("Попадание в ямы"), nullptr, R::kInteger},
    {TranslateLater("Резкое ускорение"), TranslateLater("Резкое ускорение"), nullptr, R::kInteger},
    {TranslateLater("Резкое торможение"), TranslateLater("Резкое торможение"), nullptr,
     R::kInteger},
    {TranslateLater("Резкий поворот"), TranslateLater("Резкий поворот"), nullptr, R::kInteger},
    {TranslateLater("Опрокидывание"), TranslateLater("Опрокидывание"), nullptr, R::kNone},
};

// FindKind scans this table in order. Every SensorKind except kUnknown that appears in kCodes
// needs a row, because ParameterNames and RecordsMovement use FindKind's result without a null
// check.
const Kind kKinds[] = {
    {K::kFuelLevel,
     "FS",
     11,
     kFuelParams,
     {TranslateLater("По маршруту"), TranslateLater("По топливу"),
      TranslateLater("По качеству вождения")},
     false},
    {K::kPassenger, "AS", 19, kPassengerParams, {TranslateLater("По пассажирам")}, true},
    {K::kTilt, "DN", 26, kAngleParams, {TranslateLater("По датчику угла наклона")}, true},
    {K::kContainer, "VK", 27, kContainerParams, {TranslateLater("По выгрузке контейнера")}, true},
    {K::kTemperature,
     "DT",
     51,
     kTemperatureParams,
     {TranslateLater("По датчику температуры")},
     true},
    {K::kDiscreteInput,
     "DI",
     29,
     kDiscreteParams,
     {TranslateLater("По датчику дискретного ввода")},
     true},
    {K::kExcavator, "ES", 31, kAngleParams, {TranslateLater("По работе экскаватора")}, true},
    {K::kJammerDetector,
     "RD",
     42,
     kJammerParams,
     {TranslateLater("По работе GPS/ГОНАСС подавителя")},
     true},
    {K::kRotation, "DV", 52, kRotationParams, {TranslateLater("По датчику вращения")}, true},
    {K::kEngineHours,
     "DM",
     53,
     kEngineHoursParams,
     {TranslateLater("По датчику контроля моточасов")},
     true},
    {K::kDrivingQuality,
     "DK",
     68,
     kDrivingParams,
     {TranslateLater("По маршруту"), nullptr, TranslateLater("По качеству вождения")},
     false},
};

// The sensors keep their records in up to three archives; the driving-quality sensors have no
// level archive, so their tables are archives 2 and 3.
constexpr TableFacts kTableFacts[] = {
    {T::kFuel, 1, 10},     {T::kFuelShort, 1, 10}, {T::kRide, 2, 13},    {T::kEmer, 3, 6},
    {T::kPassenger, 1, 6}, {T::kAngle, 1, 7},      {T::kTrash, 1, 7},    {T::kTemper, 1, 7},
    {T::kDiscret, 1, 7},   {T::kExcavator, 1, 7},  {T::kDetector, 1, 6}, {T::kRotate, 1, 8},
    {T::kMoto, 1, 6},
};

// Listed in archive order 1, 2, 3, which is the order a reading downloads them.
constexpr ArchiveTable kFuelTables[] = {T::kFuel, T::kRide, T::kEmer};
constexpr ArchiveTable kFuelShortTables[] = {T::kFuelShort};
constexpr ArchiveTable kPassengerTables[] = {T::kPassenger};
constexpr ArchiveTable kAngleTables[] = {T::kAngle};
constexpr ArchiveTable kTrashTables[] = {T::kTrash};
constexpr ArchiveTable kTemperTables[] = {T::kTemper};
constexpr ArchiveTable kDiscretTables[] = {T::kDiscret};
constexpr ArchiveTable kExcavatorTables[] = {T::kExcavator};
constexpr ArchiveTable kDetectorTables[] = {T::kDetector};
constexpr ArchiveTable kRotateTables[] = {T::kRotate};
constexpr ArchiveTable kMotoTables[] = {T::kMoto};
// Ride and Emer only, for archives 2 and 3.
constexpr ArchiveTable kDrivingTables[] = {T::kRide, T::kEmer};

// Route (1) needs the ride archive, the fuel report (2) the level archive, driving quality (3)
// the ride and emergency archives; the other kinds have their one report.
constexpr int kAllFuelReports[] = {1, 2, 3};
constexpr int kLevelReports[] = {2};
constexpr int kDrivingReports[] = {1, 3};
// Kinds with oneReport store their single report under RepCode 1.
constexpr int kOneReport[] = {1};

// The full fuel sensors answer their identification text on parameter 18; the others have none.
const Layout kFuelFull{kFuelTables, 10, kAllFuelReports, 18};
// The level-only form: one table, the first two parameters, and only the fuel report.
const Layout kFuelShort{kFuelShortTables, 2, kLevelReports, 0};
const Layout kPassenger{kPassengerTables, 2, kOneReport, 0};
const Layout kTilt{kAngleTables, 3, kOneReport, 0};
const Layout kContainer{kTrashTables, 1, kOneReport, 0};
const Layout kTemperature{kTemperTables, 3, kOneReport, 0};
const Layout kDiscrete{kDiscretTables, 5, kOneReport, 0};
const Layout kExcavator{kExcavatorTables, 3, kOneReport, 0};
const Layout kJammer{kDetectorTables, 1, kOneReport, 0};
const Layout kRotation{kRotateTables, 3, kOneReport, 0};
const Layout kEngineHours{kMotoTables, 1, kOneReport, 0};
// All six driving parameters, serving the route and driving-quality reports.
const Layout kDriving{kDrivingTables, 6, kDrivingReports, 0};

// The clock: read parameter, write parameter, set directly.
const Code kCodes[] = {
    {11, "QX-110", K::kFuelLevel, &kFuelFull, true, {28, 13, false}},
    {13, "QX-130", K::kFuelLevel, &kFuelFull, true, {28, 13, false}},
    {14, "QX-140", K::kFuelLevel, &kFuelShort, false, {6, 8, true}},
    {15, "QX-145", K::kFuelLevel, &kFuelFull, false, {27, 12, true}},
    {16, "QX-150", K::kFuelLevel, &kFuelShort, false, {6, 8, true}},
    {17, "QX-170", K::kFuelLevel, &kFuelShort, false, {7, 8, true}},
    {19, "QP-210", K::kPassenger, &kPassenger, true, {5, 6, false}},
    {26, "QN-230", K::kTilt, &kTilt, true, {15, 6, false}},
    {27, "QC-250", K::kContainer, &kContainer, true, {10, 11, false}},
    {28, "QT-260", K::kTemperature, &kTemperature, true, {14, 15, false}},
    {29, "QD-270", K::kDiscreteInput, &kDiscrete, false, {21, 20, true}},
    {31, "QE-240", K::kExcavator, &kExcavator, true, {17, 6, false}},
    {42, "QR-220", K::kJammerDetector, &kJammer, true, {5, 6, false}},
    {51,
     TranslateLater("QU-310 (Датчик температуры)"),
     K::kTemperature,
     &kTemperature,
     true,
     {14, 15, false}},
    {52,
     TranslateLater("QU-310 (Датчик вращения)"),
     K::kRotation,
     &kRotation,
     true,
     {17, 17, false}},
    {53,
     TranslateLater("QU-310 (Датчик контроля моточасов)"),
     K::kEngineHours,
     &kEngineHours,
     true,
     {8, 8, false}},
    {55, TranslateLater("QU-310 (Датчик угла наклона)"), K::kTilt, &kTilt, true, {16, 16, false}},
    {56,
     TranslateLater("QU-310 (Датчик работы экскаватора)"),
     K::kExcavator,
     &kExcavator,
     true,
     {18, 14, false}},
    {57,
     TranslateLater("QU-310 (Датчик выгрузки контейнеров)"),
     K::kContainer,
     &kContainer,
     true,
     {11, 11, false}},
    {61,
     TranslateLater("QU-320 (Датчик температуры)"),
     K::kTemperature,
     &kTemperature,
     false,
     {15, 15, true}},
    {62,
     TranslateLater("QU-320 (Датчик вращения)"),
     K::kRotation,
     &kRotation,
     false,
     {17, 17, true}},
    {63,
     TranslateLater("QU-320 (Датчик контроля моточасов)"),
     K::kEngineHours,
     &kEngineHours,
     false,
     {8, 8, true}},
    {65, TranslateLater("QU-320 (Датчик угла наклона)"), K::kTilt, &kTilt, false, {16, 16, true}},
    {66,
     TranslateLater("QU-320 (Датчик работы экскаватора)"),
     K::kExcavator,
     &kExcavator,
     false,
     {18, 14, true}},
    {67,
     TranslateLater("QU-320 (Датчик выгрузки контейнеров)"),
     K::kContainer,
     &kContainer,
     false,
     {11, 11, true}},
    {68,
     TranslateLater("QU-320 (Датчик качества вождения)"),
     K::kDrivingQuality,
     &kDriving,
     false,
     {8, 9, true}},
    {81,
     TranslateLater("QU-325(Датчик температуры)"),
     K::kTemperature,
     &kTemperature,
     false,
     {16, 16, true}},
    {82,
     TranslateLater("QU-325(Датчик вращения)"),
     K::kRotation,
     &kRotation,
     false,
     {18, 18, true}},
    {83,
     TranslateLater("QU-325(Датчик контроля моточасов)"),
     K::kEngineHours,
     &kEngineHours,
     false,
     {9, 9, true}},
    {85, TranslateLater("QU-325(Датчик угла наклона)"), K::kTilt, &kTilt, false, {17, 17, true}},
    {86,
     TranslateLater("QU-325(Датчик работы экскаватора)"),
     K::kExcavator,
     &kExcavator,
     false,
     {19, 15, true}},
    {87,
     TranslateLater("QU-325(Датчик выгрузки контейнеров)"),
     K::kContainer,
     &kContainer,
     false,
     {12, 12, true}},
    {88,
     TranslateLater("QU-325(Датчик качества вождения)"),
     K::kDrivingQuality,
     &kDriving,
     false,
     {9, 10, true}},
};

// Linear scan over kCodes. The pointer refers into a static table and stays valid for the whole
// program.
const Code* FindCode(int code) {
    for (const Code& c : kCodes)
        if (c.code == code) return &c;
    return nullptr;
}

const Kind* FindKind(SensorKind id) {
    for (const Kind& k : kKinds)
        if (k.id == id) return &k;
    return nullptr;
}

// Null when the code is not in kCodes.
const Kind* KindOfCode(int code) {
    const Code* c = FindCode(code);
    return c ? FindKind(c->kind) : nullptr;
}

// The table must be one of the enumerators. The index relies on the order that the static_assert
// below checks.
const TableFacts& FactsOf(ArchiveTable table) {
    return kTableFacts[static_cast<size_t>(table)];
}

// Turns a null report slot into an empty string, for example the driving kind's slot 2.
std::string Text(const char* s) {
    return s ? s : "";
}

// FactsOf indexes the facts by the enum.
constexpr bool TableFactsInEnumOrder() {
    for (size_t i = 0; i < std::size(kTableFacts); ++i)
        if (static_cast<size_t>(kTableFacts[i].table) != i) return false;
    // Also requires one fact per table name, so adding an enumerator and its name without a fact
    // fails to compile.
    return std::size(kTableFacts) == kArchiveTableNames.size();
}
static_assert(TableFactsInEnumOrder());

}  // namespace

// Accepts 1 to 3 characters. For example, "011" gives 11, while "1234" is rejected by length and
// "1a" is rejected because from_chars stops before the end. from_chars rejects a leading '+', and
// the '-' check rejects negatives, so every failure gives 0, the same as the text "0".
int CodeFromText(std::string_view text) {
    int code = 0;
    if (text.empty() || text.size() > 3) return 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    return ec == std::errc{} && end == text.data() + text.size() && text[0] != '-' ? code : 0;
}

SensorKind KindOf(int code) {
    const Code* c = FindCode(code);
    return c ? c->kind : SensorKind::kUnknown;
}

bool IsKnownCode(int code) {
    return FindCode(code) != nullptr;
}

// Built once, on the first call, in kCodes order, which runs in increasing code order.
std::span<const uint8_t> AllCodes() {
    static const auto codes = [] {
        std::array<uint8_t, std::size(kCodes)> out{};
        for (size_t i = 0; i < out.size(); ++i) out[i] = kCodes[i].code;
        return out;
    }();
    return codes;
}

// Returns the model text exactly as stored; PasswordRuleHint is the caller that passes it through
// Translate.
std::string ModelName(int code) {
    const Code* c = FindCode(code);
    return c ? c->model : std::string(kUnknownType);
}

// The first kCodes row whose model text equals the name wins.
int CodeFromModelName(std::string_view name) {
    for (const Code& c : kCodes)
        if (name == c.model) return c.code;
    return 0;
}

std::string FileCode(int code) {
    const Kind* k = KindOfCode(code);
    return k ? k->fileCode : "";
}

std::span<const ArchiveTable> ArchiveTables(int code) {
    const Code* c = FindCode(code);
    return c ? c->layout->tables : std::span<const ArchiveTable>{};
}

// An unknown code's empty span still counts as one table. For example, 11 gives 3, 68 gives 2, and
// 29 gives 1.
int TableCount(int code) {
    const auto tables = ArchiveTables(code);
    return tables.empty() ? 1 : static_cast<int>(tables.size());
}

// Cut to the layout's parameterCount. For example, code 14 gets only the level and temperature
// names, while 11 gets all ten.
std::vector<std::string> ParameterNames(int code) {
    std::vector<std::string> names;
    const Code* c = FindCode(code);
    if (!c) return names;
    const auto params = FindKind(c->kind)->parameters.first(c->layout->parameterCount);
    for (const Parameter& p : params) names.emplace_back(p.listName);
    return names;
}

// Bounded by the kind's full list, not the layout's count, so code 14 with number 5 still gets a
// name. A null counted falls back to displayName, but an empty counted does not. For example,
// ParameterName(11, 3, true) returns "".
std::string ParameterName(int code, int number, bool counted) {
    const Kind* k = KindOfCode(code);
    if (!k || number < 1 || number > static_cast<int>(k->parameters.size())) return {};
    const Parameter& p = k->parameters[number - 1];
    return counted && p.counted ? p.counted : p.displayName;
}

// The name's 1-based position among the offered names, as text. For example, "Температура" for
// code 11 gives "2", and a name not offered gives "".
std::string ParameterNumberFromName(int code, std::string_view listName) {
    const auto names = ParameterNames(code);
    const auto it = std::find(names.begin(), names.end(), listName);
    return it == names.end() ? "" : std::to_string(it - names.begin() + 1);
}

// Archive 1 for every table except Ride (2) and Emer (3).
uint8_t ArchiveNumber(ArchiveTable table) {
    return FactsOf(table).archive;
}

uint8_t RecordSize(ArchiveTable table) {
    return FactsOf(table).recordSize;
}

// Like ParameterName, this checks the number against the kind's full list rather than the offered
// count.
Readout ReadoutOf(int code, int number) {
    const Kind* k = KindOfCode(code);
    if (!k || number < 1 || number > static_cast<int>(k->parameters.size())) return Readout::kNone;
    return k->parameters[number - 1].readout;
}

// Only the offered parameters are searched. For codes 11, 13 and 15, Движение is number 3 of 10,
// so the answer is true. For 14, 16 and 17 only two are offered, so it is false. Driving-quality
// codes answer true.
bool RecordsMovement(int code) {
    const Code* c = FindCode(code);
    if (!c) return false;
    const auto params = FindKind(c->kind)->parameters.first(c->layout->parameterCount);
    return std::any_of(params.begin(), params.end(),
                       [](const Parameter& p) { return p.readout == Readout::kMoving; });
}

std::optional<SensorClock> ClockOf(int code) {
    const Code* c = FindCode(code);
    return c ? std::optional(c->clock) : std::nullopt;
}

// 18 for the full fuel layout, 0 for every other code and for unknown codes.
uint8_t IdentificationParameter(int code) {
    const Code* c = FindCode(code);
    return c ? c->layout->identificationParameter : 0;
}

std::span<const int> ReportCodes(int code) {
    const Code* c = FindCode(code);
    return c ? c->layout->reports : std::span<const int>{};
}

// The number is checked against the offered count first. For example, code 11 number 10 gives "°",
// but code 14 number 9 gives an empty view because that code offers only two parameters.
std::string_view ParameterUnit(int code, int number) {
    static constexpr std::string_view kLitres = TranslateLater("л");
    static constexpr std::string_view kCelsius = TranslateLater("°C");
    static constexpr std::string_view kDegrees = TranslateLater("°");
    static constexpr std::string_view kRpm = TranslateLater("об/мин");
    if (number < 1 || static_cast<size_t>(number) > ParameterNames(code).size()) return {};
    switch (KindOf(code)) {
        case SensorKind::kFuelLevel:
            // Fuel numbers 3..8 are counts and states, so they have no unit.
            return number == 1 ? kLitres : number == 2 ? kCelsius : number >= 9 ? kDegrees : "";
        case SensorKind::kTemperature:
        case SensorKind::kDiscreteInput:
            return number == 1 ? kCelsius : "";
        case SensorKind::kTilt:
        case SensorKind::kExcavator:
            return number == 1 ? kDegrees : "";
        case SensorKind::kRotation:
            return number == 1 ? kRpm : "";
        default:
            return {};
    }
}

// Discrete-input numbers 4 and 5 are its two inputs. Every other kind charts number 1, which for
// code 68 is Движение.
bool ChartedByDefault(int code, int number) {
    if (number < 1 || static_cast<size_t>(number) > ParameterNames(code).size()) return false;
    switch (KindOf(code)) {
        case SensorKind::kDiscreteInput:
            return number == 4 || number == 5;
        default:
            return number == 1;
    }
}

// Filters the offered RepCodes. For example, 11 gives {1, 2}, 14 gives {2}, 68 gives {1, 3}, and
// 19 gives {1}.
std::vector<int> DefaultReportCodes(int code) {
    const std::span<const int> offered = ReportCodes(code);
    std::vector<int> out;
    for (const int rep : offered) {
        // The fuel sensors' driving quality is there for the asking.
        if (IsFuelCode(code) && rep == 3) continue;
        out.push_back(rep);
    }
    return out;
}

// Takes the RepCode first and the data code second. For example, ReportName(2, 11) gives "По
// топливу" and ReportName(2, 68) gives "". A oneReport kind answers even for a RepCode outside
// 1..3.
std::string ReportName(int repCode, int code) {
    const Kind* k = KindOfCode(code);
    if (!k) return {};
    if (k->oneReport) return k->reports[0];
    return repCode >= 1 && repCode <= 3 ? Text(k->reports[repCode - 1]) : "";
}

std::string VirtualOperationName(int operation) {
    switch (operation) {
        case 1:
            return TranslateLater("Сумма");
        case 2:
            return TranslateLater("Среднее значение");
        default:
            return {};
    }
}

// The fuel kind splits on RecordsMovement: 11, 13 and 15 get the full description, and 14, 16 and
// 17 get the level-only one.
std::string KindDescription(int code) {
    switch (KindOf(code)) {
        case SensorKind::kFuelLevel:
            return RecordsMovement(code) ? TranslateLater("датчик уровня топлива")
                                         : TranslateLater("датчик уровня топлива, только уровень");
        case SensorKind::kPassenger:
            return TranslateLater("датчик пассажиропотока");
        case SensorKind::kTilt:
            return TranslateLater("датчик угла наклона");
        case SensorKind::kContainer:
            return TranslateLater("датчик выгрузки контейнеров");
        case SensorKind::kTemperature:
            return TranslateLater("датчик температуры");
        case SensorKind::kDiscreteInput:
            return TranslateLater("датчик дискретного ввода");
        case SensorKind::kExcavator:
            return TranslateLater("датчик работы экскаватора");
        case SensorKind::kJammerDetector:
            return TranslateLater("детектор подавителя GPS/ГЛОНАСС");
        case SensorKind::kRotation:
            return TranslateLater("датчик вращения");
        case SensorKind::kEngineHours:
            return TranslateLater("датчик моточасов");
        case SensorKind::kDrivingQuality:
            return TranslateLater("датчик качества вождения");
        case SensorKind::kUnknown:
            break;
    }
    return {};
}

// type is a member-kind value, not a data code. The 19 branch returns a fixed text that is not
// wrapped in TranslateLater.
std::string MemberKindName(int type) {
    switch (type) {
        case 11:
            return TranslateLater("ДУТ");
        case 19:
            return "QP-210";
        case 51:
            return TranslateLater("Датчик температуры");
        default:
            return std::string(kUnknownType);
    }
}

// The order in which the editor offers the kinds: fuel, temperature, passengers.
std::span<const int> VirtualMemberKinds() {
    static constexpr int kKindsOffered[] = {11, 51, 19};
    return kKindsOffered;
}

// Kind 11 accepts every fuel code, level-only ones included. Kind 19 accepts only code 19. Kind 51
// accepts every temperature code (28, 51, 61, 81).
bool IsVirtualMember(int code, int kind) {
    switch (kind) {
        case 11:
            return IsFuelCode(code);
        case 19:
            return code == 19;
        case 51:
            return IsTemperatureCode(code);
        default:
            return false;
    }
}

// Any kind other than 11 or 19, including an unknown one, gets the temperature lines.
std::span<const VirtualLine> VirtualLines(int kind) {
    static constexpr VirtualLine kFuel[] = {
        {TranslateLater("Сумма уровней топлива"), 1, 1, true},
        {TranslateLater("Среднее значение уровней топлива"), 1, 2, false}};
    static constexpr VirtualLine kPassengers[] = {
        {TranslateLater("Сумма присутствующих пассажиров"), 1, 1, true},
        {TranslateLater("Общее количество пассажиров"), 2, 1, true}};
    static constexpr VirtualLine kTemperatures[] = {
        {TranslateLater("Сумма температур"), 1, 1, false},
        {TranslateLater("Среднее значение температур"), 1, 2, true}};
    switch (kind) {
        case 11:
            return kFuel;
        case 19:
            return kPassengers;
        default:
            return kTemperatures;
    }
}

// The member kind is used here as a data code. ReportName(2, 11) gives "По топливу", and
// ReportMenu(51) gives its single temperature item; 19 gets nothing.
std::vector<std::string> VirtualReportKinds(int kind) {
    std::vector<std::string> names;
    if (kind == 11) names.push_back(ReportName(2, kind));  // the fuel report, not the route's
    if (kind == 51)
        for (const ReportMenuItem& item : ReportMenu(kind)) names.push_back(item.name);
    return names;
}

// Keeps the order of ReportCodes. For example, code 11 gets three items with RepCodes 1, 2 and 3,
// and code 14 gets only RepCode 2.
std::vector<ReportMenuItem> ReportMenu(int code) {
    std::vector<ReportMenuItem> menu;
    const SensorKind kind = KindOf(code);
    for (const int repCode : ReportCodes(code)) {
        std::string name = ReportName(repCode, code);
        // These two kinds get menu names that differ from their Kind report names.
        if (kind == SensorKind::kContainer) name = TranslateLater("По выгрузке контейнеров");
        if (kind == SensorKind::kJammerDetector)
            name = TranslateLater("По работе GPS/ГЛОНАСС подавителя");
        menu.push_back({std::move(name), repCode});
    }
    return menu;
}

bool IsFuelCode(int code) {
    return KindOf(code) == SensorKind::kFuelLevel;
}
bool IsTemperatureCode(int code) {
    return KindOf(code) == SensorKind::kTemperature;
}

// False for an unknown code.
bool ArchivePasswordIsSettingsPassword(int code) {
    const Code* c = FindCode(code);
    return c && c->archivePasswordIsSettingsPassword;
}

// For example, InKind(61, 51) is true: 51 is the temperature kind's base code and 61 is a
// temperature code. InKind(61, 28) is false because 28, although a temperature code, is not the
// base code.
bool InKind(int code, int baseCode) {
    const Kind* base = KindOfCode(baseCode);
    return base && base->baseCode == baseCode && KindOf(code) == base->id;
}

// Unknown codes are rejected first, so two unknown codes do not match as the same kind. For
// example, base 11 with candidate 68 is true for RepCode 1 or 3, and false for 2.
bool ReportCanUse(int base, int candidate, int repCode) {
    const SensorKind b = KindOf(base);
    const SensorKind c = KindOf(candidate);
    if (b == SensorKind::kUnknown || c == SensorKind::kUnknown) return false;
    if (b == c) return true;
    const auto routeOrDriving = [](SensorKind k) {
        return k == SensorKind::kFuelLevel || k == SensorKind::kDrivingQuality;
    };
    return (repCode == 1 || repCode == 3) && routeOrDriving(b) && routeOrDriving(c);
}

// Collects the translated model names of the codes that have the rule, dropping repeats and
// keeping first-seen order. For example, {11, 13, 11} yields two names and so takes the plural
// wording.
std::string PasswordRuleHint(std::span<const int> codes) {
    std::vector<std::string> names;
    for (int code : codes) {
        if (!ArchivePasswordIsSettingsPassword(code)) continue;
        std::string name = Translate(ModelName(code));
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    if (names.empty()) return {};
    std::string joined;
    // Joins the names with ", ", which is placed only before the second and later names.
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    // Said of the column the user types in: for these types it takes the settings password, which
    // is their archive password as well.
    return names.size() == 1 ? TranslateFormat(
                                   "Датчики типа {}: в столбце «Пароль на считывание архива» "
                                   "введите пароль настроек датчика, у них это один пароль",
                                   joined)
                             : TranslateFormat(
                                   "Датчики типов {}: в столбце «Пароль на считывание архива» "
                                   "введите пароль настроек датчика, у них это один пароль",
                                   joined);
}

}  // namespace tv::core
