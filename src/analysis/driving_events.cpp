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

uint64_t CountDrivingEvents(ReportTable& table, std::span<const uint16_t> counter,
                            const std::string& title) {
    const uint64_t total = TotalDrivingEvents(counter);
    table.writeRow({core::Translate(title), std::to_string(total)});
    return total;
}

size_t ListOverturns(ReportTable& table, std::span<const uint8_t> codes,
                     std::span<const core::DateTime> times) {
    const size_t n = std::min(codes.size(), times.size());
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (codes[i] != kOverturn) continue;
        table.writeRow({core::Translate(kOverturnText), core::FormatDateTime(times[i])});
        ++count;
    }
    if (count == 0) table.joinNothingFound(table.appendRow());
    return count;
}

}  // namespace tv::analysis
