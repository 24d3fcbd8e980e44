#pragma once
// Passenger sensors: the presence series cleaned of short flickers, the running count of
// boardings, and the presences the passenger report lists (report/report_rows.h writes it).
#include <cstdint>
#include <span>
#include <vector>

#include "core/datetime.h"

namespace tv::analysis {

inline constexpr uint8_t kPresent = 1;
inline constexpr uint8_t kAbsent = 0;

// The presence series of stored State values (read as reals): each value truncated to an integer,
// then every record that follows the previous one within `psgIntMinutes` whole minutes is taken for
// a flicker: that previous record and the new one both take the state of the record before them.
// From the third record on; the first two always keep their own states.
std::vector<uint8_t> DebouncePassengers(std::span<const double> raw,
                                        std::span<const core::DateTime> times, int psgIntMinutes);

// Running number of boardings (rises from absent to present; a series that starts with a
// passenger present starts at 1). The last element is the period's total.
std::vector<uint32_t> CountBoardings(std::span<const uint8_t> presence);

// One presence from its first present sample to the first absent one after it.
struct PresenceInterval {
    core::DateTime start = 0;
    core::DateTime end = 0;
    int64_t minutes = 0;  // whole minutes from start to end
};

struct PassengerPresence {
    // The presences that ended within the series. One still open at the last sample is counted
    // but not listed: its end is not known yet.
    std::vector<PresenceInterval> ended;
    unsigned boardings = 0;
};

PassengerPresence FindPassengerPresence(std::span<const uint8_t> presence,
                                        std::span<const core::DateTime> times);

}  // namespace tv::analysis
