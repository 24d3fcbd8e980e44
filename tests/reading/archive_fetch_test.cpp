// One archive's download against a ring that keeps recording while it is read, as a sensor's
// does: whatever the sensor writes meanwhile, the download ends with exactly the records the
// status at its start called new, oldest first.
#include "reading/archive_fetch.h"

#include <gtest/gtest.h>

#include <functional>

#include "radio/frame.h"

namespace tv::reading {
namespace {

// Every record in the ring and in the fetched blocks is this many bytes.
constexpr uint8_t kRecordSize = 10;

// Record number k carries minute k of 1 January 2024 as its time and k in its value bytes.
std::vector<uint8_t> Record(uint32_t k) {
    // Bytes 0–4 hold minute, hour, day, month and a year byte; bytes 5–8 hold k. For example, k =
    // 1500 gives minute 0, hour 1 (1500 / 60 = 25, and 25 % 24 = 1) and day 2.
    std::vector<uint8_t> r(kRecordSize, 0);
    r[0] = static_cast<uint8_t>(k % 60);
    r[1] = static_cast<uint8_t>(k / 60 % 24);
    r[2] = static_cast<uint8_t>(1 + k / 1440);
    r[3] = 1;
    r[4] = 24;
    radio::PutU32(&r[5], k);
    return r;
}

// Reads k back from bytes 5–8, where Record put it.
uint32_t Number(std::span<const uint8_t> r) {
    return radio::GetU32(r, 5);
}

// A sensor's archive as the device keeps it: a ring of slots, the write position, the wrap flag
// and counter; blocks counted from the newest record or from the write position.
class Sensor {
  public:
    // Memory starts as 0xFF, the erased-flash pattern that the probe tests treat as an empty slot.
    Sensor(uint16_t capacity, BlockStart convention)
        : capacity_(capacity),
          convention_(convention),
          memory_(static_cast<size_t>(capacity) * kRecordSize, 0xFF) {}

    void append() {
        const auto r = Record(++written_);
        std::copy(r.begin(), r.end(), memory_.begin() + writePos_ * kRecordSize);
        // The wrap counter keeps 4 bits, so the sixteenth wrap brings it back to 0.
        if (++writePos_ == capacity_) {
            writePos_ = 0;
            wrapped_ = true;
            wrapCount_ = (wrapCount_ + 1) & 0x0F;
        }
    }
    void append(int n) {
        for (int i = 0; i < n; ++i) append();
    }
    radio::ArchiveStatus status() const {
        return {writePos_, capacity_, kRecordSize, wrapped_, static_cast<uint8_t>(wrapCount_)};
    }
    std::vector<uint8_t> block(uint16_t start, uint8_t count) const {
        std::vector<uint8_t> out;
        for (int i = 0; i < count; ++i) {
            // With kNewest, start 0 is the slot just behind the write position, which holds the
            // newest record; with kWritePos, start 0 is the write position itself.
            const int back = start + i + (convention_ == BlockStart::kNewest ? 1 : 0);
            // The double modulo keeps the slot non-negative when back is larger than writePos. For
            // example, capacity 1000, writePos 37 and back 38 give slot 999.
            const int slot = ((writePos_ - back) % capacity_ + capacity_) % capacity_;
            out.insert(out.end(), memory_.begin() + slot * kRecordSize,
                       memory_.begin() + (slot + 1) * kRecordSize);
        }
        return out;
    }
    uint32_t written() const { return written_; }

