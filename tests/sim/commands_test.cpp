// Every command of the reader, from the program's side of the pseudo-terminal: plain frames in,
// the answer's bytes checked at the offsets the program reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/digest.h"
#include "radio/firmware_format.h"
#include "sim/firmware.h"
#include "sim/sim_fixture.h"

namespace tv::sim::test {
namespace {

using radio::GetU16;
using radio::GetU24;
using radio::GetU32;

class Commands : public testing::Test {
  protected:
    Commands() : sim_(SmallFleet(), At(1, 9)) {}
    void SetUp() override { ASSERT_TRUE(sim_.ready()); }

    std::vector<uint8_t> relay(uint32_t serial, uint8_t function, uint32_t password,
                               std::vector<uint8_t> args, uint8_t channel = kChannel) {
        const auto p = RelayPayload(serial, function, password, std::move(args));
        return sim_.port().transact(channel, p);
    }
    // The answer must be a whole frame for the request just sent.
    void expectAnswer(const std::vector<uint8_t>& a) {
        ASSERT_GE(a.size(), 5u);
        EXPECT_EQ(radio::CheckChunk(a, sim_.port().lastSequence()), radio::ChunkVerdict::kAnswer);
    }

    SimOnPty sim_;
};

TEST_F(Commands, ReaderIdentity) {
    const auto a = sim_.port().transact(radio::kCmdReaderIdentity, {});
    expectAnswer(a);
    EXPECT_EQ(a[3], radio::kStatusOk);
    EXPECT_EQ(GetU32(a, 4), 30517u);
    EXPECT_EQ(a[8], radio::kReaderDeviceKind);
    EXPECT_EQ(a[9], 4);   // minor
    EXPECT_EQ(a[10], 2);  // major
}

TEST_F(Commands, SearchListsWhatDidNotAnswer) {
    struct Entry {
        uint32_t serial;
        uint32_t password;
    };
    auto search = [&](std::vector<Entry> entries, size_t sensorsOfObject) {
        std::vector<uint8_t> p{kChannel, static_cast<uint8_t>(entries.size())};
        for (const auto& e : entries) {
            uint8_t b[7];
            radio::PutU24(b, e.serial);
            radio::PutU32(b + 3, e.password);
            p.insert(p.end(), b, b + 7);
        }
        // The length always covers every sensor of the object; the rest is filler.
        p.resize(2 + 7 * sensorsOfObject, 0xEE);
        return sim_.port().transact(radio::kCmdSearchList, p);
    };

    // All answered, one of three already read and left out: nothing after the status.
    auto a = search({{kFuelFull, 0x01020304}, {kEngine, 6666}}, 3);
    expectAnswer(a);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a[3], radio::kStatusOk);

    // Unknown serial: not found (1); wrong password: 2.
    a = search({{kFuelFull, 0x01020304}, {0x123456, 1}, {kEngine, 6665}}, 3);
    expectAnswer(a);
    EXPECT_EQ(a[3], radio::kStatusOk);
    ASSERT_EQ(a[4], 2);
    EXPECT_EQ(GetU24(a, 5), 0x123456u);
    EXPECT_EQ(a[8], 1);
    EXPECT_EQ(GetU24(a, 9), kEngine);
    EXPECT_EQ(a[12], 2);
}

TEST_F(Commands, SearchOnAnotherChannelFindsNobody) {
    std::vector<uint8_t> p{kChannel + 1, 1};
    uint8_t b[7];
    radio::PutU24(b, kEngine);
    radio::PutU32(b + 3, 6666);
    p.insert(p.end(), b, b + 7);
    const auto a = sim_.port().transact(radio::kCmdSearchList, p);
    expectAnswer(a);
    ASSERT_EQ(a[4], 1);
    EXPECT_EQ(a[8], 1);
}

// Relayed answer: 8 result code, 9.. data, L−1 signal, L+1 flags (bit 1 = battery in order).
TEST_F(Commands, IdentificationOnTheModelsParameter) {
    struct Case {
        uint32_t serial;
        uint32_t password;
        uint8_t parameter;
        const char* text;
    };
    const Case cases[] = {{kFuelFull, 0x01020304, 18, "QX-145 v1.4"},
                          {kFuelLevel, 4444, 0, "QX-140 v1.4"}};
    for (const auto& c : cases) {
        const auto a = relay(c.serial, 0x04, c.password, {c.parameter, 0, 1});
        expectAnswer(a);
        const size_t L = a[1];
        ASSERT_EQ(L, 30u);  // 20 bytes of text
        EXPECT_EQ(a[3], radio::kStatusOk);
        EXPECT_EQ(a[8], 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a[9])), c.text);
        EXPECT_GT(a[L - 1], 0);
        EXPECT_EQ(a[L + 1] & 2, 2);
    }
    // Any other parameter is not performed.
    const auto a = relay(kFuelLevel, 0x04, 4444, {18, 0, 1});
    EXPECT_EQ(a[3], radio::kStatusOk);
    EXPECT_EQ(a[8], 0);
}

