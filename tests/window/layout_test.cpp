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

TEST(Layout, PeriodRowTakesTwoRowsRatherThanCutTheTexts) {
    // Wide enough: one row as before, the pickers at least as wide as their text.
    const PeriodRow wide = PeriodRowFor(900, 50, 20, 10, 150, 160);
    EXPECT_FALSE(wide.twoRows);
    EXPECT_EQ(wide.pickerWidth, 270);
    EXPECT_GE(wide.choiceWidth, 160);
    // 800 × 600: the panel is about 350 pixels. The choice goes alone on the first row and the
    // pickers keep their whole text on the second, the end picker flush right.
    const PeriodRow narrow = PeriodRowFor(350, 50, 20, 10, 150, 160);
    EXPECT_TRUE(narrow.twoRows);
    EXPECT_EQ(narrow.choiceX, 55);
    EXPECT_EQ(narrow.choiceWidth, 295);
    EXPECT_EQ(narrow.pickerWidth, 150);
    EXPECT_EQ(narrow.endX, 200);
    EXPECT_EQ(narrow.fromLabelX, 5);
    EXPECT_EQ(narrow.rows, 2);
    // Too narrow for the two side by side: a row each, as wide as the panel leaves them.
    const PeriodRow tiny = PeriodRowFor(300, 50, 20, 10, 150, 160);
    EXPECT_EQ(tiny.rows, 3);
    EXPECT_EQ(tiny.startRow, 1);
    EXPECT_EQ(tiny.endRow, 2);
    EXPECT_EQ(tiny.startX, 25);
    EXPECT_EQ(tiny.pickerWidth, 275);
    EXPECT_EQ(tiny.fromLabelX, 10);
    EXPECT_EQ(tiny.toLabelX, 0);
}

TEST(Layout, ColumnsTakeTheirSharesButNeverLessThanTheirContent) {
    struct Case {
        const char* what;
        int available;
        std::vector<double> shares;
        std::vector<int> minimums;
        std::vector<int> widths;
    } cases[] = {
        {"room for all: the shares, the last the rest",
         400,
         {0.3, 0.3, 0.4},
         {50, 50, 50},
         {120, 120, 160}},
        {"a short column takes from the others' spare",
         400,
         {0.3, 0.3, 0.2, 0.2},
         {100, 100, 100, 140},
         {100, 100, 100, 100 + 40}},
        {"taken in proportion to what each has beyond its minimum",
         300,
         {0.5, 0.5},
         {60, 200},
         {100, 200}},
        {"the minimums do not fit: they stand, and the grid scrolls",
         200,
         {0.5, 0.5},
         {150, 150},
         {150, 150}},
        {"no columns", 300, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto widths = ColumnWidths(c.available, c.shares, c.minimums);
        EXPECT_EQ(widths, c.widths);
        long total = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            EXPECT_GE(widths[i], c.minimums[i]);
            total += widths[i];
        }
        if (!widths.empty()) {
            EXPECT_EQ(total, std::max<long>(c.available, total));
        }
    }
}

TEST(Layout, SqueezedColumnsGiveNoMoreThanNeeded) {
    // 9 pixels too many: only the column above its floor gives them.
    EXPECT_EQ(SqueezeMinimums(290, std::vector{87, 87, 125}, std::vector{87, 87, 50}),
              (std::vector{87, 87, 116}));
    // The column furthest above its floor gives first, then both alike.
    EXPECT_EQ(SqueezeMinimums(200, std::vector{100, 160}, std::vector{60, 40}),
              (std::vector{100, 100}));
    EXPECT_EQ(SqueezeMinimums(160, std::vector{100, 160}, std::vector{60, 40}),
              (std::vector{90, 70}));
    // Never below the floors, and nothing taken where everything fits.
    EXPECT_EQ(SqueezeMinimums(100, std::vector{100, 160}, std::vector{60, 40}),
              (std::vector{60, 40}));
    EXPECT_EQ(SqueezeMinimums(400, std::vector{100, 160}, std::vector{60, 40}),
              (std::vector{100, 160}));
}

TEST(Layout, AFirstStartTakesMostOfTheScreen) {
    EXPECT_EQ(FirstPlacement({0, 0, 1366, 768}), (ScreenRect{68, 38, 1229, 691}));
    EXPECT_EQ(FirstPlacement({1920, 0, 1920, 1080}), (ScreenRect{2016, 54, 1728, 972}));
    // Never below the window's minimum.
    EXPECT_EQ(FirstPlacement({0, 0, 800, 600}), (ScreenRect{0, 0, 800, 600}));
}

}  // namespace
}  // namespace tv::window
