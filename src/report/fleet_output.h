#pragma once
// The fleet overview as plain text, CSV or JSON (tankview-cli fleet).
#include <ostream>
#include <string>

#include "report/fleet_overview.h"
#include "report/report_output.h"

namespace tv::report {

// "Сводка по автопарку: <start> - <end>" in the user's language: the title of every output.
std::string FleetTitle(const analysis::ReportPeriod& period);

// The title line (the period), then the columns aligned under their titles, the rows in the
// order given and the totals row.
void WriteFleetText(std::ostream& out, const FleetOverview& overview);
// The title line, the column titles (with the unit of a column of figures: "Слито (л)",
// "В движении (ч)"), the rows and the totals row, one line each; the figures as numbers (litres and
// the hourly rate with one decimal, hours with two, counts and days whole), the rest as the text
// shows it.
void WriteFleetCsv(std::ostream& out, const FleetOverview& overview);
// The period, the column titles and per object its figures as numbers (litres, minutes; null
// where the report shows none), its warnings with their kind and text, and the totals.
void WriteFleetJson(std::ostream& out, const FleetOverview& overview);

void WriteFleet(std::ostream& out, ReportFormat format, const FleetOverview& overview);

}  // namespace tv::report
