#pragma once
// What each simulated sensor model has inside: its archives (ring capacity and record size), the
// parameter numbers it answers its identification and clock on, and whether it knows the direct
// clock-setting function. The facts of the models come from the sensor catalogue; the ring sizes
// and how records are generated are the simulator's own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "radio/frame.h"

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
    std::string model;  // short ASCII model name, the start of the identification text
    uint8_t identParameter = 0;
    uint8_t clockReadParameter = 0;
    uint8_t clockWriteParameter = 0;
    bool directClock = false;  // understands function 0x12
    std::vector<ArchiveSpec> archives;
};

// nullopt for a data code outside the catalogue.
std::optional<ModelSpec> FindModel(uint8_t dataCode);

// Function codes of relayed requests.
using radio::kFnArchiveBlock;
using radio::kFnArchiveStatus;
using radio::kFnReadParameter;
using radio::kFnSetClock;
using radio::kFnWriteParameter;

// Largest block of records a sensor sends in one radio answer.
inline constexpr size_t kMaxBlockBytes = core::kMaxBlockBytes;

}  // namespace tv::sim
