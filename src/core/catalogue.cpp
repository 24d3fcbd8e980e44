#include "core/catalogue.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tv::core {
namespace {

using K = SensorKind;
using T = ArchiveTable;

struct Parameter {
    const char* listName;
    const char* displayName;
    const char* counted;  // nullptr: the display name serves
};

struct Kind {
    SensorKind id;
    const char* fileCode;
    int baseCode;
    std::span<const Parameter> parameters;
    // Report names by RepCode 1..3; a kind with one report kind has it under every RepCode.
    std::array<const char*, 3> reports;
    bool oneReport;
};

// Data codes of one kind that share their tables: the fuel kind has a full and a level-only form.
struct Layout {
    std::span<const ArchiveTable> tables;
    int parameterCount;
};

struct Code {
    uint8_t code;
    const char* model;
    SensorKind kind;
    const Layout* layout;
    bool archivePasswordIsSettingsPassword;
};

constexpr Parameter kFuelParams[] = {
    {"Уровень топлива", "Уровень топлива", "уровней топлива"},
    {"Температура", "Температура", "температур"},
    {"Движение", "Движение", ""},
    {"Попадание в ямы", "Попадание в ямы", "попаданий в ямы"},
    {"Резкое ускорение", "Резкое ускорение", "резких ускорений"},
    {"Резкое торможение", "Резкое торможение", "резкий торможений"},
    {"Резкий поворот", "Резкий поворот", "резких поворотов"},
    {"Опрокидывание", "Опрокидывание", ""},
    {"Угол тангажа", "Угол тангажа", ""},
    {"Угол крена", "Угол крена", ""},
};
constexpr Parameter kPassengerParams[] = {
    {"Присутствие пассажира", "Присутствие пассажира", "Сумма присутствующих пассажиров"},
    {"Количество пассажиров", "Количество пассажиров", "Общее количество пассажиров"},
};
constexpr Parameter kAngleParams[] = {
    {"Угол наклона", "Угол наклона", nullptr},
    {"Состояние выхода 1", "Состояние выхода 1", nullptr},
    {"Состояние выхода 2", "Состояние выхода 2", nullptr},
};
constexpr Parameter kContainerParams[] = {
    {"Опрокидывание контейнера", "Опрокидывание контейнера", nullptr},
};
constexpr Parameter kTemperatureParams[] = {
    {"Температура", "Температура", "температур"},
    {"Состояние выхода 1", "Состояние выхода 1", ""},
    {"Состояние выхода 2", "Состояние выхода 2", ""},
};
constexpr Parameter kDiscreteParams[] = {
    {"Температура", "Температура", nullptr},
    {"Состояние выхода 1", "Состояние выхода 1", nullptr},
    {"Состояние выхода 2", "Состояние выхода 2", nullptr},
    {"Состояние входа 1", "Состояние входа 1", nullptr},
    {"Состояние входа 2", "Состояние входа 2", nullptr},
};
constexpr Parameter kJammerParams[] = {
    {"Обнаружение сигнала", "Обнаружение сигнала", nullptr},
};
constexpr Parameter kRotationParams[] = {
    {"Скорость вращения", "Вращение", nullptr},
    {"Состояние выхода 1", "Состояние выхода 1", nullptr},
    {"Состояние выхода 2", "Состояние выхода 2", nullptr},
};
constexpr Parameter kEngineHoursParams[] = {
    {"Состояние выхода", "Состояние выхода", nullptr},
};
constexpr Parameter kDrivingParams[] = {
    {"Движение", "Движение", nullptr},
    {"Попадание в ямы", "Попадание в ямы", nullptr},
    {"Резкое ускорение", "Резкое ускорение", nullptr},
    {"Резкое торможение", "Резкое торможение", nullptr},
    {"Резкий поворот", "Резкий поворот", nullptr},
    {"Опрокидывание", "Опрокидывание", nullptr},
};

const Kind kKinds[] = {
    {K::kFuelLevel,
     "FS",
     11,
     kFuelParams,
     {"По маршруту", "По топливу", "По качеству вождения"},
     false},
    {K::kPassenger, "AS", 19, kPassengerParams, {"По пассажирам"}, true},
    {K::kTilt, "DN", 26, kAngleParams, {"По датчику угла наклона"}, true},
    {K::kContainer, "VK", 27, kContainerParams, {"По выгрузке контейнера"}, true},
    {K::kTemperature, "DT", 51, kTemperatureParams, {"По датчику температуры"}, true},
    {K::kDiscreteInput, "DI", 29, kDiscreteParams, {"По датчику дискретного ввода"}, true},
    {K::kExcavator, "ES", 31, kAngleParams, {"По работе экскаватора"}, true},
    {K::kJammerDetector, "RD", 42, kJammerParams, {"По работе GPS/ГОНАСС подавителя"}, true},
    {K::kRotation, "DV", 52, kRotationParams, {"По датчику вращения"}, true},
    {K::kEngineHours, "DM", 53, kEngineHoursParams, {"По датчику контроля моточасов"}, true},
    {K::kDrivingQuality,
     "DK",
     68,
     kDrivingParams,
     {"По маршруту", nullptr, "По качеству вождения"},
     false},
};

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
constexpr ArchiveTable kDrivingTables[] = {T::kRide, T::kEmer};

const Layout kFuelFull{kFuelTables, 10};
const Layout kFuelShort{kFuelShortTables, 2};
const Layout kPassenger{kPassengerTables, 2};
const Layout kTilt{kAngleTables, 3};
const Layout kContainer{kTrashTables, 1};
const Layout kTemperature{kTemperTables, 3};
const Layout kDiscrete{kDiscretTables, 5};
const Layout kExcavator{kExcavatorTables, 3};
const Layout kJammer{kDetectorTables, 1};
const Layout kRotation{kRotateTables, 3};
const Layout kEngineHours{kMotoTables, 1};
const Layout kDriving{kDrivingTables, 6};

const Code kCodes[] = {
    {11, "QX-110", K::kFuelLevel, &kFuelFull, true},
    {13, "QX-130", K::kFuelLevel, &kFuelFull, true},
    {14, "QX-140", K::kFuelLevel, &kFuelShort, false},
    {15, "QX-145", K::kFuelLevel, &kFuelFull, false},
    {16, "QX-150", K::kFuelLevel, &kFuelShort, false},
    {17, "QX-170", K::kFuelLevel, &kFuelShort, false},
    {19, "QP-210", K::kPassenger, &kPassenger, true},
    {26, "QN-230", K::kTilt, &kTilt, true},
    {27, "QC-250", K::kContainer, &kContainer, true},
    {28, "QT-260", K::kTemperature, &kTemperature, true},
    {29, "QD-270", K::kDiscreteInput, &kDiscrete, false},
    {31, "QE-240", K::kExcavator, &kExcavator, true},
    {42, "QR-220", K::kJammerDetector, &kJammer, true},
    {51, "QU-310 (Датчик температуры)", K::kTemperature, &kTemperature, true},
    {52, "QU-310 (Датчик вращения)", K::kRotation, &kRotation, true},
    {53, "QU-310 (Датчик контроля моточасов)", K::kEngineHours, &kEngineHours, true},
    {55, "QU-310 (Датчик угла наклона)", K::kTilt, &kTilt, true},
    {56, "QU-310 (Датчик работы экскаватора)", K::kExcavator, &kExcavator, true},
    {57, "QU-310 (Датчик выгрузки контейнеров)", K::kContainer, &kContainer, true},
    {61, "QU-320 (Датчик температуры)", K::kTemperature, &kTemperature, false},
    {62, "QU-320 (Датчик вращения)", K::kRotation, &kRotation, false},
    {63, "QU-320 (Датчик контроля моточасов)", K::kEngineHours, &kEngineHours, false},
    {65, "QU-320 (Датчик угла наклона)", K::kTilt, &kTilt, false},
    {66, "QU-320 (Датчик работы экскаватора)", K::kExcavator, &kExcavator, false},
    {67, "QU-320 (Датчик выгрузки контейнеров)", K::kContainer, &kContainer, false},
    {68, "QU-320 (Датчик качества вождения)", K::kDrivingQuality, &kDriving, false},
    {81, "QU-325(Датчик температуры)", K::kTemperature, &kTemperature, false},
    {82, "QU-325(Датчик вращения)", K::kRotation, &kRotation, false},
    {83, "QU-325(Датчик контроля моточасов)", K::kEngineHours, &kEngineHours, false},
    {85, "QU-325(Датчик угла наклона)", K::kTilt, &kTilt, false},
    {86, "QU-325(Датчик работы экскаватора)", K::kExcavator, &kExcavator, false},
    {87, "QU-325(Датчик выгрузки контейнеров)", K::kContainer, &kContainer, false},
    {88, "QU-325(Датчик качества вождения)", K::kDrivingQuality, &kDriving, false},
};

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

const Kind* KindOfCode(int code) {
    const Code* c = FindCode(code);
    return c ? FindKind(c->kind) : nullptr;
}

std::string Text(const char* s) {
    return s ? s : "";
}

}  // namespace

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

