#pragma once
// What the reports and the chart of an object are made of, as its configuration in the main
// database says: its sensors in list order, the thresholds of the analyses, the parameters on the
// chart, the virtual parameters, and per sensor the report kinds and parameters that concern it.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/chart_series.h"
#include "analysis/fuel_settings.h"
#include "analysis/virtual_sensors.h"
#include "core/translation.h"
#include "report/series_loading.h"
#include "store/objects.h"
#include "store/paths.h"

namespace tv::report {

// What a sensor shows as its identifier until a reading has asked it.
inline constexpr std::string_view kUnknownAlias = core::TranslateLater("н/д");

// One row of the object's sensor list; its position in the list is the sensor's index everywhere.
struct SensorListRow {
    std::string serialText;  // at least six digits, zero-padded
    std::string alias;       // kUnknownAlias when empty
    int type = 0;            // data code
    int64_t password = 0;
    uint32_t serial = 0;
    std::string name;
    friend bool operator==(const SensorListRow&, const SensorListRow&) = default;
};

// The object's thresholds: the fuel settings and the passenger debounce time in minutes.
struct ObjectThresholds {
    analysis::FuelSettings fuel;
    int psgInt = 1;
};

struct ReportConfig {
    ObjectThresholds thresholds;
    std::vector<analysis::ChartParameter> chart;  // sensor by sensor, in list order
    std::vector<analysis::VirtualParameter>
        virtuals;                    // those with at least one member on the object
    std::vector<SensorCodes> codes;  // one per sensor of the list
};

// Reads the object's configuration in one read transaction of the main database, so that the
// sensor list, the parameters and the reports fit together even while a reading writes to it.
// With `reloadSensors` the object's sensors, in the order the table holds them, replace
// `sensors` first; otherwise `sensors` are taken as they are. Then the thresholds of the kinds
// present (defaults when the object has no row of them), the virtual parameters with their members
// resolved against the list, and per sensor its chart parameters and reports, own and as a member
// of a virtual sensor. kDatabaseFailed when the main database cannot be opened or read; `sensors`
// and `out` are then as they were.
store::ObjectsResult ReadReportConfig(const store::DataPaths& paths, int64_t objectId,
                                      bool reloadSensors, std::vector<SensorListRow>& sensors,
                                      ReportConfig& out);

}  // namespace tv::report