  private:
    uint16_t capacity_;
    BlockStart convention_;
    std::vector<uint8_t> memory_;
    uint16_t writePos_ = 0;
    bool wrapped_ = false;
    int wrapCount_ = 0;
    uint32_t written_ = 0;
};

struct Drove {
    std::vector<uint32_t> numbers;  // record numbers fetched, in order
    std::vector<ArchiveFetch::Request> requests;
    int statuses = 0;
};

// Drives the fetch against the sensor; `between(i)` runs before request i reaches the sensor,
// `shorten(i, count)` may cut a block answer.
Drove Drive(Sensor& sensor, ArchiveFetch& fetch, const std::function<void(int)>& between,
            const std::function<uint8_t(int, uint8_t)>& shorten = nullptr) {
    Drove run;
    // The 100000-request cap makes a fetch that never finishes fail the test instead of hanging
    // it.
    for (int i = 0; !fetch.done() && i < 100000; ++i) {
        between(i);
        const auto req = fetch.next();
        run.requests.push_back(req);
        if (req.kind == ArchiveFetch::Request::Kind::kStatus) {
            ++run.statuses;
            fetch.onStatus(sensor.status());
        } else {
            // shorten can answer with fewer records than were asked for.
            const uint8_t n = shorten ? shorten(i, req.count) : req.count;
            fetch.onBlock(sensor.block(req.start, n));
        }
    }
    EXPECT_TRUE(fetch.done()) << "still fetching after 100000 requests";
    // fetch.records() is a flat byte array; each record number is read from its own slice.
    for (int k = 0; k < fetch.count(); ++k)
        run.numbers.push_back(
            Number(std::span(fetch.records()).subspan(k * size_t{kRecordSize}, kRecordSize)));
    return run;
}

std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for (uint32_t k = first; k <= last; ++k) v.push_back(k);
    return v;
}

TEST(ArchiveFetch, AQuietRingIsReadOldestBlockFirstAndCheckedOnce) {
    Sensor sensor(1000, BlockStart::kNewest);
    sensor.append(37);
    ArchiveFetch fetch(sensor.status(), 37, BlockStart::kNewest);
    const Drove run = Drive(sensor, fetch, [](int) {});
    using K = ArchiveFetch::Request::Kind;
    // Start 25 with count 12 reaches back 26–37, which are records 12 down to 1; start 13 and
    // start 1 cover records 24–13 and 36–25; start 0 fetches record 37. Blocks go oldest first,
    // and one status closes the fetch.
    const std::vector<ArchiveFetch::Request> expected = {{K::kBlock, 25, 12},
                                                         {K::kBlock, 13, 12},
                                                         {K::kBlock, 1, 12},
                                                         {K::kBlock, 0, 1},
                                                         {K::kStatus, 0, 0}};
    EXPECT_EQ(run.requests, expected);
    EXPECT_EQ(run.numbers, Range(1, 37));
    EXPECT_EQ(fetch.unread(), 0);
}

TEST(ArchiveFetch, RecordsWrittenDuringTheDownloadAreNeitherLostNorTakenTwice) {
    struct Case {
        int writeEvery;  // a record after every this many requests; 0 never
        bool wrapped;
        BlockStart convention;
        bool shortAnswers;
    };
    std::vector<Case> cases;
    // 5 write rates × wrapped or fresh × 2 conventions × short answers or not = 40 cases.
    for (int every : {0, 4, 5, 7, 40})
        for (bool wrapped : {false, true})
            for (auto conv : {BlockStart::kNewest, BlockStart::kWritePos})
                for (bool shortAnswers : {false, true})
                    cases.push_back({every, wrapped, conv, shortAnswers});
    for (const auto& c : cases) {
        const std::string name = "every " + std::to_string(c.writeEvery) +
                                 (c.wrapped ? " wrapped" : " fresh") +
                                 (c.convention == BlockStart::kNewest ? " newest" : " writepos") +
                                 (c.shortAnswers ? " short" : "");
        Sensor sensor(500, c.convention);
        // 1230 records in a ring of 500 means it has wrapped twice; 300 leaves it unwrapped.
        sensor.append(c.wrapped ? 1230 : 300);
        const uint32_t newest = sensor.written();
        const int n = 200;
        ArchiveFetch fetch(sensor.status(), n, c.convention);
        const Drove run = Drive(
            sensor, fetch,
            [&](int i) {
                if (c.writeEvery && i % c.writeEvery == c.writeEvery - 1) sensor.append();
            },
            [&](int i, uint8_t count) {
                // Every third request that asks for more than one record gets half of them.
                return c.shortAnswers && count > 1 && i % 3 == 0 ? uint8_t(count / 2) : count;
            });
        EXPECT_FALSE(fetch.gaveUp()) << name;
        // Exactly the 200 newest records at the start must come back, oldest first, whatever was
        // written meanwhile.
        EXPECT_EQ(run.numbers, Range(newest - n + 1, newest)) << name;
        EXPECT_EQ(fetch.unread(), 0) << name;
    }
}

// 1000 records at up to 12 per block need 84 blocks, because 83 × 12 = 996. One status follows
// every sixteen blocks (five of them) and one follows the last four, which makes 6.
TEST(ArchiveFetch, AQuietSensorCostsOneStatusPerSixteenBlocks) {
    Sensor sensor(1000, BlockStart::kNewest);
    sensor.append(1000);
    ArchiveFetch fetch(sensor.status(), 1000, BlockStart::kNewest);
    const Drove run = Drive(sensor, fetch, [](int) {});
    EXPECT_EQ(run.numbers.size(), 1000u);
    // 84 blocks of up to 12 records.
    EXPECT_EQ(run.statuses, 6);
}

TEST(ArchiveFetch, RecordsOverwrittenBeforeTheyAreReadAreCountedNotInvented) {
    Sensor sensor(100, BlockStart::kNewest);
    // The ring holds 100, so after 250 writes it holds records 151–250, and the fetch asks for all
    // 100.
    sensor.append(250);
    ArchiveFetch fetch(sensor.status(), 100, BlockStart::kNewest);
    // Thirty records land before the first checkpoint: the thirty oldest of the hundred are gone.
    const Drove run = Drive(sensor, fetch, [&](int i) {
        if (i < 30) sensor.append();
    });
    EXPECT_EQ(fetch.overwritten(), 30);
    // The 30 records written before the checkpoint overwrote 151–180, so 181–250 remain: 70
    // records.
    EXPECT_EQ(run.numbers, Range(181, 250));
    EXPECT_EQ(fetch.unread(), 0);
}

TEST(ArchiveFetch, GivingUpKeepsOnlyWhatACheckpointConfirmed) {
    Sensor sensor(1000, BlockStart::kNewest);
    sensor.append(600);
    ArchiveFetch fetch(sensor.status(), 600, BlockStart::kNewest);
    // Seventeen requests go through (sixteen blocks and their checkpoint), then the link dies.
    for (int i = 0; i < 17; ++i) {
        const auto req = fetch.next();
        if (req.kind == ArchiveFetch::Request::Kind::kStatus)
            fetch.onStatus(sensor.status());
        else
            fetch.onBlock(sensor.block(req.start, req.count));
    }
    for (int i = 0; i < 3; ++i) {  // three more blocks arrive unconfirmed
        const auto req = fetch.next();
        fetch.onBlock(sensor.block(req.start, req.count));
    }
    // One failure more than kMaxBlockFailures makes the fetch give up.
    for (int i = 0; i <= kMaxBlockFailures; ++i) fetch.onFailure();
    EXPECT_TRUE(fetch.gaveUp());
    EXPECT_TRUE(fetch.done());
    // Only the 192 records of the 16 checked blocks are kept; the three unconfirmed blocks are
    // dropped, which leaves 408 unread.
    EXPECT_EQ(fetch.count(), 16 * 12);
    EXPECT_EQ(fetch.unread(), 600 - 16 * 12);
}

TEST(ArchiveFetch, ARingErasedUnderTheDownloadEndsItWithWhatWasConfirmed) {
    Sensor sensor(1000, BlockStart::kNewest);
    sensor.append(400);
    ArchiveFetch fetch(sensor.status(), 400, BlockStart::kNewest);
    Sensor erased(1000, BlockStart::kNewest);
    Sensor* current = &sensor;
    for (int i = 0; !fetch.done(); ++i) {
        // From request 20 the answers come from an empty ring, so the next status shows the write
        // position behind where it was.
        if (i == 20) current = &erased;
        const auto req = fetch.next();
        if (req.kind == ArchiveFetch::Request::Kind::kStatus)
            fetch.onStatus(current->status());
        else
            fetch.onBlock(current->block(req.start, req.count));
    }
    EXPECT_TRUE(fetch.resetSeen());
    // The checkpoint at request 17 confirmed sixteen blocks before the erase; those 192 records
    // stay.
    EXPECT_EQ(fetch.count(), 16 * 12);
    EXPECT_EQ(fetch.unread(), 400 - 16 * 12);
}

TEST(ArchiveFetch, AnswersThatAreNoBlockOfRecordsAreFailures) {
    Sensor sensor(100, BlockStart::kNewest);
    sensor.append(30);
    ArchiveFetch fetch(sensor.status(), 30, BlockStart::kNewest);
    const auto first = fetch.next();
    auto block = sensor.block(first.start, first.count);
    // An empty answer, a partial record and one extra record are each counted as a failure.
    fetch.onBlock({});                                       // nothing
    fetch.onBlock(std::span(block).first(kRecordSize + 3));  // a partial record
    block.insert(block.end(), block.begin(), block.begin() + kRecordSize);
    fetch.onBlock(block);  // more than asked
    // After the failures, the same request is made again and nothing has been stored.
    EXPECT_EQ(fetch.next(), first);
    EXPECT_EQ(fetch.fetched(), 0);
}

TEST(BlockStartFromProbe, ErasedFlashDecidesTheConventionAndRecordTimesOnlyGuessIt) {
    const auto erased = std::vector<uint8_t>(kRecordSize, 0xFF);
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    constexpr bool kWrapped = true, kNotWrapped = false;
    struct Case {
        const char* name;
        std::vector<uint8_t> answer;
        bool wrapped;
        BlockStartEvidence expected;
    };
    const Case cases[] = {
        {"newest, then the one before",
         join(Record(9), Record(8)),
         kNotWrapped,
         {BlockStart::kNewest, true}},
        // A clock set back: the newest record is older than the one before it.
        {"newest older than the one before",
         join(Record(8), Record(9)),
         kNotWrapped,
         {BlockStart::kNewest, true}},
        {"one record, then erased flash",
         join(Record(1), erased),
         kNotWrapped,
         {BlockStart::kNewest, true}},
        {"erased slot at the write position",
         join(erased, Record(1)),
         kNotWrapped,
         {BlockStart::kWritePos, true}},
        {"full ring: newest, then the one before",
         join(Record(9), Record(8)),
         kWrapped,
         {BlockStart::kNewest, false}},
        {"full ring: two in the same minute",
         join(Record(9), Record(9)),
         kWrapped,
         {BlockStart::kNewest, false}},
        {"full ring: oldest, then the newest",
         join(Record(3), Record(900)),
         kWrapped,
         {BlockStart::kWritePos, false}},
        {"both erased", join(erased, erased), kNotWrapped, {BlockStart::kNewest, false}},
        {"short answer", Record(9), kNotWrapped, {BlockStart::kNewest, false}},
    };
    // In an unwrapped ring the slot at the write position is still erased, so whether the first
    // record is erased settles the convention and the second field is true. In a wrapped ring only
    // the record times hint at it. Two erased slots, or fewer than two records, settle nothing and
    // fall back to kNewest.
    for (const auto& c : cases)
        EXPECT_EQ(BlockStartFromProbe(c.answer, kRecordSize, c.wrapped), c.expected) << c.name;
}

TEST(RecordsWrittenSince, FromTheWritePositionAndTheWrapCount) {
    // The fields are write position, capacity, record size, wrapped flag and wrap count, as
    // Sensor::status builds them.
    const radio::ArchiveStatus at40{40, 100, 10, false, 0};
    struct Case {
        const char* name;
        radio::ArchiveStatus to;
        std::optional<int> written;
    };
    // Round the ring: 100 − 40 + 5 = 65. A write position behind the old one without a new wrap,
    // or a different capacity, gives nullopt.
    const Case cases[] = {
        {"unchanged", at40, 0},
        {"three more", {43, 100, 10, false, 0}, 3},
        {"round the ring", {5, 100, 10, true, 1}, 65},
        {"behind: erased", {2, 100, 10, false, 0}, std::nullopt},
        {"another ring", {40, 200, 10, false, 0}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordsWrittenSince(at40, c.to), c.written) << c.name;
}

}  // namespace
}  // namespace tv::reading
