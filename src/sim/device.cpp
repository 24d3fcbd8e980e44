/*
 * Simulates a radio reader and the sensors it reaches, answering request frames the way the device
 * would, on a simulated clock. handle() checks a frame, takes the lock, advances the simulated
 * minutes (vehicle worlds first, then each sensor's generator) and dispatches on the command byte
 * to identity, search, a relayed sensor function or a firmware step; afterServed() then counts the
 * frame and applies the configured archive resets and extra records. Each sensor's clock is true
 * time plus an offset plus drift since its last sync, and minutes on that clock are the stamps of
 * its records and truth. Ground truth is gathered as world events end, and can be written with the
 * ring contents as JSON lines through a file that is renamed into place. Methods named ...Locked
 * and the private helpers run under a lock their caller already holds.
 */
#include "sim/device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "core/digest.h"
#include "radio/firmware_format.h"

namespace tv::sim {
namespace {

using radio::Frame;

// core::DateTime counts days (handle converts with now * kSecondsPerDay), so this converts between
// the two units.
constexpr double kSecondsPerDay = 86400.0;

Frame Answer(uint8_t seq, uint8_t status, std::span<const uint8_t> payload = {}) {
    // Every answer we build fits a frame; the payloads are bounded where they are made.
    return *radio::BuildFrame(seq, status, payload);
}

// Second (bit 7 ignored), minute, hour, day, month, year − 2000 → date-time.
std::optional<core::DateTime> TimeFromFields(std::span<const uint8_t> b) {
    // EncodeDateTime's optional is passed on, so fields it does not accept give no time to the
    // caller.
    core::DateTimeFields f;
    f.second = b[0] & 0x7F;
    f.minute = b[1];
    f.hour = b[2];
    f.day = b[3];
    f.month = b[4];
    f.year = 2000 + b[5];
    return core::EncodeDateTime(f);
}

// Payload lengths (byte 0 of a relayed payload) and mode bytes of the functions a sensor knows.
struct FunctionShape {
    uint8_t function;
    uint8_t length;
    uint8_t mode;
};
// relay() accepts a function only when it is listed here and byte 0 and byte 5 of its payload
// match length and mode; any other function is answered as a bad request.
constexpr FunctionShape kShapes[] = {
    {kFnReadParameter, 14, 1}, {kFnWriteParameter, 20, 1}, {kFnSetClock, 17, 1},
    {kFnArchiveStatus, 12, 0}, {kFnArchiveBlock, 15, 0},
};

}  // namespace

// Identity and search are tested first, so the range tests below cannot claim them; firmware
// commands sit at or above kCmdFirmwarePage, and commands up to 0x7F are relayed sensor functions,
// of which only the archive block gets the short timeout.
int CommandTimeoutMs(uint8_t command, uint8_t function) {
    if (command == radio::kCmdReaderIdentity) return 180;
    if (command == radio::kCmdSearchList) return 16000;
    if (command >= radio::kCmdFirmwarePage) return 200;
    if (command <= 0x7F) return function == kFnArchiveBlock ? 100 : 1200;
    return 1200;
}

// Each random stream and each world and generator gets its own seed from MixSeed: worlds by index
// + 1, generators by serial, so adding a sensor does not shift another's data.
Reader::Reader(const Fleet& fleet, core::DateTime now)
    : config_(fleet),
      rng_(MixSeed(fleet.seed, 0x5EED)),
      blockRng_(MixSeed(fleet.seed, 0xB10C)),
      major_(fleet.reader.major),
      minor_(fleet.reader.minor) {
    // A configured start of 0.0 means none; the history then begins historyDays before now.
    start_ = config_.start != 0.0 ? config_.start : now - config_.historyDays;
    lastMinute_ = MinuteOf(start_);
    const double startSec = static_cast<double>(lastMinute_) * 60.0;
    for (size_t i = 0; i < config_.objects.size(); ++i) {
        const auto& o = config_.objects[i];
        worlds_.emplace_back(o.vehicle, MixSeed(config_.seed, i + 1));
        for (const auto& sc : o.sensors) {
            Sensor s;
            s.config = sc;
            s.model = *FindModel(sc.dataCode);
            s.objectIndex = static_cast<int>(i);
            // The object's channel is kept zero-based here, e.g. channel 1 becomes 0, and is
            // compared with the channel byte of search and relay requests.
            s.channel = static_cast<uint8_t>(o.channel - 1);
            // A sensor that holds another password than the program's refuses it.
            s.devicePassword = sc.wrongPassword ? sc.password ^ 0x5A5A : sc.password;
            s.generator =
                std::make_unique<SensorGenerator>(sc, s.model, MixSeed(config_.seed, sc.serial));
            s.clockOffsetSec = sc.clockOffsetSec;
            // Drift accumulates from the first minute until a clock set moves syncSec.
            s.syncSec = startSec;
            sensors_.push_back(std::move(s));
        }
    }
    // The firmware page buffer starts as erased flash (0xFF), as it is again after each commit.
    page_.assign(radio::kFirmwarePageSize, 0xFF);
    // Steps every minute from the start up to now, so the history exists before resets with
    // afterFrames 0 erase it.
    advanceLocked(now);
    for (const auto& r : config_.device.resets)
        if (r.afterFrames == 0)
            if (auto* s = find(r.serial)) eraseArchives(*s);
}

std::string Reader::version() const {
    std::lock_guard lock(mutex_);
    return std::to_string(major_) + "." + std::to_string(minor_);
}

Reader::Sensor* Reader::find(uint32_t serial) {
    for (auto& s : sensors_)
        if (s.config.serial == serial) return &s;
    return nullptr;
}

const Reader::Sensor* Reader::find(uint32_t serial) const {
    for (const auto& s : sensors_)
        if (s.config.serial == serial) return &s;
    return nullptr;
}

// Example: offset 0, drift 2 s/day, 43200 s after sync gives trueSeconds + 1.
double Reader::sensorSeconds(const Sensor& s, double trueSeconds) const {
    return trueSeconds + s.clockOffsetSec +
           s.config.driftSecPerDay * (trueSeconds - s.syncSec) / kSecondsPerDay;
}

void Reader::advanceTo(core::DateTime now) {
    std::lock_guard lock(mutex_);
    advanceLocked(now);
}

// Worlds step before the sensors in each minute so that a generator sees its world's state for
// that minute. When now lies before lastMinute_, nothing is stepped and lastMinute_ stays, so
// simulated time never goes back.
void Reader::advanceLocked(core::DateTime now) {
    const int64_t target = MinuteOf(now);
    for (int64_t m = lastMinute_ + 1; m <= target; ++m) {
        for (auto& w : worlds_) w.step(m);
        for (auto& s : sensors_) {
            const auto stamp = stampOf(s, m);
            s.generator->step(m, stamp, worlds_[s.objectIndex]);
            // The cache still holds minute m - 1 from the previous pass, so this returns the stamp
            // already given to the generator rather than recomputing it.
            s.stampBefore = stampOf(s, m - 1);
            s.stamp = stamp;
            s.stampMinute = m;
            recordTruth(s, worlds_[s.objectIndex]);
        }
    }
    lastMinute_ = std::max(lastMinute_, target);
}

// stampMinute 0 means the sensor has not been stepped; otherwise the last two stepped minutes are
// answered from the cache even when the clock offset has changed since.
int64_t Reader::stampOf(const Sensor& s, int64_t minute) const {
    if (s.stampMinute != 0) {
        if (minute == s.stampMinute) return s.stamp;
        if (minute == s.stampMinute - 1) return s.stampBefore;
    }
    const double stampSec = sensorSeconds(s, static_cast<double>(minute) * 60.0);
    // The small epsilon keeps a floating result such as 99.9999999999 minutes on minute 100.
    return static_cast<int64_t>(std::floor(stampSec / 60.0 + 1e-9));
}

namespace {

bool KeepsFuel(Behaviour b) {
    return b == Behaviour::kFuelFull || b == Behaviour::kFuelLevel;
}

bool CountsEvents(Behaviour b) {
    return b == Behaviour::kFuelFull || b == Behaviour::kDrivingQuality;
}

// What a sensor's truth holds of a world event: for a fuel-level sensor the fuel of its own tank
// (what the engine burnt from it in a trip or stop, a refuel or drain of that tank only) and the
// holes of its tank's sensors, and the trip's driving events for one that counts them.
void AddTruth(std::vector<TruthRecord>& out, const SensorConfig& sensor, Behaviour b,
              const WorldEvent& e, int64_t start, int64_t end) {
    // Trips and stops carry litres per tank: tank 2 reads index 1, any other tank index 0.
    // Refuels, drains and holes count only when the event is on this sensor's tank.
    if (KeepsFuel(b)) {
        if (e.kind == TruthKind::kTrip || e.kind == TruthKind::kStop)
            out.push_back({e.kind, start, end, e.litersByTank[sensor.tank == 2 ? 1 : 0]});
        else if (e.tank == sensor.tank)
            out.push_back({e.kind, start, end, e.liters});
    }
    if (CountsEvents(b) && e.kind == TruthKind::kTrip)
        out.push_back({TruthKind::kEvents, start, end, 0.0, e.holes, e.boosts, e.brakes, e.turns});
}

}  // namespace

void Reader::recordTruth(Sensor& s, const VehicleWorld& w) {
    const auto b = s.model.behaviour;
    if (!KeepsFuel(b) && !CountsEvents(b)) return;
    // The start stamp is remembered under the clock as it is now, when the event begins, so a
    // later clock change does not move it.
    for (const auto& e : w.begunNow()) s.truthStarts[e.id] = stampOf(s, e.start);
    for (const auto& e : w.endedNow()) {
        const auto started = s.truthStarts.find(e.id);
        const int64_t start =
            started != s.truthStarts.end() ? started->second : stampOf(s, e.start);
        // Erasing leaves the map holding only events that are still under way.
        if (started != s.truthStarts.end()) s.truthStarts.erase(started);
        AddTruth(s.truth, s.config, b, e, start, stampOf(s, e.end));
    }
}

// Returns a copy: the finished truth, the generator's wild runs and, once the sensor has stepped,
// the events still under way with their start as remembered and their current end. The stable sort
// orders by start, then kind, and keeps insertion order among equal keys.
std::vector<TruthRecord> Reader::truthLocked(const Sensor& s) const {
    std::vector<TruthRecord> out = s.truth;
    for (const auto& [start, end] : s.generator->wildRuns())
        out.push_back({TruthKind::kWild, start, end});
    if (s.stampMinute != 0) {
        for (const auto& e : worlds_[s.objectIndex].lasting()) {
            const auto started = s.truthStarts.find(e.id);
            const int64_t start =
                started != s.truthStarts.end() ? started->second : stampOf(s, e.start);
            AddTruth(out, s.config, s.model.behaviour, e, start, stampOf(s, e.end));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const TruthRecord& a, const TruthRecord& b) {
        return a.start != b.start ? a.start < b.start : a.kind < b.kind;
    });
    return out;
}

std::vector<TruthRecord> Reader::truth(uint32_t serial) const {
    std::lock_guard lock(mutex_);
    const auto* s = find(serial);
    return s ? truthLocked(*s) : std::vector<TruthRecord>{};
}

void Reader::writeTruth(std::ostream& out) const {
    std::lock_guard lock(mutex_);
    char line[256];
    // Stamps count minutes, so dividing by 1440 gives the days DatiText takes.
    auto dati = [](int64_t minute) { return core::DatiText(static_cast<double>(minute) / 1440.0); };
    for (const auto& s : sensors_) {
        const unsigned serial = s.config.serial;
        for (const auto& t : truthLocked(s)) {
            const auto start = dati(t.start), end = dati(t.end);
            // The name table is indexed by the enum value, so its order must follow TruthKind.
            const char* kind = kTruthKindNames[static_cast<size_t>(t.kind)];
            if (t.kind == TruthKind::kEvents)
                std::snprintf(line, sizeof line,
                              "{\"kind\": \"%s\", \"serial\": %u, \"start\": \"%s\", "
                              "\"end\": \"%s\", \"pothole\": %d, \"acceleration\": %d, "
                              "\"braking\": %d, \"turn\": %d}\n",
                              kind, serial, start.c_str(), end.c_str(), t.holes, t.boosts, t.brakes,
                              t.turns);
            else if (t.kind == TruthKind::kHole || t.kind == TruthKind::kWild)
                std::snprintf(line, sizeof line,
                              "{\"kind\": \"%s\", \"serial\": %u, \"start\": \"%s\", "
                              "\"end\": \"%s\"}\n",
                              kind, serial, start.c_str(), end.c_str());
            else
                std::snprintf(line, sizeof line,
                              "{\"kind\": \"%s\", \"serial\": %u, \"start\": \"%s\", "
                              "\"end\": \"%s\", \"litres\": %.3f}\n",
                              kind, serial, start.c_str(), end.c_str(), t.liters);
            out << line;
        }
    }
}

// served_ counts every frame that passed the frame check. A reset fires when the count equals
// afterFrames exactly, so each fires once.
void Reader::afterServed() {
    ++served_;
    const auto& d = config_.device;
    for (const auto& r : d.resets)
        if (r.afterFrames > 0 && static_cast<uint64_t>(r.afterFrames) == served_)
            if (auto* s = find(r.serial)) eraseArchives(*s);
    // Example: recordEveryFrames 3 adds a record to each sensor after frames 3, 6, 9, ...; a
    // negative recordEveryCount sets no limit on how many.
    if (d.recordEveryFrames > 0 && served_ % static_cast<uint64_t>(d.recordEveryFrames) == 0)
        for (auto& s : sensors_)
            if (d.recordEveryCount < 0 || s.everyArchiveSteps < d.recordEveryCount)
                writeEveryArchive(s);
}

void Reader::eraseArchives(Sensor& s) {
    s.generator->erase();
    // The position latched by the last status request named records that are gone.
    s.heldWritePos.clear();
}

void Reader::writeEveryArchive(Sensor& s) {
    // The record comes one minute after the sensor's newest; when the sensor's clock is not yet
    // there it steps on to that minute, so that the records that follow, on this clock or the
    // wall clock, keep coming in time order.
    const double refSec = static_cast<double>(lastMinute_) * 60.0;
    // The sensor's clock is read at the last stepped minute, not at the wall time of the request.
    const double clockSec = sensorSeconds(s, refSec);
    const auto clockMinute = static_cast<int64_t>(std::floor(clockSec / 60.0 + 1e-9));
    int64_t stamp = clockMinute;
    if (const auto newest = s.generator->newestStamp()) stamp = std::max(stamp, *newest + 1);
    // Example: the clock reads minute 100.5 and the newest record is minute 104, so the stamp is
    // 105 and the offset grows by (105 - 100.5) * 60 = 270 s.
    if (stamp > clockMinute) s.clockOffsetSec += static_cast<double>(stamp) * 60.0 - clockSec;
    s.generator->stepEveryArchive(lastMinute_, stamp, worlds_[s.objectIndex]);
    ++s.everyArchiveSteps;
}

DeviceModes Reader::deviceModes() const {
    std::lock_guard lock(mutex_);
    return config_.device;
}

void Reader::setDeviceModes(const DeviceModes& modes) {
    std::lock_guard lock(mutex_);
    config_.device = modes;
}

uint64_t Reader::servedFrames() const {
    std::lock_guard lock(mutex_);
    return served_;
}

bool Reader::resetArchives(uint32_t serial) {
    std::lock_guard lock(mutex_);
    auto* s = find(serial);
    if (!s) return false;
    eraseArchives(*s);
    return true;
}

bool Reader::writeRecords(uint32_t serial, int count) {
    std::lock_guard lock(mutex_);
    auto* s = find(serial);
    if (!s) return false;
    for (int i = 0; i < count; ++i) writeEveryArchive(*s);
    return true;
}

// Unsilencing also turns off silentAfter, so the silence counted in relayed frames does not come
// back.
bool Reader::setSilent(uint32_t serial, bool silent) {
    std::lock_guard lock(mutex_);
    auto* s = find(serial);
    if (!s) return false;
    s->silent = silent;
    if (!silent) s->config.silentAfter = -1;
    return true;
}

// Returns nullopt both for an unknown serial and for an archive the sensor does not have.
std::optional<RingStatus> Reader::ringStatus(uint32_t serial, uint8_t archive) const {
    std::lock_guard lock(mutex_);
    const auto* s = find(serial);
    if (!s) return std::nullopt;
    const auto* r = s->generator->ring(archive);
    if (!r) return std::nullopt;
    return r->status();
}

std::vector<uint8_t> Reader::recordBefore(uint32_t serial, uint8_t archive, size_t place) const {
    std::lock_guard lock(mutex_);
    const auto* s = find(serial);
    if (!s) return {};
    const auto* r = s->generator->ring(archive);
    if (!r) return {};
    const auto rec = r->recordBefore(place);
    return {rec.begin(), rec.end()};
}

std::vector<std::vector<uint8_t>> Reader::ringRecords(uint32_t serial, uint8_t archive) const {
    std::lock_guard lock(mutex_);
    const auto* s = find(serial);
    if (!s) return {};
    const auto* r = s->generator->ring(archive);
    return r ? r->records() : std::vector<std::vector<uint8_t>>{};
}

void Reader::writeRingDump(std::ostream& out) const {
    std::lock_guard lock(mutex_);
    char line[96];
    for (const auto& s : sensors_) {
        for (uint8_t archive : s.generator->archives()) {
            // A record begins with minute (bit 7 masked off), hour, day, month and year - 2000;
            // the second is taken as 0, and fields that give no valid time print as null.
            for (const auto& rec : s.generator->ring(archive)->records()) {
                const auto t = TimeFromFields(std::array<uint8_t, 6>{
                    0, static_cast<uint8_t>(rec[0] & 0x7F), rec[1], rec[2], rec[3], rec[4]});
                const std::string dati = t ? "\"" + core::DatiText(*t) + "\"" : "null";
                std::snprintf(line, sizeof line,
                              "{\"serial\": %u, \"archive\": %u, \"dati\": %s}\n",
                              static_cast<unsigned>(s.config.serial),
                              static_cast<unsigned>(archive), dati.c_str());
                out << line;
            }
        }
    }
}

namespace {

// Writes a file beside `path` and renames it over, so that whoever waits for the file never reads
// half of it.
template <typename Write>
bool WriteWhole(const std::string& path, std::string* error, Write write) {
    // The part file is closed when this block ends, before the rename. A stream that could not be
    // opened also fails the flush, so that case reports the part file as well.
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        write(out);
        if (!out.flush()) {
            if (error) *error = "cannot write " + part;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) {
        if (error) *error = "cannot write " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool WriteRingDumpFile(const Reader& reader, const std::string& path, std::string* error) {
    return WriteWhole(path, error, [&](std::ostream& out) { reader.writeRingDump(out); });
}

bool WriteTruthFile(const Reader& reader, const std::string& path, std::string* error) {
    return WriteWhole(path, error, [&](std::ostream& out) { reader.writeTruth(out); });
}

// The day value is turned into seconds, put through the sensor's clock and turned back into days.
std::optional<core::DateTime> Reader::sensorClock(uint32_t serial, core::DateTime now) const {
    std::lock_guard lock(mutex_);
    const auto* s = find(serial);
    if (!s) return std::nullopt;
    return sensorSeconds(*s, now * kSecondsPerDay) / kSecondsPerDay;
}

// Frame layout: start byte, length byte (total size - 3), sequence, command, payload, checksum;
// e.g. a 7-byte frame has length 4 and a 2-byte payload. A rejected frame returns an empty
// Exchange, does not advance time and is not counted.
Exchange Reader::handle(std::span<const uint8_t> request, core::DateTime now) {
    Exchange ex;
    // A reader drops whatever is not a whole, intact frame.
    if (request.size() < 5 || request[0] != radio::kFrameStart ||
        request.size() != static_cast<size_t>(request[1]) + 3 || request[1] < 2 ||
        request.back() != radio::FrameChecksum(request))
        return ex;

    std::lock_guard lock(mutex_);
    advanceLocked(now);
    const uint8_t seq = request[2];
    const uint8_t command = request[3];
    const auto payload = request.subspan(4, request.size() - 5);
    ex.command = command;
    // For relayed commands payload byte 4 is the function; payloads of four bytes or fewer use 0.
    ex.timeoutMs = CommandTimeoutMs(command, payload.size() > 4 ? payload[4] : 0);

    if (command == radio::kCmdReaderIdentity) {
        ex.answer = identity(seq);
    } else if (command == radio::kCmdSearchList) {
        ex.answer = search(seq, payload, ex.radioHops);
    } else if (command <= 0x7F) {
        ex.answer = relay(seq, command, payload, now * kSecondsPerDay, ex.radioHops);
    } else if (command == radio::kCmdFirmwarePage) {
        ex.answer = firmwareBlock(seq, payload);
    } else if (command == radio::kCmdFirmwareCheck) {
        ex.answer = firmwareCommit(seq, payload);
    } else if (command == radio::kCmdFirmwareFinish) {
        ex.answer = firmwareFinish(seq);
    } else {
        ex.answer = Answer(seq, kStatusBadRequest);
    }
    // Every frame that passed the check is counted, bad requests included.
    afterServed();
    return ex;
}

Frame Reader::identity(uint8_t seq) const {
    // Payload: 4-byte serial, device kind, then the version minor before major.
    uint8_t p[7];
    radio::PutU32(p, config_.reader.serial);
    p[4] = radio::kReaderDeviceKind;
    p[5] = minor_;
    p[6] = major_;
    return Answer(seq, radio::kStatusOk, p);
}

// Payload: channel, count k, then k entries of 3-byte serial and 4-byte password. The trailing
// bytes must be whole entries and at least k of them. The answer lists only the sensors not
// reached, as a count byte and 4 bytes each: serial and reason 1 (unknown, other channel or
// silent) or 2 (wrong password or reading forbidden); an empty payload means all were reached.
Frame Reader::search(uint8_t seq, std::span<const uint8_t> p, int& hops) {
    if (p.size() < 2 || (p.size() - 2) % 7 != 0 || static_cast<size_t>(p[1]) * 7 + 2 > p.size())
        return Answer(seq, kStatusBadRequest);
    const uint8_t channel = p[0];
    const size_t k = p[1];
    hops = static_cast<int>(k);
    std::vector<uint8_t> missing{0};
    for (size_t i = 0; i < k; ++i) {
        const uint32_t serial = radio::GetU24(p, 2 + 7 * i);
        const uint32_t password = radio::GetU32(p, 5 + 7 * i);
        const Sensor* s = find(serial);
        const bool silent =
            s && (s->silent || (s->config.silentAfter >= 0 && s->relayed >= s->config.silentAfter));
        uint8_t reason = 0;
        if (!s || s->channel != channel || silent)
            reason = 1;
        else if (s->devicePassword != password || s->config.readingForbidden)
            reason = 2;
        if (reason == 0) continue;
        uint8_t e[4];
        radio::PutU24(e, serial);
        e[3] = reason;
        missing.insert(missing.end(), e, e + 4);
        ++missing[0];
    }
    if (missing[0] == 0) return Answer(seq, radio::kStatusOk);
    return Answer(seq, radio::kStatusOk, missing);
}

Frame Reader::relayAnswer(const Relayed& r, uint8_t status, uint8_t result,
                          std::span<const uint8_t> data) {
    // Frame offsets 4-7 echo the serial and the function; 8 is the sensor's result code;
    // then the data, the signal level, a spare byte and the state flags.
    std::vector<uint8_t> out(4);
    radio::PutU24(out.data(), r.serial);
    out[3] = r.function;
    out.push_back(result);
    out.insert(out.end(), data.begin(), data.end());
    // Without a sensor, or when the radio gave no answer, signal and flags stay 0. Otherwise the
    // signal jitters by up to 3 around the configured level, clamped to a byte, and flag 2 marks a
    // battery that is not low.
    uint8_t signal = 0, flags = 0;
    if (r.sensor && status != kStatusNoRadioAnswer) {
        const int level = r.sensor->config.signal + rng_.between(-3, 3);
        signal = static_cast<uint8_t>(std::clamp(level, 0, 255));
        flags = r.sensor->config.batteryLow ? 0 : 2;
    }
    out.push_back(signal);
    out.push_back(0);
    out.push_back(flags);
    return Answer(r.seq, status, out);
}

// Payload: byte 0 is its size + 1, then 3-byte serial, function, mode, 4-byte password, and the
// function's arguments from byte 10. The command byte is the channel.
Frame Reader::relay(uint8_t seq, uint8_t channel, std::span<const uint8_t> p, double nowSec,
                    int& hops) {
    if (p.size() < 10 || p[0] != p.size() + 1) return Answer(seq, kStatusBadRequest);
    const Relayed r{seq,   radio::GetU24(p, 1), p[4], find(radio::GetU24(p, 1)), p.subspan(10),
                    nowSec};
    Sensor* s = r.sensor;

    hops = 1;
    if (!s || s->channel != channel || s->silent ||
        (s->config.silentAfter >= 0 && s->relayed >= s->config.silentAfter))
        return relayAnswer(r, kStatusNoRadioAnswer, kResultNotDone);
    // Counted before the password check, so refused requests also count toward silentAfter: with
    // silentAfter N the sensor answers N relays and then falls silent.
    ++s->relayed;
    if (s->devicePassword != radio::GetU32(p, 6))
        return relayAnswer(r, kStatusRefused, kResultNotDone);

    // The length check also bounds the arguments at length - 11 bytes: 3 to read a parameter, 9 to
    // write one, 6 to set the clock, 1 for archive status and 4 for an archive block, which the
    // functions below index within.
    const FunctionShape* shape = nullptr;
    for (const auto& sh : kShapes)
        if (sh.function == r.function) shape = &sh;
    if (!shape || shape->length != p[0] || shape->mode != p[5])
        return relayAnswer(r, kStatusBadRequest, kResultNotDone);
    return relayedFunction(r);
}

// The offset makes the sensor read the given time at nowSec, and moving syncSec restarts the drift
// from there. Fields that give no time change nothing.
bool Reader::setSensorClock(Sensor& s, std::span<const uint8_t> fields, double nowSec) {
    const auto t = TimeFromFields(fields);
    if (!t) return false;
    s.clockOffsetSec = *t * kSecondsPerDay - nowSec;
    s.syncSec = nowSec;
    s.clockSet = true;
    return true;
}

Frame Reader::relayedFunction(const Relayed& r) {
    Sensor& s = *r.sensor;
    switch (r.function) {
        case kFnReadParameter:
            return readParameter(r);
        case kFnWriteParameter: {
            // Writing any parameter other than the clock is answered with status OK and a result
            // of not done.
            if (r.args[0] != s.model.clockWriteParameter)
                return relayAnswer(r, radio::kStatusOk, kResultNotDone);
            const bool ok = setSensorClock(s, r.args.subspan(3, 6), r.nowSec);
            return relayAnswer(r, radio::kStatusOk, ok ? kResultDone : kResultNotDone);
        }
        case kFnSetClock: {
            // Only models with a direct clock function take it; others get a bad request.
            if (!s.model.directClock || !setSensorClock(s, r.args.first(6), r.nowSec))
                return relayAnswer(r, kStatusBadRequest, kResultNotDone);
            return relayAnswer(r, radio::kStatusOk, kResultDone);
        }
        case kFnArchiveStatus:
            return archiveStatus(r);
        case kFnArchiveBlock:
            return archiveBlock(r);
    }
    return relayAnswer(r, kStatusBadRequest, kResultNotDone);
}

Frame Reader::readParameter(const Relayed& r) {
    const Sensor& s = *r.sensor;
    const uint8_t parameter = r.args[0];
    if (parameter == s.model.clockReadParameter) {
        uint8_t t[6];
        // clockUnreadable is the chance per read that all six bytes come back as 0xFF.
        if (rng_.chance(s.config.clockUnreadable)) {
            std::memset(t, 0xFF, sizeof t);  // the clock chip did not answer the sensor
        } else {
            const auto f = core::DecodeDateTime(sensorSeconds(s, r.nowSec) / kSecondsPerDay);
            // Bit 7 of the second: the clock has not been set since power-up.
            t[0] = static_cast<uint8_t>(f.second | (s.clockSet ? 0 : 0x80));
            t[1] = static_cast<uint8_t>(f.minute);
            t[2] = static_cast<uint8_t>(f.hour);
            t[3] = static_cast<uint8_t>(f.day);
            t[4] = static_cast<uint8_t>(f.month);
            t[5] = static_cast<uint8_t>(f.year - 2000);
        }
        return relayAnswer(r, radio::kStatusOk, kResultDone, t);
    }
    if (parameter == s.model.identParameter) {
        uint8_t text[20] = {};
        // Model name and firmware, cut or zero-padded to 20 bytes.
        const std::string id = std::string(s.model.model) + " v" + s.config.firmware;
        std::memcpy(text, id.data(), std::min(id.size(), sizeof text));
        return relayAnswer(r, radio::kStatusOk, kResultDone, text);
    }
    return relayAnswer(r, radio::kStatusOk, kResultNotDone);
}

Frame Reader::archiveStatus(const Relayed& r) {
    Sensor& s = *r.sensor;
    const uint8_t archive = r.args[0];
    if (s.config.readingForbidden) return relayAnswer(r, kStatusRefused, kResultNotDone);
    // The counter is per archive and keeps rising, so only its first statusUnanswered requests go
    // unanswered.
    if (++s.statusAsked[archive] <= config_.device.statusUnanswered)
        return relayAnswer(r, kStatusNoRadioAnswer, kResultNotDone);
    const auto* ring = s.generator->ring(archive);
    if (!ring) return relayAnswer(r, kStatusBadRequest, kResultNotDone);
    const RingStatus st = ring->status();
    // The write position is latched here for archiveBlock when the holdWritePos mode is on.
    s.heldWritePos[archive] = st.writePos;
    uint8_t d[6];
    radio::PutU16(d, st.writePos);
    radio::PutU16(d + 2, st.capacity);
    d[4] = st.recordSize;
    d[5] = st.flagsByte();
    return relayAnswer(r, radio::kStatusOk, kResultDone, d);
}

Frame Reader::archiveBlock(const Relayed& r) {
    Sensor& s = *r.sensor;
    const uint8_t archive = r.args[0];
    if (s.config.readingForbidden) return relayAnswer(r, kStatusRefused, kResultNotDone);
    // One counter for all archives and an equality test: only that one request, counted from the
    // sensor's start, goes unanswered.
    if (++s.blocksAsked == config_.device.blockUnanswered)
        return relayAnswer(r, kStatusNoRadioAnswer, kResultNotDone);
    const auto* ring = s.generator->ring(archive);
    if (!ring) return relayAnswer(r, kStatusBadRequest, kResultNotDone);
    const size_t start = radio::GetU16(r.args, 1);
    const size_t count = r.args[3];
    const RingStatus st = ring->status();
    const auto& modes = config_.device;
    // Record i of the block (newest first) lies `back` slots before WritePos: start + i + 1
    // when start 0 is the newest record, start + i when start 0 is the slot at WritePos.
    const size_t first = modes.blockStart == BlockStart::kWritePos ? 0 : 1;
    // The sensor checks the address against its flash before it reads: a block may reach
    // back at most one turn of the ring (capacity slots) from WritePos; further is a bad
    // request. Within that turn, slots never written read as erased flash.
    if (count == 0 || count * st.recordSize > kMaxBlockBytes ||
        start + count - 1 + first > st.capacity)
        return relayAnswer(r, kStatusBadRequest, kResultNotDone);
    size_t from = st.writePos;
    if (modes.holdWritePos) {
        const auto held = s.heldWritePos.find(archive);
        if (held != s.heldWritePos.end()) from = held->second;
    }
    size_t sent = count;
    // With chance shortBlocks, a request for two or more records gets between 1 and count - 1 of
    // them.
    if (count >= 2 && modes.shortBlocks > 0 && blockRng_.chance(modes.shortBlocks))
        sent = static_cast<size_t>(blockRng_.between(1, static_cast<int>(count) - 1));
    std::vector<uint8_t> data;
    for (size_t i = 0; i < sent; ++i) {
        // The bound check keeps start + i + first at most capacity, so adding capacity keeps this
        // unsigned index from going below zero.
        const auto rec = ring->slot(from + st.capacity - (start + i + first));
        data.insert(data.end(), rec.begin(), rec.end());
    }
    return relayAnswer(r, radio::kStatusOk, kResultDone, data);
}

// Payload: 16-bit offset, count and exactly count bytes, which must fit within the page buffer.
Frame Reader::firmwareBlock(uint8_t seq, std::span<const uint8_t> p) {
    if (p.size() < 3) return Answer(seq, kStatusBadRequest);
    const size_t offset = radio::GetU16(p, 0);
    const size_t count = p[2];
    if (p.size() != count + 3 || offset + count > radio::kFirmwarePageSize)
        return Answer(seq, kStatusBadRequest);
    std::copy(p.begin() + 3, p.end(), page_.begin() + static_cast<ptrdiff_t>(offset));
    return Answer(seq, radio::kStatusOk);
}

Frame Reader::firmwareCommit(uint8_t seq, std::span<const uint8_t> p) {
    if (p.size() != 1) return Answer(seq, kStatusBadRequest);
    // p[0] is the page index: page k fills image bytes k * page size up to (k + 1) * page size,
    // and the image grows with 0xFF to reach it.
    const size_t end = (static_cast<size_t>(p[0]) + 1) * radio::kFirmwarePageSize;
    if (end > radio::kFirmwareMaxFileSize) return Answer(seq, kStatusBadRequest);
    if (image_.size() < end) image_.resize(end, 0xFF);
    std::copy(page_.begin(), page_.end(),
              image_.begin() + static_cast<ptrdiff_t>(end - radio::kFirmwarePageSize));
    // Clearing the page keeps blocks from this page out of the next one.
    page_.assign(radio::kFirmwarePageSize, 0xFF);
    return Answer(seq, radio::kStatusOk);
}

// Both buffers are cleared whatever the outcome, so a failed image must be sent again from its
// first page.
Frame Reader::firmwareFinish(uint8_t seq) {
    std::vector<uint8_t> d(image_.size());
    std::transform(image_.begin(), image_.end(), d.begin(), radio::DescrambleFirmwareByte);
    image_.clear();
    page_.assign(radio::kFirmwarePageSize, 0xFF);
    if (d.size() < 6) return Answer(seq, kStatusBadRequest);
    // The descrambled image has a 16-bit CRC of the body at 0, the 32-bit body length at 2, and
    // the body from 6.
    const uint16_t crc = radio::GetU16(d, 0);
    const uint64_t length = radio::GetU32(d, 2);
    if (length + 6 > d.size()) return Answer(seq, kStatusBadRequest);
    const std::span<const uint8_t> body(d.data() + 6, length);
    if (core::Crc16Xmodem(body) != crc) return Answer(seq, kStatusBadRequest);
    // With refuseFirmware a correct image is answered OK, but the version stays as it was.
    if (config_.device.refuseFirmware) return Answer(seq, radio::kStatusOk);
    // Our images carry their version in the first two bytes of the body: minor, major.
    if (length >= 2) {
        minor_ = body[0];
        major_ = body[1];
    }
    return Answer(seq, radio::kStatusOk);
}

}  // namespace tv::sim
