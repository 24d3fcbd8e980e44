// Refuellings, drains and the fuel used, found in levels recorded from a tank that behaves as real
// ones do. Each case is told as what the vehicle did minute by minute (drove, stood, idled, was
// refuelled or robbed); the recorded levels and the expected findings both follow from that story,
// never from the detector's own arithmetic.
#include "analysis/tank_fuel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/fuel_chain.h"
#include "analysis/fuel_findings.h"
#include "analysis/movement_sources.h"
#include "analysis/trips.h"
#include "series.h"

namespace tv::analysis {
namespace {

using test::At;

// What happened in one minute of the story.
struct Minute {
    bool moving = false;
    double burnt = 0;   // litres the engine used
    double pumped = 0;  // litres put in (+) or taken out (−)
    double tilt = 0;    // how much higher the parking place makes the level read
    double slosh = 0;   // amplitude of the level's sloshing, each record on its own
    double held = 0;    // how far a climb, a braking or a bend holds the level off, for minutes
    bool dark = false;  // the sensor records nothing
    std::optional<double> wild;  // the sensor records this instead of the level
};

struct Truth {
    bool refuel = false;
    double start = 0, end = 0;  // minutes
    double litres = 0;
};

class Story {
  public:
    // Drives for `minutes` at `lph` litres an hour; the level sloshes by up to `slosh` litres.
    Story& drive(int minutes, double lph = 20, double slosh = 0) {
        lastStart_ = static_cast<int>(minutes_.size());
        for (int m = 0; m < minutes; ++m)
            minutes_.push_back({true, lph / 60, 0, 0, slosh, 0, false, std::nullopt});
        lastSlosh_ = slosh;
        return *this;
    }
    // Drives for `minutes` with slow sloshing: the level wanders `litres` either way over minutes,
    // one minute much like the next (a correlation time of `tau` minutes), as a record that
    // averages its interval shows a tank on a hilly road.
    Story& driveSlowly(int minutes, double lph, double litres, double tau, uint32_t seed = 7) {
        drive(minutes, lph);
        const double keep = std::exp(-1.0 / tau);
        double x = 0;
        for (int m = 0; m < minutes; ++m) {
            seed = seed * 1103515245u + 12345u;
            const double u = static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;  // [-1, 1]
            // Uniform noise of this spread keeps the wander's spread at `litres`.
            x = keep * x + litres * std::sqrt(3.0 * (1 - keep * keep)) * u;
            minutes_[static_cast<size_t>(lastStart_ + m)].held += x;
        }
        return *this;
    }
    // In the last trip, from its minute `at` on: the level reads `litres` off for `minutes`, the
    // first and the last two of them on the way there and back (a long climb).
    Story& holdOff(int at, int minutes, double litres) {
        for (int m = 0; m < minutes; ++m) {
            const double share = std::min({1.0, (m + 1) / 3.0, (minutes - m) / 3.0});
            minutes_.at(static_cast<size_t>(lastStart_ + at + m)).held += litres * share;
        }
        return *this;
    }
    // The sensor records nothing for `minutes` from minute `at` of the last trip or stand.
    Story& dark(int at, int minutes) {
        for (int m = 0; m < minutes; ++m)
            minutes_.at(static_cast<size_t>(lastStart_ + at + m)).dark = true;
        return *this;
    }
    // The record of minute `at` of the last trip or stand reads `litres`, whatever is in the tank.
    Story& wild(int at, double litres) {
        minutes_.at(static_cast<size_t>(lastStart_ + at)).wild = litres;
        return *this;
    }
    // Stands for `minutes` at a place that tilts the level by `tilt`, the engine using `idleLph`;
    // the sloshing of the trip before dies away within four minutes.
    Story& stand(int minutes, double tilt = 0, double idleLph = 0) {
        standStart_ = lastStart_ = static_cast<int>(minutes_.size());
        for (int m = 0; m < minutes; ++m) {
            const double fade = std::max(0.0, 1.0 - m / 4.0);
            minutes_.push_back(
                {false, idleLph / 60, 0, tilt, lastSlosh_ * fade, 0, false, std::nullopt});
        }
        lastSlosh_ = 0;
        return *this;
    }
    // Fuel put in (litres > 0) or taken out (litres < 0) at `lpm` litres a minute, beginning
    // `at` minutes into the last stand.
    Story& pump(int at, double litres, double lpm) {
        const int first = standStart_ + at;
        double left = std::abs(litres);
        int m = first;
        for (; left > 1e-9; ++m) {
            const double now = std::min(lpm, left);
            minutes_.at(static_cast<size_t>(m)).pumped += litres > 0 ? now : -now;
            left -= now;
        }
        truth_.push_back(
            {litres > 0, static_cast<double>(first), static_cast<double>(m), std::abs(litres)});
        return *this;
    }

