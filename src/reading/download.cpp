#include "reading/download.h"

#include <algorithm>

#include "core/journal.h"

namespace tv::reading {

DownloadResult DownloadArchives(radio::SensorCommands& radio, radio::RadioLink& link,
                                const radio::SensorAddress& sensor,
                                const std::map<uint8_t, ArchiveSlot>& slots,
                                const std::vector<radio::SearchEntry>& searchList,
                                DownloadEvents& events, const std::string& objectId,
                                const std::string& serialText) {
    DownloadResult result;
    for (const uint8_t archive : ArchivesOf(sensor.dataCode)) {
        // 1. The archive's status, up to seven tries.
        std::optional<radio::ArchiveStatus> status;
        int tries = 0;
        while (!status && tries < kStatusTries) {
            ++tries;
            status = radio.ReadArchiveStatus(sensor, archive);
            if (!status && link.StopRequested()) {
                result.stopped = true;
                return result;
            }
        }
        if (!status) {
            // Records of this archive and the ones after it stay unread: the sensor is reported as
            // read incompletely, not as fine.
            result.stoppedEarly = true;
            return result;
        }
        events.OnSignalLevel(radio.SignalLevel());
        if (tries >= 6) continue;  // a link this poor is not used for a download

        const std::string label = ArchiveLabel(sensor.dataCode, archive);
        const auto slotIt = slots.find(archive);
        const ArchiveSlot slot = slotIt == slots.end() ? ArchiveSlot{} : slotIt->second;
        const RecordsToRead toRead = CountRecordsToRead(*status, slot);
        if (toRead.clipped) core::AddJournalEntry(6, "Debug: Warning 521", objectId, serialText);
        const int n = std::max(0, toRead.count);
        core::AddJournalEntry(core::kJournalInfo, label, objectId, serialText);
        events.OnArchiveStarted(label, n);

        ArchiveDownload dl;
        dl.archive = archive;
        dl.recordSize = status->recordSize;
        dl.writePos = status->writePos;
        dl.wrapCount = status->wrapCount;
        if (n > 0 && status->recordSize > 0)
            dl.records.reserve(static_cast<size_t>(n) * status->recordSize);

        const int perBlock = status->recordSize ? core::kMaxBlockBytes / status->recordSize : 0;
        int remaining = n;
        int failures = 0;
        int blocks = 0;
        int count = 0;
        std::vector<uint8_t> block;
        while (remaining > 0 && perBlock > 0) {
            if (failures == 0) {
                count = std::min(perBlock, remaining);
                remaining -= count;
            }
            if (radio.ReadArchiveBlock(sensor, archive, static_cast<uint16_t>(remaining),
                                       static_cast<uint8_t>(count), status->recordSize, block)) {
                failures = 0;
                // Records arrive newest first; the buffer keeps them oldest first.
                const size_t rs = status->recordSize;
                for (int i = count - 1; i >= 0; --i)
                    dl.records.insert(dl.records.end(), block.begin() + static_cast<long>(i * rs),
                                      block.begin() + static_cast<long>((i + 1) * rs));
                dl.count += count;
                dl.unread = static_cast<uint16_t>(remaining);
                dl.delivered = true;
                if (++blocks % 10 == 1 && blocks > 1)
                    events.OnBlockProgress(label, n, dl.count, radio.SignalLevel());
            } else {
                if (link.StopRequested()) {
                    // What arrived so far is still stored; the rest stays for the next reading.
                    dl.unread = static_cast<uint16_t>(remaining + count);
                    if (dl.delivered) result.archives.push_back(std::move(dl));
                    result.stopped = true;
                    return result;
                }
                if (++failures > kMaxBlockFailures) {
                    dl.unread = static_cast<uint16_t>(remaining + count);
                    result.stoppedEarly = true;
                    break;
                }
            }
        }
        if (dl.delivered) {
            events.OnBlockProgress(label, n, dl.count, radio.SignalLevel());
            result.archives.push_back(std::move(dl));
        }
        // Keeps the object's other sensors awake between archives.
        const auto search = radio.SearchSensors(searchList);
        if (search.result == 0 && link.StopRequested()) {
            result.stopped = true;
            return result;
        }
    }
    return result;
}

}  // namespace tv::reading
