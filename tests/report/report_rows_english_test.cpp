// The report rows in English: row titles, units and durations from the catalogue the build
// compiles, the figures themselves unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/report_tabs.h"
#include "analysis/series.h"
#include "core/translation.h"
#include "report/report_rows.h"
#include "support/in_english.h"

namespace tv::report {
namespace {

using analysis::Consumption;
using analysis::FindOverturns;
using analysis::FindStateIntervals;
using analysis::FuelSettings;
using analysis::kOutput1Bit;
using analysis::kOverturn;
using analysis::MeasureTripsAndStops;
using analysis::ReportTab;
using analysis::ReportTable;
using analysis::ReportTabs;
using test::Cells;
using test::Times;
using test::TimesAt;
using Row = std::vector<std::string>;

// Every test here needs the English catalogue, so SetUp stops each one when it did not load.
class EnglishReport : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(english.loaded); }
    test::InEnglish english;
};

TEST_F(EnglishReport, TripsRouteAndUnits) {
    // Ten minutes of driving using 1 l a minute, then 65 minutes parked.
    std::vector<uint8_t> movement(10, 1);
    // Ten driving samples and 66 parked ones make 76 movement samples, matching Times(76) and the
    // 11 + 65 levels.
    movement.insert(movement.end(), 66, 0);
    std::vector<float> levels;
    for (int i = 0; i <= 10; ++i) levels.push_back(100.0f - static_cast<float>(i));
    levels.insert(levels.end(), 65, 90.0f);
    ReportTabs tabs;
    ReportTable& trips = tabs.table(ReportTab::kTrips);
    ReportTable& stops = tabs.table(ReportTab::kStops);
    ReportTable& route = tabs.table(ReportTab::kRoute);
    // Times gives one sample a minute from 15.03.2024 00:00, as the rows show. The trip uses 100 -
    // 90 = 10 l in a sixth of an hour, which is 60.0 l/h. The stop runs from 00:10 to 01:15, 65
    // minutes, written "1 h 05 min".
    WriteTripsAndStops({trips, stops, route},
                       MeasureTripsAndStops(levels, movement, Times(76), FuelSettings{}),
                       {test::At(0), test::At(24 * 60 - 1)});
    // Row 1 of the trips and stops tables is the summary, so the trip and the stop themselves are
    // row 2.
    EXPECT_EQ(Cells(trips, 2),
              (Row{"15.03.2024 00:00:00", "15.03.2024 00:10:00", "10 min", "10.0 l", "60.0 l/h"}));
    EXPECT_EQ(Cells(stops, 2), (Row{"15.03.2024 00:10:00", "15.03.2024 01:15:00", "1 h 05 min",
                                    "0.0 l", "0.0 l/h"}));
    EXPECT_EQ(Cells(route, 1), (Row{"Number of trips", "1"}));
    EXPECT_EQ(Cells(route, 6), (Row{"Longest stop", "1 h 05 min"}));

    ReportTable empty{{"Start", "End", "Duration"}};
    ReportTable emptyStops{{"Start", "End", "Duration"}};
    ReportTable emptyRoute{{"Parameter", "Value"}};
    // With no levels and two parked samples no trip is found, and the trips table gets "None"
    // where the Russian report writes "Нет".
    WriteTripsAndStops({empty, emptyStops, emptyRoute},
                       MeasureTripsAndStops({}, std::vector<uint8_t>{0, 0}, Times(2), FuelSettings{}),
                       {test::At(0), test::At(1)});
    EXPECT_EQ(empty.cell(1, 0), "None");
}