    const std::vector<Minute>& minutes() const { return minutes_; }
    const std::vector<Truth>& truth() const { return truth_; }
    double burnt() const {
        double sum = 0;
        for (const Minute& m : minutes_) sum += m.burnt;
        return sum;
    }

  private:
    std::vector<Minute> minutes_;
    std::vector<Truth> truth_;
    int standStart_ = 0;
    int lastStart_ = 0;
    double lastSlosh_ = 0;
};

struct Recorded {
    std::vector<core::DateTime> times;
    std::vector<float> levels;  // litres
    std::vector<uint8_t> movement;
};

// What a sensor recording every `step` minutes writes: the fuel in the tank at that minute as the
// tilt and the sloshing make it read, give or take the sensor's own noise.
Recorded Record(const Story& story, double startLitres, int step = 2, double sensorNoise = 0) {
    Recorded r;
    uint32_t seed = 2024;
    const auto noise = [&seed] {  // uniform in [-1, 1]
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0;
    };
    double fuel = startLitres;
    const auto& minutes = story.minutes();
    for (size_t m = 0; m < minutes.size(); ++m) {
        fuel += minutes[m].pumped - minutes[m].burnt;
        if (m % static_cast<size_t>(step) != 0 || minutes[m].dark) continue;
        r.times.push_back(At(static_cast<double>(m)));
        double level = fuel + minutes[m].tilt + minutes[m].held + minutes[m].slosh * noise();
        if (sensorNoise > 0) level += sensorNoise * noise();
        if (minutes[m].wild) level = *minutes[m].wild;
        r.levels.push_back(static_cast<float>(level));
        r.movement.push_back(minutes[m].moving ? 1 : 0);
    }
    return r;
}

double Minutes(core::DateTime t) {
    return (t - At(0)) * 24 * 60;
}

// Each true event found once, with its volume within 5 % (or `litres`) and its edges within the
// record step and the smoothing's spread; nothing else found.
void ExpectFindings(const TankFuel& found, const std::vector<Truth>& truth, double edgeMinutes,
                    double litres = 1.5) {
    size_t refuels = 0, drains = 0;
    for (const Truth& t : truth) {
        SCOPED_TRACE((t.refuel ? "refuelling at minute " : "drain at minute ") +
                     std::to_string(t.start));
        const auto& list = t.refuel ? found.refuels : found.drains;
        (t.refuel ? refuels : drains)++;
        const FuelEvent* match = nullptr;
        for (const FuelEvent& e : list)
            if (Minutes(e.start) <= t.end + edgeMinutes && Minutes(e.end) >= t.start - edgeMinutes)
                match = &e;
        ASSERT_NE(match, nullptr) << "not found";
        EXPECT_NEAR(match->volume, t.litres, std::max(litres, 0.05 * t.litres));
        EXPECT_NEAR(Minutes(match->start), t.start, edgeMinutes);
        EXPECT_NEAR(Minutes(match->end), t.end, edgeMinutes);
    }
    EXPECT_EQ(found.refuels.size(), refuels);
    EXPECT_EQ(found.drains.size(), drains);
}

struct Case {
    const char* name;
    Story story;
    double startLitres = 150;
};

// Each story begins and ends parked at a level place, as a day's report mostly does: where a
// series ends while the level sloshes or at a tilted place, no record tells where it settles.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"a theft right after a long trip",
                     Story{}.stand(30).drive(150, 20, 3).stand(60).pump(1, -30, 8)});
    cases.push_back({"a theft while the engine idles", Story{}
                                                           .stand(20)
                                                           .drive(40, 20, 2)
                                                           .stand(60, 0, 3)
                                                           .pump(20, -25, 5)
                                                           .drive(30, 20, 2)
                                                           .stand(20)});
    cases.push_back({"a night theft", Story{}
                                          .stand(20)
                                          .drive(60, 20, 2)
                                          .stand(600, 2)
                                          .pump(300, -40, 6)
                                          .drive(20, 20, 2)
                                          .stand(20)});
    cases.push_back(
        {"a sloshing trip and no theft", Story{}.stand(20).drive(180, 25, 10).stand(30)});
    cases.push_back({"parking places that tilt the level", Story{}
                                                               .stand(20)
                                                               .drive(60, 20, 2)
                                                               .stand(90, -6)
                                                               .drive(60, 20, 2)
                                                               .stand(60, 5)
                                                               .drive(30, 20, 2)
                                                               .stand(20)});
    cases.push_back({"a refuelling and a theft in one stop",
                     Story{}
                         .stand(20)
                         .drive(60, 20, 3)
                         .stand(120)
                         .pump(10, 150, 40)
                         .pump(70, -35, 7)
                         .drive(30, 20, 3)
                         .stand(20),
                     100});
    // 15 l/h is below the 50 l/h of a drain: the leak is fuel used, as far as a report can tell.
    Case leak{"a slow leak below the drain rate",
              Story{}.stand(20).drive(30).stand(240, 0, 15).drive(30).stand(20)};
    cases.push_back(leak);
    cases.push_back({"a refuelling with a pause",
                     Story{}
                         .stand(20)
                         .drive(60, 20, 2)
                         .stand(60)
                         .pump(5, 80, 40)
                         .pump(10, 60, 40)
                         .drive(20, 20, 2)
                         .stand(20),
                     40});
    return cases;
}

