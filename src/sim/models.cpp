#include "sim/models.h"

#include "core/catalogue.h"

namespace tv::sim {
namespace {

Behaviour BehaviourOf(core::SensorKind kind, std::span<const core::ArchiveTable> tables) {
    using K = core::SensorKind;
    switch (kind) {
        case K::kFuelLevel:
            return tables.size() > 1 ? Behaviour::kFuelFull : Behaviour::kFuelLevel;
        case K::kPassenger:
            return Behaviour::kPassenger;
        case K::kTilt:
            return Behaviour::kTilt;
        case K::kContainer:
            return Behaviour::kContainer;
        case K::kTemperature:
            return Behaviour::kTemperature;
        case K::kDiscreteInput:
            return Behaviour::kDiscrete;
        case K::kExcavator:
            return Behaviour::kExcavator;
        case K::kJammerDetector:
            return Behaviour::kJammer;
        case K::kRotation:
            return Behaviour::kRotation;
        case K::kEngineHours:
            return Behaviour::kEngineHours;
        case K::kDrivingQuality:
            return Behaviour::kDrivingQuality;
        case K::kUnknown:
            break;
    }
    return Behaviour::kFuelLevel;  // FindModel asks only for the codes of the catalogue
}

// Ring sizes follow the flash of each model: the level and ride archives keep about a week of
// two-minute records, the emergency archive less, the one archive of the other kinds 4000.
uint16_t RingCapacity(core::ArchiveTable table) {
    switch (table) {
        case core::ArchiveTable::kFuel:
        case core::ArchiveTable::kFuelShort:
        case core::ArchiveTable::kRide:
            return 6000;
        case core::ArchiveTable::kEmer:
            return 1000;
        default:
            return 4000;
    }
}

// The start of the identification text: the model name up to its first blank or parenthesis,
// ASCII as the sensor's flash holds it ("QU-310").
std::string ShortModelName(int code) {
    const std::string name = core::ModelName(code);
    return name.substr(0, name.find_first_of(" ("));
}

}  // namespace

std::optional<ModelSpec> FindModel(uint8_t dataCode) {
    const auto clock = core::ClockOf(dataCode);
    if (!clock) return std::nullopt;
    const auto tables = core::ArchiveTables(dataCode);
    ModelSpec m;
    m.dataCode = dataCode;
    m.behaviour = BehaviourOf(core::KindOf(dataCode), tables);
    m.model = ShortModelName(dataCode);
    m.identParameter = core::IdentificationParameter(dataCode);
    m.clockReadParameter = clock->readParameter;
    m.clockWriteParameter = clock->writeParameter;
    m.directClock = clock->direct;
    for (const core::ArchiveTable table : tables)
        m.archives.push_back(
            {core::ArchiveNumber(table), core::RecordSize(table), RingCapacity(table)});
    return m;
}

}  // namespace tv::sim
