// Where a level-only fuel sensor's trips and stops come from: another sensor of the vehicle that
// records movement at times of its own, or the level itself.
#include "analysis/movement_sources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/trips.h"
#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
constexpr uint8_t kNo = kNoMovement;

TEST(BorrowMovement, TheNearestRecordOfTheFirstSourceThatHasOne) {
    const auto levels = test::TimesAt({0, 2, 4, 6, 8, 10, 20, 40});
    // A driving-quality sensor a minute off the tank's clock, with a sample of another table
    // (no movement value) among its records, and silent after minute 11.
    const auto rideTimes = test::TimesAt({1, 3, 5, 7, 9, 11});
    const std::vector<uint8_t> ride{kMoving, kNo, kStanding, kStanding, kMoving, kMoving};
    // A second sensor that recorded later on only.
    const auto otherTimes = test::TimesAt({18, 38, 39, 44});
    const std::vector<uint8_t> other{kStanding, kMoving, kMoving, kStanding};

    const MovementSource one[] = {{rideTimes, ride}};
    // Minute 0 has only the record at 1 within reach. Minutes 2 and 4 lie between a moving record
    // (1) and a standing one (5; 3 holds no value), minute 8 between a standing one and a moving
    // one: the vehicle stands. Minutes 20 and 40 are more than five minutes from the last record.
    EXPECT_EQ(BorrowMovement(levels, one),
              (std::vector<uint8_t>{kMoving, kStanding, kStanding, kStanding, kStanding, kMoving,
                                    kNo, kNo}));
    const MovementSource both[] = {{rideTimes, ride}, {otherTimes, other}};
    EXPECT_EQ(BorrowMovement(levels, both),
              (std::vector<uint8_t>{kMoving, kStanding, kStanding, kStanding, kStanding, kMoving,
                                    kStanding, kStanding}));

    // A record of the same moment tells the state, whatever the records beside it say: the last
    // moving record of a trip and the first standing one of a stop.
    const auto sameMoments = test::TimesAt({1.1, 8.9});
    EXPECT_EQ(BorrowMovement(sameMoments, one), (std::vector<uint8_t>{kMoving, kMoving}));

    // Sources without a value near the levels lend nothing.
    const std::vector<uint8_t> none(rideTimes.size(), kNo);
    const MovementSource silent[] = {{rideTimes, none}};
    EXPECT_TRUE(BorrowMovement(levels, silent).empty());
    const auto laterTimes = test::TimesAt({100, 102});
    const std::vector<uint8_t> later{kMoving, kMoving};
    const MovementSource far[] = {{laterTimes, later}};
    EXPECT_TRUE(BorrowMovement(levels, far).empty());
    EXPECT_TRUE(BorrowMovement(levels, {}).empty());
}

// Levels every two minutes of a tank holding 300 l: the sensor's own noise of ±0.05 l, and what
// happens to the fuel minute by minute.
class Levels {
  public:
    Levels& park(int samples) { return add(samples, 0, 0); }
    // Driving: 0.7 l used between two records, the level sloshing by up to `slosh` litres.
    Levels& drive(int samples, double slosh) { return add(samples, -0.7, slosh); }
    // Fuel put in or taken out steadily, `perSample` litres between two records.
    Levels& pump(int samples, double perSample) { return add(samples, perSample, 0); }

    std::vector<float> levels;
    std::vector<core::DateTime> times;
    std::vector<uint8_t> moving;

  private:
    Levels& add(int samples, double step, double slosh) {
        for (int i = 0; i < samples; ++i) {
            fuel_ += step;
            times.push_back(At(2.0 * static_cast<double>(times.size())));
            levels.push_back(static_cast<float>(fuel_ + 0.05 * noise() + slosh * noise()));
            moving.push_back(slosh > 0 ? kMoving : kStanding);
        }
        return *this;
    }
    double noise() {  // uniform in [-1, 1]
        seed_ = seed_ * 1103515245u + 12345u;
        return static_cast<double>((seed_ >> 8) % 2001) / 1000.0 - 1.0;
    }
    double fuel_ = 300;
    uint32_t seed_ = 7;
};

// The runs of one value, as [first, last] sample indices.
std::vector<std::pair<size_t, size_t>> Runs(const std::vector<uint8_t>& movement, uint8_t value) {
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < movement.size(); ++i) {
        if (movement[i] != value) continue;
        if (!runs.empty() && runs.back().second + 1 == i)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

// Every trip found once, its ends within a few records of the true ones (a level tells of its
// neighbours too, and a stop had rather begin early: events are looked for in stops), and nothing
// else found moving.
TEST(InferMovement, TripsAreWhereTheLevelSloshes) {
    struct Case {
        const char* what;
        Levels levels;
    } cases[] = {
        {"a calm road, short and long trips",
         Levels{}.park(60).drive(40, 1.5).park(20).drive(4, 1.5).park(30).drive(90, 1.5).park(60)},
        {"a rough road", Levels{}.park(60).drive(40, 10).park(20).drive(90, 10).park(60)},
        // Fast and steady, however large: a pump and a thief are no sloshing.
        {"a refuelling with a pause and a theft in a stop", Levels{}
                                                                .park(60)
                                                                .drive(40, 2)
                                                                .park(5)
                                                                .pump(3, 90)
                                                                .pump(1, 20)
                                                                .pump(2, 90)
                                                                .park(20)
                                                                .pump(4, -12)
                                                                .park(30)
                                                                .drive(30, 2)
                                                                .park(60)},
        {"driving most of the period", Levels{}.park(20).drive(200, 3).park(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto inferred = InferMovement(c.levels.levels, c.levels.times);
        ASSERT_EQ(inferred.size(), c.levels.levels.size());
        const auto trips = Runs(c.levels.moving, kMoving);
        const auto found = Runs(inferred, kMoving);
        ASSERT_EQ(found.size(), trips.size());
        for (size_t t = 0; t < trips.size(); ++t) {
            EXPECT_GE(found[t].first + 1, trips[t].first);
            EXPECT_LE(found[t].first, trips[t].first + 2);
            EXPECT_LE(found[t].second, trips[t].second + 1);
            EXPECT_GE(found[t].second + 3, trips[t].second);
        }
    }
}

// Without sloshing to tell by, nothing is inferred: the levels are read as one stop, as before.
TEST(InferMovement, NothingWithoutSloshing) {
    const struct Case {
        const char* what;
        Levels levels;
    } cases[] = {
        {"a vehicle that stood all week", Levels{}.park(500)},
        {"a stop with a theft and a refuelling",
         Levels{}.park(100).pump(5, -8).park(100).pump(3, 60).park(100)},
        {"too few levels", Levels{}.park(10).drive(10, 5).park(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(LearnSignatures(c.levels.levels, c.levels.times).found);
        EXPECT_TRUE(InferMovement(c.levels.levels, c.levels.times).empty());
    }
}

}  // namespace
}  // namespace tv::analysis
