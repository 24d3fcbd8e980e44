/*
 * Checks how FindTripsAndStops cuts a per-sample movement series into trip and stop spans, and how
 * MeasureTripsAndStops adds the fuel used in each span from a level series. Inputs are built from
 * minute offsets. Minutes and Repeat make the offsets and the movement runs, TimesAt and Times
 * turn them into sample times, and At turns an expected minute into the value compared with each
 * span's start and end. The parameterised cases compare every span. The named tests check the
 * totals, the longest spans and the fuel and movement flags.
 */
#include "analysis/trips.h"

#include <gtest/gtest.h>

#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::Times;
using test::TimesAt;

// Expected span in minutes after the first sample; ExpectSpans passes start and end through At
// before comparing. minutes is the length the code reports, rounded down to whole minutes, so a
// span from 0 to 4.9 expects 4.
struct Span {
    double start;  // minutes
    double end;
    uint64_t minutes;
};

// One parameterised case. movement and minutes run sample by sample and must be the same length,
// and trips and stops list the expected spans in time order.
struct TripCase {
    const char* name;
    std::vector<uint8_t> movement;
    std::vector<double> minutes;
    std::vector<Span> trips;
    std::vector<Span> stops;
};

// ASSERT_EQ returns from this function on a count mismatch, so the loop never indexes past either
// list; what and the index name the failing span.
void ExpectSpans(const std::vector<TripStop>& got, const std::vector<Span>& want, const char* what,
                 const char* name) {
    ASSERT_EQ(got.size(), want.size()) << name << ": " << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].start, At(want[i].start)) << name << ": " << what << i;
        EXPECT_DOUBLE_EQ(got[i].end, At(want[i].end)) << name << ": " << what << i;
        EXPECT_EQ(got[i].minutes, want[i].minutes) << name << ": " << what << i;
    }
}

// Offsets 0, step, 2·step and so on, so Minutes(6) gives 0 to 5, one sample a minute.
std::vector<double> Minutes(size_t n, double step = 1.0) {
    std::vector<double> m(n);
    for (size_t i = 0; i < n; ++i) m[i] = step * static_cast<double>(i);
    return m;
}

// Expands (value, count) runs in order, so Repeat({{0, 2}, {1, 1}}) gives {0, 0, 1}.
std::vector<uint8_t> Repeat(std::initializer_list<std::pair<uint8_t, size_t>> runs) {
    std::vector<uint8_t> v;
    for (const auto& [value, count] : runs) v.insert(v.end(), count, value);
    return v;
}

class FindTripsAndStopsCase : public ::testing::TestWithParam<TripCase> {};

TEST_P(FindTripsAndStopsCase, Cuts) {
    const auto& c = GetParam();
    const auto r = FindTripsAndStops(c.movement, TimesAt(c.minutes));
    ExpectSpans(r.trips, c.trips, "trip ", c.name);
    ExpectSpans(r.stops, c.stops, "stop ", c.name);
}

