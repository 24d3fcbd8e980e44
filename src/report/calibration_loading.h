#pragma once
// The calibration of a fuel sensor as its sensor file keeps it (TarTable, read by the store),
// turned into the table the level conversion works with.
#include <filesystem>

#include "analysis/calibration.h"
#include "store/sensor_db.h"

namespace tv::report {

// Results of LoadCalibration: those of store::ReadSensorCalibration, a file without TarTable
// counted as unreadable (kUnreadable: the table is empty). With kTruncated the table keeps the 200
// points with the lowest raw values, so that the conversion stays right up to them and extends
// the last kept segment above.
using store::CalibrationReadResult;

// Reads the points of the sensor file's TarTable, sorted by raw value; the file is opened for the
// read and closed again. The table is emptied first, whatever the result.
CalibrationReadResult LoadCalibration(const std::filesystem::path& sensorFile,
                                      analysis::CalibrationTable& table);

}  // namespace tv::report
