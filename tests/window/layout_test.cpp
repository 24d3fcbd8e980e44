#include "window/layout.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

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

// Side by side while the sensor list's columns fit in what the other two panels leave; else the
// lists are stacked in one column as wide as the wider needs, and the report has the rest.
TEST(Layout, TheListsAreStackedWhereTheSensorColumnsWouldNarrowTheReport) {
    struct Case {
        const char* what;
        int width, height;
        PanelNeeds needs;
        PanelSizes sizes;
    } cases[] = {
        {"room enough: the ratios' sizes", 1366, 900, {240, 300}, {321, 602, 427}},
        {"the object panel at its own least", 1366, 900, {400, 300}, {400, 602, 427}},
        {"just enough room beside", 1000, 800, {240, 319}, {240, 441, 379}},
        {"one pixel short: stacked", 1000, 800, {240, 320}, {320, 680, 379, true}},
        {"800 wide: the report gets more than half", 800, 600, {240, 300}, {300, 500, 284, true}},
        {"the object list the wider", 800, 600, {340, 300}, {340, 460, 284, true}},
        {"the report keeps its least, the sensor list scrolls",
         800,
         600,
         {240, 700},
         {600, 200, 284, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PanelsFor(c.width, c.height, LayoutRatios{}, c.needs), c.sizes);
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

TEST(Layout, PeriodRowPlacesPickersFromTheRightOnAsManyRowsAsTheirTextsNeed) {
    struct Case {
        const char* what;
        int panel, pickerText, choiceText;
        PeriodRow row;
    } cases[] = {
        {"one row, pickers 0.3 of the panel", 600, 0, 0, {180, 420, 395, 210, 195, 55, 135}},
        {"one row, the texts fit", 900, 150, 160, {270, 630, 605, 330, 315, 55, 255}},
        // 800 × 600: the panel is about 350 pixels. The choice goes alone on the first row and
        // the pickers keep their whole text on the second, the end picker flush right.
        {"two rows", 350, 150, 160, {150, 200, 175, 20, 5, 55, 295, 1, 1, 2}},
        {"a row each, as wide as the panel leaves them",
         300,
         150,
         160,
         {275, 25, 0, 25, 10, 55, 245, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PeriodRow r = PeriodRowFor(c.panel, 50, 20, 10, c.pickerText, c.choiceText);
        EXPECT_EQ(r, c.row);
        EXPECT_GE(r.pickerWidth, std::min(c.pickerText, c.panel - 25));
        EXPECT_GE(r.fromLabelX, 0);
    }
}

TEST(Layout, TheNextReadingKeepsItsWholeTextBeforeTheReaderLabel) {
    struct Case {
        int room, readerWhole, readerLeast, nextWhole;
        ToolbarLabels expected;
    } cases[] = {
        {600, 250, 60, 300, {250, 300}},  // room for both
        {450, 250, 60, 300, {150, 300}},  // the reader's label gives up width
        {360, 250, 60, 300, {60, 300}},   // down to its least
        {300, 250, 60, 300, {60, 240}},   // then the next reading is cut too
        {40, 250, 60, 300, {40, 0}},      // no room at all
        {450, 250, 60, 0, {250, 0}},      // nothing scheduled
        {450, 30, 60, 300, {30, 300}},    // a short reader label is its own least
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(ToolbarLabelWidths(c.room, c.readerWhole, c.readerLeast, c.nextWhole),
                  c.expected);
    }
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
    // On a small screen the whole frame fits, its title bar on the screen.
    EXPECT_EQ(FirstPlacement({0, 0, 800, 600}, {1, 20, 1, 5}), (ScreenRect{1, 20, 798, 575}));
    EXPECT_EQ(FirstPlacement({0, 0, 1366, 768}, {1, 20, 1, 5}), (ScreenRect{69, 58, 1227, 666}));
}

// A remembered window comes back whole on the screen it opens on, moved no further than needed.
TEST(Layout, ARememberedWindowIsFittedToTheAvailableScreen) {
    const ScreenRect small{0, 0, 800, 570};  // 800×600 less a 30-pixel panel
    const struct {
        const char* what;
        ScreenRect remembered, available, fitted;
    } cases[] = {
        {"within the screen", {100, 80, 400, 300}, small, {100, 80, 400, 300}},
        {"off the right and the bottom", {700, 500, 400, 300}, small, {400, 270, 400, 300}},
        {"left of and above the screen", {-50, -20, 400, 300}, small, {0, 0, 400, 300}},
        {"larger than the screen", {200, 100, 1229, 691}, small, {0, 0, 800, 570}},
        {"a panel at the top", {10, 0, 400, 300}, {0, 24, 1366, 744}, {10, 24, 400, 300}},
        {"the second screen", {100, 100, 800, 600}, {1366, 0, 1920, 1080}, {1366, 100, 800, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitToScreen(c.remembered, c.available), c.fitted) << c.what;
}

// The calibration dialog opened and closed without being moved, four times, under a window manager
// that puts a 20-pixel title bar over the inside it was told: it stays where it was ("Top" 255
// went to 175 when the frame's place was handed over as the inside's).
TEST(Layout, ADialogNobodyMovesKeepsItsPlace) {
    const ScreenRect screen{0, 0, 1366, 900};
    const FrameMargins margins{1, 20, 1, 1};
    ScreenRect kept{300, 255, 420, 380};
    for (int opening = 0; opening < 4; ++opening) {
        const ScreenRect inside = ClientRectFor(kept, margins, screen);
        EXPECT_EQ(inside, (ScreenRect{301, 275, 420, 380}));
        kept = PlaceOf(inside, margins);
    }
    EXPECT_EQ(kept, (ScreenRect{300, 255, 420, 380}));

    // Near the bottom of the screen the whole frame, title bar and borders, stays on it.
    EXPECT_EQ(ClientRectFor({300, 800, 420, 380}, margins, screen),
              (ScreenRect{301, 519, 420, 380}));
    // A dialog taller than the screen gives up its inside, not its title bar.
    EXPECT_EQ(ClientRectFor({0, 0, 420, 1000}, margins, screen), (ScreenRect{1, 20, 420, 879}));
}

}  // namespace
}  // namespace tv::window

namespace tv::window {
namespace {

TEST(Layout, TheWholeMainWindowFitsEvenASmallScreen) {
    const FrameMargins frame{2, 24, 2, 2};
    struct Case {
        const char* screen;
        ScreenRect available;
        WindowSize expected;
    };
    const Case cases[] = {
        {"1366 × 768 with a panel", {0, 0, 1366, 740}, {800, 600}},
        // The inside, the title bar and the borders together take the whole free height.
        {"800 × 600 with a panel", {0, 28, 800, 572}, {796, 546}},
        {"exactly the minimum with its frame", {0, 0, 804, 626}, {800, 600}},
        {"absurdly small", {0, 0, 200, 100}, {400, 300}},
        {"no screen known", {}, {800, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MinimumWindowSize(c.available, frame), c.expected) << c.screen;
}

}  // namespace
}  // namespace tv::window

namespace tv::window {
namespace {

// Each window reads its place as it always has: the settings dialog and the editors take a Left or
// Top of 0 for none, the backup and import windows two negatives, the update and main windows a
// section never written; the journal viewer and the print dialog always have one.
TEST(WindowPlaces, AStoredPlaceCountsAsEachWindowHasAlwaysReadIt) {
    struct Value {
        const char* key;
        const char* text;
    };
    struct Case {
        const char* what;
        PlaceKeys keys;
        std::vector<Value> stored;
        WindowPlacement expected;
    };
    const Case cases[] = {
        {"settings, nothing stored", places::kSettingsDialog, {}, {false, 0, 0, 0, 0, false}},
        {"settings, Top 0",
         places::kSettingsDialog,
         {{"Left", "300"}, {"Top", "0"}},
         {false, 0, 0, 0, 300, false}},
        {"settings, both set",
         places::kSettingsDialog,
         {{"Left", "300"}, {"Top", "200"}},
         {false, 0, 0, 200, 300, true}},
        {"calibration, Left 0",
         places::kCalibrationEditor,
         {{"Left", "0"}, {"Top", "255"}},
         {false, 0, 0, 255, 0, false}},
        {"backup, nothing stored", places::kBackupWindow, {}, {false, 0, 0, -1, -1, false}},
        {"backup, at the screen's corner",
         places::kBackupWindow,
         {{"Left", "0"}, {"Top", "0"}},
         {false, 0, 0, 0, 0, true}},
        {"import, one negative",
         places::kImportWizard,
         {{"Left", "-8"}, {"Top", "40"}},
         {false, 0, 0, 40, -8, true}},
        {"update, nothing stored", places::kUpdateWindow, {}, {false, 0, 0, 0, 0, false}},
        {"update, stored at 0, 0",
         places::kUpdateWindow,
         {{"Top", "0"}, {"Left", "0"}},
         {false, 0, 0, 0, 0, true}},
        {"print, nothing stored", places::kPrintDialog, {}, {false, 0, 0, 0, 0, true}},
        {"journal, nothing stored", places::kJournalViewer, {}, {false, 800, 400, 0, 0, true}},
        {"journal, maximised",
         places::kJournalViewer,
         {{"State", "wsMaximized"}},
         {true, 800, 400, 0, 0, true}},
        {"main window, first start", places::kMainWindow, {}, {false, 800, 600, 0, 0, false}},
        {"main window, state only",
         places::kMainWindow,
         {{"State", "wsNormal"}},
         {false, 800, 600, 0, 0, true}},
        {"main window, a size without a state",
         places::kMainWindow,
         {{"Width", "1024"}},
         {false, 1024, 600, 0, 0, false}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        core::SettingsFile file(dir / "Config.ini");
        for (const Value& v : c.stored) file.writeText(c.keys.left.section, v.key, v.text);
        EXPECT_EQ(ReadPlacement(file, c.keys), c.expected) << c.what;
    }
}

// A place goes back under the names it came from; a maximised window writes its state alone, so
// that the size it had before survives, and a dialog of its own size writes none.
TEST(WindowPlaces, APlaceIsWrittenUnderItsOwnNamesOnly) {
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    ASSERT_TRUE(WritePlacement(file, places::kJournalViewer, {false, 700, 450, 30, 40, true}));
    ASSERT_TRUE(WritePlacement(file, places::kJournalViewer, {true, 1366, 900, 0, 0, true}));
    EXPECT_EQ(ReadPlacement(file, places::kJournalViewer),
              (WindowPlacement{true, 700, 450, 30, 40, true}));
    ASSERT_TRUE(WritePlacement(file, places::kImportWizard, {false, 640, 440, 12, 34, true}));
    EXPECT_EQ(file.readRaw("ImportForm", "Left"), "34");
    EXPECT_EQ(file.readRaw("ImportForm", "Top"), "12");
    EXPECT_FALSE(file.readRaw("ImportForm", "Width"));
    EXPECT_FALSE(file.readRaw("ImportForm", "State"));
}

// The main window's remembered place within the screen it opens on: its frame, title bar and
// borders, whole on the available area, never below the window's minimum there, and where it fits
// exactly where it was left.
TEST(WindowPlaces, TheMainWindowComesBackWholeOnTheScreenItOpensOn) {
    const FrameMargins frame{1, 30, 1, 1};
    const ScreenRect wide{0, 0, 1366, 740};
    const ScreenRect small{0, 0, 800, 572};  // 800 × 600 less a panel
    struct Case {
        const char* what;
        WindowPlacement placement;
        ScreenRect available, inside;
    };
    const Case cases[] = {
        {"where it was left", {false, 900, 650, 50, 100, true}, wide, {101, 80, 900, 650}},
        {"kept on a larger screen", {false, 1229, 691, 38, 68, true}, small, {1, 30, 798, 541}},
        {"off the bottom right", {false, 900, 650, 600, 1000, true}, wide, {465, 89, 900, 650}},
        {"title bar above the screen",
         {false, 900, 650, -25, 200, true},
         wide,
         {201, 30, 900, 650}},
        {"smaller than the minimum", {false, 300, 200, 10, 10, true}, wide, {11, 40, 800, 600}},
        {"first start", {false, 800, 600, 0, 0, false}, wide, FirstPlacement(wide, frame)},
    };
    for (const Case& c : cases) {
        const ScreenRect inside = MainWindowClientRect(c.placement, frame, c.available);
        EXPECT_EQ(inside, c.inside) << c.what;
        const ScreenRect outer{inside.left - frame.left, inside.top - frame.top,
                               inside.width + frame.left + frame.right,
                               inside.height + frame.top + frame.bottom};
        EXPECT_EQ(FitToScreen(outer, c.available), outer) << c.what;
    }
}

TEST(WindowPlaces, ADialogOpensAtItsPlaceOrCentredWithoutOne) {
    const FrameMargins frame{1, 20, 1, 1};
    const ScreenRect screen{0, 0, 1366, 900};
    EXPECT_FALSE(DialogClientRect({false, 0, 0, 0, 300, false}, {420, 380}, frame, screen));
    // A dialog of its own size keeps it; a remembered size comes back, within the screen.
    EXPECT_EQ(DialogClientRect({false, 0, 0, 255, 300, true}, {420, 380}, frame, screen),
              (ScreenRect{301, 275, 420, 380}));
    EXPECT_EQ(DialogClientRect({false, 1600, 1200, 700, 900, true}, {420, 380}, frame, screen),
              (ScreenRect{1, 20, 1364, 879}));
}

}  // namespace
}  // namespace tv::window
