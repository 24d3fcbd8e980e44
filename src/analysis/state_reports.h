#pragma once
// Reports of on/off series: jammer detector activity, the intervals of one output or input bit of
// the universal sensors, and container unloads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/report_table.h"
#include "core/catalogue.h"
#include "core/datetime.h"

namespace tv::analysis {

inline constexpr std::string_view kStateOn = core::TranslateLater("Включен");
inline constexpr std::string_view kStateOff = core::TranslateLater("Выключен");
inline constexpr std::string_view kUnderAMinute = core::TranslateLater("< 1 мин");

// The bits of a state byte.
inline constexpr int kOutput1Bit = 0;
inline constexpr int kOutput2Bit = 1;
inline constexpr int kInput1Bit = 2;
inline constexpr int kInput2Bit = 3;

// The report tables of output and input states, and beside them their captions. Kinds share
// captions but not tables: a tilt sensor's output 1 and a temperature sensor's output 1 are listed
// apart.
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
inline constexpr std::array<std::string_view, 11> kStateTableCaptions = {
    // tilt, temperature, rotation
    core::TranslateLater("Состояние выхода 1"),
    core::TranslateLater("Состояние выхода 2"),
    core::TranslateLater("Состояние выхода 1"),
    core::TranslateLater("Состояние выхода 2"),
    core::TranslateLater("Состояние выхода 1"),
    core::TranslateLater("Состояние выхода 2"),
    // engine hours
    core::TranslateLater("Состояние выхода"),
    // discrete inputs, discrete outputs
    core::TranslateLater("Состояние входа 1"),
    core::TranslateLater("Состояние входа 2"),
    core::TranslateLater("Состояние выхода 1"),
    core::TranslateLater("Состояние выхода 2"),
};
static_assert(kStateTableCaptions.size() == static_cast<size_t>(StateTable::kDiscreteOutput2) + 1);
constexpr std::string_view StateTableCaption(StateTable table) {
    return kStateTableCaptions[static_cast<size_t>(table)];
}

// The table that bit `bit` of a sensor of `kind` is reported in; nullopt for a bit the kind does
// not report (and for kinds without states). The bits that have a table are the ones to report.
std::optional<StateTable> StateTableFor(core::SensorKind kind, int bit);

// The duration text of the jammer and state reports: "< 1 мин" instead of "00 мин".
std::string ShortDurationText(int64_t minutes);

// The sensor's section of the jammer table, on the sand colour: one row per activity (start, end,
// length). An activity still going on at the last sample ends there, unless it began at that very
// sample. A sensor that never reported jamming gets "Нет" under its own section. Returns whether
// the sensor reported jamming at all.
bool ListJammerActivity(ReportTable& table, std::span<const uint8_t> states,
                        std::span<const core::DateTime> times, const std::string& name);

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

// Cuts the series into runs of one value of bit `bit`: each run ends where the bit changes, the
// last one at the last sample. A single sample is one run of no length. Bits outside 0..7 are
// never set.
StateIntervals FindStateIntervals(std::span<const uint8_t> states,
                                  std::span<const core::DateTime> times, int bit);

// The sensor's section of one output or input table: the name on the sand colour, two green
// summary rows (the series' first and last time with the total time on and the total time off),
// then one row per run (start, end, length, "Включен" or "Выключен"). An empty series gets "Нет"
// under its section instead.
StateIntervals ListStateIntervals(ReportTable& table, std::span<const uint8_t> states,
                                  std::span<const core::DateTime> times, int bit,
                                  const std::string& name);

// The sensor's section of the container table: a green title with the number of unloads, then the
// time of every sample that reports one. Returns that number.
size_t ListContainerUnloads(ReportTable& table, std::span<const uint8_t> states,
                            std::span<const core::DateTime> times, const std::string& name);

}  // namespace tv::analysis
