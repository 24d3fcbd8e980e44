/*
 * Checks virtual sensors, which combine the series of several member sensors into one.
 * ResolveMembers turns a text of six-digit serial pieces into positions in the sensor list. A
 * VirtualParameter then names those positions, a member code that selects which series of each
 * MemberSeries is read (fuel levels, passenger presence and boardings, or temperatures), and an
 * operation, sum or mean. CombineVirtualParameter's level results match SumLevelSeries, and with
 * neither onChart nor hasReport set it returns nothing. One test feeds a combined level series to
 * FindClassicFuel to show that small refuellings of two tanks add up to one.
 */
#include "analysis/virtual_sensors.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/fuel_filter.h"
#include "analysis/fuel_findings.h"
#include "analysis/passengers.h"
#include "analysis/trips.h"
#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::TimesAt;

// Eight o'clock in minutes; From8 adds it to each offset before At.
constexpr double k0800 = 8 * 60;

// Times at 08:00 plus the given minutes.
std::vector<core::DateTime> From8(const std::vector<double>& minutes) {
    std::vector<core::DateTime> t;
    for (double m : minutes) t.push_back(At(k0800 + m));
    return t;
}

// Offsets from first to last inclusive, step apart: Steps(5, 60) gives the 13 times of kTankA and
// Steps(10, 60) the 7 times of kTankB. Whole-number steps add up exactly in double, so the last
// offset is reached.
std::vector<double> Steps(double step, double last, double first = 0) {
    std::vector<double> m;
    for (double x = first; x <= last; x += step) m.push_back(x);
    return m;
}

// Pieces are read six digits at a time, left to right, and each matching piece adds the position
// of the first sensor with that serial. "000012000034" reads 12 then 34 and gives {1, 0}, and 12
// maps to position 1 though position 2 has it too. Pieces matching no serial are dropped, a
// trailing piece shorter than six digits is ignored, and 1234567 can never match a six-digit
// piece, so only 654321 resolves.
TEST(VirtualMembers, ResolvedFromSixDigitPieces) {
    const std::vector<uint32_t> serials{34, 12, 12, 1234567, 654321};
    struct Case {
        const char* name;
        const char* list;
        std::vector<size_t> members;
    };
    const Case cases[] = {
        {"list order, not sensor order", "000012000034", {1, 0}},
        {"a removed sensor is skipped", "000099000034", {0}},
        {"the first of equal serials", "000012", {1}},
        {"a serial of seven digits matches no piece", "123456654321", {4}},
        {"a short piece at the end is ignored", "00003400001", {0}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveMembers(c.list, serials), c.members);
    }
    // 300 pieces of the same serial; the result stops at kMaxVirtualMembers entries.
    std::string many;
    for (int i = 0; i < 300; ++i) many += "000034";
    EXPECT_EQ(ResolveMembers(many, serials).size(), kMaxVirtualMembers);
}

// Tank A every 5 minutes, tank B every 10 minutes, both from 08:00 to 09:00.
const std::vector<float> kTankA{100, 98, 97, 95, 94, 94, 90, 88, 87, 85, 84, 83, 80};
// A check of two sums. At 08:05 A reads 98 and B lies between 60 at 08:00 and 40 at 08:10, mean
// 50, so the sum is 148. At 08:25 A reads 94 and B's neighbours 40 and 50 give 45, so the sum is
// 139.
const std::vector<float> kTankB{60, 40, 40, 50, 30, 30, 20};
// Worked out by hand: at 08:05, 08:15 ... A plus the mean of B's neighbours.
const std::vector<float> kTankSum{160, 148, 137, 135, 134, 139, 140, 128, 117, 115, 114, 108, 100};

// The sum comes out on A's five-minute times whichever argument A is, because the swapped call
// must match the first result exactly.
TEST(VirtualFuel, TwoTanksAtFiveAndTenMinutes) {
    const auto tA = From8(Steps(5, 60));
    const auto tB = From8(Steps(10, 60));
    const auto sum = SumLevelSeries({tA, kTankA}, {tB, kTankB});
    EXPECT_EQ(sum.times, tA);
    EXPECT_EQ(sum.values, kTankSum);
    // The sum does not depend on which tank comes first.
    EXPECT_EQ(SumLevelSeries({tB, kTankB}, {tA, kTankA}), sum);
}

