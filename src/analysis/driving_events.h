#pragma once
// The driving-quality figures: totals of the event counters and the times of overturns.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/datetime.h"

namespace tv::analysis {

// A counter sample that the sensor did not send.
inline constexpr uint16_t kNoCounter = 0xFFFF;
// A sample without an emergency code, and the code of an overturn.
inline constexpr uint8_t kNoEmergency = 255;
inline constexpr uint8_t kOverturn = 1;

// The four driving-event counters in the order their columns and parameters have; the
// driving-quality table lists them in the same order.
enum CounterIndex : size_t { kPotholes, kAccelerations, kBrakings, kTurns };
inline constexpr size_t kCounterCount = 4;

// Events in a counter series. A counter rises with every event and restarts from 0 when the
// sensor starts a new counting interval, so the total is the value each interval reached before
// the counter fell, plus the value the last interval reached. Absent samples are skipped.
uint64_t TotalDrivingEvents(std::span<const uint16_t> counter);

// The totals of the four counters, in counter order.
std::array<uint64_t, kCounterCount> DrivingEventTotals(
    const std::array<std::vector<uint16_t>, kCounterCount>& counters);

// The times of the samples whose emergency code is an overturn.
std::vector<core::DateTime> FindOverturns(std::span<const uint8_t> codes,
                                          std::span<const core::DateTime> times);

}  // namespace tv::analysis
