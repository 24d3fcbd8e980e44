#include "analysis/driving_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::Cells;
using test::TimesAt;

constexpr uint16_t X = kNoCounter;

TEST(DrivingEvents, TotalAddsWhatEachCountingIntervalReached) {
    struct Case {
        const char* name;
        std::vector<uint16_t> counter;
        uint64_t total;
    };
    const Case cases[] = {
        {"reset in the middle; the last sample counts too", {3, 5, 0, 2, 7}, 5 + 7},
        {"all absent", {X, X, X}, 0},
        {"empty", {}, 0},
        {"one sample", {9}, 9},
        {"absent samples neither reset nor end an interval", {4, X, 0, X, 3}, 4 + 3},
        {"two resets in a row add nothing twice", {2, 0, 0, 5}, 2 + 5},
        {"the full range of a counter", {65534, 0, 65534}, 2 * 65534},
        // The 0 of a restart falls between two records more often than not.
        {"a restart without a stored 0", {3, 5, 2, 7}, 5 + 7},
        {"restarts without a 0, one after another", {6, 1, 4, 2, 2, 3}, 6 + 4 + 3},
        {"an equal value is the same interval", {5, 5, X, 5}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TotalDrivingEvents(c.counter), c.total);
    }
}

TEST(DrivingEvents, FourCountersGiveFourRowsInOrder) {
    ReportTable t({"Событие", "Количество"});
    const std::vector<uint16_t> holes{1, 2, 0, 1}, boosts{X, X}, brakes{}, turns{0, 3};
    CountDrivingEvents(t, holes, std::string(kCounterTitles[kPotholes]));
    CountDrivingEvents(t, boosts, std::string(kCounterTitles[kAccelerations]));
    CountDrivingEvents(t, brakes, std::string(kCounterTitles[kBrakings]));
    CountDrivingEvents(t, turns, std::string(kCounterTitles[kTurns]));
    ASSERT_EQ(t.rowCount(), 5u);
    EXPECT_EQ(Cells(t, 1), (std::vector<std::string>{"Попадание в ямы", "3"}));
    EXPECT_EQ(Cells(t, 2), (std::vector<std::string>{"Резкие ускорения", "0"}));
    EXPECT_EQ(Cells(t, 3), (std::vector<std::string>{"Резкие торможения", "0"}));
    EXPECT_EQ(Cells(t, 4), (std::vector<std::string>{"Резкие повороты", "3"}));
}

TEST(Overturns, OneRowPerCodeOneOnly) {
    ReportTable t({"Событие", "Время"});
    // 0 nothing, 255 no record, 2 another emergency: none of them is an overturn.
    const std::vector<uint8_t> codes{0, 1, 255, 2, 1};
    EXPECT_EQ(ListOverturns(t, codes, TimesAt({0, 1, 2, 3, 4})), 2u);
    ASSERT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(Cells(t, 1),
              (std::vector<std::string>{"Переворот автомобиля", "15.03.2024 00:01:00"}));
    EXPECT_EQ(Cells(t, 2),
              (std::vector<std::string>{"Переворот автомобиля", "15.03.2024 00:04:00"}));
    EXPECT_FALSE(t.row(1).joined);
}

TEST(Overturns, NoneGivesAJoinedNo) {
    ReportTable t({"Событие", "Время"});
    const std::vector<uint8_t> codes{0, 255};
    EXPECT_EQ(ListOverturns(t, codes, TimesAt({0, 1})), 0u);
    ASSERT_EQ(t.rowCount(), 2u);
    EXPECT_TRUE(t.row(1).joined);
    EXPECT_EQ(t.cell(1, 0), "Нет");
}

}  // namespace
}  // namespace tv::analysis
