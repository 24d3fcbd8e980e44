/*
 * Tests the passenger chain. DebouncePassengers truncates raw readings to whole states and wipes
 * out a change that another record follows too soon. CountBoardings keeps a running count of rises
 * to 1. FindPassengerPresence lists ended presence intervals with their whole minutes and counts
 * boardings, including one still open.
 */
#include "analysis/passengers.h"

#include <gtest/gtest.h>

#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::TimesAt;

TEST(Passengers, DebounceWipesOutAChangeFollowedTooSoon) {
    struct Case {
        const char* name;
        std::vector<double> raw;
        std::vector<double> minutes;
        int psgInt;
        std::vector<uint8_t> expected;
    };
    // The limit is strict and measured in fractional minutes: a gap of exactly PsgInt keeps the
    // change, while 59 seconds under PsgInt 1 wipes it out.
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
    // A leading 1 counts as a boarding from absent, and the rises at indices 3 and 6 bring the
    // count to 2 and then 3.
    EXPECT_EQ(CountBoardings(std::vector<uint8_t>{1, 1, 0, 1, 0, 0, 1}),
              (std::vector<uint32_t>{1, 1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(CountBoardings(std::vector<uint8_t>{0, 0, 1}), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_TRUE(CountBoardings({}).empty());
}

TEST(Passengers, PresenceListsEndedIntervalsAndCountsTheOpenOne) {
    // PsgInt 1 and records ten minutes apart: nothing is debounced.
    const auto times = TimesAt({0, 10, 20, 30});
    const auto presence = DebouncePassengers(std::vector<double>{1, 1, 0, 1}, times, 1);
    // States 1,1,0,1: the interval from minute 0 ends at the fall at 20, lasting 20 minutes. The
    // one opened at 30 counts as a boarding but is not listed as ended.
    const PassengerPresence found = FindPassengerPresence(presence, times);
    EXPECT_EQ(found.boardings, 2u);
    ASSERT_EQ(found.ended.size(), 1u);
    EXPECT_DOUBLE_EQ(found.ended[0].start, At(0));
    EXPECT_DOUBLE_EQ(found.ended[0].end, At(20));
    EXPECT_EQ(found.ended[0].minutes, 20);
    EXPECT_EQ(CountBoardings(presence).back(), 2u);

    // Present only at minute 5 and absent again at 6, which makes an ended interval of 1 minute.
    const PassengerPresence second =
        FindPassengerPresence(std::vector<uint8_t>{0, 1, 0}, TimesAt({0, 5, 6}));
    EXPECT_EQ(second.boardings, 1u);
    ASSERT_EQ(second.ended.size(), 1u);
    EXPECT_EQ(second.ended[0].minutes, 1);
}

TEST(Passengers, NobodyBoardsNothingEnds) {
    const PassengerPresence found =
        FindPassengerPresence(std::vector<uint8_t>{0, 0}, TimesAt({0, 1}));
    EXPECT_EQ(found.boardings, 0u);
    EXPECT_TRUE(found.ended.empty());
}

}  // namespace
}  // namespace tv::analysis
