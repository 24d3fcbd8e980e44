#include "reading/download.h"

#include <algorithm>

#include "core/journal.h"
#include "core/translation.h"

namespace tv::reading {
namespace {

// The sensor being read, with what the download of its archives needs on every request.
struct Session {
    radio::SensorCommands& radio;
    radio::RadioLink& link;
    const radio::SensorAddress& sensor;
    DownloadEvents& events;
    std::optional<BlockStart> convention;  // learned before, or found once per sensor
};

struct StatusRead {
    std::optional<radio::ArchiveStatus> status;
    int tries = 0;
    bool stopped = false;
};

StatusRead ReadStatus(Session& s, uint8_t archive) {
    StatusRead r;
    while (!r.status && r.tries < kStatusTries) {
        ++r.tries;
        r.status = s.radio.ReadArchiveStatus(s.sensor, archive);
        if (!r.status && s.link.StopRequested()) {
            r.stopped = true;
            return r;
        }
    }
    return r;
}

// How the sensor numbers block starts: what an earlier reading learned, else asked once per
// sensor. nullopt when the link fails or the user stopped.
std::optional<BlockStart> FindBlockStart(Session& s, uint8_t archive,
                                         const radio::ArchiveStatus& status,
                                         std::optional<BlockStart>& learned) {
    if (s.convention) return s.convention;
    std::vector<uint8_t> answer;
    for (int t = 0; t < kStatusTries; ++t) {
        if (s.radio.ReadArchiveBlock(s.sensor, archive, 0, kProbeCount, status.recordSize,
                                     answer) &&
            answer.size() == size_t{kProbeCount} * status.recordSize) {
            const BlockStartEvidence seen =
                BlockStartFromProbe(answer, status.recordSize, status.wrapped);
            if (seen.certain) learned = seen.start;
            s.convention = seen.start;
            return s.convention;
        }
        if (s.link.StopRequested()) return std::nullopt;
    }
    return std::nullopt;
}

enum class FetchEnd : uint8_t { kDone, kGaveUp, kStopped };

// Runs one archive's requests until the fetch is done, gives up, or the user stops.
FetchEnd RunFetch(Session& s, uint8_t archive, uint8_t recordSize, ArchiveFetch& fetch,
                  const std::string& label) {
    std::vector<uint8_t> block;
    int blocks = 0;
    for (auto req = fetch.Next(); req.kind != ArchiveFetch::Request::Kind::kDone;
         req = fetch.Next()) {
        bool ok = false;
        if (req.kind == ArchiveFetch::Request::Kind::kStatus) {
            if (const auto st = s.radio.ReadArchiveStatus(s.sensor, archive)) {
                fetch.OnStatus(*st);
                ok = true;
            }
        } else if (s.radio.ReadArchiveBlock(s.sensor, archive, req.start, req.count, recordSize,
                                            block)) {
            fetch.OnBlock(block);
            ok = true;
            if (++blocks % 10 == 1 && blocks > 1)
                s.events.OnBlockProgress(label, fetch.Total(), fetch.Fetched(),
                                         s.radio.SignalLevel());
        }
        if (!ok) {
            if (s.link.StopRequested()) return FetchEnd::kStopped;
            fetch.OnFailure();
        }
    }
    return fetch.GaveUp() ? FetchEnd::kGaveUp : FetchEnd::kDone;
}

// The archive's records and the state the next reading starts from: the snapshot's position with
// what of it is still unread.
ArchiveDownload Collect(uint8_t archive, const radio::ArchiveStatus& snapshot,
                        const ArchiveFetch& fetch, bool storeState) {
    ArchiveDownload dl;
    dl.archive = archive;
    dl.recordSize = snapshot.recordSize;
    dl.records = fetch.Records();
    dl.count = fetch.Count();
    dl.writePos = snapshot.writePos;
    dl.wrapCount = snapshot.wrapCount;
    dl.unread = static_cast<uint16_t>(fetch.Unread());
    dl.delivered = storeState || fetch.Count() > 0;
    return dl;
}

}  // namespace

DownloadResult DownloadArchives(radio::SensorCommands& radio, radio::RadioLink& link,
                                const radio::SensorAddress& sensor,
                                const std::map<uint8_t, ArchiveSlot>& slots,
                                const std::vector<radio::SearchEntry>& searchList,
                                DownloadEvents& events, const std::string& objectId,
                                const std::string& serialText,
                                std::optional<BlockStart> knownStart) {
    DownloadResult result;
    Session s{radio, link, sensor, events, knownStart};
    for (const uint8_t archive : ArchivesOf(sensor.dataCode)) {
        const StatusRead read = ReadStatus(s, archive);
        if (read.stopped) {
            result.stopped = true;
            return result;
        }
        if (!read.status) {
            // Records of this archive and the ones after it stay unread: the sensor is reported as
            // read incompletely, not as fine.
            result.stoppedEarly = true;
            return result;
        }
        events.OnSignalLevel(radio.SignalLevel());
        if (read.tries >= kPoorLinkStatusTries) {
            // A link this poor is not used for a download; the archive waits for the next reading,
            // and the user learns that it does.
            result.stoppedEarly = true;
            continue;
        }
        const radio::ArchiveStatus& snapshot = *read.status;

        const std::string label = ArchiveLabel(sensor.dataCode, archive);
        const auto slotIt = slots.find(archive);
        const ArchiveSlot slot = slotIt == slots.end() ? ArchiveSlot{} : slotIt->second;
        const RecordsToRead toRead = CountRecordsToRead(snapshot, slot);
        if (toRead.clipped)
            core::AddJournalEntry(core::kJournalDebug, "Debug: Warning 521", objectId, serialText);
        if (toRead.reset)
            core::AddJournalEntry(core::kJournalWarning,
                                  "Архив датчика был очищен: записи считываются заново", objectId,
                                  serialText);
        const int n = std::max(0, toRead.count);
        core::AddJournalEntry(core::kJournalInfo, label, objectId, serialText);
        events.OnArchiveStarted(core::Translate(label), n);

        std::optional<BlockStart> convention = BlockStart::kNewest;
        if (n > 0) {
            convention = FindBlockStart(s, archive, snapshot, result.learnedStart);
            if (!convention) {
                if (link.StopRequested()) {
                    result.stopped = true;
                    return result;
                }
                result.stoppedEarly = true;
                continue;
            }
        }
        ArchiveFetch fetch(snapshot, n, *convention);
        const FetchEnd end =
            RunFetch(s, archive, snapshot.recordSize, fetch, core::Translate(label));
        ArchiveDownload dl = Collect(archive, snapshot, fetch, toRead.reset);
        dl.mayRepeat = toRead.reset || toRead.clipped || toRead.lapped || slotIt == slots.end();
        if (end == FetchEnd::kStopped) {
            // What was confirmed is still stored; the rest stays for the next reading.
            if (dl.delivered) result.archives.push_back(std::move(dl));
            result.stopped = true;
            return result;
        }
        if (end == FetchEnd::kGaveUp) result.stoppedEarly = true;
        if (fetch.ResetSeen())
            core::AddJournalEntry(core::kJournalWarning,
                                  "Архив датчика был очищен во время считывания", objectId,
                                  serialText);
        if (dl.delivered) {
            events.OnBlockProgress(core::Translate(label), n, dl.count, radio.SignalLevel());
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
