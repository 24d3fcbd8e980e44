#include "analysis/stretches.h"

#include <algorithm>

namespace tv::analysis {
namespace {

using core::DateTime;

constexpr double kMinutesPerDay = 24.0 * 60.0;

}  // namespace

std::vector<Stretch> CutStretches(std::span<const uint8_t> movement,
                                  std::span<const DateTime> times) {
    std::vector<Stretch> stretches;
    const size_t n = std::min(movement.size(), times.size());
    size_t first = 0;
    while (first < n && movement[first] == kNoMovement) ++first;
    if (first == n) return stretches;

    bool moving = movement[first] == kMoving;
    size_t start = first;  // sample where the running trip or stop began
    for (size_t i = first; i < n; ++i) {
        const bool last = i + 1 == n;
        const uint8_t mv = movement[i];
        if (mv == kNoMovement && !last) continue;
        // A trip ends only at a standing sample, a stop only at a moving one; the last sample
        // closes whatever runs.
        if (!last && mv != (moving ? kStanding : kMoving)) continue;
        const double minutes = (times[i] - times[start]) * kMinutesPerDay;
        if (!(minutes > (moving ? kMinTripMinutes : kMinStopMinutes))) continue;
        stretches.push_back({start, i, moving});
        moving = !moving;
        start = i;
    }
    return stretches;
}

}  // namespace tv::analysis