// The pause of the refuelling case is two minutes of standing beside the pump: one refuelling.
std::vector<Truth> Merged(const std::vector<Truth>& truth) {
    std::vector<Truth> out;
    for (const Truth& t : truth) {
        if (!out.empty() && out.back().refuel == t.refuel && t.start - out.back().end <= 5) {
            out.back().end = t.end;
            out.back().litres += t.litres;
            continue;
        }
        out.push_back(t);
    }
    return out;
}

// Raw units of ten a litre, through the chain the report runs: gap filling, smoothing with the
// bandwidth given, calibration.
Recorded ThroughTheChain(Recorded r, int window) {
    CalibrationTable table;
    table.pointCount = 2;
    table.raw[0] = 0, table.liter[0] = 0;
    table.raw[1] = 6000, table.liter[1] = 600;
    for (float& l : r.levels) l *= 10;
    std::vector<int8_t> temperatures;
    FuelSettings s;
    s.window = window;
    CleanFuelSeries(r.levels, temperatures, r.times, s, table);
    return r;
}

class TankCases : public ::testing::TestWithParam<int> {};

TEST_P(TankCases, FindWhatHappened) {
    const int window = GetParam();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Recorded r = ThroughTheChain(Record(c.story, c.startLitres), window);
        const TankFuel found = AnalyseTank(r.levels, r.times, r.movement, FuelSettings{});
        ExpectFindings(found, Merged(c.story.truth()), window == 0 ? 3 : 7);
        // What the engine burnt, within the sloshing at the ends of the series.
        EXPECT_NEAR(found.used(), c.story.burnt(), std::max(2.0, 0.03 * c.story.burnt()));
    }
}

// Levels through the chain as above, and the same levels before the smoothing: what the tank
// rules measure on, and what a level-only sensor's movement is read from.
struct Cleaned {
    std::vector<float> levels, measured;
};
Cleaned CleanedLevels(const Recorded& r, int window) {
    CalibrationTable table;
    table.pointCount = 2;
    table.raw[0] = 0, table.liter[0] = 0;
    table.raw[1] = 6000, table.liter[1] = 600;
    Cleaned c;
    for (float l : r.levels) c.levels.push_back(l * 10);
    std::vector<int8_t> temperatures;
    FuelSettings s;
    s.window = window;
    CleanFuelSeries(c.levels, temperatures, r.times, s, table, &c.measured);
    return c;
}

