// Calibration files (.tankviewtt) whole, cut short, from other programs or damaged: refused with
// the message, or a table that writes back to the same points.
#include "fuzz_support.h"
#include "store/calibration_file.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto read = store::ParseCalibrationFile({data, size});
    if (!read.points) {
        fuzz::Require(!read.error.empty());
        return 0;
    }
    const auto bytes = store::CalibrationFileBytes(*read.points);
    const auto again = store::ParseCalibrationFile(bytes);
    fuzz::Require(again.points && *again.points == *read.points);
    store::CalibrationFault(*read.points);
    return 0;
}
