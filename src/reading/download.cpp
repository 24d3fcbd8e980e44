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
    const std::string& objectId;           // the journal's names of the sensor
    const std::string& serialText;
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
        r.status = s.radio.readArchiveStatus(s.sensor, archive);
        if (!r.status && s.link.stopRequested()) {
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
        if (s.radio.readArchiveBlock(s.sensor, archive, 0, kProbeCount, status.recordSize,
                                     answer) &&
            answer.size() == size_t{kProbeCount} * status.recordSize) {
            const BlockStartEvidence seen =
                BlockStartFromProbe(answer, status.recordSize, status.wrapped);
            if (seen.certain) learned = seen.start;
            s.convention = seen.start;
            return s.convention;
        }
        if (s.link.stopRequested()) return std::nullopt;
    }
    return std::nullopt;
}

enum class FetchEnd : uint8_t { kDone, kGaveUp, kStopped };

// Runs one archive's requests until the fetch is done, gives up, or the user stops.
FetchEnd RunFetch(Session& s, uint8_t archive, uint8_t recordSize, ArchiveFetch& fetch,
                  const std::string& label) {
    std::vector<uint8_t> block;
    int blocks = 0;
    for (auto req = fetch.next(); req.kind != ArchiveFetch::Request::Kind::kDone;
         req = fetch.next()) {
        bool ok = false;
        if (req.kind == ArchiveFetch::Request::Kind::kStatus) {
            if (const auto st = s.radio.readArchiveStatus(s.sensor, archive)) {
                fetch.onStatus(*st);
                ok = true;
            }
        } else if (s.radio.readArchiveBlock(s.sensor, archive, req.start, req.count, recordSize,
                                            block)) {
            fetch.onBlock(block);
            ok = true;
            if (++blocks % 10 == 1 && blocks > 1)
                s.events.onBlockProgress(label, fetch.total(), fetch.fetched(),
                                         s.radio.signalLevel());
        }
        if (!ok) {
            if (s.link.stopRequested()) return FetchEnd::kStopped;
            fetch.onFailure();
        }
    }
    return fetch.gaveUp() ? FetchEnd::kGaveUp : FetchEnd::kDone;
}

// The archive's records and the state the next reading starts from: the snapshot's position with
// what of it is still unread.
ArchiveDownload Collect(uint8_t archive, const radio::ArchiveStatus& snapshot,
                        const ArchiveFetch& fetch, bool storeState) {
    ArchiveDownload dl;
    dl.archive = archive;
    dl.recordSize = snapshot.recordSize;
    dl.records = fetch.records();
    dl.count = fetch.count();
    dl.writePos = snapshot.writePos;
    dl.wrapCount = snapshot.wrapCount;
    dl.unread = static_cast<uint16_t>(fetch.unread());
    dl.delivered = storeState || fetch.count() > 0;
    return dl;
}

// The journal lines and the progress bar of an archive about to be read; the number of records
// to read.
int AnnounceArchive(Session& s, const std::string& label, const RecordsToRead& toRead) {
    if (toRead.clipped)
        core::AddJournalEntry(core::kJournalDebug, "Debug: Warning 521", s.objectId, s.serialText);
    if (toRead.reset)
        core::AddJournalEntry(core::kJournalWarning,
                              "Архив датчика был очищен: записи считываются заново", s.objectId,
                              s.serialText);
    const int n = std::max(0, toRead.count);
    core::AddJournalEntry(core::kJournalInfo, label, s.objectId, s.serialText);
    s.events.onArchiveStarted(core::Translate(label), n);
    return n;
}

// How one archive's turn ended.
enum class ArchiveEnd : uint8_t {
    kRead,     // what came is in the result (a fetch that gave up said so there)
    kSkipped,  // left for the next reading: how its blocks start could not be learned
    kStopped,  // the user stopped; what was confirmed is in the result
};

// Reads the archive whose status is `snapshot` from where the stored state `slots` left it, and
// adds what came to the result.
ArchiveEnd ReadArchive(Session& s, uint8_t archive, const radio::ArchiveStatus& snapshot,
                       const std::map<uint8_t, ArchiveSlot>& slots, DownloadResult& result) {
    const std::string label = ArchiveLabel(s.sensor.dataCode, archive);
    const auto slotIt = slots.find(archive);
    const bool known = slotIt != slots.end();
    const RecordsToRead toRead =
        CountRecordsToRead(snapshot, known ? slotIt->second : ArchiveSlot{});
    const int n = AnnounceArchive(s, label, toRead);

    std::optional<BlockStart> convention = BlockStart::kNewest;
    if (n > 0) {
        convention = FindBlockStart(s, archive, snapshot, result.learnedStart);
        if (!convention) {
            if (s.link.stopRequested()) return ArchiveEnd::kStopped;
            result.stoppedEarly = true;
            return ArchiveEnd::kSkipped;
        }
    }
    ArchiveFetch fetch(snapshot, n, *convention);
    const FetchEnd end = RunFetch(s, archive, snapshot.recordSize, fetch, core::Translate(label));
    ArchiveDownload dl = Collect(archive, snapshot, fetch, toRead.reset);
    dl.mayRepeat = toRead.reset || toRead.clipped || toRead.lapped || toRead.unknown || !known;
    if (end == FetchEnd::kStopped) {
        // What was confirmed is still stored; the rest stays for the next reading.
        if (dl.delivered) result.archives.push_back(std::move(dl));
        return ArchiveEnd::kStopped;
    }
    if (end == FetchEnd::kGaveUp) result.stoppedEarly = true;
    if (fetch.resetSeen())
        core::AddJournalEntry(core::kJournalWarning, "Архив датчика был очищен во время считывания",
                              s.objectId, s.serialText);
    if (dl.delivered) {
        s.events.onBlockProgress(core::Translate(label), n, dl.count, s.radio.signalLevel());
        result.archives.push_back(std::move(dl));
    }
    return ArchiveEnd::kRead;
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
    Session s{radio, link, sensor, events, knownStart, objectId, serialText};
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
        events.onSignalLevel(radio.signalLevel());
        if (read.tries >= kPoorLinkStatusTries) {
            // A link this poor is not used for a download; the archive waits for the next reading,
            // and the user learns that it does.
            result.stoppedEarly = true;
            continue;
        }
        const ArchiveEnd end = ReadArchive(s, archive, *read.status, slots, result);
        if (end == ArchiveEnd::kSkipped) continue;
        if (end == ArchiveEnd::kStopped) {
            result.stopped = true;
            return result;
        }
        // Keeps the object's other sensors awake between archives.
        const auto search = radio.searchSensors(searchList);
        if (search.result == 0 && link.stopRequested()) {
            result.stopped = true;
            return result;
        }
    }
    return result;
}

}  // namespace tv::reading
