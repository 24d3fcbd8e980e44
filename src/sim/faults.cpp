/*
 * Turns one answer of the reader into the timed writes the server sends to the port. Wire and
 * radio delays are added first. Then the fault plan's draws lose, delay, alter, precede or split
 * the answer. A lost answer gives no write at all.
 */
#include "sim/faults.h"

namespace tv::sim {

// At 10 bits a byte, a 20-byte frame takes 20 × 10 × 1000 / 230400 ≈ 0.87 ms.
double WireMs(size_t bytes) {
    return static_cast<double>(bytes) * 10.0 * 1000.0 / 230400.0;
}

std::vector<ScheduledWrite> FaultInjector::plan(const Exchange& exchange, size_t requestBytes,
                                                const FaultPlan& f, const Timing& timing) {
    std::vector<ScheduledWrite> out;
    if (!exchange.answer) return out;
    // Every draw is made whatever the outcome, so that one fault's probability does not shift
    // the others' sequence of draws.
    const bool lost = rng_.chance(f.lost);
    const bool late = rng_.chance(f.late);
    const bool wrongSeq = rng_.chance(f.wrongSequence);
    const bool corrupt = rng_.chance(f.corrupt);
    const bool notAnswer = rng_.chance(f.notAnswer);
    const bool split = rng_.chance(f.split);
    if (lost) {
        ++counts_.lost;
        return out;
    }

    radio::Frame answer = *exchange.answer;
    // Delays add up in this order: radio, wire, then lateness. The split and busy writes are timed
    // from the sum.
    double at = exchange.radioHops * static_cast<double>(timing.radioMs);
    if (timing.wire) at += WireMs(requestBytes) + WireMs(answer.size);
    if (late) {
        ++counts_.late;
        at += exchange.timeoutMs + f.lateExtraMs;
    }
    const size_t last = answer.size - 1;
    if (wrongSeq) {
        ++counts_.wrongSequence;
        // Byte 2 is bumped and the checksum is recomputed, so the frame still checks but carries
        // the wrong value there.
        answer.bytes[2] = static_cast<uint8_t>(answer.bytes[2] + 1);
        answer.bytes[last] = radio::FrameChecksum(answer.view());
    }
    if (corrupt) {
        ++counts_.corrupt;
        // This comes after the recompute above. With both faults drawn, the frame has the bumped
        // byte and a bad checksum.
        answer.bytes[last] = static_cast<uint8_t>(answer.bytes[last] ^ 0x5A);
    }
    if (notAnswer) {
        ++counts_.notAnswer;
        const auto busy = radio::BuildFrame(answer.sequence(), radio::kStatusNotAnswer, {});
        out.push_back({at, {busy->bytes.begin(), busy->bytes.begin() + busy->size}});
        // The busy frame is built from the answer as it stands now, and the real answer follows it
        // gapMs later.
        at += f.gapMs;
    }
    const auto bytes = answer.view();
    if (split && bytes.size() >= 2) {
        ++counts_.split;
        // A 7-byte answer goes out as 3 bytes, then 4 bytes gapMs later.
        const size_t half = bytes.size() / 2;
        out.push_back({at, {bytes.begin(), bytes.begin() + half}});
        out.push_back({at + f.gapMs, {bytes.begin() + half, bytes.end()}});
    } else {
        out.push_back({at, {bytes.begin(), bytes.end()}});
    }
    return out;
}

}  // namespace tv::sim
