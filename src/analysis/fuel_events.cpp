/*
 * Writes one sensor's refuellings or drains as a report section: a green header, then one row per
 * event with its start, end and volume.
 */
#include "analysis/fuel_events.h"

namespace tv::analysis {

void WriteFuelEventSection(ReportTable& table, const std::string& sensorName,
                           const std::vector<FuelEvent>& events, const VolumeUnits& units) {
    table.writeSection(sensorName, kGreenHeader);
    // An empty list still gets its section, with a nothing-found line instead of rows.
    if (events.empty()) {
        table.writeNothingFound();
        return;
    }
    for (const auto& e : events)
        table.writeRow({core::FormatDateTime(e.start), core::FormatDateTime(e.end),
                        core::FormatQuantity(e.volume, core::Translate(units.volume))});
}

}  // namespace tv::analysis
