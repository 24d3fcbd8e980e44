#pragma once
// What each simulated sensor model has inside: its archives (ring capacity and record size), the
// parameter numbers it answers its identification and clock on, and whether it knows the direct
// clock-setting function. The device keeps its own table: it is the device, not the program.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tv::sim {

// How a model's records are generated; several data codes share one behaviour.
enum class Behaviour : uint8_t {
    kFuelFull,   // fuel level with pitch and roll, plus ride and emergency archives
    kFuelLevel,  // fuel level and temperature only
    kPassenger,
    kTilt,
    kContainer,
    kTemperature,
    kDiscrete,
    kExcavator,
    kJammer,
    kRotation,
    kEngineHours,
    kDrivingQuality,  // ride and emergency archives only
};

struct ArchiveSpec {
    uint8_t number = 1;  // 1 to 3
    uint8_t recordSize = 0;
    uint16_t capacity = 0;
};

struct ModelSpec {
    uint8_t dataCode = 0;
    Behaviour behaviour = Behaviour::kFuelLevel;
    std::string_view model;  // short ASCII model name, the start of the identification text
    uint8_t identParameter = 0;
    uint8_t clockReadParameter = 0;
    uint8_t clockWriteParameter = 0;
    bool directClock = false;  // understands function 0x12
    std::vector<ArchiveSpec> archives;
};

// nullopt for a data code no model of ours carries.
std::optional<ModelSpec> FindModel(uint8_t dataCode);

// Every data code a simulated sensor may have, in increasing order.
const std::vector<uint8_t>& KnownDataCodes();

// Function codes of relayed requests.
inline constexpr uint8_t kFnReadParameter = 0x04;
inline constexpr uint8_t kFnWriteParameter = 0x06;
inline constexpr uint8_t kFnSetClock = 0x12;
inline constexpr uint8_t kFnArchiveBlock = 0x14;
inline constexpr uint8_t kFnArchiveStatus = 0x15;

// Largest block of records a sensor sends in one radio answer.
inline constexpr size_t kMaxBlockBytes = 120;

}  // namespace tv::sim
