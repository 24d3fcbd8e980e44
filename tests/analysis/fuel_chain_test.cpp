/*
 * Tests CleanFuelSeries, which smooths a raw level series in place. Given a calibration table, it
 * also converts the levels to litres and returns the largest one. With bandwidth 0 and an empty
 * table it leaves the levels untouched and returns no value, and a bandwidth of 40 smooths as
 * SmoothLevels does with 9.
 */
#include "analysis/fuel_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/classic_fuel_rules.h"
#include "analysis/consumption.h"
#include "analysis/fuel_filter.h"
#include "analysis/trips.h"
#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::Times;
using test::TimesAt;

std::vector<float> Noisy(size_t n) {
    std::vector<float> v(n);
    // Values run from 1000 to 1010 in a repeating pattern; sample 1 is 1007.
    for (size_t i = 0; i < n; ++i) v[i] = 1000.0f + static_cast<float>((i * 7) % 11);
    return v;
}

TEST(CleanFuelSeries, BandwidthZeroLeavesLevelsAndTooLargeMeansNine) {
    const auto times = Times(40);
    auto raw = Noisy(40);
    std::vector<int8_t> noTemperatures;
    auto off = raw;
    // The fourth setting is the bandwidth.
    EXPECT_FALSE(CleanFuelSeries(off, noTemperatures, times, {15, 15, 50, 0}, CalibrationTable{}));
    EXPECT_EQ(off, raw);

    auto nine = raw;
    SmoothLevels(nine, 9);
    auto stored40 = raw;
    CleanFuelSeries(stored40, noTemperatures, times, {15, 15, 50, 40}, CalibrationTable{});
    EXPECT_EQ(stored40, nine);

    auto litres = raw;
    const auto max =
        CleanFuelSeries(litres, noTemperatures, times, {15, 15, 50, 0}, test::LinearCalibration());
    ASSERT_TRUE(max.has_value());
    EXPECT_EQ(*max, 101);  // 1010 raw at most
    // Sample 1, at 1007 raw, becomes 100.7 l: this table maps these levels to a tenth of their raw
    // value.
    EXPECT_FLOAT_EQ(litres[1], 100.7f);
}

}  // namespace
}  // namespace tv::analysis
