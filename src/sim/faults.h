#pragma once
// What happens to an answer between the reader and the program's port: the time it takes on the
// wire and by radio, and the faults of a fault plan. Plain decisions, no port: the server carries
// them out.
#include <cstdint>
#include <vector>

#include "sim/device.h"
#include "sim/fleet.h"
#include "sim/generator.h"

namespace tv::sim {

struct Timing {
    bool wire = false;  // add the time the request and the answer take at 230400 baud
    int radioMs = 0;    // added once per radio exchange the reader makes
};

// Milliseconds that `bytes` take on a 230400 baud 8N1 line (10 bits a byte).
double WireMs(size_t bytes);

struct ScheduledWrite {
    double atMs = 0.0;  // after the request was received
    std::vector<uint8_t> bytes;
};

struct FaultCounts {
    uint64_t lost = 0, corrupt = 0, split = 0, late = 0, wrongSequence = 0, notAnswer = 0;
    bool operator==(const FaultCounts&) const = default;
};

class FaultInjector {
  public:
    explicit FaultInjector(uint64_t seed) : rng_(MixSeed(seed, 0xFA017)) {}

    // The writes that carry one exchange's answer to the port, in time order; none when the
    // request had no answer or the answer is lost.
    std::vector<ScheduledWrite> plan(const Exchange& exchange, size_t requestBytes,
                                     const FaultPlan& faults, const Timing& timing);

    const FaultCounts& counts() const { return counts_; }

  private:
    Rng rng_;
    FaultCounts counts_;
};

}  // namespace tv::sim
