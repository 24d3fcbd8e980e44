#pragma once
// A reading's work on a sensor file: where the last reading of each archive stopped, and the
// records of a download stored together with the new archive state in one transaction.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/catalogue.h"
#include "core/result_code.h"
#include "store/sensor_db.h"

namespace tv::store {

// What the sensor file says of the serial's last reading.
struct SensorReadingRows {
    bool opened = false;  // false: the file could not be opened, and nothing else is set
    // The ArcStatus rows whose every value is one a sensor reports (ReadArchiveStates with
    // sensorValuesOnly); the rows read before a failure count.
    std::vector<ArchiveState> archiveStates;
    std::optional<int> blockStart;  // ReadBlockStart
};
SensorReadingRows LoadSensorReadingRows(const std::filesystem::path& file, int64_t serial);

using RecordValue = std::variant<int64_t, double>;

// One record to store: its table, its time as Dati text and its values in the table's column
// order after Dati.
struct ArchiveRecord {
    core::ArchiveTable table = core::ArchiveTable::kFuel;
    int archive = 0;  // the archive it came from, for the counts of RecordsStored
    std::string dati;
    std::vector<RecordValue> values;
    // The record may be stored already (its archive's position was unknown): it is left out when
    // a row identical to it is stored at its time.
    bool mayRepeat = false;
};

// Everything one download of a sensor brings, stored as one.
struct RecordBatch {
    int code = 0;
    int64_t serial = 0;  // as the sensor table stores it
    std::vector<ArchiveRecord> records;
    std::vector<ArchiveState> states;  // replace the serial's rows of their archives
    std::optional<int> blockStart;     // stored with WriteBlockStart when set
};

struct RecordsStored {
    std::map<int, int> stored;  // rows stored per archive
    int repeated = 0;           // records identical to a row already stored at their time
};

// Results of StoreRecordBatch.
enum class RecordsWriteResult : int {
    kOk = 0,
    kOpenFailed = 1,    // the file could not be opened
    kBeginFailed = 2,   // the write lock could not be taken
    kRowsFailed = 3,    // the look for a stored row, or an insert
    kStateFailed = 4,   // the archive state or the block start
    kCommitFailed = 5,  // the commit
};

// Stores the batch into the existing sensor file in one transaction: files written before the
// archive tables had their Dati index get it first (a file that cannot take it still stores its
// records), then the records, the archive states and the block start. On any failure nothing of
// the batch is stored. `summary` is set only on success.
RecordsWriteResult StoreRecordBatch(const std::filesystem::path& file, const RecordBatch& batch,
                                    RecordsStored* summary = nullptr);

}  // namespace tv::store
