#pragma once
// The radio frame, the same in both directions:
//   0x10, L, sequence, command or status, payload (L - 2 bytes), checksum
// The checksum is the 8-bit sum of the length byte and the L bytes after it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tv::radio {

inline constexpr uint8_t kFrameStart = 0x10;
inline constexpr uint8_t kStatusOk = 0x81;
inline constexpr uint8_t kStatusNotAnswer = 0x80;
inline constexpr size_t kMaxFrame = 255;
inline constexpr size_t kMaxPayload = kMaxFrame - 5;  // L at most 252

inline constexpr uint8_t kCmdReaderIdentity = 0x86;
inline constexpr uint8_t kCmdSearchList = 0x88;
inline constexpr uint8_t kCmdFirmwarePage = 0xF1;
inline constexpr uint8_t kCmdFirmwareCheck = 0xF2;
inline constexpr uint8_t kCmdFirmwareFinish = 0xF3;
inline constexpr uint8_t kReaderDeviceKind = 5;

// Functions of the requests the reader relays by radio to one sensor.
inline constexpr uint8_t kFnReadParameter = 0x04;
inline constexpr uint8_t kFnWriteParameter = 0x06;
inline constexpr uint8_t kFnSetClock = 0x12;
inline constexpr uint8_t kFnArchiveBlock = 0x14;
inline constexpr uint8_t kFnArchiveStatus = 0x15;

// A frame in a fixed buffer: no allocation per exchange.
struct Frame {
    std::array<uint8_t, kMaxFrame> bytes{};
    size_t size = 0;

    uint8_t length() const { return bytes[1]; }
    uint8_t sequence() const { return bytes[2]; }
    uint8_t code() const { return bytes[3]; }  // command in a request, status in an answer
    std::span<const uint8_t> payload() const {
        return {bytes.data() + 4, size >= 5 ? size - 5 : 0};
    }
    std::span<const uint8_t> view() const { return {bytes.data(), size}; }
};

// Sum of the length byte and the L bytes after it, L taken from byte 1 of the buffer.
uint8_t FrameChecksum(std::span<const uint8_t> frame);

// Builds a frame; nullopt when the payload is longer than a frame can carry.
std::optional<Frame> BuildFrame(uint8_t sequence, uint8_t code, std::span<const uint8_t> payload);

enum class ChunkVerdict {
    kAnswer,         // the awaited answer: start byte, sequence, checksum fine and status not 0x80
    kIncomplete,     // starts like a frame but the bytes announced by its length are not all there
    kNotFrame,       // does not start with the start byte
    kWrongSequence,  // an answer to another request
    kBadChecksum,
    kNotAnswer,  // status 0x80
};

// The acceptance tests applied to one received chunk that begins at its first byte.
ChunkVerdict CheckChunk(std::span<const uint8_t> chunk, uint8_t expectedSequence);

// Where the awaited answer lies in the bytes received since the request: a USB adapter hands
// them over in packets, and an answer may follow stale bytes, a late answer to an earlier
// request or a 0x80 frame. Every start byte is tried, so noise that looks like the start of a
// long frame hides nothing behind it.
struct FrameSpan {
    size_t at = 0;
    size_t size = 0;
};
std::optional<FrameSpan> FindAnswer(std::span<const uint8_t> bytes, uint8_t expectedSequence);

// Little-endian helpers for payload fields.
inline uint16_t GetU16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline uint32_t GetU24(std::span<const uint8_t> b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (static_cast<uint32_t>(b[at + 2]) << 16);
}
inline uint32_t GetU32(std::span<const uint8_t> b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (static_cast<uint32_t>(b[at + 2]) << 16) |
           (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    PutU24(p, v);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace tv::radio
