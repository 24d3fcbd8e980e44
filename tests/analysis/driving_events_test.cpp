/*
 * Tests that turn per-sample driving-event counters into totals, and emergency codes into overturn
 * times. A counter is summed per counting interval: each interval's last value counts once, and
 * absent samples neither end nor reset an interval.
 */
#include "analysis/driving_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::TimesAt;

// X marks an absent counter sample in the cases.
constexpr uint16_t X = kNoCounter;

TEST(DrivingEvents, TotalAddsWhatEachCountingIntervalReached) {
    struct Case {
        const char* name;
        std::vector<uint16_t> counter;
        uint64_t total;
    };
    // A value below the previous present one closes an interval. For {6, 1, 4, 2, 2, 3}, intervals
    // close at 6 and at 4, the last reaches 3, and the total is 13.
    const Case cases[] = {
        {"reset in the middle; the last sample counts too", {3, 5, 0, 2, 7}, 5 + 7},
        {"all absent", {X, X, X}, 0},
        {"empty", {}, 0},
        {"one sample", {9}, 9},
        {"absent samples neither reset nor end an interval", {4, X, 0, X, 3}, 4 + 3},
        {"two resets in a row add nothing twice", {2, 0, 0, 5}, 2 + 5},
        {"the full range of a counter", {65534, 0, 65534}, 2 * 65534},
        // The 0 of a restart falls between two records more often than not.
        {"a restart without a stored 0", {3, 5, 2, 7}, 5 + 7},
        {"restarts without a 0, one after another", {6, 1, 4, 2, 2, 3}, 6 + 4 + 3},
        {"an equal value is the same interval", {5, 5, X, 5}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TotalDrivingEvents(c.counter), c.total);
    }
}

TEST(DrivingEvents, TotalsOfTheFourCountersInCounterOrder) {
    std::array<std::vector<uint16_t>, kCounterCount> counters;
    counters[kPotholes] = {1, 2, 0, 1};
    counters[kAccelerations] = {X, X};
    counters[kTurns] = {0, 3};
    // Potholes {1, 2, 0, 1} give 2 + 1 and turns {0, 3} give 3; an all-absent counter and an empty
    // one give 0.
    EXPECT_EQ(DrivingEventTotals(counters), (std::array<uint64_t, kCounterCount>{3, 0, 0, 3}));
}

TEST(Overturns, OnlyTheOverturnCodeCounts) {
    // 0 nothing, 255 no record, 2 another emergency: none of them is an overturn.
    const std::vector<uint8_t> codes{0, 1, 255, 2, 1};
    // Only code 1 counts, so the result is the times of the second and fifth samples.
    EXPECT_EQ(FindOverturns(codes, TimesAt({0, 1, 2, 3, 4})), TimesAt({1, 4}));
    EXPECT_TRUE(FindOverturns(std::vector<uint8_t>{0, 255}, TimesAt({0, 1})).empty());
    // A code without its time is not read.
    EXPECT_TRUE(FindOverturns(std::vector<uint8_t>{1}, {}).empty());
}

}  // namespace
}  // namespace tv::analysis
