#pragma once
// The movement flags of a period cut into trips and stops: the samples each one spans. The trips
// report lists them (trips.h); the default fuel rules look for events in the stops (tank_fuel.h).
#include <cstdint>
#include <span>
#include <vector>

#include "core/datetime.h"

namespace tv::analysis {

// Movement byte of a ride sample.
inline constexpr uint8_t kStanding = 0;
inline constexpr uint8_t kMoving = 1;
inline constexpr uint8_t kNoMovement = 255;

// A trip must last longer than this (minutes) before a standing sample can end it, a stop longer
// than kMinStopMinutes before a moving sample can: shorter interruptions are absorbed.
inline constexpr double kMinTripMinutes = 4.8;
inline constexpr double kMinStopMinutes = 1.8;

// One trip or stop as the samples it spans: it begins at sample `first` and ends at sample `last`,
// where the next one begins.
struct Stretch {
    size_t first = 0;
    size_t last = 0;
    bool moving = false;
};

// The trips and stops of a movement series in time order. Samples before the first movement value
// belong to none, nor do those after the last one closed: a trip or stop still too short at the
// end of the series is not one yet.
std::vector<Stretch> CutStretches(std::span<const uint8_t> movement,
                                  std::span<const core::DateTime> times);

}  // namespace tv::analysis
