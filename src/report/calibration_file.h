#pragma once
// The calibration of a fuel sensor as its sensor file keeps it (TarTable), read into the table the
// level conversion works with.
#include <filesystem>

#include "analysis/calibration.h"
#include "store/sqlite.h"

namespace tv::report {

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
int LoadCalibration(store::Connection& sensorDb, analysis::CalibrationTable& table);
// The same from a sensor file, which is opened for the read and closed again.
int LoadCalibration(const std::filesystem::path& sensorFile, analysis::CalibrationTable& table);

}  // namespace tv::report