TEST_F(EnglishReport, MissingRecords) {
    ReportTabs tabs;
    ReportTable& drains = tabs.table(ReportTab::kDrains);
    EXPECT_EQ(Cells(drains, 0), (Row{"Start", "End", "Volume", "Note"}));
    analysis::FuelEvent across{test::At(60), test::At(300), 45.0};
    across.holeStart = test::At(70);
    across.holeEnd = test::At(290);
    // The sensor name "Tank" is written as given; only the note's words come from the catalogue.
    WriteFuelEventSection(drains, "Tank", {across});
    EXPECT_EQ(Cells(drains, 2), (Row{"15.03.2024 01:00:00", "15.03.2024 05:00:00", "45.0 l",
                                     "no data from 15.03.2024 01:10:00 to 15.03.2024 04:50:00"}));
    const auto& hole = drains.row(2).hole;
    ASSERT_TRUE(hole.has_value());
    // The hole is kept as data as well as in the note, with the times the fuel event carried.
    EXPECT_NEAR(hole->start, across.holeStart, 1e-6);

    // The count word follows the number, "time" or "times", and 185 minutes read as 3 h 05 min.
    EXPECT_EQ(LongHolesText({1, 61}), "No data for over an hour: 1 time, 1 h 01 min in all");
    EXPECT_EQ(LongHolesText({3, 185}), "No data for over an hour: 3 times, 3 h 05 min in all");
}

TEST_F(EnglishReport, ConsumptionStatesAndEvents) {
    ReportTable consumption({"Event", "With drains", "Without drains"});
    Consumption c;
    c.consumption = 50;
    c.drains = 30;
    c.withDrainsPerHour = 8;
    c.withoutDrainsPerHour = 5;
    WriteConsumptionSection(consumption, "Бак", c);
    // The second section is in kUncalibrated units, so its rates read "units/h (not calibrated)".
    // Its rows 4 to 6 follow the first section's three rows.
    WriteConsumptionSection(consumption, "Бак 2", c, kUncalibrated);
    EXPECT_EQ(consumption.cell(1, 0), "Бак");  // names are the user's own, never translated
    EXPECT_EQ(Cells(consumption, 2), (Row{"Total fuel consumption", "80.0 l", "50.0 l"}));
    EXPECT_EQ(Cells(consumption, 3), (Row{"Average fuel consumption", "8.0 l/h", "5.0 l/h"}));
    EXPECT_EQ(Cells(consumption, 6),
              (Row{"Average fuel consumption", "8.0 units/h (not calibrated)",
                   "5.0 units/h (not calibrated)"}));

    ReportTable states({"Start", "End", "Duration", "State"});
    // Two samples in state 1 make one "On" interval of 75 minutes, and the first summary row shows
    // its end without seconds. The "Off" total has no time in it and reads "< 1 min".
    WriteStateIntervals(states, "Кузов",
                        FindStateIntervals(std::vector<uint8_t>{1, 1}, TimesAt({0, 75}), kOutput1Bit));
    EXPECT_EQ(Cells(states, 2),
              (Row{"15.03.2024 00:00:00", "15.03.2024 01:15", "1 h 15 min", "On"}));
    EXPECT_EQ(Cells(states, 3),
              (Row{"15.03.2024 00:00:00", "15.03.2024 01:15:00", "< 1 min", "Off"}));

    ReportTable events({"Event", "Count"});
    WriteDrivingEvents(events, {2, 0, 0, 0});
    EXPECT_EQ(Cells(events, 1), (Row{"Potholes", "2"}));
    ReportTable emergencies({"Event", "Time"});
    WriteOverturns(emergencies, FindOverturns(std::vector<uint8_t>{kOverturn}, TimesAt({0})));
    // An empty list appends "None" under the rows already written, here at row 2.
    WriteOverturns(emergencies, {});
    EXPECT_EQ(Cells(emergencies, 1), (Row{"Vehicle rollover", "15.03.2024 00:00:00"}));
    EXPECT_EQ(emergencies.cell(2, 0), "None");

    ReportTable unloads({"Unloading time"});
    WriteContainerUnloads(unloads, "Мусоровоз", TimesAt({0}));
    EXPECT_EQ(unloads.cell(1, 0), "Мусоровоз (unloads in all: 1)");
    EXPECT_EQ(PassengerSectionTitle("Автобус", 3), "Автобус (passengers in the period: 3)");
}

}  // namespace
}  // namespace tv::report
