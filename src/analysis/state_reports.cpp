/*
 * Turns per-sample state bytes and their times into findings: jammer intervals from non-zero runs,
 * on/off runs of one bit, and the times of container unloads. Each finder walks only min(states,
 * times) samples, so the extra entries of a longer span are ignored. StateTableFor tells which
 * bits of which sensor kind have a state table.
 */
#include "analysis/state_reports.h"

#include <algorithm>

namespace tv::analysis {
namespace {

using core::DateTime;

// The range test keeps the shift within the byte, so any other bit reads as unset.
bool BitSet(uint8_t state, int bit) {
    return bit >= 0 && bit < 8 && ((state >> bit) & 1) != 0;
}

}  // namespace

std::optional<StateTable> StateTableFor(core::SensorKind kind, int bit) {
    using K = core::SensorKind;
    using T = StateTable;
    const auto pair = [bit](T first, T second) -> std::optional<T> {
        if (bit == kOutput1Bit) return first;
        if (bit == kOutput2Bit) return second;
        return std::nullopt;
    };
    switch (kind) {
        case K::kTilt:
        case K::kExcavator:
            return pair(T::kTiltOutput1, T::kTiltOutput2);
        case K::kTemperature:
            return pair(T::kTemperatureOutput1, T::kTemperatureOutput2);
        case K::kRotation:
            return pair(T::kRotationOutput1, T::kRotationOutput2);
        case K::kEngineHours:
            if (bit == kOutput1Bit) return T::kEngineHoursOutput;
            return std::nullopt;
        // Bits 2 and 3 are inputs; bits 0 and 1 fall through to the output pair, and any other bit
        // gives nullopt.
        case K::kDiscreteInput:
            if (bit == kInput1Bit) return T::kDiscreteInput1;
            if (bit == kInput2Bit) return T::kDiscreteInput2;
            return pair(T::kDiscreteOutput1, T::kDiscreteOutput2);
        default:
            return std::nullopt;
    }
}

JammerActivity FindJammerActivity(std::span<const uint8_t> states,
                                  std::span<const DateTime> times) {
    JammerActivity found;
    const size_t n = std::min(states.size(), times.size());
    const auto close = [&found](DateTime start, DateTime end) {
        found.intervals.push_back({start, end, core::WholeMinutesBetween(start, end), true});
    };
    bool active = false;
    DateTime start = 0;
    for (size_t i = 0; i < n; ++i) {
        // Any non-zero state starts an activity and sets reported, so for states 0,0,1 the result
        // reports jamming with no interval.
        if (!active && states[i] != 0) {
            active = true;
            found.reported = true;
            start = times[i];
        } else if (active && states[i] == 0) {
            close(start, times[i]);
            active = false;
        }
    }
    // active can be true only if the loop ran, so n is at least 1 here. For states 0,1,1 at
    // t0,t1,t2, the open activity closes as t1 to t2.
    if (active && times[n - 1] != start) close(start, times[n - 1]);
    return found;
}

StateIntervals FindStateIntervals(std::span<const uint8_t> states, std::span<const DateTime> times,
                                  int bit) {
    StateIntervals result;
    const size_t n = std::min(states.size(), times.size());
    if (n == 0) return result;
    const auto close = [&](size_t startIndex, size_t endIndex, bool on) {
        const DateTime start = times[startIndex];
        const DateTime end = times[endIndex];
        const int64_t minutes = core::WholeMinutesBetween(start, end);
        result.intervals.push_back({start, end, minutes, on});
        (on ? result.onMinutes : result.offMinutes) += minutes;
    };
    bool on = BitSet(states[0], bit);
    size_t start = 0;
    for (size_t i = 1; i < n; ++i) {
        const bool now = BitSet(states[i], bit);
        if (now == on) continue;
        close(start, i, on);
        on = now;
        start = i;
    }
    // The last run is always closed, even a single sample. For bit 0 and states 1,1,0 at a,b,c,
    // the result is on from a to c and then off from c to c, a run of no length.
    close(start, n - 1, on);
    return result;
}

std::vector<DateTime> FindContainerUnloads(std::span<const uint8_t> states,
                                           std::span<const DateTime> times) {
    const size_t n = std::min(states.size(), times.size());
    std::vector<DateTime> found;
    for (size_t i = 0; i < n; ++i)
        if (states[i] != 0) found.push_back(times[i]);
    return found;
}

}  // namespace tv::analysis
