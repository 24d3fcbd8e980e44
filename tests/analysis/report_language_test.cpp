// The report tables in English: captions, headers, row titles, units and durations from the
// catalogue the build compiles, the figures themselves unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/consumption.h"
#include "analysis/driving_events.h"
#include "analysis/passengers.h"
#include "analysis/report_tabs.h"
#include "analysis/state_reports.h"
#include "analysis/trips.h"
#include "core/translation.h"
#include "series.h"

namespace tv::analysis {
namespace {

using test::Cells;
using test::Times;
using test::TimesAt;
using Row = std::vector<std::string>;

class EnglishReport : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(core::UseLanguage(core::Language::kEnglish, {TANKVIEW_CATALOGUES}));
    }
    void TearDown() override { core::UseLanguage(core::Language::kRussian, {}); }
};

TEST_F(EnglishReport, TabsCarryEnglishCaptionsAndHeaders) {
    // A fuel sensor's trips and stops and a driving-quality sensor's stand side by side: each tab
    // has a name of its own, in both languages.
    struct Case {
        ReportTab tab;
        const char* russian;
        const char* english;
    } cases[] = {
        {ReportTab::kRoute, "Информация по маршруту", "Route summary"},
        {ReportTab::kTrips, "Поездки", "Trips"},
        {ReportTab::kStops, "Стоянки", "Stops"},
        {ReportTab::kTripsWithoutFuel, "Поездки без данных о топливе", "Trips without fuel data"},
        {ReportTab::kStopsWithoutFuel, "Стоянки без данных о топливе", "Stops without fuel data"},
        {ReportTab::kPassengers, "Пассажиры", "Passengers"},
        {ReportTab::kEngineHoursOutput, "Состояние выхода", "Output state"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TabLayout(c.tab).caption, c.russian);
        EXPECT_EQ(TabCaption(c.tab), c.english) << c.russian;
    }
    // The layout keeps the source texts; the tables a report fills have the headers translated.
    EXPECT_EQ(TabLayout(ReportTab::kTrips).caption, "Поездки");
    ReportTabs tabs;
    EXPECT_EQ(Cells(tabs.table(ReportTab::kTrips), 0),
              (Row{"Start", "End", "Duration", "Consumption", "Average consumption"}));
    EXPECT_EQ(Cells(tabs.table(ReportTab::kConsumption), 0),
              (Row{"Event", "With drains", "Without drains"}));
}

TEST_F(EnglishReport, TripsRouteAndUnits) {
    // Ten minutes of driving using 1 l a minute, then 65 minutes parked.
    std::vector<uint8_t> movement(10, 1);
    movement.insert(movement.end(), 66, 0);
    std::vector<float> levels;
    for (int i = 0; i <= 10; ++i) levels.push_back(100.0f - static_cast<float>(i));
    levels.insert(levels.end(), 65, 90.0f);
    ReportTabs tabs;
    ReportTable& trips = tabs.table(ReportTab::kTrips);
    ReportTable& stops = tabs.table(ReportTab::kStops);
    ReportTable& route = tabs.table(ReportTab::kRoute);
    DetectTripsAndStops(levels, movement, Times(76), FuelSettings{},
                        {test::At(0), test::At(24 * 60 - 1)}, {trips, stops, route});
    EXPECT_EQ(Cells(trips, 2),
              (Row{"15.03.2024 00:00:00", "15.03.2024 00:10:00", "10 min", "10.0 l", "60.0 l/h"}));
    EXPECT_EQ(Cells(stops, 2), (Row{"15.03.2024 00:10:00", "15.03.2024 01:15:00", "1 h 05 min",
                                    "0.0 l", "0.0 l/h"}));
    EXPECT_EQ(Cells(route, 1), (Row{"Number of trips", "1"}));
    EXPECT_EQ(Cells(route, 6), (Row{"Longest stop", "1 h 05 min"}));

    ReportTable empty{{"Start", "End", "Duration"}};
    ReportTable emptyStops{{"Start", "End", "Duration"}};
    ReportTable emptyRoute{{"Parameter", "Value"}};
    DetectTripsAndStops({}, std::vector<uint8_t>{0, 0}, Times(2), FuelSettings{},
                        {test::At(0), test::At(1)}, {empty, emptyStops, emptyRoute});
    EXPECT_EQ(empty.cell(1, 0), "None");
}

TEST_F(EnglishReport, ConsumptionStatesAndEvents) {
    ReportTable consumption({"Event", "With drains", "Without drains"});
    Consumption c;
    c.consumption = 50;
    c.drains = 30;
    c.withDrainsPerHour = 8;
    c.withoutDrainsPerHour = 5;
    WriteConsumptionSection(consumption, "Бак", c);
    WriteConsumptionSection(consumption, "Бак 2", c, kUncalibrated);
    EXPECT_EQ(consumption.cell(1, 0), "Бак");  // names are the user's own, never translated
    EXPECT_EQ(Cells(consumption, 2), (Row{"Total fuel consumption", "80.0 l", "50.0 l"}));
    EXPECT_EQ(Cells(consumption, 3), (Row{"Average fuel consumption", "8.0 l/h", "5.0 l/h"}));
    EXPECT_EQ(Cells(consumption, 6),
              (Row{"Average fuel consumption", "8.0 units/h (not calibrated)",
                   "5.0 units/h (not calibrated)"}));

    ReportTable states({"Start", "End", "Duration", "State"});
    ListStateIntervals(states, std::vector<uint8_t>{1, 1}, TimesAt({0, 75}), kOutput1Bit, "Кузов");
    EXPECT_EQ(Cells(states, 2),
              (Row{"15.03.2024 00:00:00", "15.03.2024 01:15", "1 h 15 min", "On"}));
    EXPECT_EQ(Cells(states, 3),
              (Row{"15.03.2024 00:00:00", "15.03.2024 01:15:00", "< 1 min", "Off"}));

    ReportTable events({"Event", "Count"});
    CountDrivingEvents(events, std::vector<uint16_t>{1, 2}, std::string(kCounterTitles[kPotholes]));
    EXPECT_EQ(Cells(events, 1), (Row{"Potholes", "2"}));
    ReportTable emergencies({"Event", "Time"});
    ListOverturns(emergencies, std::vector<uint8_t>{kOverturn}, TimesAt({0}));
    ListOverturns(emergencies, {}, {});
    EXPECT_EQ(Cells(emergencies, 1), (Row{"Vehicle rollover", "15.03.2024 00:00:00"}));
    EXPECT_EQ(emergencies.cell(2, 0), "None");

    ReportTable unloads({"Unloading time"});
    ListContainerUnloads(unloads, std::vector<uint8_t>{1}, TimesAt({0}), "Мусоровоз");
    EXPECT_EQ(unloads.cell(1, 0), "Мусоровоз (unloads in all: 1)");
    EXPECT_EQ(PassengerSectionTitle("Автобус", 3), "Автобус (passengers in the period: 3)");
}

}  // namespace
}  // namespace tv::analysis
