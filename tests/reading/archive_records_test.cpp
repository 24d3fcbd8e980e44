#include "reading/archive_records.h"

#include <gtest/gtest.h>

namespace tv::reading {
namespace {

radio::ArchiveStatus Status(uint16_t writePos, uint16_t capacity, bool wrapped, uint8_t wrapCount) {
    return {writePos, capacity, 10, wrapped, wrapCount};
}

TEST(CountRecordsToRead, EveryCaseOfTheRing) {
    struct Case {
        const char* name;
        radio::ArchiveStatus st;
        ArchiveSlot slot;
        int count;
        bool clipped;
    };
    const Case cases[] = {
        {"first reading, ring never wrapped", Status(37, 1000, false, 0), {0, 0, 255}, 37, false},
        {"first reading after an interrupted one",
         Status(37, 1000, false, 0),
         {0, 30, 255},
         67,
         false},
        {"first reading of a wrapped ring", Status(5, 1000, true, 1), {0, 0, 255}, 1000, true},
        {"read before, no wrap count seen yet, not wrapped",
         Status(50, 1000, false, 0),
         {37, 3, 255},
         16,
         false},
        {"read before, no wrap count seen yet, wrapped",
         Status(10, 1000, true, 1),
         {900, 0, 255},
         110,
         false},
        {"five new records, same wrap", Status(42, 1000, false, 0), {37, 0, 0}, 5, false},
        {"interrupted with 30 unread", Status(42, 1000, false, 0), {37, 30, 0}, 35, false},
        {"nothing new", Status(42, 1000, false, 0), {42, 0, 0}, 0, false},
        {"one wrap since", Status(10, 1000, true, 1), {900, 0, 0}, 110, false},
        {"wrap count rolls over 15 to 0", Status(10, 1000, true, 0), {900, 0, 15}, 110, false},
        {"two wraps since: the whole ring", Status(10, 1000, true, 2), {900, 0, 0}, 1000, false},
        {"two wraps across the roll-over", Status(10, 1000, true, 1), {900, 0, 15}, 1000, false},
        {"one wrap, more than the ring holds", Status(950, 1000, true, 1), {900, 0, 0}, 1000, true},
        // A stored position of 0 is a real one: the ring had just come round.
        {"parked at 0 after a wrap, nothing new", Status(0, 60, true, 1), {0, 0, 1}, 0, false},
        {"parked at 0 after a wrap, five new", Status(5, 60, true, 1), {0, 0, 1}, 5, false},
    };
    for (const auto& c : cases) {
        const auto r = CountRecordsToRead(c.st, c.slot);
        EXPECT_EQ(r.count, c.count) << c.name;
        EXPECT_EQ(r.clipped, c.clipped) << c.name;
        EXPECT_FALSE(r.reset) << c.name;
    }
}

// Two wraps since, as far as the wrap counts tell, read the whole ring; so does a stored state one
// wrap ahead of the sensor (taken over from another file), whose difference of counts is 15. Either
// way records of the ring may be stored already, and the reading must look before it stores.
TEST(CountRecordsToRead, TheWholeRingAfterTwoWrapsOrAStateAheadMayRepeatRecords) {
    struct Case {
        const char* name;
        radio::ArchiveStatus st;
        ArchiveSlot slot;
        int count;
        bool lapped;
    };
    const Case cases[] = {
        {"two wraps since", Status(10, 1000, true, 2), {900, 0, 0}, 1000, true},
        {"a state one wrap ahead", Status(10, 1000, true, 1), {10, 0, 2}, 1000, true},
        {"one wrap since", Status(10, 1000, true, 1), {900, 0, 0}, 110, false},
        {"same wrap", Status(42, 1000, true, 3), {37, 0, 3}, 5, false},
    };
    for (const auto& c : cases) {
        const auto r = CountRecordsToRead(c.st, c.slot);
        EXPECT_EQ(r.count, c.count) << c.name;
        EXPECT_EQ(r.lapped, c.lapped) << c.name;
    }
}

// A ring's status, the stored state of its archive and how many records a reading takes.
struct RingCase {
    const char* name;
    radio::ArchiveStatus st;
    ArchiveSlot slot;
    int count;
};

TEST(CountRecordsToRead, ARingBehindTheLastReadingIsReadAnew) {
    const RingCase cases[] = {
        {"erased, a few records since", Status(3, 1000, false, 0), {40, 0, 0}, 3},
        {"erased, nothing since", Status(0, 1000, false, 0), {40, 0, 0}, 0},
        {"wrapped before, not since the reset", Status(7, 1000, false, 0), {500, 0, 2}, 7},
        {"wrapped since the reset, behind with the same count",
         Status(5, 100, true, 3),
         {60, 0, 3},
         100},
    };
    for (const auto& c : cases) {
        const auto r = CountRecordsToRead(c.st, c.slot);
        EXPECT_EQ(r.count, c.count) << c.name;
        EXPECT_TRUE(r.reset) << c.name;
    }
}

// A stored position or unread count that the ring cannot have (a state an earlier import took
// from elsewhere) tells nothing of where a reading stopped: what the ring holds is read, as by a
// first reading, and may repeat stored records.
TEST(CountRecordsToRead, AStateTheRingCannotHaveReadsTheRingAsAFirstReading) {
    const RingCase cases[] = {
        {"the largest position, no wrap count", Status(40, 1000, false, 0), {65535, 0, 255}, 40},
        {"the largest position, wrapped", Status(40, 1000, true, 3), {65535, 0, 3}, 1000},
        {"a position of the ring's size", Status(40, 1000, false, 0), {1000, 0, 0}, 40},
        {"a position a hundred beyond the ring", Status(40, 100, true, 1), {200, 0, 1}, 100},
        {"more unread than the ring holds", Status(40, 1000, false, 0), {30, 5000, 0}, 40},
    };
    for (const auto& c : cases) {
        const auto r = CountRecordsToRead(c.st, c.slot);
        EXPECT_EQ(r.count, c.count) << c.name;
        EXPECT_TRUE(r.unknown) << c.name;
        EXPECT_FALSE(r.reset) << c.name;
    }
    EXPECT_FALSE(CountRecordsToRead(Status(40, 1000, false, 0), {999, 1000, 0}).unknown);
}

TEST(DecodeRecord, FuelValueAndItsWholeFlag) {
    //                          min  hour day mon year  value(1234)  temp  pitch roll
    const uint8_t tenths[] = {0x05, 14, 3, 7, 24, 0xD2, 0x04, 0xFB, 10, 20};
    auto row = DecodeRecord(15, 1, tenths);
    ASSERT_TRUE(row);
    EXPECT_STREQ(row->table, "Fuel");
    EXPECT_TRUE(row->validTime);
    EXPECT_EQ(core::DatiText(*core::EncodeDateTime(row->time)), "2024-07-03 14:05:00");
    ASSERT_EQ(row->values.size(), 4u);  // Temper, Tan, Kren, Fuel
    EXPECT_EQ(std::get<int64_t>(row->values[0]), -5);
    EXPECT_EQ(std::get<int64_t>(row->values[1]), 10);
    EXPECT_EQ(std::get<int64_t>(row->values[2]), 20);
    EXPECT_DOUBLE_EQ(std::get<double>(row->values[3]), 123.4);

    uint8_t whole[10];
    std::copy(std::begin(tenths), std::end(tenths), whole);
    whole[0] |= 0x80;
    row = DecodeRecord(14, 1, whole);  // short form: Temper, Fuel
    ASSERT_TRUE(row);
    ASSERT_EQ(row->values.size(), 2u);
    EXPECT_DOUBLE_EQ(std::get<double>(row->values[1]), 1234.0);
    EXPECT_EQ(row->time.minute, 5);  // the flag is not part of the minute
}

TEST(DecodeRecord, EveryLayout) {
    struct Case {
        uint8_t code, archive;
        std::vector<uint8_t> bytes;
        const char* table;
        std::vector<RowValue> values;
        bool dupCounter;
    };
    const std::vector<uint8_t> t{0x81, 1, 2, 3, 24};  // 01:01 on 02.03.2024, bit 7 set
    auto rec = [&](std::vector<uint8_t> tail) {
        auto r = t;
        r.insert(r.end(), tail.begin(), tail.end());
        return r;
    };
    const Case cases[] = {
        {88,
         2,
         rec({1, 0, 2, 0, 3, 0, 0x10, 0x27}),
         "Ride",
         {int64_t{1}, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{10000}},
         false},
        {11, 3, rec({7}), "Emer", {int64_t{7}}, false},
        {19, 1, rec({3}), "Passenger", {int64_t{3}}, false},
        {42, 1, rec({1}), "Detector", {int64_t{1}}, true},
        {63, 1, rec({1}), "Moto", {int64_t{1}}, true},
        {26, 1, rec({0xF6, 2}), "Angle", {int64_t{-10}, int64_t{2}}, true},
        {86, 1, rec({45, 1}), "Excavator", {int64_t{45}, int64_t{1}}, true},
        {57, 1, rec({99, 1}), "Trash", {int64_t{1}}, true},
        {81, 1, rec({0xEC, 3}), "Temper", {int64_t{-20}, int64_t{3}}, true},
        {29, 1, rec({25, 0x1B}), "Discret", {int64_t{25}, int64_t{0x1B}}, true},
        {52, 1, rec({0x18, 0xFC, 1, 0}), "Rotate", {int64_t{-1000}, int64_t{1}}, true},
    };
    for (const auto& c : cases) {
        const auto row = DecodeRecord(c.code, c.archive, c.bytes);
        ASSERT_TRUE(row) << int(c.code);
        EXPECT_STREQ(row->table, c.table);
        EXPECT_EQ(row->values, c.values) << c.table;
        EXPECT_EQ(row->usesDuplicateCounter, c.dupCounter) << c.table;
    }
    EXPECT_FALSE(DecodeRecord(42, 2, rec({1})));     // no second archive
    EXPECT_FALSE(DecodeRecord(12, 1, rec({1, 2})));  // unknown code
    EXPECT_FALSE(DecodeRecord(15, 1, rec({1, 2})));  // too short
    const auto badMonth = DecodeRecord(19, 1, std::vector<uint8_t>{0, 0, 1, 0, 24, 1});
    ASSERT_TRUE(badMonth);
    EXPECT_FALSE(badMonth->validTime);
}

TEST(DuplicateCounter, RecordsInTheSameMinuteGetSuccessiveSeconds) {
    DuplicateCounter dc;
    const core::DateTimeFields a{2024, 1, 1, 10, 0}, b{2024, 1, 1, 10, 1};
    EXPECT_EQ(dc.next(a), 0);
    EXPECT_EQ(dc.next(a), 1);
    EXPECT_EQ(dc.next(a), 2);
    EXPECT_EQ(dc.next(b), 0);
    EXPECT_EQ(dc.next(b), 1);
    DuplicateCounter flood;
    int last = 0;
    for (int i = 0; i < 100; ++i) last = flood.next(a);
    EXPECT_EQ(last, 59);  // never a 60th second
}

TEST(ArchivesOf, ByDataCode) {
    EXPECT_EQ(ArchivesOf(15), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ArchivesOf(88), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(ArchivesOf(14), (std::vector<uint8_t>{1}));
    EXPECT_EQ(ArchiveLabel(68, 3), "Чтение: архив экстренных ситуаций");
    EXPECT_EQ(ArchiveLabel(42, 1), "Чтение: архив");
}

}  // namespace
}  // namespace tv::reading