// What the tank rules find in `r` as a level-only sensor alone sees it, its records from `first`
// on replaced by `levels` (litres off the level at `base`): the movement read from the levels
// themselves, the levels through the chain with the chart's smoothing.
TankFuel FoundByLevelsAlone(Recorded r, size_t first = 0, std::span<const double> levels = {},
                            size_t base = 0) {
    const float before = r.levels[base];
    for (size_t k = 0; k < levels.size(); ++k)
        r.levels[first + k] = before + static_cast<float>(levels[k]);
    const Cleaned cleaned = CleanedLevels(r, 9);
    const std::vector<uint8_t> movement = InferMovement(cleaned.measured, r.times);
    EXPECT_FALSE(movement.empty()) << "no trips read from the levels";
    return AnalyseTank(cleaned.levels, r.times, movement, FuelSettings{}, cleaned.measured);
}

// A sensor that stores levels only sees the same stories. Where a driving-quality sensor of the
// vehicle records the movement, at minutes of its own, the trips and stops come from it; where
// none does, from the level: sloshing while driving, quiet while parked.
TEST_P(TankCases, LevelOnlySensorsFindWhatHappened) {
    const int window = GetParam();
    for (const bool neighbour : {true, false}) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(c.name) +
                         (neighbour ? ", movement beside" : ", levels alone"));
            const Recorded r = Record(c.story, c.startLitres, 2, 0.05);
            const Cleaned levels = CleanedLevels(r, window);
            std::vector<uint8_t> movement;
            if (neighbour) {
                // The other sensor records a minute later than the tank, what it saw then.
                const Recorded other = Record(c.story, c.startLitres, 2);
                std::vector<core::DateTime> times;
                for (const core::DateTime t : other.times) times.push_back(t + 1.0 / 1440);
                const MovementSource sources[] = {{times, other.movement}};
                movement = BorrowMovement(r.times, sources);
            } else {
                movement = InferMovement(levels.measured, r.times);
            }
            const TankFuel found =
                AnalyseTank(levels.levels, r.times, movement, FuelSettings{}, levels.measured);
            // A stop read from the levels may begin a record early or late: a theft right after
            // arrival may then hold the last record's worth of driving.
            ExpectFindings(found, Merged(c.story.truth()), window == 0 ? 5 : 9, 3.0);
            EXPECT_NEAR(found.used(), c.story.burnt(), std::max(3.0, 0.03 * c.story.burnt()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Smoothing, TankCases, ::testing::Values(0, 9),
                         [](const auto& info) { return "Window" + std::to_string(info.param); });

// On a rough road the few records of a short errand may fall and come back as steadily as a
// thief drains: these are the levels (litres off the level before) a sensor wrote through a
// six-minute errand between two parking places. A level-only sensor alone must not read them as
// a drain and a refuelling, and must still find the theft that falls as fast and stays down.
TEST(TankFuel, LevelOnlySensorsTellAWaveOfSloshingFromATheft) {
    const std::vector<double> wave = {2.1, -17.6, -36.8, -25.6, -2.1, -3.0};
    for (const bool theft : {false, true}) {
        SCOPED_TRACE(theft ? "a theft" : "a wave");
        // Trips before and after that slosh, so that the sensor's signatures can be learnt.
        Story story;
        story.stand(60).drive(90, 20, 6);
        if (theft)
            story.stand(186).pump(90, -40, 10);
        else
            story.stand(90).drive(6).stand(90);
        story.drive(60, 20, 6).stand(60);
        const Recorded r = Record(story, 300, 2, 0.05);
        const size_t first = (60 + 90 + 90) / 2;  // the errand's first record
        const TankFuel found =
            theft ? FoundByLevelsAlone(r) : FoundByLevelsAlone(r, first, wave, first - 1);
        ExpectFindings(found, story.truth(), 9, 3.0);
    }
}

// On a rough road a tank sloshes on for minutes after the vehicle parks, and a thief may start
// before it is quiet: these are the levels (litres off the first) a sensor wrote through a stop
// of 20 minutes with a theft of 49 l from its eighth minute. The level falls two records in a row
// far faster than any engine burns and then lies quiet well below where it sloshed: a level-only
// sensor alone must find that theft, short as the stop is.
TEST(TankFuel, LevelOnlySensorsFindATheftWhileTheSloshingDiesAway) {
    const std::vector<double> stop = {0, 4.2, 0.7, 0, -22.0, -44.2, -48.8, -48.9, -48.9, -49.0};
    Story story;
    story.stand(60).drive(90, 20, 12).stand(20).pump(8, -49, 11).drive(60, 20, 12).stand(60);
    const size_t first = (60 + 90) / 2;  // the stop's first record
    const TankFuel found = FoundByLevelsAlone(Record(story, 300, 2, 0.05), first, stop, first);
    ExpectFindings(found, story.truth(), 9, 3.0);
}

// A refuse truck on a rough road stops for 12 minutes; a thief starts a minute after it parks and
// takes 45 l in 7 minutes, so that the level lies still for two records only before the next trip
// sloshes again: too few to show a stop by themselves. The steps down to where it lies still, far
// below where the trip sloshed, show where the vehicle stood, and the theft is listed, not booked
// as the trip's fuel. The same stop without a thief lists nothing, nor does a short errand
// between the trips.
TEST(TankFuel, LevelOnlySensorsFindATheftThatFillsAShortStop) {
    for (const double theft : {45.0, 0.0}) {
        SCOPED_TRACE(theft > 0 ? "a theft" : "nothing");
        Story story;
        story.stand(60).drive(90, 20, 12).stand(12);
        if (theft > 0) story.pump(1, -theft, 6.5);
        story.drive(60, 20, 12).stand(6).drive(40, 20, 12).stand(60);
        const TankFuel found = FoundByLevelsAlone(Record(story, 300, 2, 0.05));
        ExpectFindings(found, story.truth(), 9, 3.0);
        EXPECT_NEAR(found.used(), story.burnt(), 0.03 * story.burnt());
    }
}

// How the tank rules see a vehicle: its fuel sensor records movement, or stores levels only and
// the trips are read from them.
enum class Sees { kMovement, kLevelsAlone };

TankFuel Found(const Recorded& r, Sees sees) {
    const Cleaned cleaned = CleanedLevels(r, 9);
    std::vector<uint8_t> movement = r.movement;
    if (sees == Sees::kLevelsAlone) {
        movement = InferMovement(cleaned.measured, r.times);
        EXPECT_FALSE(movement.empty()) << "no trips read from the levels";
    }
    return AnalyseTank(cleaned.levels, r.times, movement, FuelSettings{}, cleaned.measured);
}

constexpr Sees kBothWays[] = {Sees::kMovement, Sees::kLevelsAlone};
std::string NameOf(Sees sees) {
    return sees == Sees::kMovement ? "movement recorded" : "levels alone";
}

// A record averages its interval, so what is left of the sloshing is its slow part: on a hilly
// road the level wanders for minutes, one record much like the next, and on a long climb it
// reads 25 l low for eight minutes, falling and coming back as steadily as a thief drains and a
// pump fills. A level-only sensor alone, recording every minute, must read it all as driving: no
// drain, no refuelling, and the fuel burnt as used.
TEST(TankFuel, LevelOnlySensorsReadSlowSloshingAsDriving) {
    struct World {
        double litres, tau, climb;
    };
    for (const World w : {World{4, 10, -25}, World{12, 5, 0}}) {
        SCOPED_TRACE("slosh " + std::to_string(w.litres) + " l over " + std::to_string(w.tau) +
                     " min, climb " + std::to_string(w.climb));
        Story story;
        story.stand(60).driveSlowly(120, 30, w.litres, w.tau);
        if (w.climb != 0) story.holdOff(50, 12, w.climb);
        story.stand(90)
            .driveSlowly(90, 30, w.litres, w.tau, 11)
            .stand(30)
            .driveSlowly(60, 30, w.litres, w.tau, 5)
            .stand(60);
        const TankFuel found = Found(Record(story, 500, 1, 0.1), Sees::kLevelsAlone);
        ExpectFindings(found, story.truth(), 9, 3.0);
        EXPECT_NEAR(found.used(), story.burnt(), 0.03 * story.burnt());
    }
}

// A thief cuts the sensor's supply at night, takes 50 l and puts the supply back: the level the
// sensor finds when it wakes lies 50 l below the one it left. That is a drain, listed across the
// hole in the records (from the last record before it to the first after), and no fuel used. The
// same night's hole without a thief lists nothing.
TEST(TankFuel, ATheftInsideANightsHoleInTheRecordsIsListedAcrossIt) {
    for (const Sees sees : kBothWays)
        for (const double theft : {50.0, 0.0}) {
            SCOPED_TRACE(NameOf(sees) + (theft > 0 ? ", a theft" : ", nothing"));
            Story story;
            story.stand(30).drive(60, 20, 3).stand(600).dark(100, 300);
            if (theft > 0) story.pump(150, -theft, 6);
            story.drive(40, 20, 3).stand(30);
            const TankFuel found = Found(Record(story, 300, 2, 0.05), sees);
            EXPECT_TRUE(found.refuels.empty());
            EXPECT_NEAR(found.used(), story.burnt(), 0.03 * story.burnt());
            if (theft == 0) {
                EXPECT_TRUE(found.drains.empty());
                continue;
            }
            ASSERT_EQ(found.drains.size(), 1u);
            const FuelEvent& drain = found.drains[0];
            EXPECT_NEAR(drain.volume, theft, 3.0);
            ASSERT_TRUE(drain.acrossHole());
            // The stand begins at minute 90 and goes dark from its minute 100 to 400.
            EXPECT_NEAR(Minutes(drain.holeStart), 188, 0.01);
            EXPECT_NEAR(Minutes(drain.holeEnd), 490, 0.01);
            EXPECT_LE(drain.start, drain.holeStart);
            EXPECT_GE(drain.end, drain.holeEnd);
        }
}

// A loose contact makes the sensor write 0 for a record between two quiet ones, and full scale for
// three records later: no refuelling, no drain, and the fuel used as without them.
TEST(TankFuel, WildRecordsMakeNoEventAndUseNoFuel) {
    for (const Sees sees : kBothWays) {
        SCOPED_TRACE(NameOf(sees));
        const auto story = [](bool wild) {
            Story s;
            s.stand(30).drive(60, 20, 3).stand(120);
            if (wild) s.wild(40, 0).wild(80, 600).wild(82, 600).wild(84, 600);
            s.drive(40, 20, 3);
            if (wild) s.wild(20, 0);
            s.stand(30);
            return s;
        };
        const TankFuel clean = Found(Record(story(false), 300, 2, 0.05), sees);
        const TankFuel found = Found(Record(story(true), 300, 2, 0.05), sees);
        EXPECT_TRUE(found.refuels.empty());
        EXPECT_TRUE(found.drains.empty());
        EXPECT_NEAR(found.used(), clean.used(), 0.005 * clean.used());
    }
}

// A sensor that restarts in a trip leaves a hole of minutes in its records, across which a lorry
// on a calm road burnt 20 l: driving, not an event, and the fuel burnt is used.
TEST(TankFuel, ARestartInATripCostsNothing) {
    for (const Sees sees : kBothWays) {
        SCOPED_TRACE(NameOf(sees));
        Story story;
        story.stand(30).drive(120, 60, 1.5).dark(40, 20).stand(60).drive(60, 60, 1.5).dark(10, 16);
        story.stand(30);
        const TankFuel found = Found(Record(story, 300, 2, 0.05), sees);
        EXPECT_TRUE(found.refuels.empty());
        EXPECT_TRUE(found.drains.empty());
        EXPECT_NEAR(found.used(), story.burnt(), 0.03 * story.burnt());
    }
}

// A small tank behind an engine that burns 57 l/h is refuelled on arrival at most of its stops:
// those steps are events, and must not pass for the noise of the vehicle's arrivals, which every
// refuelling on arrival would then have to stand out of.
TEST(TankFuel, AThirstyVehicleRefuelledOnMostArrivalsHasEveryRefuellingListed) {
    Story story;
    story.stand(60);
    for (int stop = 0; stop < 9; ++stop) {
        story.drive(60, 57, 3).stand(40);
        if (stop % 3 != 2) story.pump(1, 60, 30);
    }
    story.drive(60, 57, 3).stand(30);
    const TankFuel found = Found(Record(story, 150, 2, 0.05), Sees::kMovement);
    // Found, each of them; a trip burning a litre a minute makes the arrival level less sure.
    ExpectFindings(found, story.truth(), 12, 10.0);
}

// A vehicle whose parking places tilt the level by up to 10 l either way arrives with a level
// known to no better than that, so a theft of 22 l right after arrival does not stand out of
// the tilt by itself. The level the next trip sets off with, free of the tilt, proves it; at
// the tilted places it gives the litres back, and nothing is listed there.
TEST(TankFuel, ATheftRightAfterArrivalIsProvedByTheLevelTheNextTripSetsOffWith) {
    Story story;
    story.stand(20);
    for (const double tilt : {-10.0, 10.0, -8.0, 9.0, -9.0, 10.0, -10.0, 8.0})
        story.drive(40, 20, 2).stand(60, tilt);
    story.drive(40, 20, 2).stand(60).pump(1, -22, 8).drive(40, 20, 2).stand(20);
    const Recorded r = ThroughTheChain(Record(story, 400), 9);
    const TankFuel found = AnalyseTank(r.levels, r.times, r.movement, FuelSettings{});
    ExpectFindings(found, story.truth(), 7, 3.0);
}

// A big tank on a rough road sloshes by up to 20 l either way at every record while the vehicle
// drives. Between its long runs it makes errands of ten minutes: five records, too few to tell a
// line's fall from its sloshing, so the level a line through them arrives with is known to some
// 15 l only. Its long runs show how fast its engine burns; read along that fall, the errand's
// five records give its arrival level well enough that a thief's 30 l right after one errand
// stand out, and the other errands' arrivals stay quiet.
TEST(TankFuel, AShortErrandArrivesAlongTheVehiclesUsualFall) {
    Story story;
    story.stand(30);
    for (int day = 0; day < 8; ++day) {
        story.drive(90, 40, 20).stand(40);
        story.drive(10, 40, 20).stand(50);
        if (day == 5) story.pump(1, -30, 15);
    }
    story.drive(60, 40, 20).stand(30);
    const TankFuel found = Found(Record(story, 800, 2, 0.05), Sees::kMovement);
    ExpectFindings(found, story.truth(), 9, 3.0);
}

TEST(TankFuel, WithoutMovementAStopTheftIsFoundFromTheLevelsAlone) {
    Story story;
    story.stand(60).pump(20, -30, 6).stand(60).pump(30, 100, 30).stand(60);
    // A sensor without a ride archive: no movement at all.
    Recorded r = Record(story, 150);
    const TankFuel found = AnalyseTank(r.levels, r.times, {}, FuelSettings{});
    ExpectFindings(found, story.truth(), 3);
}

// Two tanks of one vehicle, each with a sensor of its own, and their sum: the engine draws on
// both, a thief empties a can's worth from one, the pump fills one after the other. The sum uses
// what the two used, lists the theft as it was and the refuelling as one of both volumes.
TEST(TankFuel, ASumOfTwoTanksAddsUp) {
    Story left, right;
    left.stand(30)
        .drive(90, 12, 3)
        .stand(60)
        .pump(1, -30, 8)
        .drive(60, 12, 3)
        .stand(60)
        .pump(5, 120, 40)
        .drive(30, 12, 3)
        .stand(30);
    right.stand(30)
        .drive(90, 8, 3)
        .stand(60)
        .drive(60, 8, 3)
        .stand(60)
        .pump(10, 80, 40)
        .drive(30, 8, 3)
        .stand(30);
    std::vector<TankFuel> tanks;
    for (const Story* story : {&left, &right}) {
        const Recorded r = Record(*story, 100);
        tanks.push_back(AnalyseTank(r.levels, r.times, r.movement, FuelSettings{}));
    }
    const TankFuel* both[] = {&tanks[0], &tanks[1]};
    std::vector<Truth> truth = left.truth();
    truth.insert(truth.end(), right.truth().begin(), right.truth().end());
    std::sort(truth.begin(), truth.end(),
              [](const Truth& a, const Truth& b) { return a.start < b.start; });
    const double burnt = left.burnt() + right.burnt();

    const TankFuel sum = CombineTankFuels(both);
    ExpectFindings(sum, Merged(truth), 4);
    EXPECT_NEAR(sum.used(), burnt, std::max(2.0, 0.03 * burnt));
    EXPECT_NEAR(sum.used(), tanks[0].used() + tanks[1].used(), 1e-9);
    EXPECT_NEAR(sum.usedBetween(At(0), At(200)),
                tanks[0].usedBetween(At(0), At(200)) + tanks[1].usedBetween(At(0), At(200)), 1e-9);

    // Their mean: half of every volume.
    const TankFuel mean = CombineTankFuels(both, 2);
    ASSERT_EQ(mean.refuels.size(), 1u);
    EXPECT_NEAR(mean.refuels[0].volume, sum.refuels[0].volume / 2, 1e-9);
    EXPECT_NEAR(mean.used(), sum.used() / 2, 1e-9);
}

TEST(TankFuel, ThresholdsKeepTheirMeaning) {
    Story story;
    story.drive(30).stand(120).pump(10, -14, 7).pump(60, 14, 30).pump(90, -20, 7);
    const Recorded r = Record(story, 150);
    FuelSettings s;  // 15 l either way: the 14 l changes are below both thresholds
    TankFuel found = AnalyseTank(r.levels, r.times, r.movement, s);
    EXPECT_TRUE(found.refuels.empty());
    ASSERT_EQ(found.drains.size(), 1u);
    EXPECT_NEAR(found.drains[0].volume, 20, 1.5);

    s.down = 10;
    s.up = 10;
    found = AnalyseTank(r.levels, r.times, r.movement, s);
    EXPECT_EQ(found.refuels.size(), 1u);
    EXPECT_EQ(found.drains.size(), 2u);

    // A drain slower than RDown is use: 20 l in three minutes is 400 l/h.
    s = FuelSettings{};
    s.rdown = 500;
    found = AnalyseTank(r.levels, r.times, r.movement, s);
    EXPECT_TRUE(found.drains.empty());
}

// The tabs tell one story: the consumption with the drains less the one without is the sum of
// the drains listed, and the trips and stops share the consumption out between them.
TEST(TankFuel, TheTabsAgree) {
    Story story;
    story.stand(30)
        .drive(90, 22, 4)
        .stand(45)
        .pump(1, -30, 10)
        .drive(60, 18, 4)
        .stand(40, 3, 2)
        .pump(10, 120, 40)
        .drive(50, 20, 4)
        .stand(300)
        .pump(200, -45, 9);
    const Recorded r = Record(story, 120);
    const TankFuel tank = AnalyseTank(r.levels, r.times, r.movement, FuelSettings{});
    ASSERT_EQ(tank.drains.size(), 2u);

    const Consumption c = FuelFindingsOf(tank, r.times).consumption;
    EXPECT_DOUBLE_EQ(c.drains, tank.drains[0].volume + tank.drains[1].volume);
    EXPECT_NEAR(c.consumption, story.burnt(), 2.0);

    const double shared =
        MeasureTripsAndStops(r.levels, r.movement, r.times, FuelSettings{}, &tank).fuel();
    EXPECT_NEAR(shared, c.consumption, 1e-9);
    const TripsAndStops cut = FindTripsAndStops(r.movement, r.times);
    ASSERT_EQ(cut.stops.size(), 4u);
    // The stop with the theft after arrival used nothing: the 30 l theft is not its consumption,
    // whatever the sloshing of the trip before it leaves over.
    EXPECT_LT(tank.usedBetween(cut.stops[1].start, cut.stops[1].end), 3.0);
}

}  // namespace
}  // namespace tv::analysis
