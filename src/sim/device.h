#pragma once
// The radio reader with its fleet of sensors: takes one request frame and gives the answer frame
// the real device would give. No port here (see pty_server.h), no link faults (see faults.h): only
// what the reader and the sensors do.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "radio/frame.h"
#include "sim/fleet.h"
#include "sim/generator.h"
#include "sim/ring.h"

namespace tv::sim {

// Status bytes of the reader besides 0x81 (done) and 0x80 (not an answer).
inline constexpr uint8_t kStatusNoRadioAnswer = 0x82;  // the addressed sensor did not answer
inline constexpr uint8_t kStatusRefused = 0x83;        // wrong password or reading forbidden
inline constexpr uint8_t kStatusBadRequest = 0x84;     // malformed, unknown function or argument

// Result codes a sensor puts at frame offset 8 of a relayed answer.
inline constexpr uint8_t kResultDone = 1;
inline constexpr uint8_t kResultNotDone = 0;

// What handling one request produced.
struct Exchange {
    std::optional<radio::Frame> answer;  // nothing for a request that is not a frame of ours
    uint8_t command = 0;
    int timeoutMs = 0;  // how long the program waits for this command (for late answers)
    int radioHops = 0;  // radio exchanges the reader made to answer it
};

// What really happened, as one sensor's records should show it: a trip, stop, refuelling or drain
// of its tank, a hole in its records or a run of wild values (fuel-level sensors), or the driving
// events of a trip (sensors that count them). Times are the sensor's own record stamps of those
// minutes (the MinuteOf scale).
struct TruthRecord {
    TruthKind kind = TruthKind::kStop;
    int64_t start = 0;  // the level recorded here is the level before
    int64_t end = 0;    // and here the level after
    double liters = 0.0;
    int holes = 0, boosts = 0, brakes = 0, turns = 0;  // kEvents
};

// The program's time-out of each command, in milliseconds.
int CommandTimeoutMs(uint8_t command, uint8_t function);

class Reader {
  public:
    // The fleet must be valid (ValidateFleet). `now` fixes the start when the fleet has none, and
    // the archives are filled up to it; archive resets due at start come after that.
    Reader(const Fleet& fleet, core::DateTime now);

    // One complete request frame (start byte to checksum) at the given time. Records due by then
    // are generated first; once the answer is made, the frame counts as served and what the
    // device modes do after that many frames (records, archive resets) happens.
    Exchange handle(std::span<const uint8_t> request, core::DateTime now);

    // Generates the records of every sensor up to `now` (never backwards).
    void advanceTo(core::DateTime now);

    uint32_t serial() const { return config_.reader.serial; }
    std::string version() const;

    // Control and inspection, for tests and the command line. False for an unknown serial.
    bool setSilent(uint32_t serial, bool silent);
    std::optional<RingStatus> ringStatus(uint32_t serial, uint8_t archive) const;
    // The record `place` places before the newest of an archive.
    std::vector<uint8_t> recordBefore(uint32_t serial, uint8_t archive, size_t place) const;
    // Every record an archive holds, oldest first, as raw bytes; slots never written since the
    // last erase are left out. Empty for an unknown serial or archive.
    std::vector<std::vector<uint8_t>> ringRecords(uint32_t serial, uint8_t archive) const;
    // Every record that every archive of every sensor holds, one JSON object a line:
    // {"serial": 100101, "archive": 1, "dati": "2026-12-13 01:02:00"}, sensors in fleet order,
    // archives in increasing order, records oldest first. "dati" is the record's own time with
    // seconds 00, null for a time that is no calendar date.
    void writeRingDump(std::ostream& out) const;
    // What really happened, up to the last minute generated, for every fuel-level sensor and
    // every sensor that counts driving events, in time order; the events still under way end at
    // that minute. Empty for an unknown serial or a sensor of another kind.
    std::vector<TruthRecord> truth(uint32_t serial) const;
    // The same for every sensor, sensors in fleet order, one JSON object a line:
    // {"kind": "refuel", "serial": 100101, "start": "2026-12-13 01:02:00", "end": "…",
    // "litres": 41.0} for "trip", "stop", "refuel" and "drain" (litres burnt by the engine, put
    // in, taken out: of the sensor's own tank, so that on a vehicle with two tanks the lines of
    // its two sensors add up to the vehicle's), and {"kind": "events", "serial": …, "start": …,
    // "end": …, "pothole": n, "acceleration": n, "braking": n, "turn": n} per trip.
    // A fuel sensor's faults come as {"kind": "hole", "serial": …, "start": …, "end": …}: the
    // sensor was dark and wrote no record from the minute `start` to the minute `end`, both
    // included (its last record before is older than `start`, its first after newer than `end`;
    // a theft in the hole is a "drain" line within it); and {"kind": "wild", …} for a run of wild
    // level records, `start` and `end` the stamps of its first and last record.
    void writeTruth(std::ostream& out) const;