TEST_F(Commands, LowBatteryClearsTheFlag) {
    auto fleet = SmallFleet();
    fleet.objects[0].sensors[2].batteryLow = true;
    SimOnPty sim(fleet, At(1, 9));
    ASSERT_TRUE(sim.ready());
    const auto a = sim.port().transact(kChannel, RelayPayload(kEngine, 0x04, 6666, {0, 0, 1}));
    ASSERT_GE(a.size(), 12u);
    EXPECT_EQ(a[a[1] + 1] & 2, 0);
}

TEST_F(Commands, ClockIsReadAndSetByEachModelsMethod) {
    auto readClock = [&](uint32_t serial, uint32_t password, uint8_t parameter) {
        const auto a = relay(serial, 0x04, password, {parameter, 0, 1});
        EXPECT_EQ(a[3], radio::kStatusOk);
        core::DateTimeFields f;
        f.second = a[9] & 0x7F;
        f.minute = a[10];
        f.hour = a[11];
        f.day = a[12];
        f.month = a[13];
        f.year = 2000 + a[14];
        return std::make_pair(core::EncodeDateTime(f), a[9] & 0x80);
    };
    // The engine-hours model reads its clock on parameter 8 and sets it by parameter 8; the full
    // fuel model reads on 27 and sets directly.
    auto [engine, engineNeverSet] = readClock(kEngine, 6666, 8);
    ASSERT_TRUE(engine);
    EXPECT_NEAR(*engine, At(1, 9), 1.0 / 86400);
    EXPECT_TRUE(engineNeverSet);

    const auto target = At(2, 10, 30);
    const std::vector<uint8_t> fields{15, 30, 10, 2, 3, 24};
    auto a = relay(kEngine, 0x06, 6666, {8, 0, 1, 15, 30, 10, 2, 3, 24});
    expectAnswer(a);
    EXPECT_EQ(a[8], 1);
    auto [after, flag] = readClock(kEngine, 6666, 8);
    ASSERT_TRUE(after);
    EXPECT_NEAR(*after, target + 15.0 / 86400, 1.0 / 86400);
    EXPECT_FALSE(flag);

    // The direct function is unknown to the engine-hours model, known to the fuel model.
    a = relay(kEngine, 0x12, 6666, fields);
    EXPECT_NE(a[3], radio::kStatusOk);
    a = relay(kFuelFull, 0x12, 0x01020304, fields);
    EXPECT_EQ(a[3], radio::kStatusOk);
    auto [fuel, fuelFlag] = readClock(kFuelFull, 0x01020304, 27);
    ASSERT_TRUE(fuel);
    EXPECT_NEAR(*fuel, target + 15.0 / 86400, 1.0 / 86400);

    // A time that is no calendar date is not taken.
    a = relay(kEngine, 0x06, 6666, {8, 0, 1, 0, 0, 0, 31, 2, 24});
    EXPECT_EQ(a[8], 0);
}