// Each case is named by its index because gtest parameter names may hold only letters, digits and
// underscores; the descriptive names show in failure messages. Trace of the second case: ten
// standing samples at 0 to 9, then ten moving at 10 to 19, give a stop from 0 to 10 (10 minutes)
// and a trip from 10 to the last sample at 19 (9 minutes). 255 marks an absent value, and any
// other non-zero value counts as moving.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTripsAndStopsCase,
    ::testing::Values(
        // Standing at 2 and 3 minutes is within the trip's first 4.8 minutes: ignored; the last
        // sample closes the 5-minute trip.
        TripCase{
            "early stop samples are absorbed", {1, 1, 0, 0, 1, 1}, Minutes(6), {{0, 5, 5}}, {}},
        TripCase{"ten minutes standing, then moving",
                 Repeat({{0, 10}, {1, 10}}),
                 Minutes(20),
                 {{10, 19, 9}},
                 {{0, 10, 10}}},
        TripCase{"a short stop early in a trip",
                 {1, 1, 0, 0, 1, 1, 1, 0, 0, 0},
                 {0, 1, 2, 3, 3.5, 5, 8, 10, 15, 20},
                 {{0, 10, 10}},
                 {{10, 20, 10}}},
        // A moving sample 1.5 minutes into a stop does not end it; the next one, 2 minutes in,
        // does.
        TripCase{"stop shorter than 1.8 minutes goes on",
                 {1, 1, 0, 1, 1, 1, 0},
                 {0, 5, 6, 7.5, 8, 10, 16},
                 {{0, 6, 6}, {8, 16, 8}},
                 {{6, 8, 2}}},
        // Thresholds compare exact minutes, rows show whole minutes rounded down.
        TripCase{"a trip of 4.9 minutes", {1, 0, 0}, {0, 4.9, 6}, {{0, 4.9, 4}}, {}},
        TripCase{"last sample too early closes nothing", {1, 1, 1, 0}, {0, 1, 2, 4}, {}, {}},
        TripCase{"leading and inner absent values",
                 {255, 255, 0, 255, 1, 1, 255},
                 {0, 1, 2, 3, 5, 6, 12},
                 {{5, 12, 7}},
                 {{2, 5, 3}}},
        TripCase{"other non-zero values mean moving",
                 {1, 2, 2, 0, 0},
                 {0, 2, 4, 6, 9},
                 {{0, 6, 6}},
                 {{6, 9, 3}}},
        TripCase{"all absent", {255, 255, 255}, {0, 10, 20}, {}, {}},
        TripCase{"one sample", {1}, {0}, {}, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// 103 samples as runs of 10 moving, 20 standing, 70 moving and 3 standing. The totals count both
// trips (10 + 70 minutes) and both stops, and the longest of each are checked apart from the sums.
TEST(FindTripsAndStops, TotalsAndLongest) {
    const auto r = FindTripsAndStops(Repeat({{1, 10}, {0, 20}, {1, 70}, {0, 3}}), Times(103));
    ASSERT_TRUE(r.hasMovement);
    EXPECT_EQ(r.totals.trips, 2u);
    EXPECT_EQ(r.totals.stops, 2u);  // the last two minutes standing are a stop of their own
    EXPECT_EQ(r.totals.tripMinutes, 10u + 70u);
    EXPECT_EQ(r.totals.longestTrip, 70u);
    EXPECT_EQ(r.totals.stopMinutes, 20u + 2u);
    EXPECT_EQ(r.totals.longestStop, 20u);
}

// Movement and levels both hold 76 samples, matching Times(76). The trip covers the first 10
// minutes while the level falls from 100 to 90, and the stop covers the remaining 65 minutes at
// 90. So the trip's fuel is 100 − 90 = 10 and the stop's is 0; the float levels are why the trip
// and the total are compared within 1e-4.
TEST(MeasureTripsAndStops, FuelOfEachTripAndStopFromTheLevels) {
    // Ten minutes of driving using 1 l a minute, then 65 minutes parked with a flat level.
    const std::vector<uint8_t> movement = Repeat({{1, 10}, {0, 66}});
    std::vector<float> levels;
    // i runs from 0 to 10 inclusive, giving 11 levels. The sample at minute 10, where standing
    // starts, already reads 90, and the 65 flat levels fill indices 11 to 75.
    for (int i = 0; i <= 10; ++i) levels.push_back(100.0f - static_cast<float>(i));
    levels.insert(levels.end(), 65, 90.0f);
    const TripsAndStops found = MeasureTripsAndStops(levels, movement, Times(76), FuelSettings{});
    EXPECT_TRUE(found.withFuel);
    ASSERT_EQ(found.trips.size(), 1u);
    ASSERT_EQ(found.stops.size(), 1u);
    EXPECT_NEAR(found.trips[0].fuel, 10.0, 1e-4);
    EXPECT_EQ(found.stops[0].fuel, 0.0);
    EXPECT_EQ(found.stops[0].minutes, 65u);
    EXPECT_NEAR(found.fuel(), 10.0, 1e-4);
}

TEST(MeasureTripsAndStops, WithoutLevelsOrMovementNoFuel) {
    struct Case {
        const char* name;
        std::vector<float> levels;
        std::vector<uint8_t> movement;
        bool hasMovement;
        bool withFuel;
    };
    // The two flags are set independently. Movement with no trip leaves withFuel false. All-absent
    // movement (255) gives hasMovement false while the levels still set withFuel. Movement without
    // levels gives withFuel false. Times is sized to the movement, so levels may be empty.
    const Case cases[] = {
        {"no trip", {}, Repeat({{0, 11}}), true, false},
        {"no movement value at all", {1, 2, 3}, {255, 255, 255}, false, true},
        {"a sensor without fuel data", {}, Repeat({{1, 10}, {0, 5}}), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TripsAndStops found = MeasureTripsAndStops(
            c.levels, c.movement, Times(c.movement.size()), FuelSettings{});
        EXPECT_EQ(found.hasMovement, c.hasMovement);
        EXPECT_EQ(found.withFuel, c.withFuel);
        EXPECT_EQ(found.fuel(), 0.0);
    }
}

}  // namespace
}  // namespace tv::analysis
