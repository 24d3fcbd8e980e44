#pragma once
// One archive's download as a state machine without a radio: it names the next request and takes
// the answers, so that every rule of the download is tested without a port.
//
// A block is addressed as "so many places before the newest record", and a sensor keeps recording
// while it is read: every record written during the download moves all later blocks by one. So
// every place here counts from the newest record of the status taken when the download began (the
// snapshot), and the archive status is asked again after every few blocks (a checkpoint). Blocks
// between two checkpoints that found the ring where it was are taken; when it moved, those blocks
// are asked again, shifted by the records written since the snapshot, and checkpoints come more
// often. A quiet sensor costs one short status exchange per sixteen blocks. Records written during
// the download are left for the next reading, which starts from the snapshot.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "radio/commands.h"

namespace tv::reading {

// How a sensor numbers block starts: from its newest record (start 0 is the newest) or from its
// write position (start 0 is the slot the next record goes to, start 1 the newest).
enum class BlockStart : uint8_t { kNewest = 0, kWritePos = 1 };

// The request that tells the two apart: two records from start 0.
inline constexpr uint8_t kProbeCount = 2;

// What the answer to that request tells (records newest first as the sensor sends them). The slot
// at the write position is erased flash in a ring that never came round and the oldest record in
// one that did. Erased flash decides for certain: an erased first record and a second one that
// holds a time is the write-position count; a first record with a time and an erased second one,
// or two records with a time in a ring that never came round, is the newest-first count. In a ring
// that came round only the record times are left, and a clock set back disturbs them: the newest
// record may then be older than the one before it. That guess is used when nothing better is
// known, and never kept.
struct BlockStartEvidence {
    BlockStart start = BlockStart::kNewest;
    bool certain = false;
    bool operator==(const BlockStartEvidence&) const = default;
};
BlockStartEvidence BlockStartFromProbe(std::span<const uint8_t> answer, uint8_t recordSize,
                                       bool wrapped);

// Records appended between two archive statuses, from the write position and the wrap count;
// nullopt when the ring went backwards or changed its shape (erased, reset, another ring).
std::optional<int> RecordsWrittenSince(const radio::ArchiveStatus& from,
                                       const radio::ArchiveStatus& to);

inline constexpr int kMaxBlockFailures = 50;
// Blocks between two checkpoints: from one after the ring moved up to this on a quiet sensor.
inline constexpr int kMaxCheckpointBlocks = 16;

class ArchiveFetch {
  public:
    struct Request {
        enum class Kind : uint8_t { kBlock, kStatus, kDone };
        Kind kind = Kind::kDone;
        uint16_t start = 0;  // as the sensor counts (kBlock)
        uint8_t count = 0;
        bool operator==(const Request&) const = default;
    };

    // `count`: the records to read, newest `count` of the snapshot.
    ArchiveFetch(const radio::ArchiveStatus& snapshot, int count, BlockStart convention);

    Request next() const { return next_; }
    // A block answer: whole records, newest first; fewer than asked is fine, the rest is asked
    // for next. More than asked, none, or a partial record counts as a failure.
    void onBlock(std::span<const uint8_t> records);
    void onStatus(const radio::ArchiveStatus& status);
    // A block or status exchange that failed; after more than kMaxBlockFailures in a row the
    // download gives up.
    void onFailure();

    bool done() const { return next_.kind == Request::Kind::kDone; }
    bool gaveUp() const { return gaveUp_; }
    // The ring went backwards during the download; the records taken before stay valid.
    bool resetSeen() const { return reset_; }

    // Records confirmed by a checkpoint, oldest first.
    const std::vector<uint8_t>& records() const { return records_; }
    int count() const { return count_; }
    // Records fetched so far, confirmed or not (for the progress bar).
    int fetched() const { return count_ + pendingCount_ + rangeGot_; }
    // Records of the snapshot not confirmed: the newest unread() of it.
    int unread() const { return hi_; }
    // Records the sensor overwrote before they could be read.
    int overwritten() const { return overwritten_; }
    int total() const { return total_; }

  private:
    void advance();
    void beginRange();
    void discard();

    radio::ArchiveStatus snapshot_;
    int total_ = 0;
    int offset_ = 0;    // 1 when the sensor counts from its write position
    int capacity_ = 0;  // records the ring holds
    int perBlock_ = 0;  // records per block request
    int shift_ = 0;     // records written since the snapshot, at the last checkpoint

    // Places count back from the snapshot's newest record. [0, hi_) is not confirmed yet,
    // [0, fetchHi_) not fetched yet; the block being fetched is [rangeLo_, fetchHi_).
    int hi_ = 0;
    int fetchHi_ = 0;
    int rangeLo_ = 0;
    int rangeGot_ = 0;  // records of the block that came (its newest ones)
    bool inRange_ = false;
    std::vector<uint8_t> range_;    // newest first
    std::vector<uint8_t> pending_;  // fetched since the last checkpoint, oldest first
    int pendingCount_ = 0;
    int blocksSinceCheckpoint_ = 0;
    int checkpointEvery_ = kMaxCheckpointBlocks;
    bool statusDue_ = false;

    std::vector<uint8_t> records_;
    int count_ = 0;
    int failures_ = 0;
    int overwritten_ = 0;
    bool gaveUp_ = false;
    bool reset_ = false;
    bool finished_ = false;
    Request next_;
};

}  // namespace tv::reading
