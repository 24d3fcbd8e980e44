#include "radio/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace tv::radio {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const Frame& f) {
    return {f.bytes.begin(), f.bytes.begin() + f.size};
}

TEST(Frame, BuildsTheIdentityRequest) {
    EXPECT_EQ(Of(*BuildFrame(0x01, kCmdReaderIdentity, {})), (Bytes{0x10, 0x02, 0x01, 0x86, 0x89}));
    // The checksum wraps modulo 256 and covers the length byte and everything after it.
    const Bytes payload{0xFF, 0xFF};
    EXPECT_EQ(Of(*BuildFrame(0xFF, 0x04, payload)),
              (Bytes{0x10, 0x04, 0xFF, 0x04, 0xFF, 0xFF,
                     static_cast<uint8_t>(0x04 + 0xFF + 0x04 + 0xFF + 0xFF)}));
}

TEST(Frame, PayloadLimit) {
    EXPECT_TRUE(BuildFrame(1, 0x14, Bytes(kMaxPayload, 0xAA)));
    EXPECT_EQ(BuildFrame(1, 0x14, Bytes(kMaxPayload, 0xAA))->size, kMaxFrame);
    EXPECT_FALSE(BuildFrame(1, 0x14, Bytes(kMaxPayload + 1, 0xAA)));
}

TEST(Frame, ChunkVerdicts) {
    const Bytes ok{0x10, 0x03, 0x07, 0x81, 0x05, 0x90};
    const Bytes notAnswer{0x10, 0x02, 0x07, 0x80, 0x89};
    const Bytes failed{0x10, 0x02, 0x07, 0x82, 0x8B};
    Bytes corrupt = ok;
    corrupt[4] ^= 1;
    Bytes shifted{0x00};
    shifted.insert(shifted.end(), ok.begin(), ok.end());
    struct Case {
        Bytes chunk;
        uint8_t seq;
        ChunkVerdict verdict;
    };
    const Case cases[] = {
        {ok, 0x07, ChunkVerdict::kAnswer},
        {ok, 0x06, ChunkVerdict::kWrongSequence},  // an answer to the previous request
        {notAnswer, 0x07, ChunkVerdict::kNotAnswer},
        {failed, 0x07, ChunkVerdict::kAnswer},  // ends the wait; the command checks the status
        {corrupt, 0x07, ChunkVerdict::kBadChecksum},
        {shifted, 0x07, ChunkVerdict::kNotFrame},  // no search for the start byte inside a chunk
        {Bytes(ok.begin(), ok.begin() + 4), 0x07, ChunkVerdict::kIncomplete},
        {Bytes{0x10}, 0x07, ChunkVerdict::kIncomplete},
        {Bytes{}, 0x07, ChunkVerdict::kNotFrame},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckChunk(c.chunk, c.seq), c.verdict);
}

}  // namespace
}  // namespace tv::radio
