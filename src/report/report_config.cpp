#include "report/report_config.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/catalogue.h"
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
    int64_t id = 0;
    int type = 0;
    std::vector<size_t> members;
};

bool Has(const std::vector<size_t>& list, size_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A missing Visible (files from before legend visibility existed) means shown.
bool VisibleFlag(const store::Statement& st, int column) {
    return st.isNull(column) || st.columnInt(column) != 0;
}

uint32_t Colour(const store::Statement& st, int column) {
    return static_cast<uint32_t>(st.columnInt(column));
}

// The store keeps the rules under the names the analysis gives them.
static_assert(store::kTankFuelEvents ==
              analysis::kFuelEventRuleNames[static_cast<size_t>(analysis::FuelEventRules::kTank)]);
static_assert(
    store::kClassicFuelEvents ==
    analysis::kFuelEventRuleNames[static_cast<size_t>(analysis::FuelEventRules::kClassic)]);

// No row, a text of no rules and a database without the table all mean the default rules.
int LoadFuelEventRules(store::Connection& db, int64_t objectId, analysis::FuelSettings& out) {
    const store::BoundSql query = store::FuelEventsQuery(objectId);
    switch (db.probe(query.sql)) {
        case store::Probe::kPresent:
            break;
        case store::Probe::kMissing:
            return SQLITE_OK;
        case store::Probe::kFailed:
            return SQLITE_ERROR;
    }
    int rc = SQLITE_OK;
    store::Statement st = db.prepare(query, &rc);
    if (!st) return rc;
    rc = st.step();
    if (rc == SQLITE_ROW && !st.isNull(0))
        out.rules = analysis::ParseFuelEventRules(st.columnText(0)).value_or(out.rules);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int LoadThresholds(store::Connection& db, int64_t objectId,
                   const std::vector<SensorListRow>& sensors, ObjectThresholds& out) {
    out = ObjectThresholds{};
    const bool fuel = std::any_of(sensors.begin(), sensors.end(),
                                  [](const SensorListRow& s) { return core::IsFuelCode(s.type); });
    const bool passenger = std::any_of(sensors.begin(), sensors.end(), [](const SensorListRow& s) {
        return core::KindOf(s.type) == core::SensorKind::kPassenger;
    });
    const store::BoundSql query = store::ObjConfigQuery(fuel, passenger, objectId);
    if (query.empty()) return SQLITE_OK;
    int rc = SQLITE_OK;
    store::Statement st = db.prepare(query, &rc);
    if (!st) return rc;
    rc = st.step();
    if (rc == SQLITE_DONE) return SQLITE_OK;  // no row: the defaults stay
    if (rc != SQLITE_ROW) return rc;
    if (fuel) {
        out.fuel.up = static_cast<int>(st.columnInt(0));
        out.fuel.down = static_cast<int>(st.columnInt(1));
        out.fuel.rdown = static_cast<int>(st.columnInt(3));
        out.fuel.window = SmoothingBandwidth(static_cast<int>(st.columnInt(4)));
    }
    if (passenger) out.psgInt = static_cast<int>(st.columnInt(fuel ? 5 : 0));
    return fuel ? LoadFuelEventRules(db, objectId, out.fuel) : SQLITE_OK;
}

int LoadVirtualSensors(store::Connection& db, int64_t objectId, std::span<const uint32_t> serials,
                       std::vector<VirtualSensor>& out) {
    const auto row = [&](const store::Statement& st) {
        out.push_back({st.columnInt(0), static_cast<int>(st.columnInt(2)),
                       ResolveMembers(st.columnText(1), serials)});
    };
    return db.forEachRow("SELECT ID, VirtList, Type FROM VSensors WHERE ObjID=?1;", row, objectId);
}

const VirtualSensor* FindVirtualSensor(const std::vector<VirtualSensor>& list, int64_t id) {
    const auto it =
        std::find_if(list.begin(), list.end(), [id](const VirtualSensor& v) { return v.id == id; });
    return it == list.end() ? nullptr : &*it;
}

int LoadVirtualParameters(store::Connection& db, int64_t objectId,
                          const std::vector<SensorListRow>& sensors,
                          const std::vector<VirtualSensor>& virtualSensors,
                          std::vector<VirtualParameter>& out) {
    const auto row = [&](const store::Statement& st) {
        const VirtualSensor* vs = FindVirtualSensor(virtualSensors, st.columnInt(2));
        if (!vs || vs->members.empty()) return;  // nothing on this object to combine
        VirtualParameter p;
        p.members = vs->members;
        p.parameter = static_cast<uint8_t>(st.columnInt(0));
        p.operation = static_cast<uint8_t>(st.columnInt(1));
        p.virtualSensorId = static_cast<int>(vs->id);
        p.onChart = st.columnInt(3) == 1;
        p.title = st.columnText(4);
        p.colour = Colour(st, 5);
        p.id = static_cast<int>(st.columnInt(6));
        p.visible = VisibleFlag(st, 7);
        p.memberCode = static_cast<uint8_t>(sensors[p.members.back()].type);
        out.push_back(std::move(p));
    };
    return db.forEachRow(
        "SELECT DataCode, OperCode, VSID, Graph, Alias, Color, ID, Visible FROM SensData "
        "WHERE ObjID=?1 AND Serial=0;",
        row, objectId);
}

// The sensor's own chart parameters, and the parameter numbers of the virtual sensors it is a
// member of that are on the chart.
int LoadSensorChart(store::Connection& db, int64_t objectId, size_t s,
                    const std::vector<SensorListRow>& sensors,
                    const std::vector<VirtualSensor>& virtualSensors, ReportConfig& out) {
    const SensorListRow& sensor = sensors[s];
    const auto row = [&](const store::Statement& st) {
        const int parameter = static_cast<int>(st.columnInt(1));
        if (const int64_t vsid = st.columnInt(0); vsid != 0) {
            const VirtualSensor* vs = FindVirtualSensor(virtualSensors, vsid);
            if (vs && Has(vs->members, s)) out.codes[s].virtualChart.push_back(parameter);
            return;
        }
        // Rows of another sensor that carry an ID by mistake are not this sensor's.
        if (st.columnInt(5) != int64_t{sensor.serial}) return;
        ChartParameter p;
        p.alias = st.columnText(2);
        p.title = p.alias + " " + sensor.name;
        p.parameter = parameter;
        p.colour = Colour(st, 3);
        p.visible = VisibleFlag(st, 4);
        p.sensor = s;
        p.sensorCode = sensor.type;
        out.chart.push_back(std::move(p));
        out.codes[s].chart.push_back(parameter);
    };
    return db.forEachRow(
        "SELECT VSID, DataCode, Alias, Color, Visible, Serial FROM SensData "
        "WHERE ObjID=?1 AND (Serial=?2 OR ID<>0) AND Graph=1;",
        row, objectId, int64_t{sensor.serial});
}

int LoadSensorReports(store::Connection& db, int64_t objectId, size_t s,
                      const std::vector<SensorListRow>& sensors, ReportConfig& out) {
    const auto row = [&](const store::Statement& st) {
        const int repCode = static_cast<int>(st.columnInt(0));
        const int64_t virtId = st.columnInt(1);
        if (virtId == 0) {
            out.codes[s].reports.push_back(repCode);
            return;
        }
        for (VirtualParameter& p : out.virtuals) {
            if (p.id != virtId) continue;
            p.hasReport = true;
            if (!Has(p.members, s)) continue;
            out.codes[s].virtualReports.push_back(repCode);
            out.codes[s].virtualReported.push_back(p.parameter);
        }
    };
    return db.forEachRow(
        "SELECT RepCode, VirtID FROM Reports WHERE ObjID=?1 AND (Serial=?2 OR VirtID<>0);", row,
        objectId, int64_t{sensors[s].serial});
}

}  // namespace

int LoadSensorList(store::Connection& mainDb, int64_t objectId, std::vector<SensorListRow>& out) {
    out.clear();
    const auto row = [&out](const store::Statement& st) {
        SensorListRow sensor;
        sensor.serial = static_cast<uint32_t>(st.columnInt(0));
        sensor.serialText = fmt::format("{:06}", sensor.serial);
        sensor.type = static_cast<int>(st.columnInt(1));
        sensor.alias = st.columnText(2);
        if (sensor.alias.empty()) sensor.alias = kUnknownAlias;
        sensor.password = st.columnInt(3);
        sensor.name = st.columnText(4);
        out.push_back(std::move(sensor));
    };
    return mainDb.forEachRow("SELECT Serial, Type, Alias, Pswrd, Name FROM Sensors WHERE ObjID=?1;",
                             row, objectId);
}

int LoadReportConfig(store::Connection& mainDb, int64_t objectId,
                     const std::vector<SensorListRow>& sensors, ReportConfig& out) {
    out = ReportConfig{};
    out.codes.resize(sensors.size());
    if (int rc = LoadThresholds(mainDb, objectId, sensors, out.thresholds); rc != SQLITE_OK)
        return rc;
    std::vector<uint32_t> serials;
    for (const SensorListRow& s : sensors) serials.push_back(s.serial);
    std::vector<VirtualSensor> virtualSensors;
    if (int rc = LoadVirtualSensors(mainDb, objectId, serials, virtualSensors); rc != SQLITE_OK)
        return rc;
    if (int rc = LoadVirtualParameters(mainDb, objectId, sensors, virtualSensors, out.virtuals);
        rc != SQLITE_OK)
        return rc;
    for (size_t s = 0; s < sensors.size(); ++s) {
        if (int rc = LoadSensorChart(mainDb, objectId, s, sensors, virtualSensors, out);
            rc != SQLITE_OK)
            return rc;
        if (int rc = LoadSensorReports(mainDb, objectId, s, sensors, out); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

}  // namespace tv::report
