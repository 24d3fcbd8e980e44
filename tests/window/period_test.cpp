#include "window/period.h"

#include <gtest/gtest.h>

#include "support/in_english.h"

namespace tv::window {
namespace {

core::DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return core::EncodeDateTime({y, mo, d, h, mi, s, 0}).value();
}

TEST(ParsePeriodText, AcceptsOnlyTextsThatReadBackExactly) {
    struct Case {
        const char* text;
        std::optional<core::DateTime> moment;
    } cases[] = {
        {"5.03.2021", At(2021, 3, 5)},
        {"05.03.2021", At(2021, 3, 5)},
        {"05.03.2021 07:08", At(2021, 3, 5, 7, 8)},
        {"05.03.2021 07:08:09", At(2021, 3, 5, 7, 8, 9)},
        {"31.12.2100 23:59:59", At(2100, 12, 31, 23, 59, 59)},
        {"01.01.1986", At(1986, 1, 1)},
        {"29.02.2024", At(2024, 2, 29)},
        // Refused: impossible hours and dates, years out of range, short fields, other separators.
        {"05.03.2021 24:00", std::nullopt},
        {"05.03.2021 23:60", std::nullopt},
        {"05.03.2021 23:59:60", std::nullopt},
        {"31.02.2021", std::nullopt},
        {"29.02.2023", std::nullopt},
        {"05.03.1985", std::nullopt},
        {"05.03.2101", std::nullopt},
        {"05.3.2021", std::nullopt},
        {"05.03.2021 7:08", std::nullopt},
        {"05/03/2021", std::nullopt},
        {"05.03.2021 07-08", std::nullopt},
        {"05.03.2021 07:08:0", std::nullopt},
        {"05.03.2021 ", std::nullopt},
        {"0.03.2021", std::nullopt},
        {"", std::nullopt},
        {"5", std::nullopt},
        {"н/д", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = ParsePeriodText(c.text);
        ASSERT_EQ(got.has_value(), c.moment.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.moment);
        }
    }
}

TEST(PresetStart, DayWeekTwoWeeksAndMonthStartAtMidnight) {
    struct Case {
        const char* what;
        int choice;
        core::DateTime now;
        core::DateTime start;
    } cases[] = {
        // The day starts at today's midnight, not 24 hours ago.
        {"day", kPeriodDay, At(2024, 5, 15, 13, 30), At(2024, 5, 15)},
        // A week chosen on a Monday starts that day; on a Sunday six days earlier.
        {"week on Monday", kPeriodWeek, At(2024, 5, 13, 9, 0), At(2024, 5, 13)},
        {"week on Sunday", kPeriodWeek, At(2024, 5, 19, 23, 59), At(2024, 5, 13)},
        {"week on Wednesday across a month", kPeriodWeek, At(2024, 5, 1, 8, 0), At(2024, 4, 29)},
        {"two weeks", kPeriodTwoWeeks, At(2024, 5, 15, 10, 0), At(2024, 5, 6)},
        {"month", kPeriodMonth, At(2024, 2, 29, 18, 0), At(2024, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(PresetStart(c.choice, c.now).value(), c.start);
    }
    EXPECT_FALSE(PresetStart(kPeriodFree, At(2024, 5, 15)));
    EXPECT_EQ(DayOfWeek(At(1900, 1, 1)), 0);  // a Monday
    EXPECT_EQ(ValidPeriodChoice(7), kPeriodDay);
    EXPECT_EQ(ValidPeriodChoice(0), kPeriodFree);
}

// The names say what each choice covers, in either language: on Wednesday 15 May the day is that
// day from midnight, the week from Monday 13 May, two weeks from Monday 6 May, the month from 1
// May.
TEST(PeriodChoiceName, EachPresetIsNamedForWhatItCovers) {
    const core::DateTime wednesday = At(2024, 5, 15, 13, 30);
    struct Case {
        int choice;
        const char* russian;
        const char* english;
        std::optional<core::DateTime> start;
    } cases[] = {
        {kPeriodFree, "Произвольный", "Custom", std::nullopt},
        {kPeriodDay, "Сегодня", "Today", At(2024, 5, 15)},
        {kPeriodWeek, "Текущая неделя", "This week", At(2024, 5, 13)},
        {kPeriodTwoWeeks, "Текущая и прошлая неделя", "This week and last", At(2024, 5, 6)},
        {kPeriodMonth, "Текущий месяц", "This month", At(2024, 5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(PeriodChoiceName(c.choice), c.russian);
        EXPECT_EQ(PresetStart(c.choice, wednesday), c.start);
    }
    EXPECT_EQ(PeriodChoiceName(9), "Сегодня");  // a stored choice out of range is the day
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    for (const Case& c : cases) EXPECT_EQ(PeriodChoiceName(c.choice), c.english);
}

}  // namespace
}  // namespace tv::window
