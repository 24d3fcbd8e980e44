#pragma once
// Everything shown for one object and period, built afresh whenever the object, the period or a
// display option changes: the sensor list, the report tabs with their rows, the chart series and
// the axis ranges.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/chart_series.h"
#include "analysis/report_period.h"
#include "analysis/report_tabs.h"
#include "core/result_code.h"
#include "report/findings.h"
#include "report/report_config.h"
#include "store/paths.h"

namespace tv::report {

// Results of AssembleObjectReport.
enum class ReportResult : int {
    kOk = 0,
    kMainDbFailed = 1,      // the main database: open, or a statement
    kSensorDbFailed = 2,    // a statement on a sensor database
    kSensorOpenFailed = 3,  // a sensor database that exists but won't open
};

struct ReportRequest {
    int64_t objectId = 0;
    analysis::ReportPeriod period;
    // Read the sensor list again (another object was selected); otherwise the list the report
    // already holds is used.
    bool reloadSensors = true;
    // Restore the object's remembered chart view instead of showing the whole period.
    bool keepZoom = false;
    bool showPoints = false;  // circles at every point of the lines
    analysis::ChartView rememberedView;
};

// What the window, printing, export and the command line show. It lives on between rebuilds: the
// sensor list may be reused and the tab that was active stays active when it is still shown.
struct ObjectReport {
    std::vector<SensorListRow> sensors;
    analysis::ReportTabs tabs;
    analysis::ChartSeriesSet chart;
    analysis::ChartAxes axes;
    bool noChartData = true;  // no parameter is on the chart
    // The sensors (indexes into `sensors`) with something to show whose file is missing: they
    // are left out of the tabs and the chart.
    std::vector<size_t> sensorsWithoutFile;
    // What was found: one entry per sensor, as `sensors` (its long holes; nothing else for a
    // sensor the report did not read), then one per combined fuel sensor whose fuel report ran,
    // in the order of their sections.
    std::vector<SensorFindings> findings;

    // The sensor (an index into `sensors`) whose file failed the report (kSensorOpenFailed,
    // kSensorDbFailed), so that the failure names the sensor and its file.
    std::optional<size_t> failedSensor;
};

// The sensor whose file failed a report, the file, and what is wrong with it in the user's words
// ("записи не прочитаны" where the file itself is sound); nullopt for a report that failed
// otherwise.
struct SensorFailure {
    std::string serialText;
    std::filesystem::path file;
    std::string problem;
};
std::optional<SensorFailure> FailedSensorOf(const store::DataPaths& paths, const ObjectReport& report);
// "датчик №100001: файл …/FS100001.db: на месте файла папка" for a report that failed on a
// sensor's file; empty for any other.
std::string SensorFailureText(const store::DataPaths& paths, const ObjectReport& report);

// Rebuilds the report of the object for the period. The tables are emptied and every tab hidden
// first; each report that runs shows its tabs. The configuration is read from the main database
// in one transaction, then the sensor files one at a time: a missing sensor file has nothing to
// show, is skipped and named in sensorsWithoutFile. On failure the report holds whatever was
// built before.
ReportResult AssembleObjectReport(const store::DataPaths& paths, const ReportRequest& request,
                                  ObjectReport& report);

}  // namespace tv::report
