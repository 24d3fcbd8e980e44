#pragma once
// The program's end of the simulated reader for the tests: opens the pseudo-terminal slave raw,
// sends plain frames and collects what comes back.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "radio/frame.h"

namespace tv::sim::test {

class PortClient {
  public:
    explicit PortClient(const std::string& path);
    ~PortClient();
    PortClient(const PortClient&) = delete;
    PortClient& operator=(const PortClient&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool send(std::span<const uint8_t> bytes);
    // Bytes that arrive within `limit`; returns after the first read (one chunk), or empty.
    std::vector<uint8_t> readChunk(std::chrono::milliseconds limit);
    // Reads until a whole frame (by its length byte) is there or the time is up.
    std::vector<uint8_t> readFrame(std::chrono::milliseconds limit);
    // True when the port reports a hang-up or an error (the reader was unplugged).
    bool hungUp(std::chrono::milliseconds limit);

    // Builds a request with the next sequence number, sends it, and waits for the whole answer.
    std::vector<uint8_t> transact(uint8_t command, std::span<const uint8_t> payload,
                                  std::chrono::milliseconds limit = std::chrono::seconds(3));
    uint8_t lastSequence() const { return sequence_; }

  private:
    int fd_ = -1;
    uint8_t sequence_ = 0;
};

// The payload of a relayed request: length, serial, function, mode, password, arguments.
std::vector<uint8_t> RelayPayload(uint32_t serial, uint8_t function, uint32_t password,
                                  std::vector<uint8_t> args);

}  // namespace tv::sim::test
