#pragma once
// A small report of a bus for the export tests: route information, trips with a first row the
// window marks and a section title, and stops that found nothing.
#include "analysis/report_tabs.h"
#include "core/datetime.h"
#include "report/report_output.h"

namespace tv::test {

inline report::ReportHeading BusHeading() {
    return {7,
            "Автобус 12",
            {*core::ParseDateTime("01.03.2026 08:05"), *core::ParseDateTime("08.03.2026 17:30")}};
}

inline analysis::ReportTabs RouteTabs() {
    using analysis::ReportTab;
    analysis::ReportTabs tabs;
    for (ReportTab t : {ReportTab::kRoute, ReportTab::kTrips, ReportTab::kStops}) tabs.show(t);
    tabs.table(ReportTab::kRoute).writeRow({"Пробег", "12.0 км"});
    auto& trips = tabs.table(ReportTab::kTrips);
    trips.writeRow({"Всего", "", "5 ч 07 мин", "10.0 л", "2.0 л/ч"});
    trips.writeSection("ДУТ 100200");
    trips.writeRow({"01.03.2026 08:10:00", "01.03.2026 09:00:00", "50 мин", "4.0 л", "4.8 л/ч"});
    tabs.table(ReportTab::kStops).writeNothingFound();
    return tabs;
}

}  // namespace tv::test
