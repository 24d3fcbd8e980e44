#pragma once
// Loading the records of one sensor for a period from its sensor file: which columns the chart and
// the reports of the sensor need, and the rows of its archive tables read into a SensorSeries.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "analysis/sensor_series.h"
#include "analysis/trips.h"
#include "store/period_rows.h"

namespace tv::report {

// The parameter numbers and report codes that concern one sensor: its own and those of the
// virtual sensors it is a member of.
struct SensorCodes {
    std::vector<int> reports;
    std::vector<int> virtualReports;
    std::vector<int> chart;
    std::vector<int> virtualChart;
    // The parameter numbers of the virtual parameters with a report that the sensor is a member
    // of: a report needs its parameter's series whether or not the chart shows it.
    std::vector<int> virtualReported;
};

// What is read of a sensor's tables: the column mask of the period queries, and whether the
// running boardings of a passenger sensor are asked for.
struct ColumnNeeds {
    uint16_t mask = 0;
    bool boardings = false;
    bool any() const { return mask != 0; }
};

ColumnNeeds NeededColumns(int code, const SensorCodes& codes);

// Reads the records of the period from the sensor file: the tables that hold a needed column,
// each ordered by time and merged into one timeline (a time present in several tables gives one
// sample). Passenger states are debounced with `psgIntMinutes`. Rows whose time is not a valid
// date are left out. kOk, kOpenFailed when the file cannot be opened, or kReadFailed when a query
// failed (the series is then incomplete). The calibration is not read here.
store::PeriodReadResult LoadSensorSeries(const std::filesystem::path& sensorFile, int code,
                                         const ColumnNeeds& needs,
                                         const analysis::ReportPeriod& period, int psgIntMinutes,
                                         analysis::SensorSeries& out);

}  // namespace tv::report
