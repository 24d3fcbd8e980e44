// The report tabs in English: captions and headers from the catalogue the build compiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/report_tabs.h"
#include "core/translation.h"
#include "series.h"
#include "support/in_english.h"

namespace tv::analysis {
namespace {

using test::Cells;
using Row = std::vector<std::string>;

class EnglishReport : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(english.loaded); }
    test::InEnglish english;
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

}  // namespace
}  // namespace tv::analysis
