/*
 * Tests three filters. FillLevelGaps draws a line over time across runs of the -2 gap marker.
 * MedianFilterTemperature runs a nine-sample median over int8 temperatures, where 127 marks an
 * absent value. SmoothLevels applies a kernel whose width follows a bandwidth and leaves negative
 * samples where they are. The median and ramp tests check the output against values worked out
 * independently.
 */
#include "analysis/fuel_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::Times;
using test::TimesAt;

// One gap case: input levels with -2 as the gap marker, each sample's minute (turned into times by
// TimesAt), and the levels expected afterwards.
struct GapCase {
    const char* name;
    std::vector<float> levels;
    std::vector<double> minutes;
    std::vector<float> expected;
};

class FillLevelGapsCase : public ::testing::TestWithParam<GapCase> {};

// The tolerance is 1e-4 because filled values such as 70/3 have no exact float.
TEST_P(FillLevelGapsCase, FillsInsideGapsOnly) {
    auto levels = GetParam().levels;
    FillLevelGaps(levels, TimesAt(GetParam().minutes));
    ASSERT_EQ(levels.size(), GetParam().expected.size());
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR(levels[i], GetParam().expected[i], 1e-4) << GetParam().name << " #" << i;
}

// In the time-stamp case the line from 0 at minute 0 to 40 at minute 4 rises 10 per minute, so the
// gap at minute 1 takes 10 rather than the middle position's 20. In the other-negative case the
// line runs from 10 at minute 0 to 30 at minute 3, giving 10 + 20·2/3 = 70/3 at minute 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillLevelGapsCase,
    ::testing::Values(
        GapCase{"line between neighbours, ends stay",
                {-2, 10, -2, -2, 40, -2},
                {0, 1, 2, 3, 4, 5},
                {-2, 10, 20, 30, 40, -2}},
        GapCase{"follows the time stamps, not the positions", {0, -2, 40}, {0, 1, 4}, {0, 10, 40}},
        GapCase{"all gaps", {-2, -2, -2}, {0, 1, 2}, {-2, -2, -2}},
        GapCase{"falling line", {50, -2, -2, -2, 10}, {0, 1, 2, 3, 4}, {50, 40, 30, 20, 10}},
        // Only the gap marker is filled; another negative value neither moves nor anchors.
        GapCase{"other negative values", {10, -1, -2, 30}, {0, 1, 2, 3}, {10, -1, 70.0f / 3, 30}},
        // Neighbours with one time stamp: no line, the gap takes the earlier level.
        GapCase{"equal time stamps", {10, -2, 30}, {5, 5, 5}, {10, 10, 30}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Nine samples make one full window whose median, 7, differs from sample 4's value of 5, yet the
// output is unchanged: the filter acts only on longer series.
TEST(MedianFilterTemperature, NineSamplesOrFewerStayAsTheyAre) {
    std::vector<int8_t> t{1, 90, 3, 127, 5, -6, 7, 8, 9};
    const auto before = t;
    MedianFilterTemperature(t);
    EXPECT_EQ(t, before);
}

struct MedianCase {
    const char* name;
    std::vector<int8_t> in;
    std::vector<int8_t> out;
};

class MedianFilterCase : public ::testing::TestWithParam<MedianCase> {};

TEST_P(MedianFilterCase, Filters) {
    auto t = GetParam().in;
    MedianFilterTemperature(t);
    EXPECT_EQ(t, GetParam().out) << GetParam().name;
}

// In the signed case the first window sorts to -10,-8,-3,-1,0,1,2,5,7, giving median 0 for sample
// 4, and the next window gives 1 for sample 5. Samples 6 to 9 then take inputs 2 to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, MedianFilterCase,
    ::testing::Values(MedianCase{"absent first value marks sample 4",
                                 {127, 20, 20, 20, 20, 20, 20, 20, 20, 20},
                                 {127, 20, 20, 20, 127, 20, 20, 20, 20, 20}},
                      // The spike is removed where nine values are left; near the end a sample
                      // takes the value four places earlier, so the spike reappears shifted.
                      MedianCase{"spike and the tail",
                                 {20, 20, 20, 20, 20, 90, 20, 20, 20, 20, 20, 20},
                                 {20, 20, 20, 20, 20, 20, 20, 20, 20, 90, 20, 20}},
                      MedianCase{"absent values are passed over when collecting",
                                 {10, 127, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                                 {10, 127, 11, 12, 14, 127, 15, 12, 13, 14, 15}},
                      MedianCase{"negative temperatures compare as signed",
                                 {-10, 5, -3, 0, 7, -8, 2, 1, -1, 4},
                                 {-10, 5, -3, 0, 0, 1, -3, 0, 7, -8}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Checks every sample that has four neighbours on each side against its window's median, found by
// sorting a copy. The 500 values come from a fixed seed, so each run is the same.
TEST(MedianFilterTemperature, EveryFullWindowGivesItsMedian) {
    uint32_t seed = 7;
    std::vector<int8_t> in(500);
    for (auto& t : in) {
        seed = seed * 1103515245u + 12345u;
        // The remainder 0..120 shifted by -60 keeps every value in -60..60, clear of the 127
        // absent marker.
        t = static_cast<int8_t>(static_cast<int>((seed >> 16) % 121) - 60);
    }
    auto out = in;
    MedianFilterTemperature(out);
    for (size_t i = 0; i + 9 <= in.size(); ++i) {
        std::vector<int8_t> window(in.begin() + static_cast<std::ptrdiff_t>(i),
                                   in.begin() + static_cast<std::ptrdiff_t>(i) + 9);
        std::sort(window.begin(), window.end());
        ASSERT_EQ(out[i + 4], window[4]) << i;
    }
}

std::vector<float> Step(size_t before, float low, size_t after, float high) {
    std::vector<float> v(before, low);
    v.insert(v.end(), after, high);
    return v;
}

TEST(SmoothLevels, KeepsTheEdgeOfARefuellingSharp) {
    auto levels = Step(40, 100, 40, 200);
    SmoothLevels(levels, 9);
    // Around the edge the five-sample average: exactly four values between the two levels.
    const std::vector<float> edge{100, 100, 120, 140, 160, 180, 200, 200};
    // Index 38's window 36..40 holds one 200 and four 100s, giving 120. Each step right adds
    // another 200, until index 42 reaches 200.
    for (size_t i = 0; i < edge.size(); ++i) EXPECT_FLOAT_EQ(levels[36 + i], edge[i]) << i;
    int between = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        // Kernel sums of equal values may land an ulp away from them.
        EXPECT_GE(levels[i], 100.0f - 1e-3f);
        EXPECT_LE(levels[i], 200.0f + 1e-3f);
        // Only indices 38 to 41 should lie strictly between the two levels.
        if (levels[i] > 101 && levels[i] < 199) ++between;
    }
    EXPECT_EQ(between, 4);
}

TEST(SmoothLevels, FlattensNoiseWithoutJumps) {
    std::vector<float> levels(100);
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = (i % 2 == 0) ? 102.0f : 98.0f;
    SmoothLevels(levels, 9);
    // Alternating 102 and 98 averages to 100, and every smoothed value must land within 0.5 of it.
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], 100.0f, 0.5f) << i;
}

TEST(SmoothLevels, AbsentSamplesKeepTheirPlaceAndTakeNoPart) {
    std::vector<float> levels{100, -2, 100, -5, 100, 100, 100, 100};
    SmoothLevels(levels, 9);
    EXPECT_EQ(levels[1], -2.0f);
    EXPECT_EQ(levels[3], -5.0f);
    // The present samples stay at 100 because the -2 and -5 are neither averaged in nor moved.
    for (size_t i : {0, 2, 4, 5, 6, 7}) EXPECT_NEAR(levels[i], 100.0f, 1e-3f) << i;
}

// A gentle ramp has no jumps; wherever the kernel's window lies wholly inside the series, the
// weighted mean of its neighbours is the ramp's own value, so a sample summed with the wrong
// neighbours shows. Lengths around the whole-window blocks, for narrow and wide bandwidths.
TEST(SmoothLevels, ARampKeepsItsValuesWhereTheWindowIsWhole) {
    for (const float w : {0.4f, 1.0f, 2.0f, 9.0f}) {
        // Truncation gives reaches of 0, 2, 4 and 18 for the four bandwidths. For w 9 and n 37,
        // only samples 18 and 19 are checked.
        const size_t reach = static_cast<size_t>(2 * w);
        for (const size_t n : {size_t{37}, size_t{44}, size_t{45}, size_t{300}}) {
            std::vector<float> levels(n);
            for (size_t i = 0; i < n; ++i) levels[i] = 500.0f + 0.25f * static_cast<float>(i);
            const auto ramp = levels;
            SmoothLevels(levels, w);
            // With a reach of 0, k + reach <= n alone would let k reach n; k < n keeps the index
            // inside the series.
            for (size_t k = reach; k + reach <= n && k < n; ++k)
                EXPECT_NEAR(levels[k], ramp[k], 0.02f) << "w " << w << " n " << n << " #" << k;
        }
    }
}

TEST(SmoothLevels, NonPositiveBandwidthMeansOne) {
    std::vector<float> noisy{100, 103, 99, 101, 140, 141, 139, 140, 142, 138};
    auto one = noisy;
    SmoothLevels(one, 1);
    for (float w : {0.0f, -3.0f}) {
        auto levels = noisy;
        SmoothLevels(levels, w);
        // Zero and negative bandwidths must match the bandwidth-1 result exactly, not just nearly.
        EXPECT_EQ(levels, one) << w;
    }
}

TEST(SmoothLevels, ShortAndWideCasesStayFinite) {
    // Empty, one-sample, three-sample and all-absent series are run under a normal, a wide and an
    // enormous bandwidth; only finiteness is checked.
    for (float w : {1.0f, 9.0f, 1e30f}) {
        for (std::vector<float> levels :
             {std::vector<float>{}, std::vector<float>{7}, std::vector<float>{0, 100, 100},
              std::vector<float>{-2, -2}}) {
            SmoothLevels(levels, w);
            for (float v : levels) EXPECT_TRUE(std::isfinite(v)) << w;
        }
    }
}

}  // namespace
}  // namespace tv::analysis
