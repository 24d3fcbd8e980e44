#include "analysis/report_table.h"

#include <gtest/gtest.h>

namespace tv::analysis {
namespace {

ReportTable ThreeColumns() {
    return ReportTable({"Начало", "Конец", "Объём"});
}

TEST(ReportTable, NextRowAppendsAfterHeaderOrFilledRowAndReusesEmptyLastRow) {
    auto t = ThreeColumns();
    EXPECT_EQ(t.nextRow(), 1u);  // a table of only its header always gets a new row
    EXPECT_EQ(t.rowCount(), 2u);
    EXPECT_EQ(t.nextRow(), 1u);  // that row is still empty: reused
    EXPECT_EQ(t.rowCount(), 2u);
    t.setCell(1, 0, "x");
    EXPECT_EQ(t.nextRow(), 2u);
    // Only the first cell decides: a row with text elsewhere is still reused.
    t.setCell(2, 1, "y");
    EXPECT_EQ(t.nextRow(), 2u);
}

TEST(ReportTable, SectionAndNothingFoundRowsAreJoined) {
    auto t = ThreeColumns();
    const size_t s = t.writeSection("Бак 1");
    const size_t none = t.writeNothingFound();
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(none, 2u);
    EXPECT_TRUE(t.row(s).joined);
    EXPECT_EQ(t.row(s).colour, kGreenHeader);
    EXPECT_EQ(t.row(s).cells, (std::vector<std::string>{"Бак 1", "", ""}));
    EXPECT_TRUE(t.row(none).joined);
    EXPECT_FALSE(t.row(none).colour.has_value());
    EXPECT_EQ(t.cell(none, 0), "Нет");
    EXPECT_EQ(t.writeSection("Бак 2", kSandHeader), 3u);
    EXPECT_EQ(t.row(3).colour, kSandHeader);
}

TEST(ReportTable, ReusedRowLosesItsJoinAndColour) {
    auto t = ThreeColumns();
    const size_t r = t.appendRow();
    t.joinRow(r, "", kGreenHeader);  // an emptied section row
    EXPECT_EQ(t.writeRow({"a", "b"}), r);
    EXPECT_FALSE(t.row(r).joined);
    EXPECT_FALSE(t.row(r).colour.has_value());
    EXPECT_EQ(t.row(r).cells, (std::vector<std::string>{"a", "b", ""}));
}

TEST(ReportTable, WritesOutsideTheDataRowsChangeNothing) {
    auto t = ThreeColumns();
    t.appendRow();
    EXPECT_FALSE(t.setCell(0, 0, "header"));  // the header row is not a data row
    EXPECT_FALSE(t.setCell(2, 0, "x"));
    EXPECT_FALSE(t.setCell(1, 3, "x"));
    EXPECT_FALSE(t.joinRow(5, "x"));
    EXPECT_TRUE(t.setCells(1, {"a", "b", "c", "extra"}));
    EXPECT_EQ(t.row(1).cells, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(t.cell(0, 2), "Объём");
    EXPECT_EQ(t.cell(9, 9), "");
    t.clear();
    EXPECT_TRUE(t.hasOnlyHeader());
}

}  // namespace
}  // namespace tv::analysis
