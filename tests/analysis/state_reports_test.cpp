/*
 * Checks the state-report helpers against hand-built series. Each case gives state bytes with
 * sample times in minutes after a fixed base, which `TimesAt` turns into date-times. The tests
 * cover four things: which state table a sensor kind's bit feeds, how one bit splits into on and
 * off intervals with minute totals, jammer activity intervals, and the times of container unloads.
 * Expected times go through `At` as well, so both sides are compared in the same units.
 */
#include "analysis/state_reports.h"

#include <gtest/gtest.h>

#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::TimesAt;

TEST(StateReports, EachKindsBitsGoToTheirOwnTables) {
    using K = core::SensorKind;
    using T = StateTable;
    struct Case {
        K kind;
        // An empty optional means that bit of that kind feeds no table; the jammer and fuel-level
        // kinds feed none at all.
        std::vector<std::optional<T>> byBit;  // bits 0 to 3
    };
    const Case cases[] = {
        {K::kTilt, {T::kTiltOutput1, T::kTiltOutput2, {}, {}}},
        {K::kExcavator, {T::kTiltOutput1, T::kTiltOutput2, {}, {}}},
        {K::kTemperature, {T::kTemperatureOutput1, T::kTemperatureOutput2, {}, {}}},
        {K::kRotation, {T::kRotationOutput1, T::kRotationOutput2, {}, {}}},
        {K::kEngineHours, {T::kEngineHoursOutput, {}, {}, {}}},
        {K::kDiscreteInput,
         {T::kDiscreteOutput1, T::kDiscreteOutput2, T::kDiscreteInput1, T::kDiscreteInput2}},
        {K::kJammerDetector, {{}, {}, {}, {}}},
        {K::kFuelLevel, {{}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        for (int bit = 0; bit < 4; ++bit)
            EXPECT_EQ(StateTableFor(c.kind, bit), c.byBit[bit]) << bit;
        // Bit 4 is past every mapping, so it yields no table for any kind.
        EXPECT_EQ(StateTableFor(c.kind, 4), std::nullopt);
    }
}

// Each interval runs from a change to the next change. The last one ends at the last sample, so it
// has zero length when the state changes there. Totals add whole minutes per interval: in "changes
// at every sample" the off intervals 0–2 and 5–9 give 6 and the on interval 2–5 gives 3.
TEST(StateReports, IntervalsOfOneBit) {
    struct Iv {
        double start;
        double end;
        bool on;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> states;
        std::vector<double> minutes;
        int bit;
        std::vector<Iv> expected;
        // Whole minutes in on intervals; `off` is the same for off intervals.
        int64_t on;
        int64_t off;
    };
    const Case cases[] = {
        {"never changes: one interval over the whole series",
         {1, 1, 1},
         {0, 7, 30},
         0,
         {{0, 30, true}},
         30,
         0},
        {"changes at every sample",
         {0, 1, 0, 1},
         {0, 2, 5, 9},
         0,
         {{0, 2, false}, {2, 5, true}, {5, 9, false}, {9, 9, true}},
         3,
         6},
        {"ends on a change at the last sample",
         {0, 0, 1},
         {0, 5, 7},
         0,
         {{0, 7, false}, {7, 7, true}},
         0,
         7},
        {"only the asked bit counts",
         {0b0001, 0b0011, 0b0010, 0b1000},
         {0, 1, 2, 3},
         1,
         {{0, 1, false}, {1, 3, true}, {3, 3, false}},
         2,
         1},
        {"input 2",
         {0b1000, 0b0111, 0b1000},
         {0, 10, 20},
         kInput2Bit,
         {{0, 10, true}, {10, 20, false}, {20, 20, true}},
         10,
         10},
        {"one sample", {4}, {3}, kInput1Bit, {{3, 3, true}}, 0, 0},
        {"a bit outside the byte is never set", {0xFF, 0xFF}, {0, 1}, 9, {{0, 1, false}}, 0, 1},
        {"whole minutes per interval, not of the sum",
         {1, 0, 1},
         {0, 1.5, 3},
         0,
         {{0, 1.5, true}, {1.5, 3, false}, {3, 3, true}},
         1,
         1},
        {"empty", {}, {}, 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The totals are checked after the intervals, so a wrong split shows first as an interval
        // mismatch.
        const auto got = FindStateIntervals(c.states, TimesAt(c.minutes), c.bit);
        // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
        ASSERT_EQ(got.intervals.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(got.intervals[i].start, At(c.expected[i].start)) << i;
            EXPECT_DOUBLE_EQ(got.intervals[i].end, At(c.expected[i].end)) << i;
            EXPECT_EQ(got.intervals[i].on, c.expected[i].on) << i;
        }
        EXPECT_EQ(got.onMinutes, c.on);
        EXPECT_EQ(got.offMinutes, c.off);
    }
}

// Any non-zero byte is active. An activity ends at the first zero sample, or at the last sample if
// it is still active. In the first case, states 1 and 3 at minutes 1–2 with a zero at minute 3
// give 1 to 3, so 2 minutes. An activity that begins only at the last sample sets `reported` but
// gives no interval. Half a minute counts as 0.
TEST(Jammer, ActivityIntervals) {
    struct Iv {
        double start;
        double end;
        int64_t minutes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> states;
        std::vector<double> minutes;
        bool reported;
        std::vector<Iv> intervals;
    };
    const Case cases[] = {
        {"two activities, any non-zero state",
         {0, 1, 3, 0, 0, 7, 0},
         {0, 1, 2, 3, 4, 5, 6},
         true,
         {{1, 3, 2}, {5, 6, 1}}},
        {"shorter than a minute", {1, 0}, {0, 0.5}, true, {{0, 0.5, 0}}},
        {"still active at the end: up to the last sample", {0, 1, 1}, {0, 10, 75}, true,
         {{10, 75, 65}}},
        {"begins at the last sample: reported, but no interval", {0, 0, 1}, {0, 1, 2}, true, {}},
        {"never active", {0, 0}, {0, 1}, false, {}},
        {"no samples", {}, {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JammerActivity got = FindJammerActivity(c.states, TimesAt(c.minutes));
        EXPECT_EQ(got.reported, c.reported);
        ASSERT_EQ(got.intervals.size(), c.intervals.size());
        for (size_t i = 0; i < c.intervals.size(); ++i) {
            EXPECT_DOUBLE_EQ(got.intervals[i].start, At(c.intervals[i].start)) << i;
            EXPECT_DOUBLE_EQ(got.intervals[i].end, At(c.intervals[i].end)) << i;
            EXPECT_EQ(got.intervals[i].minutes, c.intervals[i].minutes) << i;
            // Jammer intervals reuse the state-interval type, and each one is marked on.
            EXPECT_TRUE(got.intervals[i].on) << i;
        }
    }
}

// The value of the byte does not matter: states 0, 2, 0, 1 at minutes 0–3 give unloads at minutes
// 1 and 3, and a lone zero gives none.
TEST(Containers, EveryNonZeroStateIsAnUnload) {
    EXPECT_EQ(FindContainerUnloads(std::vector<uint8_t>{0, 2, 0, 1}, TimesAt({0, 1, 2, 3})),
              TimesAt({1, 3}));
    EXPECT_TRUE(FindContainerUnloads(std::vector<uint8_t>{0}, TimesAt({0})).empty());
}

}  // namespace
}  // namespace tv::analysis
