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

struct TTarTable {
    std::array<uint16_t, core::kMaxCalibrationPoints> Raw{};  // first PointCount in use, increasing
    std::array<double, core::kMaxCalibrationPoints> Liter{};  // litres of Raw[i], non-decreasing
    uint8_t PointCount = 0;
    uint8_t TableModified = 0;  // set by the table editor when the user changed the points
};

// Points actually usable: PointCount, never more than the record holds.
size_t UsablePoints(const TTarTable& table);

// Litres of one raw value, in double precision. Negative values mark absent samples and come back
// unchanged; so does every value when the table has fewer than two points (no segment to follow).
double ConvertLevel(double raw, const TTarTable& table);

// Converts the levels in place and returns the largest converted value truncated toward zero
// (never below 0). A table of fewer than two points converts nothing: the series stays in raw units
// like the series of a sensor without a table, and the largest raw level is returned instead.
int ApplyCalibration(std::span<float> levels, const TTarTable& table);

}  // namespace tv::analysis