std::span<const uint8_t> AllCodes() {
    static const auto codes = [] {
        std::array<uint8_t, std::size(kCodes)> out{};
        for (size_t i = 0; i < out.size(); ++i) out[i] = kCodes[i].code;
        return out;
    }();
    return codes;
}

std::string ModelName(int code) {
    const Code* c = FindCode(code);
    return c ? c->model : std::string(kUnknownType);
}

int CodeFromModelName(std::string_view name) {
    for (const Code& c : kCodes)
        if (name == c.model) return c.code;
    return 0;
}

std::string FileCode(int code) {
    const Kind* k = KindOfCode(code);
    return k ? k->fileCode : "";
}

std::string FileCode(std::string_view code) {
    return FileCode(CodeFromText(code));
}

std::span<const ArchiveTable> ArchiveTables(int code) {
    const Code* c = FindCode(code);
    return c ? c->layout->tables : std::span<const ArchiveTable>{};
}

int TableCount(int code) {
    const auto tables = ArchiveTables(code);
    return tables.empty() ? 1 : static_cast<int>(tables.size());
}

int TableCount(std::string_view code) {
    return TableCount(CodeFromText(code));
}

std::vector<std::string> ParameterNames(int code) {
    std::vector<std::string> names;
    const Code* c = FindCode(code);
    if (!c) return names;
    const auto params = FindKind(c->kind)->parameters.first(c->layout->parameterCount);
    for (const Parameter& p : params) names.emplace_back(p.listName);
    return names;
}

