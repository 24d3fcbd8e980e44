// The next automatic reading time: every cycle before and after the time of day, a skipped
// reading, monthly days beyond the end of short months, and the clock changes of zones with
// summer time (TZ set in this process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "reading/schedule.h"

namespace tv::reading {
namespace {

// A POSIX zone string with no offset and no summer time, so wall-clock times and instants match
// one to one and the plain cycle cases depend on no clock change.
constexpr const char* kUtc = "UTC0";
// POSIX zone strings write the offset west of Greenwich, so CET-1 is one hour east; summer time
// runs from the last Sunday of March (M3.5.0, at the default 02:00) to the last Sunday of October
// at 03:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// Moscow's rules before 2011: the same Sundays, changes at 2:00 and 3:00 local time, +3/+4.
constexpr const char* kMoscowLike = "MSK-3MSD,M3.5.0/2,M10.5.0/3";

// TZ is read by the C library for the whole process, so each case sets its zone for its own scope
// and puts the earlier value back when it ends.
class ZoneGuard {
  public:
    explicit ZoneGuard(const char* tz) {
        // The old value is copied before setenv, because the string getenv pointed to may change
        // once the variable is set again.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ZoneGuard() {
        // An empty old_ means TZ was not set before the guard, so it is removed again rather than
        // given a value.
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    std::optional<std::string> old_;
};

// A text that does not parse is reported as a failure naming it, and 0 is returned so the case can
// still run to its other checks.
core::DateTime Wall(const char* text) {
    const auto t = core::ParseDateTime(text);
    EXPECT_TRUE(t) << text;
    return t.value_or(0);
}

// value() throws on a time of day that does not parse, so a mistyped case fails loudly instead of
// building a schedule for an unintended time.
core::Settings Schedule(uint8_t cycle, uint8_t day, uint8_t ofWeek, const char* time) {
    core::Settings s;
    s.autoread = true;
    s.cycle = cycle;
    s.day = day;
    s.ofWeek = ofWeek;
    s.time = core::ParseTimeOfDay(time).value();
    return s;
}

// One scheduled case: the zone it runs in, the schedule's fields as core::Settings holds them, the
// clock, and the wall-clock time the next reading must show.
struct Case {
    const char* name;
    const char* zone;
    uint8_t cycle, day, ofWeek;
    const char* time;
    const char* now;
    // In the Berlin autumn case the clock reads 02:10 twice; adding 3600 puts now in the second
    // pass, after the first 02:30 has already come, so the next reading moves to 28.10.
    int nowShift;  // seconds added to the first instant of `now` (the second pass of an hour)
    // Scheduled readings passed over: daily at 10:00 from 06.03.2024 09:00 gives 06.03 with no
    // skip, but 07.03 with a skip of 1.
    int skip;
    const char* expected;  // the wall-clock time shown
};

// 04.03.2024 is a Monday; 2024 is a leap year, 2023 is not.
const Case kCases[] = {
    {"daily, half a minute before", kUtc, 0, 0, 0, "10:00", "06.03.2024 09:59:30", 0, 0,
     "06.03.2024 10:00:00"},
    {"daily, at the very second", kUtc, 0, 0, 0, "10:00", "06.03.2024 10:00:00", 0, 0,
     "06.03.2024 10:00:00"},
    {"daily, just after", kUtc, 0, 0, 0, "10:00", "06.03.2024 10:00:05", 0, 0,
     "07.03.2024 10:00:00"},
    {"daily, skipped", kUtc, 0, 0, 0, "10:00", "06.03.2024 09:00:00", 0, 1, "07.03.2024 10:00:00"},
    {"daily, over the year's end", kUtc, 0, 0, 0, "00:00", "31.12.2024 23:59:00", 0, 0,
     "01.01.2025 00:00:00"},
    {"weekly, Monday from a Wednesday", kUtc, 1, 0, 1, "10:00", "06.03.2024 12:00:00", 0, 0,
     "11.03.2024 10:00:00"},
    {"weekly, Monday before the time", kUtc, 1, 0, 1, "10:00", "04.03.2024 09:00:00", 0, 0,
     "04.03.2024 10:00:00"},
    {"weekly, Monday after the time", kUtc, 1, 0, 1, "10:00", "04.03.2024 11:00:00", 0, 0,
     "11.03.2024 10:00:00"},
    {"weekly, Sunday from a Monday", kUtc, 1, 0, 7, "10:00", "04.03.2024 11:00:00", 0, 0,
     "10.03.2024 10:00:00"},
    {"weekly, skipped", kUtc, 1, 0, 1, "10:00", "04.03.2024 09:00:00", 0, 1, "11.03.2024 10:00:00"},
    {"monthly, the 15th from the 20th of April", kUtc, 2, 15, 0, "10:00", "20.04.2024 08:00:00", 0,
     0, "15.05.2024 10:00:00"},
    {"monthly, the 15th from the 10th", kUtc, 2, 15, 0, "10:00", "10.04.2024 08:00:00", 0, 0,
     "15.04.2024 10:00:00"},
    {"monthly, the 31st in February", kUtc, 2, 31, 0, "10:00", "10.02.2023 08:00:00", 0, 0,
     "28.02.2023 10:00:00"},
    {"monthly, the 31st in a leap February", kUtc, 2, 31, 0, "10:00", "10.02.2024 08:00:00", 0, 0,
     "29.02.2024 10:00:00"},
    {"monthly, February's last day passed", kUtc, 2, 31, 0, "10:00", "28.02.2023 12:00:00", 0, 0,
     "31.03.2023 10:00:00"},
    {"monthly, the 30th after January's", kUtc, 2, 30, 0, "10:00", "30.01.2023 11:00:00", 0, 0,
     "28.02.2023 10:00:00"},
    {"monthly, the 31st in April", kUtc, 2, 31, 0, "10:00", "31.03.2024 11:00:00", 0, 0,
     "30.04.2024 10:00:00"},
    {"monthly, skipped into a leap February", kUtc, 2, 31, 0, "10:00", "05.01.2024 08:00:00", 0, 1,
     "29.02.2024 10:00:00"},
    {"monthly, over the year's end", kUtc, 2, 31, 0, "10:00", "31.12.2023 11:00:00", 0, 0,
     "31.01.2024 10:00:00"},
    {"Berlin, spring: a skipped time is an hour later", kBerlin, 0, 0, 0, "02:30",
     "31.03.2024 01:00:00", 0, 0, "31.03.2024 03:30:00"},
    {"Berlin, spring: the day before", kBerlin, 0, 0, 0, "02:30", "30.03.2024 03:00:00", 0, 0,
     "31.03.2024 03:30:00"},
    {"Berlin, autumn: the first 02:30", kBerlin, 0, 0, 0, "02:30", "27.10.2024 02:10:00", 0, 0,
     "27.10.2024 02:30:00"},
    {"Berlin, autumn: not again in the repeated hour", kBerlin, 0, 0, 0, "02:30",
     "27.10.2024 02:10:00", 3600, 0, "28.10.2024 02:30:00"},
    {"Berlin, autumn: not again right after the reading", kBerlin, 0, 0, 0, "02:30",
     "27.10.2024 02:31:00", 0, 0, "28.10.2024 02:30:00"},
    {"Moscow-like, spring, weekly on Sunday", kMoscowLike, 1, 0, 7, "02:30", "30.03.2024 12:00:00",
     0, 0, "31.03.2024 03:30:00"},
    {"Moscow-like, autumn, monthly in the repeated hour", kMoscowLike, 2, 27, 0, "02:30",
     "27.10.2024 02:40:00", 3600, 0, "27.11.2024 02:30:00"},
};

class NextReadingTimeTest : public ::testing::TestWithParam<Case> {};

TEST_P(NextReadingTimeTest, GivesTheScheduledMoment) {
    const Case& c = GetParam();
    ZoneGuard zone(c.zone);
    const Instant now = InstantOf(Wall(c.now)) + c.nowShift;
    const auto t = NextReadingTime(Schedule(c.cycle, c.day, c.ofWeek, c.time), now, c.skip);
    ASSERT_TRUE(t);
    EXPECT_EQ(core::FormatDateTime(t->wall), c.expected);
    // The moment waited for is the one shown, and it is never behind the clock.
    EXPECT_EQ(core::FormatDateTime(WallOf(t->instant)), c.expected);
    EXPECT_GE(t->instant, now);
    // Without a language loaded the text is the Russian one, after three leading spaces.
    EXPECT_EQ(NextReadingText(*t), std::string("   Следующее считывание ") + c.expected);
}

// Test names may hold only letters, digits and underscores, so every other character of a case
// name becomes '_'; the cast to unsigned char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Cycles, NextReadingTimeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string n;
                             for (char ch : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

TEST(NextReadingTime, SettingsThatFormNoScheduleGiveNone) {
    ZoneGuard zone(kUtc);
    const Instant now = InstantOf(Wall("06.03.2024 09:00:00"));
    // Each check starts from a valid daily schedule and changes one field, so the missing result
    // can only come from that field.
    auto with = [](auto change) {
        core::Settings s = Schedule(0, 0, 0, "10:00");
        change(s);
        return s;
    };
    EXPECT_FALSE(NextReadingTime(with([](auto& s) { s.cycle = 3; }), now));
    // The comma operator runs both assignments: a weekly cycle with weekday 0, and below with 8,
    // both outside the 1 to 7 (Monday to Sunday) the weekly cases use.
    EXPECT_FALSE(NextReadingTime(with([](auto& s) { s.cycle = 1, s.ofWeek = 0; }), now));
    EXPECT_FALSE(NextReadingTime(with([](auto& s) { s.cycle = 1, s.ofWeek = 8; }), now));
    EXPECT_FALSE(NextReadingTime(with([](auto& s) { s.cycle = 2, s.day = 0; }), now));
    // A time of day beyond one day, or below zero, gives no reading time.
    EXPECT_FALSE(NextReadingTime(with([](auto& s) { s.time = 1.5; }), now));
    EXPECT_FALSE(NextReadingTime(with([](auto& s) { s.time = -0.1; }), now));
}

}  // namespace
}  // namespace tv::reading
