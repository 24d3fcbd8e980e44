/*
 * Builds the requests sent through the reader and reads its answers. The decode functions check an
 * answer's status, its size and, for most relayed answers, the result byte, then take fields from
 * fixed offsets after kRelayDataAt. SensorCommands methods pack the arguments and send them,
 * either through relay or straight through the link. They decode the answer and only on a decoded
 * answer record the signal level and state flags with noteSignal. Each method makes one exchange
 * and reports failure as false or an empty optional.
 */
#include "radio/commands.h"

#include <algorithm>

#include "core/catalogue.h"

namespace tv::radio {
namespace {

// second, minute, hour, day, month, year − 2000
std::optional<std::array<uint8_t, 6>> ClockBytes(core::DateTime t) {
    // Years outside 2000..2255 are refused because the year goes out as one byte counted from
    // 2000: 2255 gives 255.
    const auto f = core::DecodeDateTime(t);
    if (f.year < 2000 || f.year > 2255) return std::nullopt;
    return std::array<uint8_t, 6>{
        static_cast<uint8_t>(f.second), static_cast<uint8_t>(f.minute),
        static_cast<uint8_t>(f.hour),   static_cast<uint8_t>(f.day),
        static_cast<uint8_t>(f.month),  static_cast<uint8_t>(f.year - 2000)};
}

// The relayed answer holds `bytes` data bytes after its head, besides its trailer.
bool Holds(const Frame& a, size_t bytes) {
    // Example: with kRelayDataAt 9 and kRelayTrailer 4, holding 6 data bytes needs a frame of at
    // least 19 bytes.
    return a.size >= kRelayDataAt + bytes + kRelayTrailer;
}

}  // namespace

SearchResult DecodeSearchAnswer(const Frame& a) {
    SearchResult r;
    if (a.code() != kStatusOk) return r;
    // A bare two-byte answer means every listed sensor answered; otherwise payload[0] counts the
    // missing sensors, each given as a 3-byte serial and a reason byte.
    if (a.length() == 2) {
        r.result = 2;
        return r;
    }
    r.result = 1;
    const auto payload = a.payload();
    const size_t m = payload.empty() ? 0 : payload[0];
    // The loop also stops at the payload's end, so only whole entries are read: with payload size
    // 9 and a count of 3, entries 0 and 1 are read and the third is dropped.
    for (size_t i = 0; i < m && 1 + 4 * i + 4 <= payload.size(); ++i)
        r.notFound.push_back({GetU24(payload, 1 + 4 * i), payload[1 + 4 * i + 3]});
    return r;
}

std::optional<SensorInfoBytes> DecodeSensorInfo(const Frame& a) {
    SensorInfoBytes info{};
    // Byte 8 of the relayed answer must be 1; the 20 identity bytes are then copied as they come.
    if (a.code() != kStatusOk || !Holds(a, info.size()) || a.bytes[8] != 1) return std::nullopt;
    std::copy_n(a.bytes.begin() + kRelayDataAt, info.size(), info.begin());
    return info;
}

std::optional<core::DateTime> DecodeSensorClock(const Frame& a) {
    if (a.code() != kStatusOk || !Holds(a, 6)) return std::nullopt;
    const auto& b = a.bytes;
    // Bytes 9 to 14 are second, minute, hour, day, month and year − 2000, the order ClockBytes
    // writes; the top bit of the seconds byte is masked off.
    return core::EncodeDateTime({2000 + b[14], b[13], b[12], b[11], b[10], b[9] & 0x7F, 0});
}

std::optional<ArchiveStatus> DecodeArchiveStatus(const Frame& a) {
    if (a.code() != kStatusOk || !Holds(a, 6)) return std::nullopt;
    ArchiveStatus st;
    // Two 16-bit fields at bytes 9 and 11; byte 14 carries the wrapped flag in bit 0 and the wrap
    // count in its upper four bits, hence 0..15.
    st.writePos = GetU16(a.bytes, 9);
    st.capacity = GetU16(a.bytes, 11);
    st.recordSize = a.bytes[13];
    st.wrapped = (a.bytes[14] & 0x01) != 0;
    st.wrapCount = static_cast<uint8_t>(a.bytes[14] >> 4);
    return st;
}

bool DecodeArchiveBlock(const Frame& a, uint8_t count, uint8_t recordSize,
                        std::vector<uint8_t>& records) {
    // A sensor may send fewer records than asked (the newest of the range); the caller asks for
    // the rest. Only whole records count.
    if (recordSize == 0 || a.code() != kStatusOk || a.bytes[8] != 1 || !Holds(a, recordSize))
        return false;
    // Example: recordSize 8, count 4 and a 37-byte frame leave 24 data bytes, three whole records,
    // accepted; 28 bytes would fail as a partial record and 40 as more than asked.
    const size_t bytes = a.size - kRelayDataAt - kRelayTrailer;
    if (bytes % recordSize != 0 || bytes > static_cast<size_t>(count) * recordSize) return false;
    records.assign(a.bytes.begin() + kRelayDataAt,
                   a.bytes.begin() + static_cast<long>(kRelayDataAt + bytes));
    return true;
}

void SensorCommands::noteSignal(const Frame& answer, bool withFlags) {
    const size_t len = answer.length();
    // The signal level is the byte just before length(), the state flags the byte just after it;
    // the bound keeps a short frame from being read past its end.
    if (len >= 1 && len + 1 < answer.bytes.size()) {
        signalLevel_ = answer.bytes[len - 1];
        if (withFlags) stateFlags_ = answer.bytes[len + 1];
    }
}

bool SensorCommands::relay(const SensorAddress& s, uint8_t function, std::span<const uint8_t> args,
                           int timeoutMs, bool checkStop, Frame& answer) {
    // A fixed 32-byte buffer: 10 header bytes plus the arguments, so at most 22 argument bytes
    // fit.
    std::array<uint8_t, 32> p{};
    const size_t size = 10 + args.size();
    if (size > p.size()) return false;
    // Layout: byte 0 the size plus one, 1-3 the serial, 4 the function, 5 a flag cleared only for
    // the two archive functions, 6-9 the password, then the arguments. Reading the identity with 3
    // arguments gives size 13 and byte 0 of 14.
    p[0] = static_cast<uint8_t>(size + 1);
    PutU24(&p[1], s.serial);
    p[4] = function;
    p[5] = (function == kFnArchiveBlock || function == kFnArchiveStatus) ? 0 : 1;
    PutU32(&p[6], s.password);
    std::copy(args.begin(), args.end(), p.begin() + 10);
    // channel_ goes where the search passes its command code, so the request goes out under the
    // object's channel number.
    return link_.exchange(channel_, {p.data(), size}, timeoutMs, checkStop, answer);
}

SearchResult SensorCommands::searchSensors(const std::vector<SearchEntry>& sensors) {
    SearchResult r;
    // The length always counts every sensor of the object; entries of sensors already read are
    // left out and the tail is filler.
    const size_t n = sensors.size();
    // Each entry takes 7 bytes, 3 of serial and 4 of password, after the channel and count bytes;
    // the size is checked for all sensors, whether listed or not.
    if (7 * n + 2 > kMaxPayload) return r;
    std::vector<uint8_t> p(7 * n + 2, 0);
    p[0] = channel_;
    size_t k = 0;
    for (const auto& e : sensors) {
        if (e.alreadyRead) continue;
        PutU24(&p[2 + 7 * k], e.sensor.serial);
        PutU32(&p[2 + 7 * k + 3], e.sensor.password);
        ++k;
    }
    // The count byte holds only the sensors actually listed, k, while the frame keeps its full
    // size.
    p[1] = static_cast<uint8_t>(k);
    Frame a;
    if (!link_.exchange(kCmdSearchList, p, timeouts_.searchMs, true, a)) return r;
    return DecodeSearchAnswer(a);
}

std::optional<SensorInfoBytes> SensorCommands::readSensorInfo(const SensorAddress& s) {
    const uint8_t args[] = {core::IdentificationParameter(s.dataCode), 0, 1};
    Frame a;
    if (!relay(s, kFnReadParameter, args, timeouts_.sensorMs, true, a)) return std::nullopt;
    const auto info = DecodeSensorInfo(a);
    // Only the identity read updates the state flags; the other reads keep the flags of an earlier
    // answer.
    if (info) noteSignal(a, true);
    return info;
}

std::optional<core::DateTime> SensorCommands::readSensorClock(const SensorAddress& s) {
    const auto clock = core::ClockOf(s.dataCode);
    if (!clock) return std::nullopt;
    const uint8_t args[] = {clock->readParameter, 0, 1};
    Frame a;
    if (!relay(s, kFnReadParameter, args, timeouts_.sensorMs, true, a)) return std::nullopt;
    const auto t = DecodeSensorClock(a);
    if (t) noteSignal(a, false);
    return t;
}

bool SensorCommands::setClockDirect(const SensorAddress& s, core::DateTime t) {
    const auto clock = ClockBytes(t);
    if (!clock) return false;
    Frame a;
    if (!relay(s, kFnSetClock, *clock, timeouts_.sensorMs, true, a)) return false;
    if (a.code() != kStatusOk) return false;
    noteSignal(a, false);
    return true;
}

bool SensorCommands::setClockByParameter(const SensorAddress& s, core::DateTime t) {
    const auto clock = core::ClockOf(s.dataCode);
    const auto bytes = ClockBytes(t);
    if (!clock || !bytes) return false;
    // The write parameter, 0, 1 and the six clock bytes: 9 arguments in all.
    std::array<uint8_t, 9> args{clock->writeParameter, 0, 1};
    std::copy(bytes->begin(), bytes->end(), args.begin() + 3);
    Frame a;
    // The sensor's result code decides; the status byte is not examined, nor the stop flag.
    if (!relay(s, kFnWriteParameter, args, timeouts_.sensorMs, false, a) || a.bytes[8] != 1)
        return false;
    noteSignal(a, false);
    return true;
}

bool SensorCommands::setSensorClock(const SensorAddress& s, core::DateTime t) {
    const auto clock = core::ClockOf(s.dataCode);
    // A zero serial or password is refused before anything is sent.
    if (s.serial == 0 || s.password == 0 || !clock) return false;
    return clock->direct ? setClockDirect(s, t) : setClockByParameter(s, t);
}

std::optional<ArchiveStatus> SensorCommands::readArchiveStatus(const SensorAddress& s,
                                                               uint8_t archive) {
    const uint8_t args[] = {archive};
    Frame a;
    if (!relay(s, kFnArchiveStatus, args, timeouts_.sensorMs, true, a)) return std::nullopt;
    const auto st = DecodeArchiveStatus(a);
    if (st) noteSignal(a, false);
    return st;
}

bool SensorCommands::readArchiveBlock(const SensorAddress& s, uint8_t archive, uint16_t start,
                                      uint8_t count, uint8_t recordSize,
                                      std::vector<uint8_t>& records) {
    // count * recordSize is computed in int, so even 255 × 255 cannot wrap before it is compared
    // with kMaxBlockBytes.
    if (recordSize == 0 || count == 0 || count * recordSize > core::kMaxBlockBytes) return false;
    // The archive number, the 16-bit start index, then the number of records asked for.
    uint8_t args[4] = {archive, 0, 0, count};
    PutU16(&args[1], start);
    Frame a;
    if (!relay(s, kFnArchiveBlock, args, timeouts_.blockMs, true, a)) return false;
    if (!DecodeArchiveBlock(a, count, recordSize, records)) return false;
    noteSignal(a, false);
    return true;
}

bool SensorCommands::firmwareWriteBlock(uint16_t pageOffset, std::span<const uint8_t> bytes) {
    // The payload is a 16-bit page offset, a byte count and the bytes, so a block may be at most
    // kMaxPayload − 3 bytes.
    if (bytes.size() > kMaxPayload - 3) return false;
    std::array<uint8_t, kMaxPayload> p{};
    PutU16(&p[0], pageOffset);
    p[2] = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), p.begin() + 3);
    Frame a;
    // The firmware steps ignore the stop flag and succeed only when the answer's status is ok.
    return link_.exchange(kCmdFirmwarePage, {p.data(), bytes.size() + 3}, timeouts_.firmwareMs,
                          false, a) &&
           a.code() == kStatusOk;
}

bool SensorCommands::firmwareCommitPage(uint8_t page) {
    const uint8_t p[] = {page};
    Frame a;
    return link_.exchange(kCmdFirmwareCheck, p, timeouts_.firmwareMs, false, a) &&
           a.code() == kStatusOk;
}

bool SensorCommands::firmwareFinish() {
    Frame a;
    return link_.exchange(kCmdFirmwareFinish, {}, timeouts_.firmwareMs, false, a) &&
           a.code() == kStatusOk;
}

}  // namespace tv::radio
