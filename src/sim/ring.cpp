/*
 * Keeps an archive as one flat vector of capacity times record size bytes, all 0xFF at first.
 * append() writes at writePos_ and advances it; on reaching the capacity it returns to 0, sets the
 * wrapped flag and steps the wrap counter modulo 16. The reading methods find their slots from
 * writePos_ by modular arithmetic.
 */
#include "sim/ring.h"

#include <algorithm>

namespace tv::sim {

// The capacity is raised to at least 1, so the modulo in slot() never divides by zero.
ArchiveRing::ArchiveRing(uint16_t capacity, uint8_t recordSize)
    : capacity_(std::max<uint16_t>(capacity, 1)),
      recordSize_(recordSize),
      memory_(static_cast<size_t>(capacity_) * recordSize, 0xFF) {}

bool ArchiveRing::append(std::span<const uint8_t> record) {
    if (record.size() != recordSize_) return false;
    std::copy(record.begin(), record.end(),
              memory_.begin() + static_cast<ptrdiff_t>(writePos_) * recordSize_);
    if (++writePos_ == capacity_) {
        writePos_ = 0;
        wrapped_ = true;
        // The counter is kept to four bits: the 16th wrap brings it back to 0.
        wrapCount_ = static_cast<uint8_t>((wrapCount_ + 1) & 0x0F);
    }
    return true;
}

void ArchiveRing::erase() {
    std::fill(memory_.begin(), memory_.end(), 0xFF);
    writePos_ = 0;
    wrapped_ = false;
    wrapCount_ = 0;
}

RingStatus ArchiveRing::status() const {
    return {writePos_, capacity_, recordSize_, wrapped_, wrapCount_};
}

std::span<const uint8_t> ArchiveRing::slot(size_t index) const {
    return {memory_.data() + (index % capacity_) * recordSize_, recordSize_};
}

// With capacity 4000 and writePos_ 10, place 0 gives slot 4009 % 4000 = 9, the newest record.
// Reducing place modulo the capacity keeps the sum from going negative. Before the first wrap, a
// place at or beyond writePos_ reaches an unwritten slot that reads as 0xFF.
std::span<const uint8_t> ArchiveRing::recordBefore(size_t place) const {
    return slot(static_cast<size_t>(writePos_) + capacity_ - 1 - place % capacity_);
}

std::vector<std::vector<uint8_t>> ArchiveRing::records() const {
    // Until the first wrap the records fill slots 0 to WritePos − 1; after it every slot holds one
    // and the oldest is the one WritePos will overwrite next.
    const size_t first = wrapped_ ? writePos_ : 0;
    std::vector<std::vector<uint8_t>> out;
    out.reserve(stored());
    for (size_t i = 0; i < stored(); ++i) {
        const auto r = slot(first + i);
        out.emplace_back(r.begin(), r.end());
    }
    return out;
}

}  // namespace tv::sim
