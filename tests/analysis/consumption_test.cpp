#include "analysis/consumption.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "analysis/fuel_filter.h"
#include "series.h"

namespace tv::analysis {
namespace {

using test::TimesAt;

struct ConsumptionCase {
    const char* name;
    std::vector<float> levels;
    std::vector<double> minutes;
    double tripFuel;
    double consumption;
    double drains;
    double hours;
};

class ComputeConsumptionCase : public ::testing::TestWithParam<ConsumptionCase> {};

// Down 15 l, RDown 50 l/h, Up 15 l throughout.
TEST_P(ComputeConsumptionCase, Figures) {
    const auto& c = GetParam();
    const auto r = ComputeConsumption(c.levels, TimesAt(c.minutes), 15.0f, 50.0f, 15, c.tripFuel);
    EXPECT_NEAR(r.consumption, c.consumption, 1e-6) << c.name;
    EXPECT_NEAR(r.drains, c.drains, 1e-6) << c.name;
    EXPECT_NEAR(r.hours, c.hours, 1e-9) << c.name;
    const double perHour = c.hours > 0 ? 1.0 / c.hours : 0.0;
    EXPECT_NEAR(r.withDrainsPerHour, (c.consumption + c.drains) * perHour, 1e-6) << c.name;
    EXPECT_NEAR(r.withoutDrainsPerHour, c.consumption * perHour, 1e-6) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeConsumptionCase,
    ::testing::Values(
        ConsumptionCase{"slow fall over 10 hours",
                        {200, 195, 190, 185, 180, 175, 170, 165, 160, 155, 150},
                        {0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600},
                        0,
                        50,
                        0,
                        10},
        // 30 l within 15 minutes; the two 1 l wobbles are taken off the consumption.
        ConsumptionCase{"drain between wobbles",
                        {100, 101, 91, 81, 71, 72},
                        {0, 5, 10, 15, 20, 25},
                        0,
                        0,
                        30,
                        25.0 / 60},
        ConsumptionCase{"trip fuel replaces the consumption, drains stay",
                        {100, 101, 91, 81, 71, 72},
                        {0, 5, 10, 15, 20, 25},
                        12.5,
                        12.5,
                        30,
                        25.0 / 60},
        ConsumptionCase{"fall still open at the end is closed and judged",
                        {100, 101, 70},
                        {0, 30, 35},
                        0,
                        0,
                        31,
                        35.0 / 60},
        // The open fall ends at the last sample with a level, not at the gaps after it.
        ConsumptionCase{"trailing gaps do not stretch the last fall",
                        {100, 101, 70, -2},
                        {0, 30, 35, 300},
                        0,
                        0,
                        31,
                        5},
        ConsumptionCase{"a refuelling is neither consumption nor taken off",
                        {100, 90, 80, 200, 190},
                        {0, 60, 120, 180, 240},
                        0,
                        30,
                        0,
                        4},
        ConsumptionCase{
            "small rises are taken off", {100, 95, 97, 92}, {0, 60, 120, 180}, 0, 8, 0, 3},
        ConsumptionCase{
            "consumption never goes below zero", {100, 99, 110}, {0, 60, 120}, 0, 0, 0, 2},
        // Whole hours per minute: 45 minutes count as one hour (40 l/h), 30 as two (80 l/h).
        ConsumptionCase{
            "40 l in 45 minutes", {100, 101, 61, 62}, {0, 5, 50, 55}, 0, 38, 0, 55.0 / 60},
        ConsumptionCase{
            "40 l in 30 minutes", {100, 101, 61, 62}, {0, 5, 35, 40}, 0, 0, 40, 40.0 / 60},
        // A flat sample belongs to the falling run and stretches it.
        ConsumptionCase{"flat samples slow a fall down",
                        {100, 101, 101, 101, 71, 72},
                        {0, 5, 35, 70, 75, 80},
                        0,
                        28,
                        0,
                        80.0 / 60},
        ConsumptionCase{"series within one minute has no hourly figures",
                        {100, 90, 80},
                        {0, 0.2, 0.5},
                        0,
                        0,
                        20,
                        0},
        ConsumptionCase{"absent samples are passed over",
                        {-2, 100, -2, 90, 80, -2},
                        {0, 60, 90, 120, 180, 200},
                        0,
                        20,
                        0,
                        200.0 / 60}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ConsumptionBySample, StepsOfDrainsAndRefuellingsDoNotCount) {
    const std::vector<float> levels{100, 101, 91, 81, 71, 72, 200, 190, 185};
    const auto times = TimesAt({0, 5, 10, 15, 20, 25, 30, 35, 40});
    const auto use = ConsumptionBySample(levels, times, 15.0f, 50.0f, 15);
    // The 1 l wobble at sample 1 is small and counts against the consumption; the one at sample
    // 5 starts the refuelling's run and goes with it; the drain (samples 2-4) is not use.
    const std::vector<double> expected{0, -1, 0, 0, 0, 0, 0, 10, 5};
    ASSERT_EQ(use.size(), expected.size());
    for (size_t i = 0; i < use.size(); ++i) EXPECT_NEAR(use[i], expected[i], 1e-6) << i;
    const auto c = ComputeConsumption(levels, times, 15.0f, 50.0f, 15, 0);
    EXPECT_NEAR(std::accumulate(use.begin(), use.end(), 0.0), c.consumption, 1e-6);
    EXPECT_NEAR(c.drains, 30, 1e-6);
}

// The sums over stretches, taken as the walk goes, are those of the elements per sample to the
// bit: stretches ending inside a run that is later taken back (a drain, a refuelling), inside a
// flat run still open at the end, around absent levels, and the whole series at once.
TEST(ConsumptionSums, StretchesAddUpAsTheElementsPerSample) {
    constexpr float G = kLevelGap;
    struct Case {
        const char* name;
        std::vector<float> levels;
        std::vector<size_t> bounds;  // stretches bounds[k] .. bounds[k + 1]
    } cases[] = {
        {"drain and refuelling", {100, 101, 91, 81, 71, 72, 200, 190, 185}, {0, 2, 3, 6, 7, 8}},
        {"one stretch", {100, 101, 91, 81, 71, 72, 200, 190, 185}, {0, 8}},
        {"a late start, a gap left out", {100, 99.5f, 99, 98.25f, 97, 96}, {1, 3, 5}},
        {"flat to the end", {50, 49, 49, 49, 49, 49}, {0, 1, 2, 5}},
        {"absent levels", {100, G, 98, G, G, 120, 119, G, 117}, {0, 2, 4, 6, 8}},
        {"past the last sample", {100, 98, 96}, {0, 1, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> minutes(c.levels.size());
        for (size_t i = 0; i < minutes.size(); ++i) minutes[i] = 5.0 * static_cast<double>(i);
        const auto times = TimesAt(minutes);
        const auto use = ConsumptionBySample(c.levels, times, 15.0f, 50.0f, 15);
        ConsumptionSums sums(c.levels, times, 15.0f, 50.0f, 15);
        for (size_t k = 0; k + 1 < c.bounds.size(); ++k) {
            double expected = 0.0;
            for (size_t i = c.bounds[k] + 1; i <= c.bounds[k + 1] && i < use.size(); ++i)
                expected += use[i];
            EXPECT_EQ(sums.between(c.bounds[k], c.bounds[k + 1]), expected) << k;
        }
    }
}

}  // namespace
}  // namespace tv::analysis
