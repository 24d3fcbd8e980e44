// One archive ring as the sensor's flash holds it: which records it keeps after any number of
// writes, what its status says, and what an erase leaves.
#include "sim/ring.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "radio/frame.h"

namespace tv::sim::test {
namespace {

constexpr uint32_t kErased = 0xFFFFFFFF;

// A ring of 6-byte records, each carrying its number (1, 2, ...) in its first four bytes.
ArchiveRing Numbered(uint16_t capacity, uint32_t appends) {
    ArchiveRing ring(capacity, 6);
    for (uint32_t n = 1; n <= appends; ++n) {
        uint8_t rec[6] = {};
        radio::PutU32(rec, n);
        ring.append(rec);
    }
    return ring;
}

std::vector<uint32_t> Numbers(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint32_t> out;
    for (const auto& r : records) out.push_back(radio::GetU32(r, 0));
    return out;
}

std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> out;
    for (uint32_t n = first; n <= last; ++n) out.push_back(n);
    return out;
}

TEST(ArchiveRing, StatusFollowsWritesAndWrapsModulo16) {
    struct Case {
        uint16_t capacity;
        uint32_t appends;
        uint16_t writePos;
        bool wrapped;
        uint8_t wrapCount;
    };
    const Case cases[] = {
        {100, 0, 0, false, 0},  {100, 37, 37, false, 0}, {100, 99, 99, false, 0},
        {100, 100, 0, true, 1}, {100, 101, 1, true, 1},  {100, 250, 50, true, 2},
        {2, 31, 1, true, 15},   {2, 32, 0, true, 0},     {2, 35, 1, true, 1},
    };
    for (const auto& c : cases) {
        const auto st = Numbered(c.capacity, c.appends).status();
        SCOPED_TRACE(testing::Message() << c.capacity << " / " << c.appends);
        EXPECT_EQ(st.writePos, c.writePos);
        EXPECT_EQ(st.wrapped, c.wrapped);
        EXPECT_EQ(st.wrapCount, c.wrapCount);
        EXPECT_EQ(st.flagsByte(), (c.wrapped ? 1 : 0) | (c.wrapCount << 4));
        EXPECT_EQ(st.capacity, c.capacity);
        EXPECT_EQ(st.recordSize, 6);
    }
}

// After records 1..n a ring of capacity c holds exactly the last min(n, c), in order; counted back
// from the newest, the places beyond them read as erased flash.
TEST(ArchiveRing, HoldsTheLastRecordsInOrder) {
    struct Case {
        uint16_t capacity;
        uint32_t appends;
    };
    for (const auto& c : {Case{10, 0}, Case{10, 1}, Case{10, 9}, Case{10, 10}, Case{10, 11},
                          Case{10, 25}, Case{2, 35}}) {
        SCOPED_TRACE(testing::Message() << c.capacity << " / " << c.appends);
        const auto ring = Numbered(c.capacity, c.appends);
        const uint32_t held = std::min<uint32_t>(c.appends, c.capacity);
        EXPECT_EQ(Numbers(ring.records()), Range(c.appends - held + 1, c.appends));
        for (size_t place = 0; place < c.capacity; ++place) {
            const uint32_t expected = place < held ? c.appends - place : kErased;
            EXPECT_EQ(radio::GetU32(ring.recordBefore(place), 0), expected) << place;
        }
    }
}

TEST(ArchiveRing, RefusesARecordOfAnotherSize) {
    ArchiveRing r(10, 6);
    const uint8_t shorter[5] = {};
    EXPECT_FALSE(r.append(shorter));
    EXPECT_EQ(r.status().writePos, 0);
    EXPECT_TRUE(r.records().empty());
}

TEST(ArchiveRing, EraseLeavesAnEmptyRingThatFillsFromSlotZero) {
    auto ring = Numbered(10, 23);
    ring.erase();
    const auto st = ring.status();
    EXPECT_EQ(st.writePos, 0);
    EXPECT_FALSE(st.wrapped);
    EXPECT_EQ(st.wrapCount, 0);
    EXPECT_EQ(st.capacity, 10);
    EXPECT_TRUE(ring.records().empty());
    for (size_t s = 0; s < 10; ++s)
        EXPECT_TRUE(std::ranges::all_of(ring.slot(s), [](uint8_t b) { return b == 0xFF; })) << s;

    const uint8_t rec[6] = {7, 0, 0, 0, 0, 0};
    ring.append(rec);
    EXPECT_EQ(ring.status().writePos, 1);
    EXPECT_EQ(Numbers(ring.records()), std::vector<uint32_t>{7});
    EXPECT_EQ(radio::GetU32(ring.slot(0), 0), 7u);
}

}  // namespace
}  // namespace tv::sim::test
