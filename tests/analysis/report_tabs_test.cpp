/*
 * Tests the report tabs' fixed layout and the ReportTabs set. It covers each tab's caption, column
 * count and column width shares, and the tab each state table maps to. It also covers which tab
 * becomes active among those shown, and which row background a tab lets a row keep. Each tab's
 * table holds its header as row 0, so header texts are read as cell(0, column).
 */
#include "analysis/report_tabs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tv::analysis {
namespace {

// In each listed case the shares add up to 1, e.g. 0.22 + 0.22 + 0.14 + 0.42 for refuels and
// drains. They are compared within 1e-9 because they are doubles.
TEST(ReportTabs, CaptionsHeadersAndSharesInWindowOrder) {
    struct Case {
        ReportTab tab;
        std::string_view caption;
        size_t columns;
        std::vector<double> shares;
    } cases[] = {
        {ReportTab::kRoute, "Информация по маршруту", 2, {0.7, 0.3}},
        {ReportTab::kTrips, "Поездки", 5, {0.3, 0.3, 0.2, 0.1, 0.1}},
        {ReportTab::kRefuels, "Заправки", 4, {0.22, 0.22, 0.14, 0.42}},
        {ReportTab::kDrains, "Сливы", 4, {0.22, 0.22, 0.14, 0.42}},
        {ReportTab::kConsumption, "Расход топлива", 3, {0.6, 0.2, 0.2}},
        {ReportTab::kJammer, "GPS/ГЛОНАСС подавитель", 3, {0.4, 0.4, 0.2}},
        {ReportTab::kContainers, "Выгрузка контейнеров", 1, {1.0}},
        {ReportTab::kEngineHoursOutput, "Состояние выхода", 4, {0.25, 0.25, 0.25, 0.25}},
        {ReportTab::kStopsWithoutFuel, "Стоянки без данных о топливе", 3, {0.4, 0.4, 0.2}},
        {ReportTab::kDiscreteInput2, "Состояние входа 2", 4, {0.25, 0.25, 0.25, 0.25}},
        {ReportTab::kDiscreteOutput2, "Состояние выхода 2", 4, {0.25, 0.25, 0.25, 0.25}},
    };
    const ReportTabs tabs;
    for (const Case& c : cases) {
        EXPECT_EQ(TabLayout(c.tab).caption, c.caption);
        EXPECT_EQ(tabs.table(c.tab).columnCount(), c.columns) << c.caption;
        const auto shares = ColumnShares(c.tab);
        ASSERT_EQ(shares.size(), c.shares.size()) << c.caption;
        for (size_t i = 0; i < shares.size(); ++i) EXPECT_NEAR(shares[i], c.shares[i], 1e-9);
    }
    EXPECT_EQ(tabs.table(ReportTab::kTrips).cell(0, 4), "Средний расход");
    EXPECT_EQ(tabs.table(ReportTab::kTiltOutput1).cell(0, 3), "Состояние");
    EXPECT_EQ(tabs.table(ReportTab::kDrains).cell(0, 3), "Примечание");
    // kDiscreteOutput2 is the last tab, so its value plus one is the tab count.
    EXPECT_EQ(static_cast<size_t>(ReportTab::kDiscreteOutput2) + 1, kReportTabCount);
}

TEST(ReportTabs, StateTablesHaveTabsOfTheirOwn) {
    EXPECT_EQ(TabOf(StateTable::kTiltOutput2), ReportTab::kTiltOutput2);
    EXPECT_EQ(TabOf(StateTable::kTemperatureOutput1), ReportTab::kTemperatureOutput1);
    EXPECT_EQ(TabOf(StateTable::kDiscreteInput1), ReportTab::kDiscreteInput1);
    EXPECT_EQ(TabOf(StateTable::kDiscreteOutput1), ReportTab::kDiscreteOutput1);
    // A state table's tab carries that table's own caption; the engine-hours output's caption has
    // no number, unlike the numbered outputs.
    for (StateTable t : {StateTable::kRotationOutput2, StateTable::kEngineHoursOutput})
        EXPECT_EQ(TabLayout(TabOf(t)).caption, StateTableCaption(t));
    EXPECT_EQ(StateTableCaption(StateTable::kEngineHoursOutput), "Состояние выхода");
    EXPECT_EQ(StateTableCaption(StateTable::kRotationOutput2), "Состояние выхода 2");
    EXPECT_EQ(StateTableCaption(StateTable::kDiscreteOutput1), "Состояние выхода 1");
    EXPECT_EQ(StateTableCaption(StateTable::kDiscreteInput2), "Состояние входа 2");
}

TEST(ReportTabs, TheActiveTabIsAShownOneOrNone) {
    ReportTabs tabs;
    tabs.activate(ReportTab::kDrains);
    EXPECT_EQ(tabs.active(), std::nullopt);  // nothing shown

    tabs.show(ReportTab::kPassengers);
    tabs.show(ReportTab::kRefuels);
    tabs.activate(ReportTab::kPassengers);
    EXPECT_EQ(tabs.active(), ReportTab::kPassengers);
    tabs.activate(ReportTab::kDrains);  // hidden: the first shown tab instead
    EXPECT_EQ(tabs.active(), ReportTab::kRefuels);
    // Tabs are listed in tab order, not in show order: refuels come first though they were shown
    // second.
    EXPECT_EQ(tabs.visibleTabs(), (std::vector{ReportTab::kRefuels, ReportTab::kPassengers}));

    tabs.table(ReportTab::kRefuels).writeNothingFound();
    // Clearing takes each table back to its header row but leaves visibility as it was.
    tabs.clearTables();
    EXPECT_TRUE(tabs.table(ReportTab::kRefuels).hasOnlyHeader());
    EXPECT_TRUE(tabs.visible(ReportTab::kRefuels));
    tabs.hideAll();
    EXPECT_TRUE(tabs.visibleTabs().empty());
}

TEST(ReportTabs, RowBackgroundsByTab) {
    const Rgb green = kGreenHeader, sand = kSandHeader;
    struct Case {
        ReportTab tab;
        size_t row;
        std::optional<Rgb> own, shown;
    } cases[] = {
        {ReportTab::kTrips, 1, std::nullopt, green},  // the first row always green
        {ReportTab::kTrips, 5, green, green},         // the second sensor's heading as the first's
        {ReportTab::kStops, 2, std::nullopt, std::nullopt},
        {ReportTab::kJammer, 1, sand, green},
        {ReportTab::kDrains, 3, green, green},  // only green survives
        {ReportTab::kDrains, 3, sand, std::nullopt},
        {ReportTab::kContainers, 1, sand, std::nullopt},
        {ReportTab::kRoute, 1, green, std::nullopt},  // plain
        {ReportTab::kEmergencies, 4, sand, std::nullopt},
        {ReportTab::kTemperatureOutput1, 2, sand, sand},  // the report's own colours
        {ReportTab::kDiscreteOutput2, 1, std::nullopt, std::nullopt},
    };
    // In these cases green survives on trips, jammer and drains, where jammer's sand also turns
    // green and trips row 1 is green without a colour of its own. The temperature output keeps its
    // sand, while route, containers, emergencies and drains drop the colour they are given.
    for (const Case& c : cases) {
        // Tags each failure with the tab's number.
        SCOPED_TRACE(static_cast<int>(c.tab));
        EXPECT_EQ(ReportRowBackground(c.tab, c.row, c.own), c.shown);
    }
}

}  // namespace
}  // namespace tv::analysis
