// The receiver's acceptance tests on whatever the serial port delivers: a chunk checked at its
// first byte, and the awaited answer found among stale bytes and noise.
#include "fuzz_support.h"
#include "radio/frame.h"

using namespace tv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bytes in(data, size);
    const uint8_t sequence = in.u8();
    const auto bytes = in.rest();
    const auto verdict = radio::CheckChunk(bytes, sequence);
    if (const auto found = radio::FindAnswer(bytes, sequence)) {
        fuzz::Require(found->at + found->size <= bytes.size());
        fuzz::Require(radio::CheckChunk(bytes.subspan(found->at, found->size), sequence) ==
                      radio::ChunkVerdict::kAnswer);
    } else {
        fuzz::Require(verdict != radio::ChunkVerdict::kAnswer);
    }
    // Whatever a frame is built from is accepted as that very frame.
    if (bytes.size() >= 1) {
        const uint8_t code = bytes[0] == radio::kStatusNotAnswer ? radio::kStatusOk : bytes[0];
        if (const auto frame = radio::BuildFrame(sequence, code, bytes.subspan(1))) {
            fuzz::Require(radio::CheckChunk(frame->view(), sequence) ==
                          radio::ChunkVerdict::kAnswer);
            fuzz::Require(frame->payload().size() == bytes.size() - 1);
        }
    }
    return 0;
}
