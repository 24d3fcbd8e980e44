/*
 * Checks that WriteFuelEventSection writes a joined green heading row with the sensor name. After
 * it come one row per event with start time, end time and volume in litres to one decimal, or a
 * joined "Нет" row when the event list is empty.
 */
#include "analysis/fuel_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::Cells;

TEST(WriteFuelEventSection, RowsUnderTheSensorNameOrNothingFound) {
    ReportTable table({"Начало", "Конец", "Объём"});
    WriteFuelEventSection(table, "Бак левый", {{At(0), At(5), 120.04}, {At(600), At(610), 7.26}});
    WriteFuelEventSection(table, "Бак правый", {});
    // Header, heading and two events, then heading and "Нет": six rows.
    ASSERT_EQ(table.rowCount(), 6u);
    EXPECT_EQ(table.cell(1, 0), "Бак левый");
    EXPECT_TRUE(table.row(1).joined);
    EXPECT_EQ(table.row(1).colour, kGreenHeader);
    EXPECT_EQ(Cells(table, 2),
              (std::vector<std::string>{"15.03.2024 00:00:00", "15.03.2024 00:05:00", "120.0 л"}));
    EXPECT_EQ(Cells(table, 3),
              (std::vector<std::string>{"15.03.2024 10:00:00", "15.03.2024 10:10:00", "7.3 л"}));
    EXPECT_EQ(table.cell(4, 0), "Бак правый");
    EXPECT_TRUE(table.row(5).joined);
    EXPECT_EQ(table.cell(5, 0), "Нет");
}

}  // namespace
}  // namespace tv::analysis
