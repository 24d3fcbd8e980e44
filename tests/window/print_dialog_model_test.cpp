/*
 * Checks the print dialog's model against a Config.ini in a temporary folder. A model built on the
 * file reads the stored printer, margins, fonts and page-number choice, and lists the given
 * printers with "PDF" added last. On close it writes its choices back, so a second model built on
 * the same file starts from them. Typed field text is clamped into each field's range, and
 * typeText returns whether the preview must be redrawn. The page selection, the preview's fitted
 * size and zoom steps, and the chart offered for printing are each tested on fresh models.
 */
#include "window/print_dialog_model.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tv::window {
namespace {

TEST(PrintDialogModel, DefaultsLimitsAndWhatIsKept) {
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    {
        // The inner block ends this model before the file is read again, after close has written
        // the settings.
        PrintDialogModel m(file, {"Kitchen", "Office"});
        // Nothing stored: the defaults, the first printer, "PDF" last.
        EXPECT_EQ(m.printers(), (std::vector<std::string>{"Kitchen", "Office", "PDF"}));
        EXPECT_EQ(m.printerIndex(), 0u);
        EXPECT_EQ(m.value(PrintField::kLeft), 10);
        EXPECT_EQ(m.value(PrintField::kHeadFont), 13);
        EXPECT_EQ(m.value(PrintField::kTableHeadFont), 12);
        EXPECT_EQ(m.value(PrintField::kTableFont), 10);
        EXPECT_TRUE(m.settings().pageNumbers);

        // Each row types text into one field and gives the expected redraw flag and value
        // afterwards. "0" in the left margin becomes 1 and "51" in the top one becomes 50, so
        // margins run from 1 to 50. Fonts stop at 1 and 20. Copies stop at 1 and 100 but never ask
        // for a redraw. Text that does not read as one number, such as "x", "" or "1 2", is
        // refused and leaves the value as it was.
        struct Case {
            PrintField field;
            const char* text;
            bool redraw;
            int value;
        } cases[] = {
            {PrintField::kLeft, "0", true, 1},      {PrintField::kTop, "51", true, 50},
            {PrintField::kRight, "7", true, 7},     {PrintField::kBottom, "x", false, 10},
            {PrintField::kBottom, "", false, 10},   {PrintField::kTableFont, "25", true, 20},
            {PrintField::kHeadFont, "-3", true, 1}, {PrintField::kCopies, "150", false, 100},
            {PrintField::kCopies, "0", false, 1},   {PrintField::kTableHeadFont, "1 2", false, 12},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(m.typeText(c.field, c.text), c.redraw);
            EXPECT_EQ(m.value(c.field), c.value);
        }
        // Index 2 is "PDF", the entry after the two given printers.
        m.choosePrinter(2);
        EXPECT_TRUE(m.pdfChosen());
        m.setPageNumbers(false);
        m.close();
    }
    EXPECT_EQ(file.readText("Print", "PrinterName", ""), "PDF");
    PrintDialogModel again(file, {"Kitchen"});
    EXPECT_TRUE(again.pdfChosen());
    // These values were typed into the first model and come back through the file.
    EXPECT_EQ(again.value(PrintField::kLeft), 1);
    EXPECT_EQ(again.value(PrintField::kTop), 50);
    EXPECT_EQ(again.value(PrintField::kTableFont), 20);
    EXPECT_EQ(again.value(PrintField::kCopies), 1);  // not kept
    EXPECT_FALSE(again.settings().pageNumbers);

    // A stored printer that is gone: the first of the list.
    file.writeText("Print", "PrinterName", "Gone");
    EXPECT_EQ(PrintDialogModel(file, {"Kitchen"}).printerIndex(), 0u);
}

TEST(PrintDialogModel, TheSelectedPageStaysWithinThePages) {
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    // The third argument is the selected page, kept as given even while no pages are counted, as
    // the label "1/0" shows.
    PrintDialogModel m(file, {}, 1);
    EXPECT_EQ(m.pageLabel(), "Страница 1/0");
    m.setPageCount(3);
    EXPECT_EQ(m.pageLabel(), "Страница 1/3");
    m.selectPage(3);
    EXPECT_EQ(m.pageLabel(), "Страница 3/3");
    m.setPageCount(2);  // fewer pages: back to the last one
    EXPECT_EQ(m.selectedPage(), 2);
    EXPECT_EQ(PrintDialogModel(file, {}, 5).selectedPage(), 5);  // kept between openings
}

// The preview shows the whole page as large as its room allows, keeping the page's proportions,
// and zooms from there.
TEST(PrintDialogModel, ThePreviewPageFitsItsRoomAndZooms) {
    // Each row gives the room, the zoom and the expected size of a 1240 by 1754 page. In a
    // 420×1000 room the width limits it: 1754·420/1240 ≈ 594.1, rounded to 594. At zoom 100 the
    // height is 4752, eight times the fitted 594, so the zoom is held at its largest. With no room
    // the page is still 1×1.
    struct Case {
        const char* what;
        PreviewSize room;
        double zoom;
        PreviewSize page;
    } cases[] = {
        {"a tall room: as wide as it", {420, 1000}, kFitZoom, {420, 594}},
        {"a wide room: as tall as it", {1300, 594}, kFitZoom, {420, 594}},
        {"zoomed in past the room", {420, 594}, 2.0, {840, 1188}},
        {"zoomed out", {420, 594}, kMinZoom, {210, 297}},
        {"beyond the limits", {420, 594}, 100.0, {3359, 4752}},
        {"no room", {0, 0}, kFitZoom, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PreviewPageSize(c.room, {1240, 1754}, c.zoom), c.page);
    }

    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    PrintDialogModel m(file, {});
    // A new model starts fitted, so zoomToFit has nothing to change and returns false; each zoom
    // call returns whether the zoom changed.
    EXPECT_EQ(m.zoom(), kFitZoom);
    EXPECT_FALSE(m.zoomToFit());
    EXPECT_TRUE(m.zoomIn());
    // Zooming in from the fitted page lands on kZoomStep itself.
    EXPECT_DOUBLE_EQ(m.zoom(), kZoomStep);
    EXPECT_TRUE(m.zoomOut());
    EXPECT_EQ(m.zoom(), kFitZoom);  // in and out again: the whole page, exactly
    // The wheel's steps stop at the limits.
    EXPECT_TRUE(m.zoomByWheel(40));
    EXPECT_EQ(m.zoom(), kMaxZoom);
    EXPECT_FALSE(m.zoomIn());
    EXPECT_TRUE(m.zoomByWheel(-40));
    EXPECT_EQ(m.zoom(), kMinZoom);
    EXPECT_FALSE(m.zoomOut());
    EXPECT_TRUE(m.zoomToFit());
    EXPECT_EQ(m.zoom(), kFitZoom);
}

// The chart is offered when it has series, and then printed unless the user unticks it.
TEST(PrintDialogModel, TheChartIsPrintedWhenItHasSeriesUnlessUnticked) {
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    PrintDialogModel m(file, {});
    EXPECT_FALSE(m.chartOffered());
    EXPECT_EQ(m.printedChart(), nullptr);
    // A chart with no series is not offered, so nothing is printed.
    m.offerChart({});  // no line ticked in the window
    EXPECT_FALSE(m.chartOffered());
    EXPECT_EQ(m.printedChart(), nullptr);

    exchange::PrintChart chart;
    chart.series.push_back({"Топливо, л", {255, 0, 0}});
    m.offerChart(chart);
    EXPECT_TRUE(m.chartOffered());
    EXPECT_TRUE(m.chartPrinted());
    ASSERT_NE(m.printedChart(), nullptr);
    EXPECT_EQ(m.printedChart()->series[0].title, "Топливо, л");
    // Unticking makes printedChart null, and ticking again brings the same chart back.
    m.setChartPrinted(false);
    EXPECT_EQ(m.printedChart(), nullptr);
    m.setChartPrinted(true);
    EXPECT_NE(m.printedChart(), nullptr);
}

}  // namespace
}  // namespace tv::window
