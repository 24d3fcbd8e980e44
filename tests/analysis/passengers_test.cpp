#include "analysis/passengers.h"

#include <gtest/gtest.h>

#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::Cells;
using test::TimesAt;

TEST(Passengers, DebounceWipesOutAChangeFollowedTooSoon) {
    struct Case {
        const char* name;
        std::vector<double> raw;
        std::vector<double> minutes;
        int psgInt;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"a record 2 minutes after the previous one, PsgInt 5",
         {0, 1, 0},
         {0, 10, 12},
         5,
         {0, 0, 0}},
        {"the same record 5 minutes later stays", {0, 1, 0}, {0, 10, 15}, 5, {0, 1, 0}},
        {"one whole minute is not below PsgInt 1", {0, 1, 0}, {0, 1, 2}, 1, {0, 1, 0}},
        {"59 seconds is", {0, 1, 0}, {0, 1, 1 + 59.0 / 60}, 1, {0, 0, 0}},
        {"the first two records are never compared", {0, 1}, {0, 1}, 5, {0, 1}},
        {"a burst follows the state before it",
         {1, 0, 1, 0, 0},
         {0, 10, 11, 12, 30},
         5,
         {1, 1, 1, 1, 0}},
        {"stored reals are truncated", {0.0, 1.9, 0.4}, {0, 10, 20}, 1, {0, 1, 0}},
        {"PsgInt 0 keeps everything", {1, 0, 1}, {0, 0, 0}, 0, {1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DebouncePassengers(c.raw, TimesAt(c.minutes), c.psgInt), c.expected);
    }
}

TEST(Passengers, BoardingsCountRisesFromAbsent) {
    EXPECT_EQ(CountBoardings(std::vector<uint8_t>{1, 1, 0, 1, 0, 0, 1}),
              (std::vector<uint32_t>{1, 1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(CountBoardings(std::vector<uint8_t>{0, 0, 1}), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_TRUE(CountBoardings({}).empty());
}

TEST(Passengers, PresenceListsClosedIntervalsAndCountsTheOpenOne) {
    // PsgInt 1 and records ten minutes apart: nothing is debounced.
    const auto times = TimesAt({0, 10, 20, 30});
    const auto presence = DebouncePassengers(std::vector<double>{1, 1, 0, 1}, times, 1);
    ReportTable t({"Начало", "Конец", "Продолжительность"});
    const ReportPeriod period{At(0), At(24 * 60 + 75)};
    EXPECT_EQ(ListPassengerPresence(t, presence, times, "Салон", period), 2u);
    ASSERT_EQ(t.rowCount(), 4u);
    EXPECT_EQ(Cells(t, 1), (std::vector<std::string>{"15.03.2024 00:00:00", "16.03.2024 01:15:00",
                                                     "25 ч 15 мин"}));
    EXPECT_TRUE(t.row(2).joined);
    EXPECT_EQ(t.row(2).colour, kGreenHeader);
    EXPECT_EQ(t.cell(2, 0), "Салон (пассажиров за период - 2)");
    EXPECT_EQ(Cells(t, 3),
              (std::vector<std::string>{"15.03.2024 00:00:00", "15.03.2024 00:20:00", "20 мин"}));
    EXPECT_EQ(CountBoardings(presence).back(), 2u);

    // A second sensor: no second period row, its own section and intervals.
    const std::vector<uint8_t> second{0, 1, 0};
    EXPECT_EQ(ListPassengerPresence(t, second, TimesAt({0, 5, 6}), "Задняя дверь", period), 1u);
    ASSERT_EQ(t.rowCount(), 6u);
    EXPECT_EQ(t.cell(4, 0), "Задняя дверь (пассажиров за период - 1)");
    EXPECT_EQ(t.cell(5, 2), "01 мин");
}

TEST(Passengers, NobodyGivesATitleWithZero) {
    ReportTable t({"Начало", "Конец", "Продолжительность"});
    EXPECT_EQ(ListPassengerPresence(t, std::vector<uint8_t>{0, 0}, TimesAt({0, 1}), "Салон",
                                    ReportPeriod{At(0), At(1)}),
              0u);
    ASSERT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(t.cell(2, 0), "Салон (пассажиров за период - 0)");
}

}  // namespace
}  // namespace tv::analysis
