// Readings of whole archives over the pseudo-terminal, done the way the program does them: the
// archive status, the number of new records from its arithmetic, blocks of at most 120 bytes from
// the oldest unread one, each block reversed. Whatever the rings went through, a reading must get
// the records that are new, in time order, once.
#include <gtest/gtest.h>

#include "sim/generator.h"
#include "sim/program_arithmetic.h"
#include "sim/sim_fixture.h"

namespace tv::sim::test {
namespace {

constexpr uint32_t kPassword = 0x01020304;

struct ArchiveReading {
    RingStatus status;
    int requested = 0;
    std::vector<std::vector<uint8_t>> records;  // oldest first
};

ArchiveReading ReadArchive(PortClient& port, uint32_t serial, uint32_t password, uint8_t archive,
                           ReadingSlot& slot) {
    ArchiveReading out;
    const auto st = port.transact(kChannel, RelayPayload(serial, 0x15, password, {archive}));
    if (st.size() < 16 || st[3] != radio::kStatusOk) return out;
    out.status = {radio::GetU16(st, 9), radio::GetU16(st, 11), st[13], (st[14] & 1) != 0,
                  static_cast<uint8_t>(st[14] >> 4)};
    out.requested = RecordsToRead(out.status, slot);
    const int size = out.status.recordSize;
    const int limit = 120 / size;
    for (int left = out.requested; left > 0;) {
        const int n = std::min(limit, left);
        left -= n;
        const auto b = port.transact(
            kChannel, RelayPayload(serial, 0x14, password,
                                   {archive, static_cast<uint8_t>(left & 0xFF),
                                    static_cast<uint8_t>(left >> 8), static_cast<uint8_t>(n)}));
        if (b.size() < static_cast<size_t>(9 + n * size) || b[3] != radio::kStatusOk) return out;
        for (int i = n - 1; i >= 0; --i)
            out.records.emplace_back(b.begin() + 9 + i * size, b.begin() + 9 + (i + 1) * size);
    }
    slot = AfterReading(out.status);
    return out;
}

// Minutes since 1899 of a record's 5-byte time; -1 when it is no valid time.
int64_t RecordMinute(const std::vector<uint8_t>& r) {
    const auto t = core::EncodeDateTime({2000 + r[4], r[3], r[2], r[1], r[0] & 0x7F, 0, 0});
    return t ? MinuteOf(*t) : -1;
}

// Every record valid and two minutes after the one before.
void ExpectEvenSeries(const std::vector<std::vector<uint8_t>>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_GE(RecordMinute(records[i]), 0) << i;
        if (i > 0) {
            ASSERT_EQ(RecordMinute(records[i]) - RecordMinute(records[i - 1]), 2) << i;
        }
    }
}

TEST(Reading, FirstAndLaterReadingOfEachArchive) {
    for (uint8_t archive : {1, 2}) {  // 10-byte and 13-byte records
        SCOPED_TRACE(static_cast<int>(archive));
        SimOnPty sim(SmallFleet(), At(1, 9));
        ASSERT_TRUE(sim.ready());
        ReadingSlot slot;
        const auto first = ReadArchive(sim.port(), kFuelFull, kPassword, archive, slot);
        EXPECT_EQ(first.requested, 30);  // an hour of two-minute records
        ASSERT_EQ(first.records.size(), 30u);
        ExpectEvenSeries(first.records);
        EXPECT_EQ(RecordMinute(first.records.back()), MinuteOf(At(1, 9)));

        sim.setNow(At(1, 9, 31));  // the sensor went on writing
        const auto later = ReadArchive(sim.port(), kFuelFull, kPassword, archive, slot);
        EXPECT_EQ(later.requested, 15);
        ASSERT_EQ(later.records.size(), 15u);
        ExpectEvenSeries(later.records);
        EXPECT_EQ(RecordMinute(later.records.front()) - RecordMinute(first.records.back()), 2);
        // Nothing new: nothing read.
        EXPECT_EQ(ReadArchive(sim.port(), kFuelFull, kPassword, archive, slot).requested, 0);
    }
}

TEST(Reading, WrappedRingsGiveTheNewestRecords) {
    auto fleet = SmallFleet();
    fleet.objects[0].sensors[0].capacity = {{1, 50}};
    struct Case {
        const char* what;
        core::DateTime first;
        core::DateTime second;
        int firstN;
        int secondN;
        uint8_t wrapsBetween;
        bool gap;  // records were overwritten before the second reading
    };
    const Case cases[] = {
        // 90 records by 11:00: wrapped once before the first reading; then one more wrap.
        {"wrapped, then wrapped again", At(1, 11), At(1, 11, 20), 50, 10, 1, false},
        // 30 records at the first reading, 125 more before the second: three wraps.
        {"wrapped twice since a reading", At(1, 9), At(1, 13, 10), 30, 50, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimOnPty sim(fleet, c.first);
        ASSERT_TRUE(sim.ready());
        ReadingSlot slot;
        const auto first = ReadArchive(sim.port(), kFuelFull, kPassword, 1, slot);
        EXPECT_EQ(first.requested, c.firstN);
        ASSERT_EQ(first.records.size(), static_cast<size_t>(c.firstN));
        ExpectEvenSeries(first.records);
        EXPECT_EQ(RecordMinute(first.records.back()), MinuteOf(c.first));

        sim.setNow(c.second);
        const auto second = ReadArchive(sim.port(), kFuelFull, kPassword, 1, slot);
        EXPECT_TRUE(second.status.wrapped);
        EXPECT_EQ((second.status.wrapCount - first.status.wrapCount + 16) % 16, c.wrapsBetween);
        EXPECT_EQ(second.requested, c.secondN);
        ASSERT_EQ(second.records.size(), static_cast<size_t>(c.secondN));
        ExpectEvenSeries(second.records);
        EXPECT_EQ(RecordMinute(second.records.back()), MinuteOf(c.second));
        const auto step = RecordMinute(second.records.front()) - RecordMinute(first.records.back());
        if (c.gap) {
            EXPECT_GT(step, 2);
        } else {
            EXPECT_EQ(step, 2);
        }
    }
}

}  // namespace
}  // namespace tv::sim::test
