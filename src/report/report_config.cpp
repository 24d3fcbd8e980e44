/*
 * Turns the rows stored for one object into the configuration a report is built from: the sensor
 * list, the thresholds, the combined parameters, and for each sensor its chart parameters and
 * report codes. ReadReportConfig loads the rows in one call to the store and rebuilds the sensor
 * list only when asked. ConfigOf then derives everything from those rows in a fixed order:
 * thresholds, virtual sensors resolved against the sensors' serials, combined parameters, then
 * each sensor's chart and reports. The reports must come after the combined parameters, because a
 * report row that names a combined parameter marks it and its member sensors. Positions in the
 * sensor list tie all the parts together.
 */
#include "report/report_config.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/catalogue.h"
#include "core/translation.h"
#include "store/objects.h"
#include "store/sensor_db.h"

namespace tv::report {
namespace {

using analysis::ChartParameter;
using analysis::ResolveMembers;
using analysis::SmoothingBandwidth;
using analysis::VirtualParameter;

// A virtual sensor of the object with its members in the sensor list.
struct VirtualSensor {
    // The stored row's ID, which parameter and report rows refer to by VSID and VirtID.
    int64_t id = 0;
    int type = 0;
    // Positions in the sensor list, as resolved from the stored member list against the serials;
    // it may be empty when none of the members is on this object.
    std::vector<size_t> members;
};

bool Has(const std::vector<size_t>& list, size_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The store keeps the rules under the names the analysis gives them.
static_assert(store::kTankFuelEvents ==
              analysis::kFuelEventRuleNames[static_cast<size_t>(analysis::FuelEventRules::kTank)]);
static_assert(
    store::kClassicFuelEvents ==
    analysis::kFuelEventRuleNames[static_cast<size_t>(analysis::FuelEventRules::kClassic)]);

// No row, a text of no rules and a database without the table all mean the default rules.
void TakeThresholds(const store::ObjectReportRows& rows, const std::vector<SensorListRow>& sensors,
                    ObjectThresholds& out) {
    // Reset first, so that every early return leaves the defaults rather than an earlier object's
    // values.
    out = ObjectThresholds{};
    const bool fuel = std::any_of(sensors.begin(), sensors.end(),
                                  [](const SensorListRow& s) { return core::IsFuelCode(s.type); });
    const bool passenger = std::any_of(sensors.begin(), sensors.end(), [](const SensorListRow& s) {
        return core::KindOf(s.type) == core::SensorKind::kPassenger;
    });
    const std::vector<int64_t>& values = rows.thresholds;
    if (values.empty()) return;  // no row (or nothing asked): the defaults stay
    if (fuel) {
        out.fuel.up = static_cast<int>(values[0]);
        out.fuel.down = static_cast<int>(values[1]);
        out.fuel.rdown = static_cast<int>(values[3]);
        // The stored figure goes through SmoothingBandwidth rather than being used as the window
        // itself.
        out.fuel.window = SmoothingBandwidth(static_cast<int>(values[4]));
        // A rule text that does not parse keeps the rule already set.
        if (rows.fuelEventsRule)
            out.fuel.rules =
                analysis::ParseFuelEventRules(*rows.fuelEventsRule).value_or(out.fuel.rules);
    }
    // The passenger interval's position depends on whether a fuel sensor is present: with both
    // kinds it is values[5]; with passenger sensors alone it is values[0].
    if (passenger) out.psgInt = static_cast<int>(values[fuel ? 5 : 0]);
}

std::vector<VirtualSensor> TakeVirtualSensors(const store::ObjectReportRows& rows,
                                              std::span<const uint32_t> serials) {
    std::vector<VirtualSensor> out;
    // Every stored virtual sensor is kept here, even one with no members; TakeVirtualParameters
    // drops those.
    for (const store::StoredVirtualSensor& v : rows.virtualSensors)
        out.push_back({v.ID, static_cast<int>(v.Type), ResolveMembers(v.VirtList, serials)});
    return out;
}

// A linear search by ID; nullptr when no virtual sensor has it.
const VirtualSensor* FindVirtualSensor(const std::vector<VirtualSensor>& list, int64_t id) {
    const auto it =
        std::find_if(list.begin(), list.end(), [id](const VirtualSensor& v) { return v.id == id; });
    return it == list.end() ? nullptr : &*it;
}

void TakeVirtualParameters(const store::ObjectReportRows& rows,
                           const std::vector<SensorListRow>& sensors,
                           const std::vector<VirtualSensor>& virtualSensors,
                           std::vector<VirtualParameter>& out) {
    for (const store::StoredParameter& row : rows.virtualParameters) {
        const VirtualSensor* vs = FindVirtualSensor(virtualSensors, row.VSID);
        if (!vs || vs->members.empty()) continue;  // nothing on this object to combine
        VirtualParameter p;
        p.members = vs->members;
        p.parameter = static_cast<uint8_t>(row.DataCode);
        p.operation = static_cast<uint8_t>(row.OperCode);
        p.virtualSensorId = static_cast<int>(vs->id);
        p.onChart = row.Graph == 1;
        p.title = row.Alias;
        p.colour = row.Color;
        p.id = static_cast<int>(row.ID);
        p.visible = row.Visible;
        // The members are not empty here, so back() is valid; the last member's type stands for
        // the whole combination's kind.
        p.memberCode = static_cast<uint8_t>(sensors[p.members.back()].type);
        out.push_back(std::move(p));
    }
}

// The sensor's own chart parameters, and the parameter numbers of the virtual sensors it is a
// member of that are on the chart.
void TakeSensorChart(const std::vector<store::StoredParameter>& rows, size_t s,
                     const std::vector<SensorListRow>& sensors,
                     const std::vector<VirtualSensor>& virtualSensors, ReportConfig& out) {
    const SensorListRow& sensor = sensors[s];
    for (const store::StoredParameter& row : rows) {
        const int parameter = static_cast<int>(row.DataCode);
        // A row with a VSID is a combined parameter. This sensor records only its parameter
        // number, and only when it is one of that virtual sensor's members.
        if (row.VSID != 0) {
            const VirtualSensor* vs = FindVirtualSensor(virtualSensors, row.VSID);
            if (vs && Has(vs->members, s)) out.codes[s].virtualChart.push_back(parameter);
            continue;
        }
        // Rows of another sensor that carry an ID by mistake are not this sensor's.
        if (row.Serial != int64_t{sensor.serial}) continue;
        ChartParameter p;
        p.alias = row.Alias;
        // For example, alias "Level" and sensor name "Tank 1" give the title "Level Tank 1".
        p.title = p.alias + " " + sensor.name;
        p.parameter = parameter;
        p.colour = row.Color;
        p.visible = row.Visible;
        p.sensor = s;
        p.sensorCode = sensor.type;
        out.chart.push_back(std::move(p));
        out.codes[s].chart.push_back(parameter);
    }
}

void TakeSensorReports(const std::vector<store::StoredReport>& rows, size_t s, ReportConfig& out) {
    for (const store::StoredReport& row : rows) {
        const int repCode = static_cast<int>(row.RepCode);
        // A VirtID of 0 means the sensor's own report; any other value names a combined parameter.
        if (row.VirtID == 0) {
            out.codes[s].reports.push_back(repCode);
            continue;
        }
        for (VirtualParameter& p : out.virtuals) {
            if (p.id != row.VirtID) continue;
            // The combined parameter is marked as reported even when this sensor is not one of its
            // members.
            p.hasReport = true;
            if (!Has(p.members, s)) continue;
            // The two lists grow together: virtualReports[i] is the report code for parameter
            // virtualReported[i].
            out.codes[s].virtualReports.push_back(repCode);
            out.codes[s].virtualReported.push_back(p.parameter);
        }
    }
}

std::vector<SensorListRow> SensorList(const std::vector<store::StoredSensor>& rows) {
    std::vector<SensorListRow> out;
    for (const store::StoredSensor& row : rows) {
        SensorListRow sensor;
        sensor.serial = static_cast<uint32_t>(row.Serial);
        // Zero-padded to six digits, so serial 42 is shown as "000042".
        sensor.serialText = fmt::format("{:06}", sensor.serial);
        sensor.type = static_cast<int>(row.Type);
        sensor.alias = row.Alias.empty() ? core::Translate(kUnknownAlias) : row.Alias;
        sensor.password = row.Password;
        sensor.name = row.Name;
        out.push_back(std::move(sensor));
    }
    return out;
}

ReportConfig ConfigOf(const store::ObjectReportRows& rows,
                      const std::vector<SensorListRow>& sensors) {
    ReportConfig out;
    // Sized to the sensor list, so that out.codes[s], rows.chart[s] and rows.reports[s] all refer
    // to sensor s.
    out.codes.resize(sensors.size());
    TakeThresholds(rows, sensors, out.thresholds);
    std::vector<uint32_t> serials;
    for (const SensorListRow& s : sensors) serials.push_back(s.serial);
    const std::vector<VirtualSensor> virtualSensors = TakeVirtualSensors(rows, serials);
    TakeVirtualParameters(rows, sensors, virtualSensors, out.virtuals);
    for (size_t s = 0; s < sensors.size(); ++s) {
        TakeSensorChart(rows.chart[s], s, sensors, virtualSensors, out);
        TakeSensorReports(rows.reports[s], s, out);
    }
    return out;
}

}  // namespace

store::ObjectsResult ReadReportConfig(const store::DataPaths& paths, int64_t objectId,
                                      bool reloadSensors, std::vector<SensorListRow>& sensors,
                                      ReportConfig& out) {
    std::vector<store::StoredSensor> known;
    if (!reloadSensors)
        for (const SensorListRow& s : sensors) {
            store::StoredSensor row;
            row.Serial = s.serial;
            row.Type = s.type;
            known.push_back(std::move(row));
        }
    store::ObjectReportRows rows;
    if (const store::ObjectsResult rc =
            store::LoadObjectReportRows(paths, objectId, reloadSensors, known, rows);
        rc != store::ObjectsResult::kOk)
        return rc;
    // Only a reload replaces the caller's list; otherwise the kept list is the one the
    // configuration indexes.
    if (reloadSensors) sensors = SensorList(rows.sensors);
    out = ConfigOf(rows, sensors);
    return store::ObjectsResult::kOk;
}

}  // namespace tv::report
