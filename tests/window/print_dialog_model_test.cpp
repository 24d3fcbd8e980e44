#include "window/print_dialog_model.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tv::window {
namespace {

TEST(PrintDialogModel, DefaultsLimitsAndWhatIsKept) {
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    {
        PrintDialogModel m(file, {"Kitchen", "Office"});
        // Nothing stored: the defaults, the first printer, "PDF" last.
        EXPECT_EQ(m.printers(), (std::vector<std::string>{"Kitchen", "Office", "PDF"}));
        EXPECT_EQ(m.printerIndex(), 0u);
        EXPECT_EQ(m.value(PrintField::kLeft), 10);
        EXPECT_EQ(m.value(PrintField::kHeadFont), 13);
        EXPECT_EQ(m.value(PrintField::kTableHeadFont), 12);
        EXPECT_EQ(m.value(PrintField::kTableFont), 10);
        EXPECT_TRUE(m.settings().pageNumbers);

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
        m.choosePrinter(2);
        EXPECT_TRUE(m.pdfChosen());
        m.setPageNumbers(false);
        m.close();
    }
    EXPECT_EQ(file.readText("Print", "PrinterName", ""), "PDF");
    PrintDialogModel again(file, {"Kitchen"});
    EXPECT_TRUE(again.pdfChosen());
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

}  // namespace
}  // namespace tv::window