// The mean divides by the members that have levels. Sensor 1 has no samples and sensor 3 has times
// but no levels, so four listed members give kTankSum / 2. A level result leaves presence empty.
TEST(VirtualFuel, MeanLeavesOutMembersWithoutSamples) {
    const auto tA = From8(Steps(5, 60));
    const auto tB = From8(Steps(10, 60));
    std::vector<MemberSeries> sensors(4);
    sensors[0] = {.times = tA, .levels = kTankA};
    sensors[2] = {.times = tB, .levels = kTankB};
    // Sensor 1 has no samples in the period; sensor 3 has times but its levels were not loaded.
    sensors[3].times = tA;
    VirtualParameter p;
    p.members = {0, 1, 2, 3};
    p.memberCode = 11;
    p.onChart = true;
    p.operation = kVirtualMean;
    const auto mean = CombineVirtualParameter(p, sensors);
    ASSERT_EQ(mean.size(), kTankSum.size());
    for (size_t k = 0; k < kTankSum.size(); ++k) EXPECT_FLOAT_EQ(mean.levels[k], kTankSum[k] / 2);
    EXPECT_TRUE(mean.presence.empty());

    p.operation = kVirtualSum;
    EXPECT_EQ(CombineVirtualParameter(p, sensors).levels, kTankSum);

    // One member with samples: its own series.
    p.members = {1, 2};
    // With members {1, 2}, only sensor 2 has samples, so the result is its own times and levels
    // unchanged.
    const auto one = CombineVirtualParameter(p, sensors);
    EXPECT_EQ(one.times, tB);
    EXPECT_EQ(one.levels, kTankB);

    // Neither on the chart nor in a report: nothing to combine.
    p.onChart = false;
    EXPECT_TRUE(CombineVirtualParameter(p, sensors).empty());
}

TEST(VirtualFuel, LevelSums) {
    struct Case {
        const char* name;
        std::vector<double> minutesA;
        std::vector<float> a;
        std::vector<double> minutesB;
        std::vector<float> b;
        std::vector<double> minutes;
        std::vector<float> sum;
    };
    // G is the absent-level marker, kept short so the tables stay readable.
    constexpr float G = kLevelGap;
    // Traced cases. In the second case A starts at −3 and B at 0, and the sum starts at 10, the
    // first ten-minute mark both reach: 5 + 100 = 105, then 6 + 100 = 106 at 20. An absent A level
    // holds 100, giving 150 at 10. Before A's first level the sum is G, and the −1 at 10 is not
    // taken as that first level. In the interpolation case B holds 60 after its G, so adding A's 1
    // gives 61 at 0, 5 and 10.
    const Case cases[] = {
        {"same ten-minute marks: sample by sample",
         {0, 10, 20},
         {1, 2, 3},
         {0, 10, 20},
         {10, 20, 30},
         {0, 10, 20},
         {11, 22, 33}},
        {"the one behind skips to its next ten-minute mark",
         {-3, 3, 10, 20},
         {1, 1, 5, 6},
         {0, 10, 20},
         {100, 100, 100},
         {10, 20},
         {105, 106}},
        {"never on a common mark: empty", {0, 10}, {1, 1}, {5, 15}, {1, 1}, {}, {}},
        {"a common start off the marks needs no skipping",
         {3, 8},
         {1, 2},
         {3, 8},
         {1, 1},
         {3, 8},
         {2, 3}},
        {"an absent level holds the last one",
         {0, 10, 20},
         {100, G, 90},
         {0, 10, 20},
         {50, 50, 50},
         {0, 10, 20},
         {150, 150, 140}},
        {"before a series' first level the sum is absent",
         {0, 10, 20},
         {G, -1, 100},
         {0, 10, 20},
         {50, 50, 50},
         {0, 10, 20},
         {G, G, 150}},
        {"interpolation towards a held level",
         {0, 5, 10},
         {1, 1, 1},
         {0, 10},
         {60, G},
         {0, 5, 10},
         {61, 61, 61}},
        {"the shorter series ends the sum",
         {0, 10, 20, 30},
         {1, 1, 1, 1},
         {0, 10},
         {1, 1},
         {0, 10},
         {2, 2}},
        {"one series empty", {0}, {1}, {}, {}, {}, {}},
    };
    // From8 shifts inputs and expected times alike, so the cases read in minutes after 08:00.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tA = From8(c.minutesA);
        const auto tB = From8(c.minutesB);
        const auto got = SumLevelSeries({tA, c.a}, {tB, c.b});
        EXPECT_EQ(got.times, From8(c.minutes));
        EXPECT_EQ(got.values, c.sum);
    }
}