    // The device modes in force; a change applies from the next frame on. Archive resets count
    // frames from the reader's start.
    DeviceModes deviceModes() const;
    void setDeviceModes(const DeviceModes& modes);
    // Whole, intact request frames handled so far, whatever their command or answer.
    uint64_t servedFrames() const;
    // Erases every archive of the sensor now, as its archive reset does. False for an unknown
    // serial.
    bool resetArchives(uint32_t serial);
    // The sensor writes its next `count` records into each archive, as the running clock would.
    bool writeRecords(uint32_t serial, int count);
    // The sensor's own clock at `now`; nullopt for an unknown serial.
    std::optional<core::DateTime> sensorClock(uint32_t serial, core::DateTime now) const;
    core::DateTime start() const { return start_; }

  private:
    struct Sensor {
        SensorConfig config;
        ModelSpec model;
        int objectIndex = 0;
        uint8_t channel = 0;  // 0-based, as in the frames
        uint32_t devicePassword = 0;
        std::unique_ptr<SensorGenerator> generator;
        double clockOffsetSec = 0.0;
        double syncSec = 0.0;  // true time (seconds) at which the offset was last set
        bool clockSet = false;
        int relayed = 0;
        bool silent = false;
        std::map<uint8_t, uint16_t> heldWritePos;  // archive → WritePos of its last status answer
        std::map<uint8_t, int> statusAsked;        // archive → status requests relayed
        int blocksAsked = 0;                       // block requests relayed
        int everyArchiveSteps = 0;                 // records written for the running clock
        // The record stamps of the world's last minute and the one before, for the truth: an
        // event is seen to begin or end at most one minute late, and a clock set since must not
        // move its times.
        int64_t stamp = 0, stampBefore = 0;
        int64_t stampMinute = 0;  // the world's minute of `stamp`; 0 before the first
        std::map<uint64_t, int64_t> truthStarts;  // the world's event id → the stamp it began at
        std::vector<TruthRecord> truth;           // what ended, in the order it ended
    };

    Sensor* find(uint32_t serial);
    const Sensor* find(uint32_t serial) const;
    double sensorSeconds(const Sensor& s, double trueSeconds) const;
    void advanceLocked(core::DateTime now);
    // What follows a served frame: archive resets and the running clock's records.
    void afterServed();
    void eraseArchives(Sensor& s);
    void writeEveryArchive(Sensor& s);
    // The sensor's record stamp of a world minute.
    int64_t stampOf(const Sensor& s, int64_t minute) const;
    // Takes what began and ended in the world's last minute into the sensor's truth.
    void recordTruth(Sensor& s, const VehicleWorld& world);
    std::vector<TruthRecord> truthLocked(const Sensor& s) const;

    radio::Frame identity(uint8_t seq) const;
    radio::Frame search(uint8_t seq, std::span<const uint8_t> payload, int& hops);
    radio::Frame relay(uint8_t seq, uint8_t channel, std::span<const uint8_t> payload,
                       double nowSec, int& hops);
    // A request relayed to a sensor that answered: the sensor, the function asked and its
    // arguments.
    struct Relayed {
        uint8_t seq = 0;
        uint32_t serial = 0;
        uint8_t function = 0;
        Sensor* sensor = nullptr;  // null when no sensor has the serial
        std::span<const uint8_t> args;
        double nowSec = 0.0;
    };
    // The answer to a relayed request: the echo of the serial and the function, the sensor's
    // result and data, then the signal level, a spare byte and the state flags.
    radio::Frame relayAnswer(const Relayed& r, uint8_t status, uint8_t result,
                             std::span<const uint8_t> data = {});
    radio::Frame relayedFunction(const Relayed& r);
    radio::Frame readParameter(const Relayed& r);
    radio::Frame archiveStatus(const Relayed& r);
    radio::Frame archiveBlock(const Relayed& r);
    // Sets the sensor's clock from six time fields; false when they are no time.
    static bool setSensorClock(Sensor& s, std::span<const uint8_t> fields, double nowSec);
    radio::Frame firmwareBlock(uint8_t seq, std::span<const uint8_t> payload);
    radio::Frame firmwareCommit(uint8_t seq, std::span<const uint8_t> payload);
    radio::Frame firmwareFinish(uint8_t seq);

    mutable std::mutex mutex_;
    Fleet config_;
    core::DateTime start_ = 0.0;
    int64_t lastMinute_ = 0;
    std::vector<VehicleWorld> worlds_;
    std::vector<Sensor> sensors_;
    Rng rng_;
    Rng blockRng_;  // short blocks draw from their own stream, so the other draws stay as they were
    uint64_t served_ = 0;
    // Firmware being received: the current page and the image assembled so far.
    std::vector<uint8_t> page_;
    std::vector<uint8_t> image_;
    uint8_t major_ = 0;
    uint8_t minor_ = 0;
};

// Reader::writeRingDump into a file, written beside it first and renamed over it, so that whoever
// waits for the file never reads half of it. False with a message when it cannot be written.
bool WriteRingDumpFile(const Reader& reader, const std::string& path, std::string* error);
// Reader::writeTruth into a file, the same way.
bool WriteTruthFile(const Reader& reader, const std::string& path, std::string* error);

}  // namespace tv::sim