std::string ParameterName(int code, int number, bool counted) {
    const Kind* k = KindOfCode(code);
    if (!k || number < 1 || number > static_cast<int>(k->parameters.size())) return {};
    const Parameter& p = k->parameters[number - 1];
    return counted && p.counted ? p.counted : p.displayName;
}

std::string ParameterName(std::string_view code, int number, bool counted) {
    return ParameterName(CodeFromText(code), number, counted);
}

std::string ParameterNumberFromName(int code, std::string_view listName) {
    const auto names = ParameterNames(code);
    const auto it = std::find(names.begin(), names.end(), listName);
    return it == names.end() ? "" : std::to_string(it - names.begin() + 1);
}

std::string ReportName(int repCode, int code) {
    const Kind* k = KindOfCode(code);
    if (!k) return {};
    if (k->oneReport) return k->reports[0];
    return repCode >= 1 && repCode <= 3 ? Text(k->reports[repCode - 1]) : "";
}

std::string VirtualOperationName(int operation) {
    switch (operation) {
        case 1:
            return "Сумма";
        case 2:
            return "Среднее значение";
        default:
            return {};
    }
}

std::string VirtualOperationName(std::string_view operation) {
    return VirtualOperationName(CodeFromText(operation));
}

std::string MemberKindName(int type) {
    switch (type) {
        case 11:
            return "ДУТ";
        case 19:
            return "QP-210";
        case 51:
            return "Датчик температуры";
        default:
            return std::string(kUnknownType);
    }
}

bool IsFuelCode(int code) {
    return KindOf(code) == SensorKind::kFuelLevel;
}
bool IsFuelCode(std::string_view code) {
    return IsFuelCode(CodeFromText(code));
}
bool IsTemperatureCode(int code) {
    return KindOf(code) == SensorKind::kTemperature;
}
bool IsTemperatureCode(std::string_view code) {
    return IsTemperatureCode(CodeFromText(code));
}

bool ArchivePasswordIsSettingsPassword(int code) {
    const Code* c = FindCode(code);
    return c && c->archivePasswordIsSettingsPassword;
}

bool InKind(std::string_view code, int baseCode) {
    const Kind* base = KindOfCode(baseCode);
    return base && base->baseCode == baseCode && KindOf(CodeFromText(code)) == base->id;
}

bool ReportCanUse(std::string_view base, std::string_view candidate, std::string_view repCode) {
    const SensorKind b = KindOf(CodeFromText(base));
    const SensorKind c = KindOf(CodeFromText(candidate));
    if (b == SensorKind::kUnknown || c == SensorKind::kUnknown) return false;
    if (b == c) return true;
    const auto routeOrDriving = [](SensorKind k) {
        return k == SensorKind::kFuelLevel || k == SensorKind::kDrivingQuality;
    };
    return (repCode == "1" || repCode == "3") && routeOrDriving(b) && routeOrDriving(c);
}

std::string PasswordRuleHint(std::span<const int> codes) {
    std::vector<std::string> names;
    for (int code : codes) {
        if (!ArchivePasswordIsSettingsPassword(code)) continue;
        std::string name = ModelName(code);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    if (names.empty()) return {};
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return (names.size() == 1 ? "Для датчиков типа " : "Для датчиков типов ") + joined +
           " пароль на считывание архива должен совпадать с паролем настроек";
}

}  // namespace tv::core
