#include "reading/archive_fetch.h"

#include <algorithm>

#include "core/catalogue.h"
#include "core/datetime.h"

namespace tv::reading {
namespace {

// The record's own time as a number that orders like the time; nullopt when the five time bytes
// do not form a date (erased flash reads 0xFF).
std::optional<core::DateTime> RecordTime(std::span<const uint8_t> r) {
    if (r.size() < 5) return std::nullopt;
    return core::EncodeDateTime({2000 + r[4], r[3], r[2], r[1], r[0] & 0x7F, 0, 0});
}

}  // namespace

BlockStartEvidence BlockStartFromProbe(std::span<const uint8_t> answer, uint8_t recordSize,
                                       bool wrapped) {
    if (recordSize < 5 || answer.size() < 2u * recordSize) return {};
    const auto first = RecordTime(answer.first(recordSize));
    const auto second = RecordTime(answer.subspan(recordSize, recordSize));
    if (!first && second) return {BlockStart::kWritePos, true};
    if (first && !second) return {BlockStart::kNewest, true};
    if (!first || !second) return {};
    if (!wrapped) return {BlockStart::kNewest, true};
    return {*first < *second ? BlockStart::kWritePos : BlockStart::kNewest, false};
}

std::optional<int> RecordsWrittenSince(const radio::ArchiveStatus& from,
                                       const radio::ArchiveStatus& to) {
    if (from.capacity != to.capacity || from.recordSize != to.recordSize) return std::nullopt;
    if (from.wrapped && !to.wrapped) return std::nullopt;
    const int laps = (to.wrapCount - from.wrapCount) & 0x0F;
    const int n = laps * to.capacity + to.writePos - from.writePos;
    if (n < 0) return std::nullopt;
    return n;
}

ArchiveFetch::ArchiveFetch(const radio::ArchiveStatus& snapshot, int count, BlockStart convention)
    : snapshot_(snapshot),
      offset_(static_cast<int>(convention)),
      capacity_(snapshot.capacity),
      perBlock_(snapshot.recordSize ? core::kMaxBlockBytes / snapshot.recordSize : 0) {
    total_ = std::clamp(count, 0, capacity_);
    hi_ = fetchHi_ = total_;
    if (total_ > 0 && perBlock_ > 0)
        records_.reserve(static_cast<size_t>(total_) * snapshot.recordSize);
    else
        finished_ = true;
    advance();
}

void ArchiveFetch::beginRange() {
    // The oldest place of a sensor that counts from its write position may come out as the
    // ring's size: that slot is start 0 again, and is asked for on its own.
    const int oldestStart = offset_ + shift_ + fetchHi_ - 1;
    const int count = oldestStart >= capacity_ ? 1 : std::min(perBlock_, fetchHi_);
    rangeLo_ = fetchHi_ - count;
    rangeGot_ = 0;
    range_.clear();
    inRange_ = true;
}

void ArchiveFetch::advance() {
    if (gaveUp_ || finished_) {
        next_ = {};
        return;
    }
    if (statusDue_) {
        next_ = {Request::Kind::kStatus, 0, 0};
        return;
    }
    if (!inRange_) beginRange();
    const int place = rangeLo_ + rangeGot_;
    const int start = (offset_ + shift_ + place) % capacity_;
    next_ = {Request::Kind::kBlock, static_cast<uint16_t>(start),
             static_cast<uint8_t>(fetchHi_ - place)};
}

void ArchiveFetch::onBlock(std::span<const uint8_t> records) {
    const size_t rs = snapshot_.recordSize;
    if (next_.kind != Request::Kind::kBlock || records.empty() || records.size() % rs != 0 ||
        records.size() / rs > next_.count) {
        onFailure();
        return;
    }
    failures_ = 0;
    range_.insert(range_.end(), records.begin(), records.end());
    rangeGot_ += static_cast<int>(records.size() / rs);
    if (rangeLo_ + rangeGot_ == fetchHi_) {
        // The whole block is here: oldest first into what waits for the checkpoint.
        const int n = rangeGot_;
        for (int i = n - 1; i >= 0; --i)
            pending_.insert(pending_.end(), range_.begin() + static_cast<long>(i * rs),
                            range_.begin() + static_cast<long>((i + 1) * rs));
        pendingCount_ += n;
        fetchHi_ = rangeLo_;
        inRange_ = false;
        rangeGot_ = 0;
        range_.clear();
        if (++blocksSinceCheckpoint_ >= checkpointEvery_ || fetchHi_ == 0) statusDue_ = true;
    }
    advance();
}

void ArchiveFetch::discard() {
    pending_.clear();
    pendingCount_ = 0;
    range_.clear();
    rangeGot_ = 0;
    inRange_ = false;
    fetchHi_ = hi_;
    blocksSinceCheckpoint_ = 0;
}

void ArchiveFetch::onStatus(const radio::ArchiveStatus& status) {
    if (next_.kind != Request::Kind::kStatus) return;
    failures_ = 0;
    statusDue_ = false;
    const auto written = RecordsWrittenSince(snapshot_, status);
    if (!written) {
        // Erased or reset under the reading: what was fetched since the last checkpoint may come
        // from the new ring. The next reading finds the ring behind its position and starts anew.
        reset_ = true;
        discard();
        finished_ = true;
    } else if (*written == shift_) {
        records_.insert(records_.end(), pending_.begin(), pending_.end());
        count_ += pendingCount_;
        pending_.clear();
        pendingCount_ = 0;
        hi_ = fetchHi_;
        blocksSinceCheckpoint_ = 0;
        checkpointEvery_ = std::min(checkpointEvery_ * 2, kMaxCheckpointBlocks);
        if (hi_ == 0) finished_ = true;
    } else {
        // The ring moved while these blocks were read: they may be shifted. Ask again.
        discard();
        shift_ = *written;
        checkpointEvery_ = std::max(1, checkpointEvery_ / 2);
        if (hi_ + shift_ > capacity_) {
            // The oldest of the records still to read were overwritten meanwhile.
            const int keep = std::max(0, capacity_ - shift_);
            overwritten_ += hi_ - keep;
            hi_ = fetchHi_ = keep;
        }
        if (hi_ == 0) finished_ = true;
    }
    advance();
}

void ArchiveFetch::onFailure() {
    if (++failures_ > kMaxBlockFailures) {
        // What was not confirmed stays on the sensor for the next reading.
        discard();
        gaveUp_ = true;
    }
    advance();
}

}  // namespace tv::reading
