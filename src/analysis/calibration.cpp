#include "analysis/calibration.h"

#include <algorithm>
#include <climits>

namespace tv::analysis {
namespace {

// Slope of segment m in litres per raw unit. Two points with the same raw value give no slope; a
// flat segment keeps the conversion finite instead of dividing by zero.
double Slope(const CalibrationTable& t, size_t m) {
    const int dr = static_cast<int>(t.raw[m + 1]) - static_cast<int>(t.raw[m]);
    if (dr == 0) return 0.0;
    return (t.liter[m + 1] - t.liter[m]) / dr;
}

double AlongSegment(const CalibrationTable& t, size_t m, double v) {
    return t.liter[m] + Slope(t, m) * (v - t.raw[m]);
}

int TruncatedMaximum(float max) {
    if (!(max > 0.0f)) return 0;
    if (max >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<int>(max);
}

}  // namespace

size_t UsablePoints(const CalibrationTable& table) {
    return std::min<size_t>(table.pointCount, core::kMaxCalibrationPoints);
}

double ConvertLevel(double v, const CalibrationTable& t) {
    const size_t n = UsablePoints(t);
    if (v < 0 || n < 2) return v;
    if (t.raw[0] > v) return AlongSegment(t, 0, v);
    if (t.raw[n - 1] < v) return AlongSegment(t, n - 2, v);
    for (size_t m = 0; m + 1 < n; ++m) {
        if (t.raw[m] < v) {
            if (t.raw[m + 1] > v) return AlongSegment(t, m, v);
            // The last point is only ever reached from its left segment: without this a level
            // exactly at the top of the table would stay in raw units.
            if (t.raw[m + 1] == v) return t.liter[m + 1];
        } else if (t.raw[m] == v) {
            return t.liter[m];
        } else if (t.raw[m + 1] == v) {
            return t.liter[m + 1];
        }
    }
    return v;  // only an unsorted table gets here
}

int ApplyCalibration(std::span<float> levels, const CalibrationTable& table) {
    float max = 0.0f;
    const bool convert = UsablePoints(table) >= 2;
    for (float& level : levels) {
        if (level < 0) continue;
        if (convert) level = static_cast<float>(ConvertLevel(level, table));
        if (level > max) max = level;
    }
    return TruncatedMaximum(max);
}

}  // namespace tv::analysis
