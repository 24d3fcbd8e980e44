#include "sim/ring.h"

#include <gtest/gtest.h>

#include "radio/frame.h"
#include "sim/program_arithmetic.h"

namespace tv::sim::test {
namespace {

// Records of 6 bytes carrying their own sequence number, so that what a reading gets back can be
// told record by record.
class NumberedRing {
  public:
    explicit NumberedRing(uint16_t capacity) : ring_(capacity, 6) {}
    void append(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t rec[6] = {};
            radio::PutU32(rec, ++written_);
            ring_.append(rec);
        }
    }
    // The sequence numbers of the n records a reading gets, oldest first (places n−1 .. 0).
    std::vector<uint32_t> read(int n, int skipNewest = 0) const {
        std::vector<uint32_t> out;
        for (int place = n - 1; place >= skipNewest; --place)
            out.push_back(radio::GetU32(ring_.recordBefore(static_cast<size_t>(place)), 0));
        return out;
    }
    std::vector<uint32_t> newest(uint32_t n) const {
        std::vector<uint32_t> out;
        for (uint32_t s = written_ - n + 1; s <= written_; ++s) out.push_back(s);
        return out;
    }
    RingStatus status() const { return ring_.status(); }
    const ArchiveRing& ring() const { return ring_; }

  private:
    ArchiveRing ring_;
    uint32_t written_ = 0;
};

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
        NumberedRing r(c.capacity);
        r.append(c.appends);
        const auto st = r.status();
        SCOPED_TRACE(testing::Message() << c.capacity << " / " << c.appends);
        EXPECT_EQ(st.writePos, c.writePos);
        EXPECT_EQ(st.wrapped, c.wrapped);
        EXPECT_EQ(st.wrapCount, c.wrapCount);
        EXPECT_EQ(st.flagsByte(), (c.wrapped ? 1 : 0) | (c.wrapCount << 4));
        EXPECT_EQ(st.capacity, c.capacity);
    }
}

TEST(ArchiveRing, RefusesARecordOfAnotherSize) {
    ArchiveRing r(10, 6);
    const uint8_t shorter[5] = {};
    EXPECT_FALSE(r.append(shorter));
    EXPECT_EQ(r.status().writePos, 0);
}

TEST(ArchiveRing, SlotsNeverWrittenReadAsErasedFlash) {
    NumberedRing r(10);
    r.append(3);
    const auto rec = r.ring().recordBefore(5);  // older than anything written
    for (uint8_t b : rec) EXPECT_EQ(b, 0xFF);
}

// Two readings in a row: the program's arithmetic on the first and the second archive status must
// yield exactly the records written in between, oldest first, and nothing twice.
TEST(ArchiveRing, ReadingsGetExactlyTheNewRecords) {
    struct Case {
        const char* what;
        uint16_t capacity;
        uint32_t before;   // records before the first reading
        uint32_t between;  // records between the two readings
        int firstN;
        int secondN;
    };
    const Case cases[] = {
        {"never wrapped", 100, 37, 5, 37, 5},
        {"wrapped before the first reading", 100, 130, 20, 100, 20},
        {"one wrap between", 100, 90, 30, 90, 30},
        {"one wrap, all but one record new", 100, 50, 99, 50, 99},
        {"one wrap, the whole ring new", 100, 50, 100, 50, 100},
        {"one wrap, one record more than the ring", 100, 50, 101, 50, 100},
        {"two wraps between", 100, 90, 150, 90, 100},
        {"two wraps across the counter's overflow", 2, 31, 4, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NumberedRing r(c.capacity);
        r.append(c.before);
        const int first = RecordsToRead(r.status(), {});
        EXPECT_EQ(first, c.firstN);
        EXPECT_EQ(r.read(first), r.newest(static_cast<uint32_t>(first)));
        const auto slot = AfterReading(r.status());

        r.append(c.between);
        const int second = RecordsToRead(r.status(), slot);
        EXPECT_EQ(second, c.secondN);
        EXPECT_EQ(r.read(second), r.newest(static_cast<uint32_t>(second)));
    }
}

TEST(ArchiveRing, AnInterruptedReadingIsContinuedByTheNext) {
    NumberedRing r(100);
    r.append(37);
    const int first = RecordsToRead(r.status(), {});
    // The reading stops after the 7 oldest records: 30 stay unread.
    const auto got = r.read(first, 30);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got.front(), 1u);
    const auto slot = AfterReading(r.status(), 30);

    r.append(5);
    const int second = RecordsToRead(r.status(), slot);
    EXPECT_EQ(second, 35);
    const auto rest = r.read(second);
    EXPECT_EQ(rest.front(), 8u);
    EXPECT_EQ(rest.back(), 42u);
}

}  // namespace
}  // namespace tv::sim::test
