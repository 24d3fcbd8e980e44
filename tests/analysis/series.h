#pragma once
// Small builders of time series for the analysis tests.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/calibration.h"
#include "analysis/report_table.h"
#include "core/datetime.h"

namespace tv::test {

// A calibration table in a straight line: raw 0 to 4000, 0 to 400 litres.
inline analysis::CalibrationTable LinearCalibration() {
    analysis::CalibrationTable t;
    t.pointCount = 2;
    t.raw[1] = 4000;
    t.liter[1] = 400;
    return t;
}

// 15.03.2024 00:00:00 plus the given minutes.
inline core::DateTime At(double minutes) {
    static const core::DateTime base = *core::EncodeDateTime({2024, 3, 15, 0, 0, 0, 0});
    return base + minutes / (24.0 * 60.0);
}

// n samples `step` minutes apart, the first at `from`.
inline std::vector<core::DateTime> Times(size_t n, double step = 1.0, double from = 0.0) {
    std::vector<core::DateTime> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = At(from + step * static_cast<double>(i));
    return t;
}

inline std::vector<core::DateTime> TimesAt(const std::vector<double>& minutes) {
    std::vector<core::DateTime> t;
    for (double m : minutes) t.push_back(At(m));
    return t;
}

inline std::vector<std::string> Cells(const analysis::ReportTable& table, size_t row) {
    return table.row(row).cells;
}

// A text that a report must never show.
inline bool ShowsBadNumber(const analysis::ReportTable& table) {
    for (const auto& row : table.rows())
        for (const auto& c : row.cells)
            if (c.find("nan") != std::string::npos || c.find("inf") != std::string::npos)
                return true;
    return false;
}

}  // namespace tv::test
