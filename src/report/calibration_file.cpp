/*
 * Fills an analysis::CalibrationTable from the points store::ReadSensorCalibration reads, either
 * through an open sensor database connection or from a sensor file path. Both overloads empty the
 * table, read into a local vector and pass it to ToTable. ToTable copies the raw and litre values
 * in the vector's order and turns a kNoTable result into kUnreadable.
 */
#include "report/calibration_file.h"

#include <algorithm>

#include "store/sensor_db.h"

namespace tv::report {
namespace {

// Copies whatever points the read left in the vector, whatever the result, so pointCount always
// equals the vector's size.
CalibrationReadResult ToTable(CalibrationReadResult result,
                              const std::vector<store::CalibrationPoint>& points,
                              analysis::CalibrationTable& table) {
    for (size_t i = 0; i < points.size(); ++i) {
        table.raw[i] = points[i].raw;
        table.liter[i] = points[i].liter;
    }
    table.pointCount = static_cast<uint8_t>(points.size());
    // A file without the table is one the report cannot take a calibration from either.
    return result == CalibrationReadResult::kNoTable ? CalibrationReadResult::kUnreadable : result;
}

}  // namespace

CalibrationReadResult LoadCalibration(store::Connection& sensorDb,
                                      analysis::CalibrationTable& table) {
    // The count is zeroed before the read, and ToTable sets it again from the points actually
    // read.
    table.pointCount = 0;
    std::vector<store::CalibrationPoint> points;
    const CalibrationReadResult result = store::ReadSensorCalibration(sensorDb, points);
    return ToTable(result, points, table);
}

CalibrationReadResult LoadCalibration(const std::filesystem::path& sensorFile,
                                      analysis::CalibrationTable& table) {
    table.pointCount = 0;
    std::vector<store::CalibrationPoint> points;
    const CalibrationReadResult result = store::ReadSensorCalibration(sensorFile, points);
    return ToTable(result, points, table);
}

}  // namespace tv::report