// Both tanks step up by 10 between the 08:20 and 08:30 samples, so the summed series goes 120,
// 120, 120, 140. FindClassicFuel then reports one refuelling of 20 from 08:20 to 08:30 and no
// drain. Only hasReport is set, and the operation is left at its default, which the temperature
// tests show to be a sum.
TEST(VirtualFuel, ReportsOfTheSumFindTheRefuellingOfBothTanks) {
    // Each tank takes 10 l at 08:20: too little for a refuelling alone, 20 l together.
    const auto t = From8(Steps(10, 60));
    const std::vector<float> a{50, 50, 50, 60, 60, 60, 60};
    const std::vector<float> b{70, 70, 70, 80, 80, 80, 80};
    std::vector<MemberSeries> sensors{{.times = t, .levels = a}, {.times = t, .levels = b}};
    VirtualParameter p;
    p.members = {0, 1};
    p.memberCode = 14;
    p.hasReport = true;
    p.title = "Оба бака";
    const auto sum = CombineVirtualParameter(p, sensors);
    const FuelFindings found = FindClassicFuel(sum.levels, sum.times, FuelSettings{}, 0.0);
    ASSERT_EQ(found.refuels.size(), 1u);
    EXPECT_DOUBLE_EQ(found.refuels[0].start, At(k0800 + 20));
    EXPECT_DOUBLE_EQ(found.refuels[0].end, At(k0800 + 30));
    EXPECT_NEAR(found.refuels[0].volume, 20.0, 0.05);
    EXPECT_TRUE(found.drains.empty());
}

// Merged times start at B's first time, 5, and include each later time of either series. At 5, A
// holds 1 from 0 and B is 0, so the sum is 1; at 10 both are 0; at 20 the sum is 1 + 1 = 2. Counts
// trace the same way: 1 + 0, 1 + 0, 2 + 1.
TEST(VirtualPassengers, StepSumsWalkBothSeriesInTimeOrder) {
    // A: 1 at 0, 0 at 10, 1 at 20; B: 0 at 5, 1 at 20. Nothing before B's first value.
    const auto tA = From8({0, 10, 20});
    const auto tB = From8({5, 20});
    const std::vector<uint8_t> a{1, 0, 1}, b{0, 1};
    const auto presence = SumPresenceSeries({tA, a}, {tB, b});
    EXPECT_EQ(presence.times, From8({5, 10, 20}));
    EXPECT_EQ(presence.values, (std::vector<uint8_t>{1, 0, 2}));

    const std::vector<uint32_t> ca{1, 1, 2}, cb{0, 1};
    const auto counts = SumCountSeries({tA, ca}, {tB, cb});
    EXPECT_EQ(counts.times, From8({5, 10, 20}));
    EXPECT_EQ(counts.values, (std::vector<uint32_t>{1, 1, 3}));

    // A series whose last time lies before its first is not walked.
    const auto backwards = From8({10, 0});
    const std::vector<uint8_t> two{1, 1};
    // A backwards series gives an empty result even paired with the valid A, and so do two empty
    // series.
    EXPECT_EQ(SumPresenceSeries({backwards, two}, {tA, a}).size(), 0u);
    EXPECT_EQ(SumPresenceSeries({}, {}).size(), 0u);
}

// Both sensors share four times, so presence sums column by column: 1+0, 0+1, 1+1, 1+0. Each
// boardings series comes from CountBoardings of its presence series and is summed the same way.
TEST(VirtualPassengers, CombinedPresenceAndBoardings) {
    const auto t0 = From8({0, 10, 20, 30});
    const auto t1 = From8({0, 10, 20, 30});
    const std::vector<uint8_t> p0{1, 0, 1, 1}, p1{0, 1, 1, 0};
    const auto c0 = CountBoardings(p0);
    const auto c1 = CountBoardings(p1);
    std::vector<MemberSeries> sensors(2);
    sensors[0] = {.times = t0, .presence = p0, .boardings = c0};
    sensors[1] = {.times = t1, .presence = p1, .boardings = c1};
    VirtualParameter p;
    p.members = {0, 1};
    p.memberCode = 19;
    p.onChart = true;
    p.parameter = kVirtualPresent;
    EXPECT_EQ(CombineVirtualParameter(p, sensors).presence, (std::vector<uint8_t>{1, 1, 2, 1}));
    p.parameter = kVirtualBoardings;
    EXPECT_EQ(CombineVirtualParameter(p, sensors).counts, (std::vector<uint32_t>{1, 2, 3, 3}));
    // Parameter 3 is neither presence nor boardings, so nothing is combined. Yet VirtualBoardings
    // still returns 3, the last value of the summed boardings.
    p.parameter = 3;
    EXPECT_TRUE(CombineVirtualParameter(p, sensors).empty());
    EXPECT_EQ(VirtualBoardings(p, sensors), 3u);
}

