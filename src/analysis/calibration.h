#pragma once
// Calibration of fuel level sensors: the table of raw values and their litres measured when the
// tank was filled step by step, and the conversion of a level series from raw units to litres.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/catalogue.h"

namespace tv::analysis {

// A fuel sensor's calibration: raw levels and their litres, as many points as the sensor file may
// keep.
struct CalibrationTable {
    std::array<uint16_t, core::kMaxCalibrationPoints> raw{};  // first pointCount in use, increasing
    std::array<double, core::kMaxCalibrationPoints> liter{};  // litres of raw[i], non-decreasing
    uint8_t pointCount = 0;
};

// Points actually usable: pointCount, never more than the table holds.
size_t UsablePoints(const CalibrationTable& table);

// Litres of one raw value, in double precision. Negative values mark absent samples and come back
// unchanged; so does every value when the table has fewer than two points (no segment to follow).
double ConvertLevel(double raw, const CalibrationTable& table);

// Converts the levels in place and returns the largest converted value truncated toward zero
// (never below 0). A table of fewer than two points converts nothing: the series stays in raw units
// like the series of a sensor without a table, and the largest raw level is returned instead.
int ApplyCalibration(std::span<float> levels, const CalibrationTable& table);

}  // namespace tv::analysis
