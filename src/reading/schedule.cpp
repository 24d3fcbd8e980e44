/*
 * Converts between the program's fractional-day wall times and UTC seconds through the local zone
 * offset, and works out the next wall time of the schedule from the settings. Wall times are
 * stepped in whole calendar days and turned into an instant only at the end, so a daylight-saving
 * change never shifts the reading's hour. Each result keeps both the instant and the wall time
 * that instant really shows.
 */
#include "reading/schedule.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "core/translation.h"

namespace tv::reading {
namespace {

using core::DateTime;

constexpr double kSecondsPerDay = 86400.0;

// Whole local seconds of a wall time, as if the zone were UTC.
std::time_t WallSeconds(DateTime wall) {
    // 25569 is 1970-01-01 in the program's day count.
    return static_cast<std::time_t>(std::llround((wall - 25569.0) * kSecondsPerDay));
}

// Seconds east of UTC in force at `t`, from POSIX localtime_r's tm_gmtoff; conversions in both
// directions rest on it.
long OffsetAt(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// The last day of the month from std::chrono: February 2024 gives 29, April gives 30.
int DaysInMonth(int year, int month) {
    using namespace std::chrono;
    return static_cast<int>(static_cast<unsigned>(year_month_day_last{
        std::chrono::year{year}, month_day_last{std::chrono::month{static_cast<unsigned>(
                                     month)}}}.day()));
}

DateTime DayStart(int year, int month, int day) {
    return core::EncodeDateTime({year, month, day, 0, 0, 0, 0}).value_or(0.0);
}

// Monday 1 .. Sunday 7; day 2 of the program's calendar (1 January 1900) was a Monday.
int Weekday(DateTime wall) {
    // The floor and the double modulo keep the result in 1..7 for any day: day 9 gives (7 % 7) + 1
    // = 1, a Monday.
    const long long day = static_cast<long long>(std::floor(wall));
    return static_cast<int>(((day - 2) % 7 + 7) % 7) + 1;
}

}  // namespace

Instant NowInstant() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

DateTime WallOf(Instant t) {
    const std::time_t secs = static_cast<std::time_t>(std::floor(t));
    const double frac = t - static_cast<double>(secs);
    return 25569.0 + (static_cast<double>(secs) + OffsetAt(secs) + frac) / kSecondsPerDay;
}

Instant InstantOf(DateTime wall) {
    const std::time_t w = WallSeconds(wall);
    // The zone's offsets a day around; a wall time is shown under one of them, or twice (the
    // earlier counts), or under neither (skipped: the offset before the change carries it on).
    const long before = OffsetAt(w - 86400);
    const long after = OffsetAt(w + 86400);
    std::optional<std::time_t> first;
    // Take offsets of +2 h before and +3 h after a spring change. Wall 02:30 minus 2 h lands after
    // the change, where the offset is +3 h. Wall 02:30 minus 3 h lands before it, where the offset
    // is +2 h. Neither matches, so the fallback takes w - before, which the clock shows as 03:30.
    for (long off : {before, after}) {
        const std::time_t t = w - off;
        if (OffsetAt(t) == off && (!first || t < *first)) first = t;
    }
    const double frac = (wall - 25569.0) * kSecondsPerDay - static_cast<double>(w);
    return static_cast<double>(first.value_or(w - before)) + frac;
}

std::optional<ReadingTime> NextReadingTime(const core::Settings& s, Instant now, int skip) {
    // Written as a negation so that a NaN time is refused too.
    if (!(s.time >= 0.0 && s.time < 1.0)) return std::nullopt;
    const core::DateTimeFields at = core::DecodeDateTime(s.time);
    const core::DateTimeFields today = core::DecodeDateTime(WallOf(now));
    // Only hour and minute are kept; encoding them on the calendar's day 0 gives the bare fraction
    // of a day.
    const auto timeOfDay = core::EncodeDateTime({1899, 12, 30, at.hour, at.minute, 0, 0});
    if (!timeOfDay || at.hour > 23) return std::nullopt;
    const double tod = *timeOfDay;
    auto passed = [&](DateTime wall) { return InstantOf(wall) < now; };

    DateTime t = DayStart(today.year, today.month, today.day) + tod;
    switch (s.cycle) {
        case kCycleDaily:
            if (passed(t)) t += 1;
            t += skip;
            break;
        case kCycleWeekly: {
            if (s.ofWeek < 1 || s.ofWeek > 7) return std::nullopt;
            // Days forward to the wanted weekday: Wednesday (3) seen from Monday (1) is (3 - 1 +
            // 7) % 7 = 2.
            int ahead = (s.ofWeek - Weekday(t) + 7) % 7;
            if (ahead == 0 && passed(t)) ahead = 7;
            t += ahead + 7 * skip;
            break;
        }
        case kCycleMonthly: {
            if (s.day < 1 || s.day > 31) return std::nullopt;
            int year = today.year, month = today.month;
            auto inMonth = [&] {
                // The day is clamped again for each month tried, so day 31 gives 30 in April and
                // 28 or 29 in February, while s.day stays 31 for the months after.
                return DayStart(year, month, std::min<int>(s.day, DaysInMonth(year, month))) + tod;
            };
            auto nextMonth = [&] {
                if (++month > 12) month = 1, ++year;
            };
            t = inMonth();
            if (passed(t)) nextMonth();
            for (int i = 0; i < skip; ++i) nextMonth();
            t = inMonth();
            break;
        }
        default:
            return std::nullopt;
    }
    // A skipped wall time is shown as the clock will show it then.
    const Instant due = InstantOf(t);
    return ReadingTime{WallOf(due), due};
}

bool ReadingDueNear(const core::Settings& s, Instant now, double seconds) {
    // Searching from `seconds` earlier finds a reading that fell due just before `now`. With 180,
    // a reading at 10:00 seen at 10:02 is found from 09:59 and lies before 10:05.
    const auto t = NextReadingTime(s, now - seconds);
    return t && t->instant <= now + seconds;
}

std::string NextReadingText(const ReadingTime& t) {
    return core::TranslateFormat("   Следующее считывание {}", core::FormatDateTime(t.wall));
}

}  // namespace tv::reading
