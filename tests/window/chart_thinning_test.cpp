#include "window/chart_thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tv::window {
namespace {

TEST(ChartThinning, KeepsEveryColumnsExtremesInTimeOrder) {
    // A year of minutes: a slow wave with one spike and one dip that must survive the thinning.
    const size_t n = 525'600;
    std::vector<double> x(n);
    std::vector<float> y(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = 1000.0 + static_cast<double>(i) / 1440.0;
        y[i] = static_cast<float>(100 + 50 * std::sin(static_cast<double>(i) / 5000.0));
    }
    y[123'456] = 900;
    y[400'000] = -300;
    ThinnedSeries out;
    ThinToColumns(x, y, x.front(), x.back(), 1000, out);
    EXPECT_LE(out.x.size(), 4002u);
    EXPECT_TRUE(std::is_sorted(out.x.begin(), out.x.end()));
    EXPECT_EQ(*std::max_element(out.y.begin(), out.y.end()), 900);
    EXPECT_EQ(*std::min_element(out.y.begin(), out.y.end()), -300);
    EXPECT_EQ(out.x.front(), x.front());
    EXPECT_EQ(out.x.back(), x.back());
}

TEST(ChartThinning, AVisibleRangeTakesItsNeighboursAlong) {
    const std::vector<double> x{1, 2, 3, 4, 5, 6};
    const std::vector<float> y{10, 20, 30, 40, 50, 60};
    ThinnedSeries out;
    // Few points: copied, with the points just outside the range so that the lines reach the edges.
    ThinToColumns(x, y, 2.5, 4.5, 100, out);
    EXPECT_EQ(out.x, (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(out.y, (std::vector<double>{20, 30, 40, 50}));
    ThinToColumns(x, y, 7, 9, 100, out);
    EXPECT_EQ(out.x, (std::vector<double>{6}));
    ThinToColumns(x, y, 3, 3, 100, out);  // an empty range
    EXPECT_TRUE(out.x.empty());
    ThinToColumns({}, {}, 0, 1, 100, out);
    EXPECT_TRUE(out.x.empty());
}

}  // namespace
}  // namespace tv::window
