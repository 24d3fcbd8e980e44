#pragma once
// One archive of a sensor: a ring of fixed-size records in the sensor's flash. WritePos is the slot
// the next record goes to; when it comes round to 0 the ring is marked wrapped and the 4-bit wrap
// counter advances, which is all a reader needs to tell how many records are new since it last
// looked.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tv::sim {

struct RingStatus {
    uint16_t writePos = 0;
    uint16_t capacity = 0;
    uint8_t recordSize = 0;
    bool wrapped = false;
    uint8_t wrapCount = 0;  // 0 to 15

    // The status byte of the archive-status answer: bit 0 wrapped, bits 4-7 the wrap count.
    uint8_t flagsByte() const {
        return static_cast<uint8_t>((wrapped ? 1 : 0) | ((wrapCount & 0x0F) << 4));
    }
};

class ArchiveRing {
  public:
    ArchiveRing(uint16_t capacity, uint8_t recordSize);

    // Writes one record at WritePos; a record of another size is refused (false).
    bool append(std::span<const uint8_t> record);
    // Erases the flash: every slot 0xFF, WritePos 0, not wrapped, wrap count 0.
    void erase();

    RingStatus status() const;
    // Records written and still held: WritePos until the first wrap, the capacity after it.
    size_t stored() const { return wrapped_ ? capacity_ : writePos_; }

    // The record in slot `index` modulo the capacity; a slot never written since the last erase
    // reads as erased flash (0xFF bytes).
    std::span<const uint8_t> slot(size_t index) const;
    // The record `place` places before the newest one (0 = the newest).
    std::span<const uint8_t> recordBefore(size_t place) const;
    // Every record the ring holds, oldest first; slots never written are not among them.
    std::vector<std::vector<uint8_t>> records() const;

  private:
    uint16_t capacity_;
    uint8_t recordSize_;
    uint16_t writePos_ = 0;
    bool wrapped_ = false;
    uint8_t wrapCount_ = 0;
    std::vector<uint8_t> memory_;
};

}  // namespace tv::sim
