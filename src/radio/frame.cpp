/*
 * Builds and checks radio frames. BuildFrame writes the frame layout with the checksum from
 * FrameChecksum. CheckChunk and FindAnswer apply that same checksum to received bytes, to pick out
 * the one answer awaited.
 */
#include "radio/frame.h"

#include <algorithm>

namespace tv::radio {

// The sum covers bytes 1 through L+1, clamped to the buffer. For 10 02 07 86 it is 02+07+86 = 8F,
// stored in the byte after them.
uint8_t FrameChecksum(std::span<const uint8_t> frame) {
    if (frame.size() < 2) return 0;
    const size_t len = frame[1];
    const size_t end = std::min(frame.size(), len + 2);
    uint8_t sum = 0;
    for (size_t i = 1; i < end; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    return sum;
}

std::optional<Frame> BuildFrame(uint8_t sequence, uint8_t code, std::span<const uint8_t> payload) {
    if (payload.size() > kMaxPayload) return std::nullopt;
    Frame f;
    // L also counts sequence and code. A 4-byte payload gives L = 6, checksum at index 8 and size
    // 9. The 250-byte maximum fills the whole 255-byte buffer.
    const auto len = static_cast<uint8_t>(payload.size() + 2);
    f.bytes[0] = kFrameStart;
    f.bytes[1] = len;
    f.bytes[2] = sequence;
    f.bytes[3] = code;
    std::copy(payload.begin(), payload.end(), f.bytes.begin() + 4);
    f.bytes[len + 2] = FrameChecksum({f.bytes.data(), static_cast<size_t>(len) + 2});
    f.size = static_cast<size_t>(len) + 3;
    return f;
}

ChunkVerdict CheckChunk(std::span<const uint8_t> chunk, uint8_t expectedSequence) {
    if (chunk.empty() || chunk[0] != kFrameStart) return ChunkVerdict::kNotFrame;
    if (chunk.size() < 2) return ChunkVerdict::kIncomplete;
    const size_t len = chunk[1];
    if (len < 2) return ChunkVerdict::kBadChecksum;
    if (chunk.size() < len + 3) return ChunkVerdict::kIncomplete;
    if (chunk[2] != expectedSequence) return ChunkVerdict::kWrongSequence;
    if (chunk[len + 2] != FrameChecksum(chunk)) return ChunkVerdict::kBadChecksum;
    if (chunk[3] == kStatusNotAnswer) return ChunkVerdict::kNotAnswer;
    return ChunkVerdict::kAnswer;
}

std::optional<FrameSpan> FindAnswer(std::span<const uint8_t> bytes, uint8_t expectedSequence) {
    // Stops one byte short of the end, so each candidate has its length byte. The first complete
    // answer wins.
    for (size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (bytes[at] != kFrameStart) continue;
        const auto rest = bytes.subspan(at);
        if (CheckChunk(rest, expectedSequence) == ChunkVerdict::kAnswer)
            return FrameSpan{at, static_cast<size_t>(rest[1]) + 3};
    }
    return std::nullopt;
}

}  // namespace tv::radio
