#pragma once
// The download of the records that are new since the last reading of a sensor, archive by
// archive, oldest block first.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "radio/commands.h"
#include "reading/archive_fetch.h"
#include "reading/archive_records.h"

namespace tv::reading {

// What one archive delivered in this reading.
struct ArchiveDownload {
    uint8_t archive = 0;
    uint8_t recordSize = 0;
    std::vector<uint8_t> records;  // in time order, oldest first
    int count = 0;                 // records in `records`
    bool delivered = false;  // its state is stored: records arrived, or the ring was found reset
    // Where the last reading stopped is unknown (never read, ring reset, more asked for than the
    // ring holds): records stored before may come again and are not stored twice.
    bool mayRepeat = false;
    // The state the next reading starts from (stored in ArcStatus with the records).
    uint16_t writePos = 0;
    uint16_t unread = 0;
    uint8_t wrapCount = 0;
};

struct DownloadResult {
    std::vector<ArchiveDownload> archives;
    bool stoppedEarly = false;  // an archive gave up with records unread, or its status never came
    bool stopped = false;       // the user stopped the reading
    // How the sensor counts block starts, when this reading found it out for certain and it was
    // not known before: stored with the records, so that later readings need not tell it from
    // record times, which a clock set back disturbs.
    std::optional<BlockStart> learnedStart;
};

// What the download reports while it runs.
class DownloadEvents {
  public:
    virtual ~DownloadEvents() = default;
    virtual void onArchiveStarted(const std::string& label, int records) = 0;
    virtual void onSignalLevel(uint8_t level) = 0;
    virtual void onBlockProgress(const std::string& label, int total, int done, uint8_t signal) = 0;
};

inline constexpr int kStatusTries = 7;
// A status that took this many tries or more tells a link too poor for a download: the archive
// waits for the next reading.
inline constexpr int kPoorLinkStatusTries = 6;

// Every archive with something new is read as ArchiveFetch plans it: blocks tied to the status
// taken before them, checked against the status again afterwards.
// `slots`: the ArcStatus rows of the sensor by archive number (missing: never read).
// `knownStart`: how the sensor counts block starts, learned by an earlier reading; without it
// the first archive with new records tells.
// `searchList`: the object's sensors for the search after each archive, which keeps the other
// sensors of the object awake.
// `objectId`, `serialText`: for the journal.
DownloadResult DownloadArchives(radio::SensorCommands& radio, radio::RadioLink& link,
                                const radio::SensorAddress& sensor,
                                const std::map<uint8_t, ArchiveSlot>& slots,
                                const std::vector<radio::SearchEntry>& searchList,
                                DownloadEvents& events, const std::string& objectId,
                                const std::string& serialText,
                                std::optional<BlockStart> knownStart = std::nullopt);

}  // namespace tv::reading
