#include "sim/ring.h"

#include <algorithm>

namespace tv::sim {

ArchiveRing::ArchiveRing(uint16_t capacity, uint8_t recordSize)
    : capacity_(std::max<uint16_t>(capacity, 1)),
      recordSize_(recordSize),
      memory_(static_cast<size_t>(capacity_) * recordSize, 0xFF) {}

bool ArchiveRing::append(std::span<const uint8_t> record) {
    if (record.size() != recordSize_) return false;
    std::copy(record.begin(), record.end(),
              memory_.begin() + static_cast<ptrdiff_t>(writePos_) * recordSize_);
    ++appended_;
    if (++writePos_ == capacity_) {
        writePos_ = 0;
        wrapped_ = true;
        wrapCount_ = static_cast<uint8_t>((wrapCount_ + 1) & 0x0F);
    }
    return true;
}

RingStatus ArchiveRing::status() const {
    return {writePos_, capacity_, recordSize_, wrapped_, wrapCount_};
}

std::span<const uint8_t> ArchiveRing::recordBefore(size_t place) const {
    const size_t slot =
        (static_cast<size_t>(writePos_) + capacity_ - 1 - place % capacity_) % capacity_;
    return {memory_.data() + slot * recordSize_, recordSize_};
}

}  // namespace tv::sim
