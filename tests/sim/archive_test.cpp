// The archives as a sensor gives them while it is being read: the records it writes as frames are
// served, the blocks it answers under either convention of block start, from the live or the held
// WritePos, short blocks, archive resets and the dump of what the rings hold. Requests go straight
// to the reader, so that every frame served is counted exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "sim/generator.h"
#include "sim/sim_fixture.h"
#include "support/temp_dir.h"

namespace tv::sim::test {
namespace {

using tv::test::ReadFileBytes;
using tv::test::TempDir;

constexpr uint32_t kFull = 100101;       // full fuel sensor: archives 1 (10 bytes), 2 (13), 3 (6)
constexpr uint32_t kPassenger = 100102;  // one archive of 6-byte records
constexpr uint32_t kPassword = 1234;
constexpr int kErased = 0;  // a record that reads as erased flash
const core::DateTime kStart = At(1, 9);

// The fuel sensor and the passenger sensor, with rings that hold nothing at kStart.
Fleet TwoSensors(uint16_t passengerCapacity = 50) {
    Fleet f;
    f.seed = 3;
    f.start = kStart;
    ObjectConfig o;
    o.name = "Тест";
    o.channel = kChannel + 1;
    auto passenger = tv::test::SimSensor(19, kPassenger, kPassword);
    passenger.capacity = {{1, passengerCapacity}};
    o.sensors = {tv::test::SimSensor(15, kFull, kPassword), passenger};
    f.objects = {o};
    return f;
}

int64_t RecordMinute(std::span<const uint8_t> r) {
    const auto t = core::EncodeDateTime({2000 + r[4], r[3], r[2], r[1], r[0] & 0x7F, 0, 0});
    return t ? MinuteOf(*t) : -1;
}

// Records written on the running clock from kStart on are numbered by their minute: record n is
// stamped n − 1 minutes after kStart.
int RecordNumber(std::span<const uint8_t> r) {
    if (std::ranges::all_of(r, [](uint8_t b) { return b == 0xFF; })) return kErased;
    return static_cast<int>(RecordMinute(r) - MinuteOf(kStart) + 1);
}

std::vector<int> Numbers(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<int> out;
    for (const auto& r : records) out.push_back(RecordNumber(r));
    return out;
}

// The reader with the program's requests as plain frames, at a time the test sets.
class Device {
  public:
    explicit Device(const Fleet& fleet, core::DateTime now = kStart)
        : reader_(fleet, now), now_(now) {}

    Reader& reader() { return reader_; }
    void setNow(core::DateTime t) { now_ = t; }

    std::optional<radio::Frame> send(uint8_t command, const std::vector<uint8_t>& payload) {
        const auto frame = radio::BuildFrame(++sequence_, command, payload);
        return reader_.handle(frame->view(), now_).answer;
    }
    // Frames that are served and nothing else: reader identity requests.
    void serve(int frames) {
        for (int i = 0; i < frames; ++i) send(radio::kCmdReaderIdentity, {});
    }
    RingStatus status(uint32_t serial, uint8_t archive) {
        const auto a = send(kChannel, RelayPayload(serial, kFnArchiveStatus, kPassword, {archive}));
        const auto b = a->view();
        EXPECT_EQ(a->code(), radio::kStatusOk);
        return {radio::GetU16(b, 9), radio::GetU16(b, 11), b[13], (b[14] & 1) != 0,
                static_cast<uint8_t>(b[14] >> 4)};
    }
    // The records of a block answer in answer order; nullopt when the block is refused.
    std::optional<std::vector<std::vector<uint8_t>>> blockRecords(uint32_t serial, uint8_t archive,
                                                                  uint16_t start, uint8_t count,
                                                                  size_t recordSize) {
        const auto a = send(kChannel, RelayPayload(serial, kFnArchiveBlock, kPassword,
                                                   {archive, static_cast<uint8_t>(start & 0xFF),
                                                    static_cast<uint8_t>(start >> 8), count}));
        if (a->code() != radio::kStatusOk) return std::nullopt;
        // Serial and function, the result code, the records, then signal, spare and flags.
        const size_t data = a->length() - 10u;
        EXPECT_EQ(data % recordSize, 0u);
        EXPECT_EQ(a->size, a->length() + 3u);
        std::vector<std::vector<uint8_t>> out;
        for (size_t at = 9; at + recordSize <= 9 + data; at += recordSize)
            out.emplace_back(a->bytes.begin() + at, a->bytes.begin() + at + recordSize);
        return out;
    }
    std::optional<std::vector<int>> block(uint32_t serial, uint16_t start, uint8_t count) {
        const auto r = blockRecords(serial, 1, start, count, 6);
        return r ? std::optional(Numbers(*r)) : std::nullopt;
    }

