#include "reading/storage.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/catalogue.h"
#include "core/numbers.h"
#include "core/translation.h"
#include "store/objects.h"
#include "store/paths.h"
#include "store/sensor_db.h"
#include "store/sensor_records.h"

namespace tv::reading {
namespace {

// A serial kept as text, read as std::stoll read it (leading blanks, a sign and text after the
// number allowed), without its exceptions.
constexpr core::NumberRules kStoredSerial{
    .blanks = core::Blanks::kLeadingWhitespace, .plusSign = true, .leadingOnly = true};

std::filesystem::path SensorFile(const std::filesystem::path& home, uint8_t code,
                                 const ReadingSensor& s) {
    return store::SensorFilePath(store::DataPaths{home}, code, s.serial);
}

// The serial as the sensor table stores it; the sensor's own where that text is no number.
int64_t TableSerial(const ReadingSensor& s) {
    return core::IntegerFromText(s.tableSerial, kStoredSerial)
        .value_or(static_cast<int64_t>(s.serial));
}

}  // namespace

SensorReadingState LoadReadingState(const std::filesystem::path& home, uint8_t dataCode,
                                    const ReadingSensor& sensor) {
    SensorReadingState state;
    // The rows read before a failure count, as they always have. A row no sensor could have
    // written (one an earlier import took from elsewhere) tells nothing: its archive is read as
    // one never read.
    const store::SensorReadingRows rows =
        store::LoadSensorReadingRows(SensorFile(home, dataCode, sensor), TableSerial(sensor));
    if (!rows.opened) return state;
    const auto archives = ArchivesOf(dataCode);
    for (const store::ArchiveState& row : rows.archiveStates) {
        const int64_t a = row.ArcType;
        if (a <= 0 || std::find(archives.begin(), archives.end(), a) == archives.end()) continue;
        state.archiveSlots[static_cast<uint8_t>(a)] = {static_cast<uint16_t>(row.LastRead),
                                                       static_cast<uint16_t>(row.LastReaded),
                                                       static_cast<uint8_t>(row.OverCnt)};
    }
    if (rows.blockStart) state.blockStart = static_cast<BlockStart>(*rows.blockStart);
    return state;
}

namespace {

// The download's records as rows, with where it stopped; `local` counts the records left out.
store::RecordBatch BatchOf(uint8_t dataCode, const ReadingSensor& sensor,
                           const DownloadResult& download, StoreSummary& local) {
    store::RecordBatch batch;
    batch.code = dataCode;
    batch.serial = TableSerial(sensor);
    DuplicateCounter dup;
    for (const auto& arc : download.archives) {
        const size_t rs = arc.recordSize;
        for (int i = 0; i < arc.count; ++i) {
            const std::span<const uint8_t> rec(arc.records.data() + i * rs, rs);
            auto row = DecodeRecord(dataCode, arc.archive, rec);
            if (!row || !row->validTime) {
                ++local.skipped;
                continue;
            }
            if (row->usesDuplicateCounter) row->time.second = dup.next(row->time);
            const core::DateTime time = *core::EncodeDateTime(row->time);
            local.firstTime = std::min(local.firstTime.value_or(time), time);
            local.lastTime = std::max(local.lastTime.value_or(time), time);
            batch.records.push_back({row->kind, arc.archive, core::DatiText(time),
                                     std::move(row->values), arc.mayRepeat});
        }
    }
    for (const auto& arc : download.archives)
        if (arc.delivered)
            batch.states.push_back({arc.archive, arc.writePos, arc.unread, arc.wrapCount});
    if (download.learnedStart) batch.blockStart = static_cast<int>(*download.learnedStart);
    return batch;
}

}  // namespace

int StoreArchives(const std::filesystem::path& home, uint8_t dataCode, const ReadingSensor& sensor,
                  const DownloadResult& download, StoreSummary* summary,
                  const std::function<void(core::DateTime, core::DateTime)>& beforeStore) {
    StoreSummary local;
    const std::filesystem::path file = SensorFile(home, dataCode, sensor);
    // A sensor whose file went missing gets a new one, as a new sensor does: its records are
    // still on the sensor, and without a file no reading could ever store them. Its calibration
    // went with the old file.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) {
        if (store::CreateSensorDatabase(file, dataCode, sensor.serial, {}) !=
            store::SensorFileResult::kOk) {
            std::filesystem::remove(file, ec);
            return core::ResultCode(store::RecordsWriteResult::kOpenFailed);
        }
        local.fileCreated = true;
        if (summary) summary->fileCreated = true;  // told also when the records then fail
    }
    const store::RecordBatch batch = BatchOf(dataCode, sensor, download, local);
    if (beforeStore && local.firstTime && local.lastTime)
        beforeStore(*local.firstTime, *local.lastTime);
    // One transaction for the sensor: on failure nothing of it is stored.
    store::RecordsStored stored;
    if (const store::RecordsWriteResult rc = store::StoreRecordBatch(file, batch, &stored);
        rc != store::RecordsWriteResult::kOk)
        return core::ResultCode(rc);
    for (const auto& [archive, rows] : stored.stored)
        local.stored[static_cast<uint8_t>(archive)] = rows;
    local.repeated = stored.repeated;
    if (summary) *summary = std::move(local);
    return 0;
}

std::optional<core::DateTime> UpdateLastDataTime(const std::filesystem::path& home,
                                                 uint32_t objectId) {
    return store::UpdateLastDataTime(store::DataPaths{home}, int64_t{objectId});
}

store::ObjectsResult UpdateSensorAlias(const std::filesystem::path& home,
                                       const std::string& tableSerial, const std::string& alias) {
    // A serial stored as no number names no sensor row the alias could go to.
    const std::optional<int64_t> serial = core::IntegerFromText(tableSerial, kStoredSerial);
    if (!serial) return store::ObjectsResult::kDatabaseFailed;
    return store::StoreSensorAlias(store::DataPaths{home}, *serial, alias);
}

std::string SensorInWarning(const std::string& objectName, const ReadingSensor& sensor) {
    const std::string named =
        sensor.name.empty() ? core::TranslateFormat("№{}", sensor.serialText)
                            : core::TranslateFormat("{} (№{})", sensor.name, sensor.serialText);
    return objectName.empty() ? named : core::TranslateFormat("«{}», {}", objectName, named);
}

std::optional<std::vector<ReadingObject>> LoadReadingObjects(const std::filesystem::path& home) {
    std::vector<store::StoredObjectSensors> objects;
    if (store::LoadObjectsWithSensors(store::DataPaths{home}, objects) != store::ObjectsResult::kOk)
        return std::nullopt;
    std::vector<ReadingObject> out;
    for (const store::StoredObjectSensors& object : objects) {
        ReadingObject o;
        o.id = static_cast<uint32_t>(object.object.ID);
        o.chanText = object.object.Chan;
        o.name = object.object.Name;
        for (const store::StoredSensor& row : object.sensors) {
            ReadingSensor s;
            s.tableSerial = row.SerialAsStored;
            s.serial = static_cast<uint32_t>(row.Serial);
            s.serialText = fmt::format("{:06}", s.serial);
            s.dataCodeText = row.TypeAsStored;
            s.password = static_cast<uint32_t>(row.Password);
            s.alias = row.Alias;
            s.name = row.Name;
            o.sensors.push_back(std::move(s));
        }
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace tv::reading
