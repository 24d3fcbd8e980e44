#pragma once
// The calibration of a fuel sensor as its sensor file keeps it (TarTable), read into the table the
// level conversion works with.
#include <filesystem>

#include "analysis/calibration.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::report {

// Results of LoadCalibration: those of store::ReadSensorCalibration, a file without TarTable
// counted as unreadable.
inline constexpr int kCalibrationLoaded = store::kCalibrationLoaded;
// The points could not be read (no TarTable in the file, or a read failed): the table is empty.
inline constexpr int kCalibrationUnreadable = store::kCalibrationUnreadable;
// More points than the record holds: the table keeps the 200 with the lowest raw values, so that
// the conversion stays right up to them and extends the last kept segment above.
inline constexpr int kCalibrationTruncated = store::kCalibrationTruncated;
// The sensor file could not be opened: the table is empty.
inline constexpr int kCalibrationNoFile = store::kCalibrationNoFile;

// Reads the points of the sensor database's TarTable, sorted by raw value. The table is emptied
// first, whatever the result.
int LoadCalibration(store::Connection& sensorDb, analysis::CalibrationTable& table);
// The same from a sensor file, which is opened for the read and closed again.
int LoadCalibration(const std::filesystem::path& sensorFile, analysis::CalibrationTable& table);

}  // namespace tv::report
