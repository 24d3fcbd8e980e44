#pragma once
// The requests the program sends through the reader: the search list, and the requests relayed
// by radio to one sensor (identity, clock, archive status and blocks), and the reader's firmware
// steps. Each is one exchange on the link; retries belong to the callers.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/datetime.h"
#include "radio/link.h"

namespace tv::radio {

struct SensorAddress {
    uint32_t serial = 0;  // 24 bits
    uint32_t password = 0;
    uint8_t dataCode = 0;
};

struct SearchEntry {
    SensorAddress sensor;
    bool alreadyRead = false;  // read earlier in this reading: not listed again
};

enum class NotFoundReason : uint8_t { kNotFound = 1, kWrongPassword = 2 };

struct NotFound {
    uint32_t serial = 0;
    uint8_t reason = 0;  // NotFoundReason, as the reader sent it
};

struct SearchResult {
    int result = 0;  // 0 failed, 1 some sensors did not answer (see notFound), 2 all answered
    std::vector<NotFound> notFound;
};

struct ArchiveStatus {
    uint16_t writePos = 0;
    uint16_t capacity = 0;
    uint8_t recordSize = 0;
    bool wrapped = false;
    uint8_t wrapCount = 0;  // 0..15
};

using SensorInfoBytes = std::array<uint8_t, 20>;

// What the answers say, apart from the exchange that brought them, so that any bytes can be tried
// on them. A relayed answer carries the sensor's data from byte 9 and ends with the signal level,
// one byte, the state flags and the checksum; an answer too short for what it must carry is no
// answer.
inline constexpr size_t kRelayDataAt = 9;
inline constexpr size_t kRelayTrailer = 4;
SearchResult DecodeSearchAnswer(const Frame& a);
std::optional<SensorInfoBytes> DecodeSensorInfo(const Frame& a);
std::optional<core::DateTime> DecodeSensorClock(const Frame& a);
std::optional<ArchiveStatus> DecodeArchiveStatus(const Frame& a);
// Whole records, at most `count` of `recordSize` bytes; false for anything else.
bool DecodeArchiveBlock(const Frame& a, uint8_t count, uint8_t recordSize,
                        std::vector<uint8_t>& records);

// How long each command waits for its answer. The defaults are what the reader and the sensors
// need; a test against a simulated reader with no radio delay may shorten them.
struct CommandTimeouts {
    int searchMs = 16000;
    int sensorMs = 1200;
    int blockMs = 100;
    int firmwareMs = 200;
};

class SensorCommands {
  public:
    explicit SensorCommands(RadioLink& link) : link_(link) {}

    // The object's radio channel, 0-based (the configured channel minus one).
    void setChannel(uint8_t channel) { channel_ = channel; }
    void setTimeouts(const CommandTimeouts& t) { timeouts_ = t; }

    SearchResult searchSensors(const std::vector<SearchEntry>& sensors);
    std::optional<SensorInfoBytes> readSensorInfo(const SensorAddress& s);
    std::optional<core::DateTime> readSensorClock(const SensorAddress& s);
    bool setClockDirect(const SensorAddress& s, core::DateTime t);
    bool setClockByParameter(const SensorAddress& s, core::DateTime t);
    // Refuses (without sending) a sensor without serial or password or with an unknown data code;
    // sets the clock the way the catalogue says the sensor's model wants it.
    bool setSensorClock(const SensorAddress& s, core::DateTime t);
    std::optional<ArchiveStatus> readArchiveStatus(const SensorAddress& s, uint8_t archive);
    // Up to count × RecordSize bytes, whole records, newest record first.
    bool readArchiveBlock(const SensorAddress& s, uint8_t archive, uint16_t start, uint8_t count,
                          uint8_t recordSize, std::vector<uint8_t>& records);

    // The firmware steps: a block into the reader's page buffer at an offset inside the current
    // 2048-byte page, the commit of a page by its number, and the end of the transfer.
    bool firmwareWriteBlock(uint16_t pageOffset, std::span<const uint8_t> bytes);
    bool firmwareCommitPage(uint8_t page);
    bool firmwareFinish();

    // From the last successful relayed answer.
    uint8_t signalLevel() const { return signalLevel_; }
    bool batteryOk() const { return (stateFlags_ & 0x02) != 0; }

  private:
    // Sends function `function` with its arguments to the sensor; on an answer, records the
    // signal level (and the state flags) and hands the frame back.
    bool relay(const SensorAddress& s, uint8_t function, std::span<const uint8_t> args,
               int timeoutMs, bool checkStop, Frame& answer);
    void noteSignal(const Frame& answer, bool withFlags);

    RadioLink& link_;
    uint8_t channel_ = 0;
    uint8_t signalLevel_ = 0;
    uint8_t stateFlags_ = 0;
    CommandTimeouts timeouts_;
};

}  // namespace tv::radio
