#pragma once
// Findings of on/off series: jammer detector activity, the intervals of one output or input bit of
// the universal sensors, and container unloads (report/report_rows.h writes their sections).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/catalogue.h"
#include "core/datetime.h"

namespace tv::analysis {

// The bits of a state byte.
inline constexpr int kOutput1Bit = 0;
inline constexpr int kOutput2Bit = 1;
inline constexpr int kInput1Bit = 2;
inline constexpr int kInput2Bit = 3;

// The report tables of output and input states (their captions are the tabs', report_tabs.h).
// Kinds share captions but not tables: a tilt sensor's output 1 and a temperature sensor's output 1
// are listed apart.
enum class StateTable : uint8_t {
    kTiltOutput1,  // tilt and excavator sensors
    kTiltOutput2,
    kTemperatureOutput1,
    kTemperatureOutput2,
    kRotationOutput1,
    kRotationOutput2,
    kEngineHoursOutput,
    kDiscreteInput1,
    kDiscreteInput2,
    kDiscreteOutput1,
    kDiscreteOutput2,
};
// The table that bit `bit` of a sensor of `kind` is reported in; nullopt for a bit the kind does
// not report (and for kinds without states). The bits that have a table are the ones to report.
std::optional<StateTable> StateTableFor(core::SensorKind kind, int bit);

struct StateInterval {
    core::DateTime start = 0;
    core::DateTime end = 0;
    int64_t minutes = 0;  // whole minutes from start to end
    bool on = false;
};

struct StateIntervals {
    std::vector<StateInterval> intervals;
    int64_t onMinutes = 0;
    int64_t offMinutes = 0;
};

// A jammer detector's activities: each from a non-zero state to the next zero one. An activity
// still going on at the last sample ends there, unless it began at that very sample.
struct JammerActivity {
    bool reported = false;  // whether the sensor reported jamming at all
    std::vector<StateInterval> intervals;
};
JammerActivity FindJammerActivity(std::span<const uint8_t> states,
                                  std::span<const core::DateTime> times);

// Cuts the series into runs of one value of bit `bit`: each run ends where the bit changes, the
// last one at the last sample. A single sample is one run of no length. Bits outside 0..7 are
// never set.
StateIntervals FindStateIntervals(std::span<const uint8_t> states,
                                  std::span<const core::DateTime> times, int bit);

// The times of the samples that report a container unload.
std::vector<core::DateTime> FindContainerUnloads(std::span<const uint8_t> states,
                                                 std::span<const core::DateTime> times);

}  // namespace tv::analysis