  private:
    Reader reader_;
    core::DateTime now_;
    uint8_t sequence_ = 0;
};

TEST(RunningClock, EverySensorWritesItsNextRecordIntoEachArchive) {
    auto fleet = TwoSensors();
    fleet.device.recordEveryFrames = 2;
    fleet.device.recordEveryCount = 3;
    Device d(fleet);
    d.serve(1);
    EXPECT_TRUE(d.reader().ringRecords(kPassenger, 1).empty());
    d.serve(8);  // steps after frames 2, 4 and 6; the count allows no fourth
    EXPECT_EQ(d.reader().servedFrames(), 9u);
    const std::pair<uint32_t, uint8_t> archives[] = {
        {kFull, 1}, {kFull, 2}, {kFull, 3}, {kPassenger, 1}};
    for (const auto& [serial, archive] : archives)
        EXPECT_EQ(Numbers(d.reader().ringRecords(serial, archive)), (std::vector<int>{1, 2, 3}))
            << serial << "/" << int(archive);
    // Every kind of frame counts, and without a count the steps go on.
    fleet.device.recordEveryFrames = 1;
    fleet.device.recordEveryCount = -1;
    Device any(fleet);
    any.status(kPassenger, 1);
    any.block(kPassenger, 0, 1);
    any.send(0x99, {1, 2, 3});  // a command the reader does not know
    EXPECT_EQ(Numbers(any.reader().ringRecords(kPassenger, 1)), (std::vector<int>{1, 2, 3}));
}

TEST(RunningClock, RecordsStayInTimeOrderOnTheSensorsOwnClock) {
    auto fleet = TwoSensors();
    fleet.start = kStart - 20.0 / 1440;  // twenty minutes of records before kStart
    fleet.objects[0].sensors[1].clockOffsetSec = 600;
    fleet.device.resets = {{kPassenger, 0}};
    fleet.device.recordEveryFrames = 1;
    fleet.device.recordEveryCount = 3;
    Device d(fleet);
    const auto before = d.reader().ringRecords(kFull, 1);
    ASSERT_FALSE(before.empty());
    d.serve(3);

    // The fuel sensor goes on one minute after its newest record.
    const auto fuel = d.reader().ringRecords(kFull, 1);
    ASSERT_EQ(fuel.size(), before.size() + 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(RecordMinute(fuel[before.size() + i]), RecordMinute(before.back()) + 1 + i);
    // The passenger sensor, erased and with a clock ten minutes ahead, starts at its clock.
    const auto passenger = d.reader().ringRecords(kPassenger, 1);
    ASSERT_EQ(passenger.size(), 3u);
    EXPECT_EQ(RecordMinute(passenger[0]), MinuteOf(kStart) + 10);

    // Their clocks stepped on with their records, so the wall clock's records follow in order.
    d.setNow(kStart + 10.0 / 1440);
    d.serve(1);
    EXPECT_GT(d.reader().ringRecords(kFull, 1).size(), fuel.size());
    for (const auto& [serial, archive] : {std::pair{kFull, 1}, {kFull, 2}, {kPassenger, 1}}) {
        const auto records = d.reader().ringRecords(serial, static_cast<uint8_t>(archive));
        for (size_t i = 1; i < records.size(); ++i)
            EXPECT_GT(RecordMinute(records[i]), RecordMinute(records[i - 1])) << serial << " " << i;
    }
}

// A passenger ring of capacity 5 after records 1..n: the records a block answer carries, newest
// first, under each convention of block start; a block reaching back more than one turn of the
// ring from WritePos is refused.
TEST(ArchiveBlocks, AnswersUnderEitherBlockStart) {
    const auto E = kErased;
    struct Case {
        BlockStart convention;
        int records;
        uint16_t start;
        uint8_t count;
        std::optional<std::vector<int>> answer;
    };
    const auto newest = BlockStart::kNewest, writePos = BlockStart::kWritePos;
    const Case cases[] = {
        // Never wrapped: WritePos 3.
        {newest, 3, 0, 3, {{3, 2, 1}}},
        {newest, 3, 2, 3, {{1, E, E}}},
        {newest, 3, 4, 1, {{E}}},
        {newest, 3, 4, 2, std::nullopt},
        {newest, 3, 5, 1, std::nullopt},
        {writePos, 3, 0, 2, {{E, 3}}},
        {writePos, 3, 1, 3, {{3, 2, 1}}},
        {writePos, 3, 4, 2, {{E, E}}},
        {writePos, 3, 5, 2, std::nullopt},
        // Wrapped: records 3..7 held, WritePos 2 on the oldest.
        {newest, 7, 0, 5, {{7, 6, 5, 4, 3}}},
        {newest, 7, 3, 2, {{4, 3}}},
        {newest, 7, 4, 2, std::nullopt},
        {writePos, 7, 0, 1, {{3}}},
        {writePos, 7, 1, 5, {{7, 6, 5, 4, 3}}},
        {writePos, 7, 4, 2, {{4, 3}}},
        {writePos, 7, 5, 1, {{3}}},
        {writePos, 7, 5, 2, std::nullopt},
        // More than 120 bytes, or nothing.
        {newest, 7, 0, 21, std::nullopt},
        {writePos, 7, 1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.convention == newest ? "newest " : "writepos ") << c.records
                     << " records, start " << c.start << ", count " << int(c.count));
        auto fleet = TwoSensors(5);
        fleet.device.recordEveryFrames = 1;
        fleet.device.recordEveryCount = c.records;
        fleet.device.blockStart = c.convention;
        Device d(fleet);
        d.serve(c.records);
        ASSERT_EQ(d.reader().ringStatus(kPassenger, 1)->writePos, c.records % 5);
        EXPECT_EQ(d.block(kPassenger, c.start, c.count), c.answer);
    }
}

// Records keep coming between the requests (one after every frame): blocks are counted from the
// WritePos of the last status answer, or from the live one.
TEST(ArchiveBlocks, HeldOrLiveWritePos) {
    const auto E = kErased;
    struct Case {
        BlockStart convention;
        bool hold;
        std::vector<int> first, second, third;
    };
    const Case cases[] = {
        {BlockStart::kNewest, false, {4, 3}, {5}, {6}},
        {BlockStart::kNewest, true, {3, 2}, {3}, {5}},
        {BlockStart::kWritePos, false, {E, 4}, {E}, {7}},
        // Slot 3, erased at the status answer, got record 4 right after it.
        {BlockStart::kWritePos, true, {4, 3}, {4}, {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.hold ? "held " : "live ")
                     << (c.convention == BlockStart::kNewest ? "newest" : "writepos"));
        auto fleet = TwoSensors();
        fleet.device.recordEveryFrames = 1;
        fleet.device.blockStart = c.convention;
        fleet.device.holdWritePos = c.hold;
        Device d(fleet);
        d.serve(3);                                      // records 1..3
        EXPECT_EQ(d.status(kPassenger, 1).writePos, 3);  // then record 4
        EXPECT_EQ(d.block(kPassenger, 0, 2), c.first);   // then record 5
        EXPECT_EQ(d.block(kPassenger, 0, 1), c.second);  // then record 6
        EXPECT_EQ(d.status(kPassenger, 1).writePos, 6);  // then record 7
        EXPECT_EQ(d.block(kPassenger, 1, 1), c.third);
    }
}

TEST(ArchiveBlocks, ShortBlocksCarryTheFirstRecordsOfTheRange) {
    auto fleet = TwoSensors();
    fleet.start = kStart - 1;  // a day of fuel records
    Device full(fleet);
    fleet.device.shortBlocks = 1;
    Device shortened(fleet);
    for (uint8_t count = 1; count <= 12; ++count) {
        SCOPED_TRACE(static_cast<int>(count));
        const auto all = full.blockRecords(kFull, 1, 40, count, 10);
        const auto some = shortened.blockRecords(kFull, 1, 40, count, 10);
        ASSERT_TRUE(all && some);
        ASSERT_EQ(all->size(), count);
        if (count == 1) {
            EXPECT_EQ(*some, *all);
        } else {
            ASSERT_GE(some->size(), 1u);
            ASSERT_LT(some->size(), all->size());
            EXPECT_TRUE(std::equal(some->begin(), some->end(), all->begin()));
        }
    }
    // Now and then: some blocks short, some whole.
    fleet.device.shortBlocks = 0.5;
    Device sometimes(fleet);
    int whole = 0;
    for (int i = 0; i < 40; ++i) whole += sometimes.blockRecords(kFull, 1, 0, 6, 10)->size() == 6;
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, 40);
}

TEST(ArchiveReset, ErasesTheSensorsArchivesAtStartOrAfterFrames) {
    // At start: the history is gone before the first frame; the other sensor keeps its own.
    auto fleet = TwoSensors(5);
    fleet.start = kStart - 1.0 / 24;
    fleet.device.resets = {{kFull, 0}};
    Device erased(fleet);
    for (uint8_t archive : {1, 2, 3})
        EXPECT_TRUE(erased.reader().ringRecords(kFull, archive).empty());
    EXPECT_FALSE(erased.reader().ringRecords(kPassenger, 1).empty());
    EXPECT_EQ(erased.status(kFull, 1).writePos, 0);

    // After frames: records 1..7 wrapped the ring of 5 once; the eighth frame erases it.
    auto running = TwoSensors(5);
    running.device.recordEveryFrames = 1;
    running.device.recordEveryCount = 7;
    running.device.resets = {{kPassenger, 8}};
    Device later(running);
    later.serve(7);
    const auto before = *later.reader().ringStatus(kPassenger, 1);
    EXPECT_EQ(before.writePos, 2);
    EXPECT_EQ(before.wrapCount, 1);
    const auto fuel = later.reader().ringRecords(kFull, 1);
    later.serve(1);

    const auto after = later.status(kPassenger, 1);
    EXPECT_EQ(after.writePos, 0);
    EXPECT_FALSE(after.wrapped);
    EXPECT_EQ(after.wrapCount, 0);
    EXPECT_EQ(after.capacity, 5);
    EXPECT_TRUE(later.reader().ringRecords(kPassenger, 1).empty());
    EXPECT_EQ(later.block(kPassenger, 0, 5), (std::vector<int>(5, kErased)));
    EXPECT_EQ(later.reader().ringRecords(kFull, 1), fuel);
}

TEST(RingDump, ListsEveryHeldRecordOldestFirst) {
    auto fleet = TwoSensors(3);
    fleet.device.recordEveryFrames = 1;
    fleet.device.recordEveryCount = 4;
    Device d(fleet);
    d.serve(4);
    ASSERT_TRUE(d.reader().resetArchives(kFull));
    d.reader().setDeviceModes({});
    d.serve(1);
    std::ostringstream dump;
    d.reader().writeRingDump(dump);
    // The erased fuel sensor has nothing; the passenger ring holds the last three of four.
    EXPECT_EQ(dump.str(),
              "{\"serial\": 100102, \"archive\": 1, \"dati\": \"2024-03-01 09:01:00\"}\n"
              "{\"serial\": 100102, \"archive\": 1, \"dati\": \"2024-03-01 09:02:00\"}\n"
              "{\"serial\": 100102, \"archive\": 1, \"dati\": \"2024-03-01 09:03:00\"}\n");

    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteRingDumpFile(d.reader(), (dir / "rings.jsonl").string(), &error)) << error;
    EXPECT_EQ(ReadFileBytes(dir / "rings.jsonl"), dump.str());
    EXPECT_FALSE(WriteRingDumpFile(d.reader(), (dir / "no" / "rings.jsonl").string(), &error));
    EXPECT_FALSE(error.empty());
}

// Without the running clock, records come as wall-clock minutes pass: the fuel sensor writes its
// archive 1 every two minutes.
TEST(WallClock, RecordsComeAsMinutesPass) {
    auto fleet = TwoSensors();
    fleet.start = kStart - 1.0 / 24;
    Device d(fleet);
    EXPECT_EQ(d.status(kFull, 1).writePos, 30);
    d.setNow(kStart + 31.0 / 1440);
    EXPECT_EQ(d.status(kFull, 1).writePos, 45);
    const auto newest = d.blockRecords(kFull, 1, 0, 12, 10);
    ASSERT_TRUE(newest);
    EXPECT_EQ(RecordMinute(newest->front()), MinuteOf(kStart) + 30);
    for (size_t i = 1; i < newest->size(); ++i)
        EXPECT_EQ(RecordMinute((*newest)[i - 1]) - RecordMinute((*newest)[i]), 2) << i;
}

}  // namespace
}  // namespace tv::sim::test
