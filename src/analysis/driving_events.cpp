#include "analysis/driving_events.h"

#include <algorithm>

namespace tv::analysis {

uint64_t TotalDrivingEvents(std::span<const uint16_t> counter) {
    uint64_t total = 0;
    uint64_t last = 0;
    // A counter only rises within its interval, so any fall means the sensor started a new one,
    // whether or not a 0 was stored: the counters restart at every trip start and are recorded
    // every few minutes, so the 0 is often never written. The last sample of the period counts
    // like every other: its value is how far the last counting interval got.
    for (const uint16_t value : counter) {
        if (value == kNoCounter) continue;
        if (value < last) total += last;
        last = value;
    }
    return total + last;
}

std::array<uint64_t, kCounterCount> DrivingEventTotals(
    const std::array<std::vector<uint16_t>, kCounterCount>& counters) {
    std::array<uint64_t, kCounterCount> totals{};
    for (size_t c = 0; c < kCounterCount; ++c) totals[c] = TotalDrivingEvents(counters[c]);
    return totals;
}

std::vector<core::DateTime> FindOverturns(std::span<const uint8_t> codes,
                                          std::span<const core::DateTime> times) {
    const size_t n = std::min(codes.size(), times.size());
    std::vector<core::DateTime> found;
    for (size_t i = 0; i < n; ++i)
        if (codes[i] == kOverturn) found.push_back(times[i]);
    return found;
}

}  // namespace tv::analysis