TEST_F(Commands, ArchiveStatusAndBlocks) {
    const auto st = relay(kFuelFull, 0x15, 0x01020304, {1});
    expectAnswer(st);
    ASSERT_EQ(st[1], 16);  // 6 bytes of status
    EXPECT_EQ(st[3], radio::kStatusOk);
    EXPECT_EQ(st[8], 1);
    const uint16_t writePos = GetU16(st, 9);
    EXPECT_EQ(writePos, 30);  // one record every 2 minutes for an hour
    EXPECT_EQ(GetU16(st, 11), 6000);
    EXPECT_EQ(st[13], 10);
    EXPECT_EQ(st[14], 0);  // not wrapped, no wraps

    // Records 3 to 14 places before the newest, newest first.
    const auto b = relay(kFuelFull, 0x14, 0x01020304, {1, 3, 0, 12});
    expectAnswer(b);
    ASSERT_EQ(b[1], 130);
    EXPECT_EQ(b[8], 1);
    for (size_t i = 0; i < 12; ++i) {
        const auto expected = sim_.reader().recordBefore(kFuelFull, 1, 3 + i);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b.begin() + 9 + 10 * i)) << i;
    }
    // Newest first: the minutes fall by two from one record to the next.
    EXPECT_EQ(((b[9] & 0x7F) + 60 - (b[19] & 0x7F)) % 60, 2);

    // Archive 2 (ride) has 13-byte records; a level-only model has no archive 2.
    const auto ride = relay(kFuelFull, 0x15, 0x01020304, {2});
    EXPECT_EQ(ride[13], 13);
    const auto none = relay(kFuelLevel, 0x15, 4444, {2});
    EXPECT_NE(none[3], radio::kStatusOk);
}

TEST_F(Commands, MalformedRequestsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
    };
    auto p = [](uint32_t serial, uint8_t fn, uint32_t pw, std::vector<uint8_t> args) {
        return RelayPayload(serial, fn, pw, std::move(args));
    };
    auto badLength = p(kFuelFull, 0x15, 0x01020304, {1});
    badLength[0] = 13;
    auto badMode = p(kFuelFull, 0x15, 0x01020304, {1});
    badMode[5] = 1;
    const Case cases[] = {
        {"length byte not L−1", badLength},
        {"mode byte of another function", badMode},
        {"unknown function", p(kFuelFull, 0x33, 0x01020304, {1})},
        {"block over 120 bytes", p(kFuelFull, 0x14, 0x01020304, {1, 0, 0, 13})},
        {"empty block", p(kFuelFull, 0x14, 0x01020304, {1, 0, 0, 0})},
        {"block beyond the ring", p(kFuelFull, 0x14, 0x01020304, {1, 0x6F, 0x17, 2})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = sim_.port().transact(kChannel, c.payload);
        ASSERT_GE(a.size(), 5u);
        EXPECT_EQ(a[3], kStatusBadRequest);
    }
}

TEST_F(Commands, SensorsRefuseOrIgnoreWhatIsNotForThem) {
    // Wrong password: refused. Another channel, or an unknown serial: no radio answer.
    EXPECT_EQ(relay(kEngine, 0x15, 1, {1})[3], kStatusRefused);
    EXPECT_EQ(relay(kEngine, 0x15, 6666, {1}, kChannel + 1)[3], kStatusNoRadioAnswer);
    EXPECT_EQ(relay(0x777777, 0x15, 6666, {1})[3], kStatusNoRadioAnswer);

    auto fleet = SmallFleet();
    fleet.objects[0].sensors[2].readingForbidden = true;
    SimOnPty sim(fleet, At(1, 9));
    ASSERT_TRUE(sim.ready());
    // Reading forbidden: the archives refuse, identification still answers.
    EXPECT_EQ(sim.port().transact(kChannel, RelayPayload(kEngine, 0x15, 6666, {1}))[3],
              kStatusRefused);
    EXPECT_EQ(sim.port().transact(kChannel, RelayPayload(kEngine, 0x04, 6666, {0, 0, 1}))[3],
              radio::kStatusOk);
}

