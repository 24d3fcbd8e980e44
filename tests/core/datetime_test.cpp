/*
 * Tests the DateTime value, a day count from 30.12.1899 whose fraction is the time of day. It
 * covers building one from checked fields, and two texts with their parsers: the display form
 * "dd.mm.yyyy hh:mm:ss" and the dati form "yyyy-mm-dd hh:mm:ss". ParseDateTime returns an empty
 * result on bad text; ParseDati returns 0.0. DatiParser is used as a callable over many rows and
 * must match ParseDati to the bit. Minute counting and the texts for durations, quantities and
 * times of day are checked too.
 */
#include "core/datetime.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace tv::core {
namespace {

// Calls value() on the result of EncodeDateTime, so refused fields stop the test instead of giving
// a silent value.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDateTime({y, mo, d, h, mi, s, ms}).value();
}

TEST(DateTime, KnownDayNumbers) {
    // Day 0 is 30.12.1899, so 1.1.1900 is day 2 and noon adds 0.5.
    EXPECT_DOUBLE_EQ(At(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(At(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(At(2000, 1, 1), 36526.0);
    EXPECT_DOUBLE_EQ(At(2000, 1, 1, 12), 36526.5);
}

TEST(DateTime, InvalidFieldsAreRefused) {
    // Each case breaks one rule: 29 February of 2023 (not a leap year), month 13, 31 April, hour
    // 24, minute 60 and day 0.
    for (const DateTimeFields& f : {DateTimeFields{2023, 2, 29}, DateTimeFields{2024, 13, 1},
                                    DateTimeFields{2024, 4, 31}, DateTimeFields{2024, 1, 1, 24},
                                    DateTimeFields{2024, 1, 1, 0, 60}, DateTimeFields{2024, 1, 0}})
        EXPECT_FALSE(EncodeDateTime(f)) << f.year << "-" << f.month << "-" << f.day;
    EXPECT_TRUE(EncodeDateTime({2024, 2, 29}));
}

struct TextCase {
    DateTime t;
    const char* display;
    const char* dati;
};

TEST(DateTime, TextsRoundTrip) {
    const TextCase cases[] = {
        {At(2024, 2, 29, 23, 59, 59), "29.02.2024 23:59:59", "2024-02-29 23:59:59"},  // leap day
        {At(2024, 3, 1), "01.03.2024 00:00:00", "2024-03-01 00:00:00"},               // midnight
        {At(1999, 12, 31, 7, 5, 3), "31.12.1999 07:05:03", "1999-12-31 07:05:03"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime(c.t), c.display);
        EXPECT_EQ(DatiText(c.t), c.dati);
        EXPECT_DOUBLE_EQ(ParseDateTime(c.display).value(), c.t);
        EXPECT_DOUBLE_EQ(ParseDati(c.dati), c.t);
        // EXPECT_EQ, not EXPECT_DOUBLE_EQ: both parsers must give the very same double.
        EXPECT_EQ(ParseDati(c.dati), ParseDateTime(c.display).value());  // to the last bit
        EXPECT_EQ(DatiToDisplay(c.dati), c.display);
    }
}

TEST(DateTime, JustBeforeMidnightRoundsToTheMillisecondNotPastIt) {
    // A time one microsecond before midnight shows as the next day's midnight, never as 23:59:60.
    const DateTime t = At(2024, 1, 1) - 1e-6 / 86400.0;
    EXPECT_EQ(FormatDateTime(t), "01.01.2024 00:00:00");
    const DateTime almost = At(2024, 1, 1, 23, 59, 59, 999);
    // The time is rounded to the millisecond and the milliseconds are then dropped, so .999 still
    // shows 23:59:59.
    EXPECT_EQ(FormatDateTime(almost), "01.01.2024 23:59:59");
}

TEST(DateTime, BadTextsGiveNothing) {
    for (const char* s : {"", "1.1.2024", "32.01.2024 00:00:00", "01.01.2024 25:00:00",
                          "01.01.2024x00:00", "aa.bb.cccc", "01.01.2024 1:2"})
        EXPECT_FALSE(ParseDateTime(s)) << s;
    for (const char* s : {"", "2024-02-30 00:00:00", "2024-01-01T00:00:00", "24-01-01 00:00:00",
                          "2024-01-01 24:00:00", "2024-01-01 10:60:00", "2024-01-01 1a:00:00",
                          "2024-01-01 10-00-00", "2024-01-01 10:00:00 "})
        EXPECT_EQ(ParseDati(s), 0.0) << s;
    // Display text may leave out the seconds.
    EXPECT_DOUBLE_EQ(ParseDateTime("05.06.2024 07:08").value(), At(2024, 6, 5, 7, 8));
}

TEST(DateTime, DatiParserOfRowsGivesWhatParseDatiGives) {
    // One parser is reused for every row. The rows step back and forth across a day boundary and
    // mix in invalid dates, so results must not depend on earlier calls.
    DatiParser parse;
    for (const char* s :
         {"2024-02-28 23:59:00", "2024-02-28 23:59:59", "2024-02-29 00:00:00",
          "2024-02-30 10:00:00", "2024-02-30 10:01:00", "2024-02-29 24:00:00", "2024-02-29 10:00",
          "2024-02-29 10:00:01", "2023-02-29 10:00:01", "2025-01-01 00:00:00"})
        EXPECT_EQ(parse(s), ParseDati(s)) << s;
    EXPECT_EQ(parse("2024-02-29 10:00:01"), At(2024, 2, 29, 10, 0, 1));
    // Every minute of a day, on the minute and between minutes, to the bit.
    for (int minute = 0; minute < 24 * 60; ++minute) {
        for (const int second : {0, 30}) {
            const std::string s =
                fmt::format("2024-03-01 {:02}:{:02}:{:02}", minute / 60, minute % 60, second);
            ASSERT_EQ(parse(s), ParseDati(s)) << s;
        }
    }
}

TEST(DateTime, WholeMinutesBetweenRoundsToMillisecondsThenTruncates) {
    const DateTime a = At(2024, 5, 1, 10, 0, 0);
    EXPECT_EQ(WholeMinutesBetween(a, At(2024, 5, 1, 10, 0, 59, 999)), 0);
    EXPECT_EQ(WholeMinutesBetween(a, At(2024, 5, 1, 10, 1, 0)), 1);
    EXPECT_EQ(WholeMinutesBetween(At(2024, 5, 1, 10, 1, 0), a), 1);  // order does not matter
    EXPECT_EQ(WholeMinutesBetween(a, At(2024, 5, 2, 10, 0, 0)), 1440);
    // A minute computed through doubles lands a hair short of 60000 ms; rounding saves it.
    EXPECT_EQ(WholeMinutesBetween(a, a + 1.0 / 1440.0 - 1e-12), 1);
}

TEST(DateTime, FormatDuration) {
    const std::pair<int64_t, const char*> cases[] = {{0, "00 мин"},      {5, "05 мин"},
                                                     {59, "59 мин"},     {60, "1 ч 00 мин"},
                                                     {65, "1 ч 05 мин"}, {1500, "25 ч 00 мин"}};
    // Below 60 only two-digit minutes are shown. From 60 on, the hours are unpadded, so 1500
    // minutes gives 25 h 00 min.
    for (const auto& [m, text] : cases) EXPECT_EQ(FormatDuration(m), text) << m;
}

TEST(DateTime, QuantitiesUseAFullStopAndOneDecimal) {
    EXPECT_EQ(FormatQuantity(12.345, " л"), "12.3 л");
    // 7.25 becomes 7.3 and -7.25 becomes -7.3. -0.04 shows as 0.0 with no sign, and NaN shows as
    // 0.0.
    EXPECT_EQ(FormatQuantity(7.25, " л"), "7.3 л");
    EXPECT_EQ(FormatQuantity(-7.25), "-7.3");
    EXPECT_EQ(FormatQuantity(-0.04, " л/ч"), "0.0 л/ч");
    EXPECT_EQ(FormatQuantity(1e9), "1000000000.0");
    EXPECT_EQ(FormatQuantity(std::numeric_limits<double>::quiet_NaN(), " л"), "0.0 л");
}

TEST(DateTime, TimeOfDay) {
    // 0.75 of a day is 18 hours.
    EXPECT_EQ(FormatTimeOfDay(0.75), "18:00:00");
    EXPECT_DOUBLE_EQ(ParseTimeOfDay("18:00").value(), 0.75);
    EXPECT_DOUBLE_EQ(ParseTimeOfDay("6:30:00").value(), 6.5 / 24.0);
    // A one-digit hour and missing seconds are accepted, but hour 24 is not.
    EXPECT_FALSE(ParseTimeOfDay("24:00"));
    EXPECT_FALSE(ParseTimeOfDay("noon"));
}

}  // namespace
}  // namespace tv::core
