#include "window/layout.h"

#include <gtest/gtest.h>

namespace tv::window {
namespace {

TEST(Layout, RatiosGiveTheirPanelsWithinTheLimits) {
    struct Case {
        const char* what;
        LayoutRatios ratios;
        int width, height;
        PanelSizes sizes;
    } cases[] = {
        {"defaults", {}, 1000, 800, {235, 441, 379}},
        // A ratio that asks for more than 0.8 or less than 0.2 of the window is held at the limit.
        {"huge panels", {1.0f, 1.0f, 1.0f}, 1000, 800, {800, 200, 640}},
        {"tiny panels", {50.0f, 50.0f, 50.0f}, 1000, 800, {200, 250, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PanelsFor(c.width, c.height, c.ratios), c.sizes);
    }
}

TEST(Layout, RatiosFollowTheSizesThePanelsGot) {
    const LayoutRatios before{};
    const LayoutRatios after = RatiosOf(1200, 900, {300, 400, 450}, before);
    EXPECT_FLOAT_EQ(after.objects, 4.0f);
    EXPECT_FLOAT_EQ(after.period, 3.0f);
    EXPECT_FLOAT_EQ(after.upper, 2.0f);
    // Applied again to the same window they give the same sizes: a resize keeps the proportions.
    EXPECT_EQ(PanelsFor(1200, 900, after), (PanelSizes{300, 400, 450}));
    // A collapsed panel keeps its ratio rather than dividing by zero.
    EXPECT_FLOAT_EQ(RatiosOf(1200, 900, {0, 400, 450}, before).objects, before.objects);
    EXPECT_TRUE(BelowMinimumSize(799, 600));
    EXPECT_FALSE(BelowMinimumSize(800, 600));
}

TEST(Layout, PeriodRowPlacesPickersFromTheRight) {
    const PeriodRow row = PeriodRowFor(600, 50, 20, 10);
    EXPECT_EQ(row.pickerWidth, 180);
    EXPECT_EQ(row.endX, 420);
    EXPECT_EQ(row.toLabelX, 395);
    EXPECT_EQ(row.startX, 210);
    EXPECT_EQ(row.fromLabelX, 195);
    EXPECT_EQ(row.choiceX, 55);
    EXPECT_EQ(row.choiceWidth, 135);
}

}  // namespace
}  // namespace tv::window
