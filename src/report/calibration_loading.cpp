#include "report/calibration_loading.h"

#include <vector>

namespace tv::report {

CalibrationReadResult LoadCalibration(const std::filesystem::path& sensorFile,
                                      analysis::CalibrationTable& table) {
    table.pointCount = 0;
    std::vector<store::CalibrationPoint> points;
    const CalibrationReadResult result = store::ReadSensorCalibration(sensorFile, points);
    for (size_t i = 0; i < points.size(); ++i) {
        table.raw[i] = points[i].raw;
        table.liter[i] = points[i].liter;
    }
    table.pointCount = static_cast<uint8_t>(points.size());
    // A file without the table is one the report cannot take a calibration from either.
    return result == CalibrationReadResult::kNoTable ? CalibrationReadResult::kUnreadable : result;
}

}  // namespace tv::report
