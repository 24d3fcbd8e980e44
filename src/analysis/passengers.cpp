/*
 * Turns stored State values into a byte presence series, then reads boardings and intervals from
 * it. DebouncePassengers runs first and its output feeds the other two. CountBoardings counts any
 * rise from zero to nonzero, while FindPassengerPresence opens only on kPresent and closes only on
 * kAbsent, so other states leave an interval as it is.
 */
#include "analysis/passengers.h"

#include <algorithm>
#include <cmath>

namespace tv::analysis {
namespace {

using core::DateTime;

// The State column is a byte; anything a damaged record might hold instead ends up in its range.
uint8_t StateOf(double stored) {
    if (!(stored > 0)) return 0;  // also NaN
    if (stored >= 255) return 255;
    return static_cast<uint8_t>(std::trunc(stored));
}

}  // namespace

std::vector<uint8_t> DebouncePassengers(std::span<const double> raw,
                                        std::span<const DateTime> times, int psgIntMinutes) {
    const size_t n = std::min(raw.size(), times.size());
    std::vector<uint8_t> state(n);
    for (size_t m = 0; m < n; ++m) {
        state[m] = StateOf(raw[m]);
        if (m < 2) continue;
        // Works in place, so state[m - 2] may already hold a copied state: with psgIntMinutes 5
        // and records at 0, 10 and 12 minutes, records 1 and 2 both take record 0's state.
        if (core::WholeMinutesBetween(times[m - 1], times[m]) < psgIntMinutes) {
            state[m - 1] = state[m - 2];
            state[m] = state[m - 1];
        }
    }
    return state;
}

std::vector<uint32_t> CountBoardings(std::span<const uint8_t> presence) {
    std::vector<uint32_t> count(presence.size());
    for (size_t m = 0; m < presence.size(); ++m) {
        const uint32_t before = m == 0 ? 0 : count[m - 1];
        // m == 0 lets a series that opens present count its first boarding.
        const bool boarded = presence[m] != 0 && (m == 0 || presence[m - 1] == 0);
        count[m] = before + (boarded ? 1 : 0);
    }
    return count;
}

PassengerPresence FindPassengerPresence(std::span<const uint8_t> presence,
                                        std::span<const DateTime> times) {
    PassengerPresence found;
    const size_t n = std::min(presence.size(), times.size());
    bool open = false;
    DateTime start = 0;
    for (size_t m = 0; m < n; ++m) {
        if (open && presence[m] == kAbsent) {
            found.ended.push_back({start, times[m], core::WholeMinutesBetween(start, times[m])});
            open = false;
        } else if (!open && presence[m] == kPresent) {
            open = true;
            start = times[m];
            ++found.boardings;
        }
    }
    return found;
}

}  // namespace tv::analysis
