#pragma once
// The link to the radio reader: one port, one exchange at a time. A command fills the transmit
// frame, sends it and waits for the answer-ready signal; the receiver thread gathers the bytes
// that arrive after the request and sets that signal once they hold a frame that passes the
// acceptance tests (start byte, echoed sequence number, checksum, status other than 0x80).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "radio/frame.h"
#include "radio/serial_port.h"

namespace tv::radio {

class RadioLink {
  public:
    RadioLink() = default;
    ~RadioLink() { closeReaderPort(); }
    RadioLink(const RadioLink&) = delete;
    RadioLink& operator=(const RadioLink&) = delete;

    bool openReaderPort(const std::string& portName);
    // Ends the receiver and closes the port; on a closed link it only resets the state.
    void closeReaderPort();
    bool isOpen() const { return open_.load(); }
    // True once the device went away under an open port (a USB reader unplugged).
    bool portLost() const { return lost_.load(); }
    const std::string& portName() const { return portName_; }

    // Opens the port when needed, then asks the reader who it is. True only for a radio reader
    // (device kind 5); readerSerial and readerVersion change only then.
    bool readReaderInfo(const std::string& portName);
    uint32_t readerSerial() const { return readerSerial_; }
    std::string readerVersion() const;

    // One exchange: frames the request with the next sequence number, sends it and waits for the
    // answer. False on a time-out, a lost port, or (when checkStop) a set stop flag. On true the
    // answer is in `answer` (status at offset 3).
    bool exchange(uint8_t code, std::span<const uint8_t> payload, int timeoutMs, bool checkStop,
                  Frame& answer);

    // The building blocks of Exchange, for callers that need the steps apart.
    bool sendFrame(uint8_t code, std::span<const uint8_t> payload);
    bool waitAnswer(int timeoutMs);
    Frame lastAnswer() const;

    void setSequence(uint8_t s) { sequence_ = s; }

    // The user's stop: set together with the answer signal so that a pending wait ends at once.
    void requestStop();
    void clearStop() { stop_.store(false); }
    bool stopRequested() const { return stop_.load(); }

  private:
    void receiveLoop(std::stop_token st);
    void handleBytes(std::span<const uint8_t> bytes);
    void markLost();

    SerialPort port_;
    std::string portName_;
    std::atomic<bool> open_{false};
    std::atomic<bool> lost_{false};
    std::atomic<bool> stop_{false};
    int wakePipe_[2] = {-1, -1};
    std::jthread reader_;

    uint8_t sequence_ = 0;
    std::atomic<uint8_t> awaited_{0};  // sequence number of the frame last sent

    mutable std::mutex rxMutex_;  // the receive lock
    std::condition_variable rxReady_;
    bool answerReady_ = false;  // the answer-ready event (manual reset)
    Frame rx_;
    std::vector<uint8_t> pending_;  // received since the request was sent

    uint32_t readerSerial_ = 0;
    uint8_t versionMajor_ = 0, versionMinor_ = 0;
    bool versionKnown_ = false;
};

}  // namespace tv::radio