// The firmware transfer as the program makes it: 128-byte blocks of the file from offset 4,
// each page committed when full and after the last block.
std::vector<uint8_t> Transfer(PortClient& port, const std::vector<uint8_t>& file) {
    const std::vector<uint8_t> send(file.begin() + radio::kFirmwareSentFrom, file.end());
    size_t b = 0, c = 0;
    std::vector<uint8_t> statuses;
    while (b < send.size()) {
        std::vector<uint8_t> p(3);
        radio::PutU16(p.data(), static_cast<uint16_t>(c));
        p[2] = radio::kFirmwareBlockSize;
        for (size_t i = 0; i < radio::kFirmwareBlockSize; ++i)
            p.push_back(b + i < send.size() ? send[b + i] : 0xFF);
        statuses.push_back(port.transact(radio::kCmdFirmwarePage, p).at(3));
        b += radio::kFirmwareBlockSize;
        c += radio::kFirmwareBlockSize;
        if (c >= radio::kFirmwarePageSize || b >= send.size()) {
            const uint8_t page = static_cast<uint8_t>((b - 1) / radio::kFirmwarePageSize);
            statuses.push_back(port.transact(radio::kCmdFirmwareCheck, {&page, 1}).at(3));
            c = 0;
        }
    }
    statuses.push_back(port.transact(radio::kCmdFirmwareFinish, {}).at(3));
    return statuses;
}

TEST_F(Commands, FirmwareTransferChangesTheVersion) {
    const auto file = BuildFirmwareFile(3, 1, 5000, 42);
    const auto statuses = Transfer(sim_.port(), file);
    // 40 blocks, 3 page commits, the finish.
    ASSERT_EQ(statuses.size(), 44u);
    for (uint8_t s : statuses) EXPECT_EQ(s, radio::kStatusOk);
    const auto id = sim_.port().transact(radio::kCmdReaderIdentity, {});
    EXPECT_EQ(id[9], 1);
    EXPECT_EQ(id[10], 3);
}

TEST_F(Commands, DamagedFirmwareIsRefusedAndTheVersionKept) {
    auto file = BuildFirmwareFile(3, 1, 3000, 42);
    file[radio::kFirmwareHeaderSize + 100] ^= 0x10;  // the body no longer matches its CRC
    const auto statuses = Transfer(sim_.port(), file);
    EXPECT_NE(statuses.back(), radio::kStatusOk);
    EXPECT_EQ(sim_.reader().version(), "2.4");
    // A block that would overrun its page.
    std::vector<uint8_t> p(3 + 128, 0);
    radio::PutU16(p.data(), 2000);
    p[2] = 128;
    EXPECT_NE(sim_.port().transact(radio::kCmdFirmwarePage, p).at(3), radio::kStatusOk);
}

TEST(FirmwareFile, HeaderDescramblesToKindVersionCrcAndLength) {
    const auto file = BuildFirmwareFile(1, 7, 300, 9, 4);
    ASSERT_EQ(file.size(), 310u);
    std::vector<uint8_t> d(file.size());
    std::transform(file.begin(), file.end(), d.begin(), radio::DescrambleFirmwareByte);
    EXPECT_EQ(d[0], 4);
    EXPECT_EQ(d[2], 7);
    EXPECT_EQ(d[3], 1);
    EXPECT_EQ(GetU32(d, 6), 300u);
    EXPECT_EQ(GetU16(d, 4), core::Crc16Xmodem(std::span<const uint8_t>(d.data() + 10, 300)));
}

}  // namespace
}  // namespace tv::sim::test
