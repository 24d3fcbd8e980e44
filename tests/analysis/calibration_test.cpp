/*
 * Checks `ApplyCalibration`, which turns raw levels into litres in place along a calibration
 * table. It interpolates linearly between points and extends the first and last segments outside
 * the table. Negative samples stay as they are, a single-point table leaves every value raw, and
 * the largest converted value is returned, truncated, and never below zero.
 */
#include "analysis/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tv::analysis {
namespace {

CalibrationTable Table(std::vector<std::pair<uint16_t, double>> points) {
    CalibrationTable t;
    for (const auto& [raw, liter] : points) {
        // Points are stored in the order given, and `pointCount` follows them.
        t.raw[t.pointCount] = raw;
        t.liter[t.pointCount] = liter;
        ++t.pointCount;
    }
    return t;
}

struct ConversionCase {
    float raw;
    float litres;
};

class ThreePointTable : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ThreePointTable, ConvertsOneValue) {
    const auto table = Table({{100, 10.0}, {200, 30.0}, {400, 50.0}});
    std::vector<float> levels{GetParam().raw};
    ApplyCalibration(levels, table);
    EXPECT_FLOAT_EQ(levels[0], GetParam().litres) << "raw " << GetParam().raw;
}

// Slopes are 0.2 l per unit on 100..200 and 0.1 on 200..400. 150.5 gives 10 + 50.5 × 0.2 = 20.1,
// 50 gives 0, 0 gives -10, and 500 gives 50 + 100 × 0.1 = 60. Negative raw values come back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreePointTable,
    ::testing::Values(ConversionCase{100, 10}, ConversionCase{200, 30},  // exact points
                      ConversionCase{400, 50},                           // the last point
                      ConversionCase{150, 20}, ConversionCase{300, 40},  // halfway
                      ConversionCase{150.5f, 20.1f},                     // fractional raw
                      ConversionCase{50, 0}, ConversionCase{0, -10},     // below: first segment
                      ConversionCase{500, 60},                           // above: last segment
                      ConversionCase{-2, -2}, ConversionCase{-0.5f, -0.5f}));  // absent samples

// 500 gives 49.95 and 1000 gives 99.9, the largest, returned truncated as 99; -2 is kept as a
// negative sample.
TEST(ApplyCalibration, ReturnsTheLargestConvertedValueTruncated) {
    const auto table = Table({{0, 0.0}, {1000, 99.9}});
    std::vector<float> levels{-2, 500, 1000, 200};
    EXPECT_EQ(ApplyCalibration(levels, table), 99);
    EXPECT_FLOAT_EQ(levels[0], -2);
    EXPECT_FLOAT_EQ(levels[1], 49.95f);
}

// 0 and 10 lie below the table on the 0.2 slope (10 - 100 × 0.2 = -10, 10 - 90 × 0.2 = -8); no
// result is positive, so 0 is returned.
TEST(ApplyCalibration, AllNegativeResultsGiveAMaximumOfZero) {
    const auto table = Table({{100, 10.0}, {200, 30.0}});
    std::vector<float> levels{0, 10, -2};  // extrapolated to -10 and -8
    EXPECT_EQ(ApplyCalibration(levels, table), 0);
    EXPECT_FLOAT_EQ(levels[0], -10);
    EXPECT_FLOAT_EQ(levels[1], -8);
}

// With one point, no segment exists: values stay raw, and the largest, 480.7, is returned as 480.
TEST(ApplyCalibration, OnePointTableLeavesRawUnitsAndReturnsTheirMaximum) {
    const auto table = Table({{100, 10.0}});
    std::vector<float> levels{50, 480.7f, -2};
    EXPECT_EQ(ApplyCalibration(levels, table), 480);
    EXPECT_EQ(levels, (std::vector<float>{50, 480.7f, -2}));
}

TEST(ApplyCalibration, RepeatedRawValueGivesFiniteLitres) {
    // A damaged table with two points on the same raw value must not divide by zero.
    const auto table = Table({{100, 10.0}, {100, 20.0}, {200, 30.0}});
    std::vector<float> levels{50, 100, 150, 300};
    ApplyCalibration(levels, table);
    for (float v : levels) EXPECT_TRUE(std::isfinite(v));
    // 100 takes the first point's 10 litres, and 150 is interpolated from (100, 20) to (200, 30):
    // 20 + 50 × 0.1 = 25.
    EXPECT_FLOAT_EQ(levels[1], 10);
    EXPECT_FLOAT_EQ(levels[2], 25);
}

TEST(ApplyCalibration, PointCountBeyondTheTableIsBoundedByIt) {
    CalibrationTable table;
    for (size_t i = 0; i < core::kMaxCalibrationPoints; ++i) {
        table.raw[i] = static_cast<uint16_t>(i * 10);
        table.liter[i] = static_cast<double>(i);
    }
    table.pointCount = 255;  // a corrupted count must not read past the points
    std::vector<float> levels{5, 2000};
    // The last segment runs from raw 1980 (198 l) to 1990 (199 l), so 2000 gives 199 + 10 × 0.1 =
    // 200, and 5 lies halfway along the first segment at 0.5.
    EXPECT_EQ(ApplyCalibration(levels, table), 200);
    EXPECT_FLOAT_EQ(levels[0], 0.5f);
    EXPECT_FLOAT_EQ(levels[1], 200);  // extrapolated along the segment 1980..1990
}

}  // namespace
}  // namespace tv::analysis
