// A sensor file from elsewhere offered for import: whatever it holds, it is refused or read, the
// rows read are no more than the file can hold, and the sensor's own file is never written by the
// analysis. The seeds include the schemas that are refused (a generated column, a trigger, a view,
// an extra column, a default or a check that calls a function, an index on an expression), rows
// that are skipped, a file of another sensor and one in WAL mode.
#include <filesystem>

#include "exchange/import.h"
#include "fuzz_support.h"
#include "store/sensor_db.h"

using namespace tv;

namespace {

// The sensor's own file, made once per process.
const std::filesystem::path& Target() {
    static const std::filesystem::path target = [] {
        const auto p = std::filesystem::temp_directory_path() /
                       ("tankview-fuzz-target-" + std::to_string(getpid()) + ".db");
        std::filesystem::remove(p);
        fuzz::Require(store::CreateSensorDatabase(p, 15, 100101, {}) ==
                      store::SensorFileResult::kOk);
        return p;
    }();
    return target;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& target = Target();
    const auto before = std::filesystem::last_write_time(target);
    const auto file = fuzz::InputFile(data, size, "foreign.db");
    if (exchange::CheckImportFile(file, 15) == exchange::ImportCheck::kOk) {
        exchange::ImportPlan plan;
        if (exchange::AnalyseImport(target, file, 15, plan) == exchange::ImportResult::kOk)
            // Every row read, taken or skipped, is a row the file holds: none comes from a
            // schema's computing.
            fuzz::Require(plan.total() + plan.skipped() <= size);
    }
    fuzz::Require(std::filesystem::last_write_time(target) == before);
    return 0;
}
