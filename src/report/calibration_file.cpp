#include "report/calibration_file.h"

namespace tv::report {

int LoadCalibration(store::Connection& sensorDb, analysis::CalibrationTable& table) {
    table.pointCount = 0;
    store::Statement st = sensorDb.prepare("SELECT * FROM TarTable ORDER BY Raw;");
    if (!st) return kCalibrationUnreadable;
    int rc = SQLITE_OK;
    size_t count = 0;
    bool truncated = false;
    while ((rc = st.step()) == SQLITE_ROW) {
        if (count == core::kMaxCalibrationPoints) {
            truncated = true;
            continue;  // read on: a failure further down still makes the whole table unreadable
        }
        table.raw[count] = static_cast<uint16_t>(st.columnInt(0));
        table.liter[count] = st.columnDouble(1);
        ++count;
    }
    if (rc != SQLITE_DONE) return kCalibrationUnreadable;
    table.pointCount = static_cast<uint8_t>(count);
    return truncated ? kCalibrationTruncated : kCalibrationLoaded;
}

int LoadCalibration(const std::filesystem::path& sensorFile, analysis::CalibrationTable& table) {
    table.pointCount = 0;
    store::Connection db;
    if (db.open(sensorFile, store::OpenMode::kExisting) != SQLITE_OK) return kCalibrationNoFile;
    return LoadCalibration(db, table);
}

}  // namespace tv::report
