#pragma once
// When the next automatic reading is due. The settings name a wall-clock time; the scheduler
// waits for a point in time. Both are kept, so that a reading time that the clock skips (the
// spring change) or shows twice (the autumn change) is taken exactly once.
#include <optional>
#include <string>

#include "core/datetime.h"
#include "core/settings.h"

namespace tv::reading {

// Seconds since 1970-01-01 UTC.
using Instant = double;

Instant NowInstant();
// The local wall-clock time of an instant.
core::DateTime WallOf(Instant t);
// The first instant at which the wall clock shows `wall`. A wall time that the clock skips is
// moved on by the length of the skip (02:30 on the spring change is 03:30).
Instant InstantOf(core::DateTime wall);

struct ReadingTime {
    core::DateTime wall = 0;  // as shown
    Instant instant = 0;      // when it is due
    bool operator==(const ReadingTime&) const = default;
};

enum ReadingCycle : uint8_t { kCycleDaily = 0, kCycleWeekly = 1, kCycleMonthly = 2 };

// The next reading of the schedule at or after `now` (a reading due this very second counts);
// `skip` 1 moves it one whole cycle further (the user cancelled one reading). nullopt when the
// settings do not form a schedule: a time of day out of range, an unknown cycle, a weekly or
// monthly reading without its day. A monthly day beyond the end of a month is its last day.
std::optional<ReadingTime> NextReadingTime(const core::Settings& s, Instant now, int skip = 0);

// A program started by the scheduler task reads only when a reading of the schedule is due
// within `seconds` of `now`, before or after it.
bool ReadingDueNear(const core::Settings& s, Instant now, double seconds = 180.0);

// "   Следующее считывание dd.mm.yyyy hh:nn:ss": the main window's next-reading label.
std::string NextReadingText(const ReadingTime& t);

}  // namespace tv::reading