// Temperatures of code 51 are summed in int8_t. B has no value at 0, so it counts as 0 there and
// the sum is 20; at 5 the sum is 20 + (−5) = 15. Doubling 100 gives 200, which wraps to 200 − 256
// = −56, and −200 wraps to 56.
TEST(VirtualTemperature, SumStartsFromZeroAndWrapsInAByte) {
    const auto sumOf = [](std::vector<MemberSeries> sensors) {
        VirtualParameter p;
        p.members = {0, 1};
        p.memberCode = 51;
        p.onChart = true;
        return CombineVirtualParameter(p, sensors);
    };
    const auto tA = From8({0, 10});
    const auto tB = From8({5});
    const std::vector<int8_t> a{20, 22}, b{-5};
    const auto sum = sumOf({{.times = tA, .temperatures = a}, {.times = tB, .temperatures = b}});
    EXPECT_EQ(sum.times, From8({0, 5}));
    EXPECT_EQ(sum.temperatures, (std::vector<int8_t>{20, 15}));

    const auto t = From8({0});
    const std::vector<int8_t> hot{100}, cold{-100};
    EXPECT_EQ(
        sumOf({{.times = t, .temperatures = hot}, {.times = t, .temperatures = hot}}).temperatures,
        (std::vector<int8_t>{-56}));
    EXPECT_EQ(sumOf({{.times = t, .temperatures = cold}, {.times = t, .temperatures = cold}})
                  .temperatures,
              (std::vector<int8_t>{56}));
}

// With three probes of 100 the sum 300 wraps to 44, yet the mean stays 100. So the mean is taken
// from the full total (300 / 3), not from the wrapped byte.
TEST(VirtualTemperature, MeanOfThreeProbes) {
    const auto t = From8({0, 10});
    struct Case {
        const char* name;
        int8_t each;
        int8_t sum;
        int8_t mean;
    };
    const Case cases[] = {
        {"-10 °C each", -10, -30, -10},
        {"a sum that wraps still has its true mean", 100, 44, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int8_t> v{c.each, c.each};
        std::vector<MemberSeries> sensors(3);
        for (auto& s : sensors) {
            s.times = t;
            s.temperatures = v;
        }
        VirtualParameter p;
        p.members = {0, 1, 2};
        p.memberCode = 51;
        p.onChart = true;
        EXPECT_EQ(CombineVirtualParameter(p, sensors).temperatures,
                  (std::vector<int8_t>{c.sum, c.sum}));
        p.operation = kVirtualMean;
        EXPECT_EQ(CombineVirtualParameter(p, sensors).temperatures,
                  (std::vector<int8_t>{c.mean, c.mean}));
    }
}

// (−7 + 0) / 2 = −3.5 comes out as −3: the mean truncates toward zero, as C++ integer division
// does, rather than rounding down to −4.
TEST(VirtualTemperature, MeanTruncatesTowardZero) {
    const auto t = From8({0});
    const std::vector<int8_t> a{-7}, b{0};
    std::vector<MemberSeries> sensors(2);
    sensors[0].times = sensors[1].times = t;
    sensors[0].temperatures = a;
    sensors[1].temperatures = b;
    VirtualParameter p;
    p.members = {0, 1};
    p.memberCode = 28;
    p.hasReport = true;
    p.operation = kVirtualMean;
    EXPECT_EQ(CombineVirtualParameter(p, sensors).temperatures, (std::vector<int8_t>{-3}));
}

// Member code 42 selects a kind whose series this sensor does not have, so nothing is combined.
// Code 11 reads the levels, and with member 7 empty it returns them unchanged.
TEST(VirtualSensors, MembersOfAnotherKindGiveNothing) {
    const auto t = From8({0});
    const std::vector<float> levels{10};
    std::vector<MemberSeries> sensors{{.times = t, .levels = levels}};
    VirtualParameter p;
    p.members = {0, 7};  // 7: a position past the list counts as a member without samples
    p.memberCode = 42;
    p.onChart = true;
    EXPECT_TRUE(CombineVirtualParameter(p, sensors).empty());
    p.memberCode = 11;
    EXPECT_EQ(CombineVirtualParameter(p, sensors).levels, levels);
}

}  // namespace
}  // namespace tv::analysis
