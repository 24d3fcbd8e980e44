#pragma once
// The reading's side of the databases: where each archive stopped last time, the downloaded
// records with the new archive state (one transaction per sensor file), the sensors' aliases and
// the objects' last data time.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "reading/download.h"
#include "reading/reading_object.h"
#include "store/objects.h"

namespace tv::reading {

// Where the last reading of the sensor left off, read from its file in one opening.
struct SensorReadingState {
    // The ArcStatus rows by archive number; empty when the file cannot be read.
    std::map<uint8_t, ArchiveSlot> archiveSlots;
    // How the sensor counts block starts, as an earlier reading learned it; nullopt when nothing
    // is learned yet or the file cannot be read.
    std::optional<BlockStart> blockStart;
};
SensorReadingState LoadReadingState(const std::filesystem::path& home, uint8_t dataCode,
                                    const ReadingSensor& sensor);

struct StoreSummary {
    std::map<uint8_t, int> stored;  // rows stored per archive
    int skipped = 0;                // records with an impossible time
    int repeated = 0;               // records identical to a row already stored at their time
    bool fileCreated = false;       // the sensor's file was missing and was made anew
    // The times of the oldest and the newest record of the download (repeated ones included).
    std::optional<core::DateTime> firstTime, lastTime;
};

// 0 on success; non-zero (a store::RecordsWriteResult's number) when nothing of this sensor was
// stored (everything rolled back, so the next reading fetches the same records again). A missing
// sensor file is created first, as a new sensor's is (without a calibration).
// `beforeStore` (when given) is told the times of the oldest and the newest record before any of
// them is stored, so that what must follow their storing can be noted first.
int StoreArchives(
    const std::filesystem::path& home, uint8_t dataCode, const ReadingSensor& sensor,
    const DownloadResult& download, StoreSummary* summary = nullptr,
    const std::function<void(core::DateTime first, core::DateTime last)>& beforeStore = {});

// The latest time at or before which every sensor of the object has a record; written to
// Objects.ActualDati. nullopt when it could not be found or written.
std::optional<core::DateTime> UpdateLastDataTime(const std::filesystem::path& home,
                                                 uint32_t objectId);

// The alias a reading learned, stored for the sensor whose serial the sensor table holds as
// `tableSerial`.
store::ObjectsResult UpdateSensorAlias(const std::filesystem::path& home,
                                       const std::string& tableSerial, const std::string& alias);

// Every object with the sensors a reading needs, in list order.
std::optional<std::vector<ReadingObject>> LoadReadingObjects(const std::filesystem::path& home);

}  // namespace tv::reading
