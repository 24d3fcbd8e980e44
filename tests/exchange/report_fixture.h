#pragma once
// A small report of a bus for the export tests: route information, trips with a first row the
// window marks and a section title, and stops that found nothing; and a fleet overview of two
// objects, one of whose reports failed.
#include "analysis/report_tabs.h"
#include "core/datetime.h"
#include "report/fleet_overview.h"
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

// The overview over the bus's period: a truck that lost fuel twice, the bus whose sensor's
// records could not be read, in that order.
inline report::FleetOverview SmallFleet() {
    report::FleetOverview o;
    o.period = BusHeading().period;
    o.now = *core::ParseDateTime("10.03.2026 12:00");
    report::FleetRow truck;
    truck.objectId = 3;
    truck.name = "Грузовик 3";
    truck.newest = *core::ParseDateTime("08.03.2026 17:00");
    truck.figures.fuelUsed = 120.5;
    truck.figures.refuels = 1;
    truck.figures.refuelLitres = 200;
    truck.figures.drains = 2;
    truck.figures.drainLitres = 35.5;
    truck.warnings.push_back({report::FleetWarningKind::kNotRead, "100200", 7, 0});
    report::FleetRow bus;
    bus.objectId = 7;
    bus.name = "Автобус 12";
    bus.failed = true;
    bus.warnings.push_back({report::FleetWarningKind::kReportFailed, "", 0, 12});
    o.rows = {truck, bus};
    return o;
}

}  // namespace tv::test
