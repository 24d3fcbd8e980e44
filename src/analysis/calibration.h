#pragma once
// Calibration of fuel level sensors: the table of raw values and their litres measured when the
// tank was filled step by step, and the conversion of a level series from raw units to litres.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "core/catalogue.h"
#include "store/sensor_db.h"

namespace tv::analysis {

struct TTarTable {
    std::array<uint16_t, core::kMaxCalibrationPoints> Raw{};  // first PointCount in use, increasing
    std::array<double, core::kMaxCalibrationPoints> Liter{};  // litres of Raw[i], non-decreasing
    uint8_t PointCount = 0;
    uint8_t TableModified = 0;  // set by the table editor when the user changed the points
};

// Results of LoadCalibration.
inline constexpr int kCalibrationLoaded = 0;
// The points could not be read (no TarTable in the file, or a read failed): the table is empty.
inline constexpr int kCalibrationUnreadable = 1;
// More points than the record holds: the table keeps the 200 with the lowest raw values, so that
// the conversion stays right up to them and extends the last kept segment above.
inline constexpr int kCalibrationTruncated = 2;
// The sensor file could not be opened: the table is empty.
inline constexpr int kCalibrationNoFile = 3;

// Reads the points of the sensor database's TarTable, sorted by raw value. The table is emptied
// first, whatever the result.
int LoadCalibration(store::Connection& sensorDb, TTarTable& table);
// The same from a sensor file, which is opened for the read and closed again.
int LoadCalibration(const std::filesystem::path& sensorFile, TTarTable& table);

// The points in use, as the sensor file stores them (WriteCalibration, CreateSensorDatabase).
std::vector<store::TarPoint> CalibrationPoints(const TTarTable& table);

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
