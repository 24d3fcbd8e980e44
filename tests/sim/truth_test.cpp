// The simulator's truth against the records its sensors hold: what the world says happened must be
// what a level sensor in that tank would have shown, and the tank's physics must look like a real
// tank's in the records. The records are read back as the program reads them (raw level through
// the calibration table), never by redoing the generator's arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "core/digest.h"
#include "radio/frame.h"
#include "sim/generator.h"
#include "sim/sim_fixture.h"

namespace tv::sim::test {
namespace {

constexpr uint32_t kTank = 400401;
constexpr uint32_t kSecondTank = 400402;

int64_t Minute(int day, int hour, int minute = 0) {
    return MinuteOf(At(day, hour, minute));
}

int TimeOfDay(int64_t minute) {
    return static_cast<int>(minute % 1440);
}

// A fuel sensor of the data code in tank 1 or 2, recording every minute into rings that hold the
// whole run.
SensorConfig TankSensor(uint8_t code, uint32_t serial, int tank,
                        std::vector<CalibrationPoint> table) {
    auto sensor = tv::test::SimSensor(code, serial, 1);
    sensor.intervalMin = 1;
    sensor.capacity = {{1, 60000}};
    if (code == 15) sensor.capacity[2] = 60000;
    sensor.tank = tank;
    sensor.calibration = std::move(table);
    return sensor;
}

// One vehicle with one fuel sensor (full, or level-only with code 14) behind the table of a lying
// cylinder: the level is read back through a non-linear table.
Fleet OneTank(const VehicleSettings& vehicle, uint64_t seed, uint8_t code = 15) {
    Fleet f;
    f.seed = seed;
    f.start = At(1, 0);
    ObjectConfig o;
    o.name = "Бак";
    o.channel = 1;
    o.vehicle = vehicle;
    o.sensors = {
        TankSensor(code, kTank, 1, TankTable(TankShape::kLyingCylinder, vehicle.tankLiters))};
    f.objects = {o};
    return f;
}

// The vehicle with two tanks of 200 and 100 litres, a full sensor in the first and a level-only
// one in the second, each behind its own tank's table. It drives a lot, to be refuelled often.
Fleet TwoTanks(VehicleSettings vehicle, uint64_t seed) {
    vehicle.tankLiters = 200.0;
    vehicle.secondTankLiters = 100.0;
    vehicle.driveLitersPerHour = 27.0;
    Fleet f = OneTank(vehicle, seed);
    f.objects[0].sensors.push_back(
        TankSensor(14, kSecondTank, 2, TankTable(TankShape::kLinear, vehicle.secondTankLiters)));
    return f;
}

// The level records of a fuel sensor as the program reads them: raw tenths through the table,
// back to litres, by record stamp; and the temperature byte beside each.
struct Levels {
    std::map<int64_t, double> liters;
    std::map<int64_t, int> temperature;

    std::optional<double> at(int64_t minute) const {
        const auto it = liters.find(minute);
        if (it == liters.end()) return std::nullopt;
        return it->second;
    }
    // The mean of the levels from `from` to `to`.
    double mean(int64_t from, int64_t to) const {
        double sum = 0;
        int n = 0;
        for (auto it = liters.lower_bound(from); it != liters.end() && it->first <= to; ++it)
            sum += it->second, ++n;
        return n ? sum / n : NAN;
    }
    double meanTemperature(int64_t from, int64_t to) const {
        double sum = 0;
        int n = 0;
        for (auto it = temperature.lower_bound(from); it != temperature.end() && it->first <= to;
             ++it)
            sum += it->second, ++n;
        return n ? sum / n : NAN;
    }
};

double LitersForRaw(const std::vector<CalibrationPoint>& table, double raw) {
    for (size_t i = 1; i < table.size(); ++i) {
        const auto& a = table[i - 1];
        const auto& b = table[i];
        if (raw <= b.raw || i + 1 == table.size())
            return a.liter + (raw - a.raw) / (b.raw - a.raw) * (b.liter - a.liter);
    }
    return NAN;
}

int64_t RecordMinute(const std::vector<uint8_t>& r) {
    return MinuteOf(*core::EncodeDateTime({2000 + r[4], r[3], r[2], r[1], r[0] & 0x7F, 0, 0}));
}

Levels ReadLevels(const Reader& reader, const Fleet& fleet, uint32_t serial) {
    std::vector<CalibrationPoint> table;
    for (const auto& o : fleet.objects)
        for (const auto& s : o.sensors)
            if (s.serial == serial) table = s.calibration;
    Levels out;
    for (const auto& r : reader.ringRecords(serial, 1)) {
        const int64_t m = RecordMinute(r);
        out.liters[m] = LitersForRaw(table, radio::GetU16(r, 5) / 10.0);
        out.temperature[m] = static_cast<int8_t>(r[7]);
    }
    return out;
}

std::vector<TruthRecord> OfKind(const std::vector<TruthRecord>& truth, TruthKind kind) {
    std::vector<TruthRecord> out;
    for (const auto& t : truth)
        if (t.kind == kind) out.push_back(t);
    return out;
}

// The trip or stop that holds the event.
const TruthRecord* Holding(const std::vector<TruthRecord>& truth, const TruthRecord& e) {
    for (const auto& t : truth)
        if ((t.kind == TruthKind::kTrip || t.kind == TruthKind::kStop) && t.start <= e.start &&
            e.end <= t.end)
            return &t;
    return nullptr;
}

// Every new physics switched on, but none that blurs the level: the truth must show in the
// records to a tenth of a litre or two.
VehicleSettings BusyButStill() {
    VehicleSettings v;
    v.drainChance = 0.0;  // every drain is a theft
    v.shortTripShare = 0.3;
    v.idleStopShare = 0.3;
    v.pumpLitersPerMinute[0] = 20.0;
    v.pumpLitersPerMinute[1] = 50.0;
    v.refuelPauseChance = 0.5;
    v.theftChance = 0.3;
    return v;
}

// The noise of two readings of the level, and a little more.
constexpr double kReadingSlack = 0.3;

TEST(Truth, EveryChangeOfTheTankShowsInTheRecords) {
    struct Case {
        const char* name;
        VehicleSettings vehicle;
        bool twoTanks;  // then each sensor's truth is its own tank's
    };
    VehicleSettings old;
    old.drainChance = 0.2;  // the fast drains of old fleets are in the truth too
    for (const auto& c : {Case{"thefts, pumps, idling, short trips", BusyButStill(), false},
                          Case{"an old fleet's vehicle", old, false},
                          Case{"two tanks with thefts and pumps", BusyButStill(), true},
                          Case{"two tanks of an old fleet", old, true}}) {
        SCOPED_TRACE(c.name);
        const Fleet fleet = c.twoTanks ? TwoTanks(c.vehicle, 21) : OneTank(c.vehicle, 21);
        const Reader reader(fleet, At(11, 0));
        const double idlePerMinute = c.vehicle.idleLitersPerHour / 60.0;
        for (const auto& sensor : fleet.objects[0].sensors) {
            SCOPED_TRACE(sensor.serial);
            const Levels levels = ReadLevels(reader, fleet, sensor.serial);
            const auto truth = reader.truth(sensor.serial);
            int checked = 0;
            for (const auto& t : truth) {
                const auto before = levels.at(t.start), after = levels.at(t.end);
                if (!before || !after) continue;  // the first stop began before the first record
                const double fall = *before - *after;
                const double minutes = static_cast<double>(t.end - t.start);
                const auto name = kTruthKindNames[static_cast<size_t>(t.kind)];
                SCOPED_TRACE(std::string(name) + " from " + core::DatiText(t.start / 1440.0));
                switch (t.kind) {
                    case TruthKind::kTrip:
                        EXPECT_NEAR(fall, t.liters, kReadingSlack);
                        break;
                    case TruthKind::kStop: {
                        // Burnt, plus what was taken, less what was put in during the stop.
                        double flows = 0;
                        for (const auto& e : truth)
                            if (e.start >= t.start && e.end <= t.end)
                                flows += e.kind == TruthKind::kDrain    ? e.liters
                                         : e.kind == TruthKind::kRefuel ? -e.liters
                                                                        : 0.0;
                        EXPECT_NEAR(fall, t.liters + flows, kReadingSlack);
                        break;
                    }
                    case TruthKind::kDrain:
                        // The engine may run meanwhile (a theft while idling or on arrival).
                        EXPECT_GE(fall, t.liters - kReadingSlack);
                        EXPECT_LE(fall, t.liters + idlePerMinute * minutes + kReadingSlack);
                        break;
                    case TruthKind::kRefuel:
                        EXPECT_LE(-fall, t.liters + kReadingSlack);
                        EXPECT_GE(-fall, t.liters - idlePerMinute * minutes - kReadingSlack);
                        break;
                    case TruthKind::kEvents:
                    case TruthKind::kHole:
                    case TruthKind::kWild:
                        break;
                }
                ++checked;
            }
            EXPECT_GT(OfKind(truth, TruthKind::kDrain).size(), c.twoTanks ? 1u : 3u);
            EXPECT_GT(OfKind(truth, TruthKind::kRefuel).size(), 1u);
            EXPECT_GT(checked, 150);
        }
    }
}

TEST(Truth, TheftsComeWhereTheyArePlacedAndFitTheirStops) {
    VehicleSettings v = BusyButStill();
    const Fleet fleet = OneTank(v, 5);
    const Reader reader(fleet, At(21, 0));
    const auto truth = reader.truth(kTank);
    std::map<std::string, int> places;
    for (const auto& theft : OfKind(truth, TruthKind::kDrain)) {
        SCOPED_TRACE(core::DatiText(theft.start / 1440.0));
        const auto* stop = Holding(truth, theft);
        ASSERT_NE(stop, nullptr) << "a theft outside any stop";
        ASSERT_EQ(stop->kind, TruthKind::kStop);
        EXPECT_LT(theft.end, stop->end) << "the vehicle left while the thief was at work";
        const double minutes = static_cast<double>(theft.end - theft.start);
        EXPECT_GE(theft.liters, v.theftLiters[0] / 2);
        EXPECT_LE(theft.liters, v.theftLiters[1] + 1e-9);
        // Whole minutes at the thief's rate, the last one perhaps short.
        EXPECT_LE(theft.liters / minutes, v.theftLitersPerMinute[1] + 1e-9);
        EXPECT_GT(theft.liters / (minutes - 1 + 1e-9), v.theftLitersPerMinute[0] - 1e-9);

        const int64_t intoStop = theft.start - stop->start;
        const int startsAt = TimeOfDay(theft.start), endsAt = TimeOfDay(theft.end);
        const bool idling =
            std::abs(stop->liters - v.idleLitersPerHour / 60.0 *
                                        static_cast<double>(stop->end - stop->start)) < 1e-6;
        if (intoStop <= 2)
            ++places["arrival"];
        else if ((startsAt >= 21 * 60 || startsAt < 6 * 60) && endsAt < 6 * 60)
            ++places["night"];
        else if (idling)
            ++places["idling"];
        else
            ++places["middle"];
    }
    for (const char* place : kTheftPlaceNames) EXPECT_GT(places[place], 0) << place;
}

TEST(Truth, TripsAndStopsBurnWhatTheTankLosesBesidesRefuelsAndDrains) {
    struct Case {
        const char* name;
        VehicleSettings vehicle;
    };
    VehicleSettings dry = BusyButStill();
    dry.refuelBelow = 0.0;  // never refuelled: the tank runs dry and the engine gets nothing more
    dry.driveLitersPerHour = 60.0;
    VehicleSettings rough;
    ApplyRoad(rough, Road::kRough);
    rough.drainChance = 0.1;
    VehicleSettings twoTanks = rough;
    twoTanks.secondTankLiters = 120.0;
    VehicleSettings twoDry = dry;
    twoDry.secondTankLiters = 50.0;
    for (const auto& c :
         {Case{"a rough road", rough}, Case{"a tank run dry", dry},
          Case{"two tanks on a rough road", twoTanks}, Case{"two tanks run dry", twoDry}}) {
        SCOPED_TRACE(c.name);
        VehicleWorld world(c.vehicle, 77);
        const int tanks = world.tankCount();
        ASSERT_EQ(tanks, c.vehicle.secondTankLiters > 0 ? 2 : 1);
        double startFuel[2] = {world.fuelLiters(1), world.fuelLiters(2)};
        std::vector<WorldEvent> events;
        for (int64_t m = Minute(1, 0) + 1; m <= Minute(15, 0); ++m) {
            world.step(m);
            events.insert(events.end(), world.endedNow().begin(), world.endedNow().end());
        }
        const auto lasting = world.lasting();
        events.insert(events.end(), lasting.begin(), lasting.end());

        // Each tank: what it lost is what the engine burnt from it and what was taken out of it,
        // less what was put into it.
        double burnt[2] = {}, drained[2] = {}, refuelled[2] = {};
        std::vector<WorldEvent> segments;
        for (const auto& e : events) {
            if (e.kind == TruthKind::kTrip || e.kind == TruthKind::kStop) {
                segments.push_back(e);
                EXPECT_NEAR(e.litersByTank[0] + e.litersByTank[1], e.liters, 1e-9);
                for (int t = 0; t < 2; ++t) burnt[t] += e.litersByTank[t];
                continue;
            }
            if (e.kind != TruthKind::kDrain && e.kind != TruthKind::kRefuel) continue;
            ASSERT_TRUE(e.tank >= 1 && e.tank <= tanks) << e.tank;
            (e.kind == TruthKind::kDrain ? drained : refuelled)[e.tank - 1] += e.liters;
        }
        for (int t = 0; t < tanks; ++t) {
            SCOPED_TRACE(t + 1);
            EXPECT_NEAR(startFuel[t] - world.fuelLiters(t + 1),
                        burnt[t] + drained[t] - refuelled[t], 1e-6);
            if (c.vehicle.refuelBelow > 0) {
                EXPECT_GT(drained[t], 0);
                EXPECT_GT(refuelled[t], 0);
            } else {
                EXPECT_EQ(world.fuelLiters(t + 1), 0.0);
            }
        }
        if (tanks == 1) {
            EXPECT_EQ(burnt[1], 0.0);
        }

        // One after the other, from the first minute to the last, nothing left out.
        std::sort(segments.begin(), segments.end(),
                  [](const auto& a, const auto& b) { return a.start < b.start; });
        int64_t reached = Minute(1, 0);
        TruthKind before = TruthKind::kTrip;  // the world starts standing
        for (const auto& s : segments) {
            EXPECT_EQ(s.start, reached) << "a gap or an overlap between trips and stops";
            EXPECT_NE(s.kind, before) << "two trips or two stops in a row";
            reached = s.end;
            before = s.kind;
        }
        EXPECT_EQ(reached, Minute(15, 0));
    }
}

// How much the level jumps about from one record to the next beyond a steady rise or fall: the
// mean of |L(t−1) − 2 L(t) + L(t+1)| over records inside the trips or inside the stops (after
// `settle` minutes of each, and away from refuels and drains).
struct Jitter {
    double moving = 0, standing = 0;
};
Jitter MeasureJitter(const Levels& levels, const std::vector<TruthRecord>& truth, int settle) {
    double sums[2] = {}, counts[2] = {};
    for (const auto& t : truth) {
        if (t.kind != TruthKind::kTrip && t.kind != TruthKind::kStop) continue;
        const bool moving = t.kind == TruthKind::kTrip;
        for (int64_t m = t.start + 2 + (moving ? 0 : settle); m + 2 <= t.end; ++m) {
            bool flowing = false;
            for (const auto& e : truth)
                flowing =
                    flowing || ((e.kind == TruthKind::kDrain || e.kind == TruthKind::kRefuel) &&
                                e.start <= m + 1 && m - 1 <= e.end);
            const auto a = levels.at(m - 1), b = levels.at(m), c = levels.at(m + 1);
            if (flowing || !a || !b || !c) continue;
            sums[moving] += std::abs(*a - 2 * *b + *c);
            ++counts[moving];
        }
    }
    return {counts[1] ? sums[1] / counts[1] : NAN, counts[0] ? sums[0] / counts[0] : NAN};
}

TEST(TankPhysics, ARoughRoadShakesTheLevelWhileMovingAndLetsItSettleAfter) {
    // The level-only sensors see the same tank as the full ones.
    for (const uint8_t code : {15, 14}) {
        SCOPED_TRACE(int{code});
        std::map<int, Jitter> jitter;
        for (const Road road : {Road::kCalm, Road::kRough}) {
            VehicleSettings v;
            ApplyRoad(v, road);
            const Fleet fleet = OneTank(v, 3, code);
            const Reader reader(fleet, At(5, 0));
            jitter[static_cast<int>(road)] = MeasureJitter(
                ReadLevels(reader, fleet, kTank), reader.truth(kTank), v.sloshSettleMinutes);
        }
        const Jitter calm = jitter[static_cast<int>(Road::kCalm)];
        const Jitter rough = jitter[static_cast<int>(Road::kRough)];
        SCOPED_TRACE(testing::Message() << "calm " << calm.moving << " / " << calm.standing
                                        << ", rough " << rough.moving << " / " << rough.standing);
        // Standing, both tanks are still: what is left is the sensor's own noise and the warmth.
        EXPECT_LT(rough.standing, 0.3);
        EXPECT_GT(rough.moving, 10 * rough.standing);
        EXPECT_GT(rough.moving, 3 * calm.moving);
        EXPECT_GT(calm.moving, 3 * calm.standing);
    }
}

TEST(TankPhysics, SlowSloshHoldsTheLevelOffForMinutesWithinItsAmplitude) {
    // The same vehicle twice, the second without any slosh: the same trips, the same fuel and the
    // same sensor noise, so that the records' differences are the slosh the first one caught.
    struct Case {
        const char* name;
        double white, slow;
        bool correlated;
    };
    for (const auto& c :
         {Case{"slow", 0.0, 5.0, true}, Case{"white", 5.0 * std::sqrt(3.0), 0.0, false}}) {
        SCOPED_TRACE(c.name);
        VehicleSettings v;
        v.drainChance = 0.0;
        v.sloshSettleMinutes = 3;
        VehicleSettings sloshing = v;
        sloshing.sloshLiters = c.white;  // white: evenly within ±white, a deviation of white / √3
        sloshing.slowSloshLiters = c.slow;
        sloshing.slowSloshMinutes = 8.0;
        const Fleet still = OneTank(v, 14, 14), shaken = OneTank(sloshing, 14, 14);
        const Reader stillReader(still, At(6, 0)), shakenReader(shaken, At(6, 0));
        const Levels level = ReadLevels(stillReader, still, kTank);
        const Levels shakenLevel = ReadLevels(shakenReader, shaken, kTank);
        const auto truth = stillReader.truth(kTank);
        ASSERT_EQ(truth.size(), shakenReader.truth(kTank).size()) << "another world";

        double squares = 0, steps = 0, products = 0, largest = 0, settled = 0;
        int n = 0, pairs = 0;
        for (const auto& t : truth) {
            if (t.kind == TruthKind::kStop) {
                // Standing still once the slosh has settled.
                for (int64_t m = t.start + v.sloshSettleMinutes + 2; m < t.end; ++m)
                    if (level.at(m) && shakenLevel.at(m))
                        settled = std::max(settled, std::abs(*shakenLevel.at(m) - *level.at(m)));
                continue;
            }
            if (t.kind != TruthKind::kTrip) continue;
            std::optional<double> before;
            for (int64_t m = t.start + 1; m <= t.end; ++m) {
                if (!level.at(m) || !shakenLevel.at(m)) continue;
                const double offset = *shakenLevel.at(m) - *level.at(m);
                squares += offset * offset;
                largest = std::max(largest, std::abs(offset));
                ++n;
                if (before) {
                    steps += (offset - *before) * (offset - *before);
                    products += offset * *before;
                    ++pairs;
                }
                before = offset;
            }
        }
        ASSERT_GT(pairs, 1000);
        const double spread = std::sqrt(squares / n), step = std::sqrt(steps / pairs);
        const double correlation = products / pairs / (squares / n);
        SCOPED_TRACE(testing::Message() << "spread " << spread << ", step " << step
                                        << ", correlation " << correlation);
        // A short trip ends before its slosh is full grown: the spread is a little under 5 l.
        EXPECT_GT(spread, 3.5);
        EXPECT_LT(spread, 5.5);
        EXPECT_LT(largest, 5 * 5.0);
        EXPECT_LT(settled, kReadingSlack);
        if (c.correlated) {
            // Over an 8-minute correlation time a minute keeps e^(−1/8) of the offset.
            EXPECT_GT(correlation, 0.75);
            EXPECT_LT(step, 0.6 * spread);
        } else {
            EXPECT_LT(std::abs(correlation), 0.2);
            EXPECT_GT(step, 1.2 * spread);
        }
    }
}

TEST(TankPhysics, EachParkingPlaceTiltsTheLevelForTheWholeStop) {
    struct Case {
        double tilt;
        uint8_t code;
    };
    for (const auto [tilt, code] : {Case{0.0, 15}, Case{4.0, 15}, Case{4.0, 14}}) {
        SCOPED_TRACE(testing::Message() << tilt << " l, code " << int{code});
        VehicleSettings v;
        v.tiltLiters = tilt;
        v.drainChance = 0.0;
        const Fleet fleet = OneTank(v, 8, code);
        const Reader reader(fleet, At(8, 0));
        const Levels levels = ReadLevels(reader, fleet, kTank);
        const auto truth = reader.truth(kTank);
        // Over a trip the level changes by the fuel burnt and by the change of tilt from the
        // place left to the place reached (read a minute into the stop, once the vehicle stands).
        std::vector<double> tiltChanges;
        for (const auto& trip : OfKind(truth, TruthKind::kTrip)) {
            const auto left = levels.at(trip.start), reached = levels.at(trip.end + 1);
            if (!left || !reached) continue;
            tiltChanges.push_back(*reached - *left + trip.liters + v.idleLitersPerHour / 60.0);
        }
        ASSERT_GT(tiltChanges.size(), 20u);
        double largest = 0, squares = 0;
        for (double d : tiltChanges) {
            largest = std::max(largest, std::abs(d));
            squares += d * d;
        }
        const double spread = std::sqrt(squares / tiltChanges.size());
        EXPECT_LE(largest, 2 * tilt + kReadingSlack);
        // Two offsets drawn evenly within ±tilt differ by 0.8 × tilt on average (rms).
        if (tilt > 0) {
            EXPECT_GT(spread, 0.5 * tilt);
        }

        // Within a stop the tilt holds: the level falls only by what the engine burns.
        for (const auto& stop : OfKind(truth, TruthKind::kStop)) {
            if (stop.end - stop.start < 10) continue;
            bool flows = false;
            for (const auto& e : truth)
                flows = flows || ((e.kind == TruthKind::kRefuel || e.kind == TruthKind::kDrain) &&
                                  e.start >= stop.start && e.end <= stop.end);
            const auto first = levels.at(stop.start + 1), last = levels.at(stop.end);
            if (flows || !first || !last) continue;
            EXPECT_NEAR(*first - *last, stop.liters, kReadingSlack + v.idleLitersPerHour / 60.0);
        }
    }
}

TEST(TankPhysics, TheFuelWarmsLaterThanTheAirAndTheLevelSwellsWithIt) {
    // Two vehicles of the same fleet, one with the fuel's warmth modelled; on that one a
    // level-only sensor beside the full one.
    VehicleSettings still;
    still.drainChance = 0.0;
    VehicleSettings thermal = still;
    thermal.thermalLagMinutes = 180.0;
    Fleet fleet = OneTank(thermal, 4);
    ObjectConfig plain = fleet.objects[0];
    plain.channel = 2;
    plain.vehicle = still;
    plain.sensors[0].serial = kTank + 1;
    fleet.objects.push_back(plain);
    fleet.objects[0].sensors.push_back(
        TankSensor(14, kTank + 2, 1, fleet.objects[0].sensors[0].calibration));
    const Reader reader(fleet, At(8, 0));

    for (const uint32_t serial : {kTank, kTank + 2, kTank + 1}) {
        const bool modelled = serial != kTank + 1;
        SCOPED_TRACE(serial);
        const Levels levels = ReadLevels(reader, fleet, serial);
        const auto truth = reader.truth(serial);

        // The temperature byte over the days: the fuel's curve is flatter and later than the air's
        // (the probe without the model reads the air, warmest at 15:00).
        std::vector<double> byHour(24, 0.0), perHour(24, 0.0);
        for (const auto& [m, t] : levels.temperature) {
            byHour[TimeOfDay(m) / 60] += t;
            ++perHour[TimeOfDay(m) / 60];
        }
        for (int h = 0; h < 24; ++h) byHour[h] /= perHour[h];
        const auto warmest = std::max_element(byHour.begin(), byHour.end()) - byHour.begin();
        const double swing = *std::max_element(byHour.begin(), byHour.end()) -
                             *std::min_element(byHour.begin(), byHour.end());
        if (modelled) {
            EXPECT_GE(warmest, 16);
            EXPECT_LE(warmest, 19);
            EXPECT_LT(swing, 12.0);
        } else {
            EXPECT_GE(warmest, 14);
            EXPECT_LE(warmest, 15);
            EXPECT_GT(swing, 12.5);
        }

        // Through a night's parking the engine is off: the level moves only with the fuel's
        // temperature, by 0.00083 of the volume per degree the probe reports.
        int nights = 0;
        for (int day = 1; day < 8; ++day) {
            const int64_t from = Minute(day, 22), to = Minute(day + 1, 3);
            const auto stops = OfKind(truth, TruthKind::kStop);
            if (std::none_of(stops.begin(), stops.end(), [&](const TruthRecord& stop) {
                    return stop.start <= from - 20 && to + 20 <= stop.end;
                }))
                continue;  // still driving at ten
            const double level = levels.mean(from - 10, from + 10);
            const double fall = level - levels.mean(to - 10, to + 10);
            const double cooling = levels.meanTemperature(from - 10, from + 10) -
                                   levels.meanTemperature(to - 10, to + 10);
            SCOPED_TRACE(core::DatiText(from / 1440.0));
            if (modelled) {
                EXPECT_GT(cooling, 1.0);
                EXPECT_NEAR(fall, level * kDieselExpansionPerDegree * cooling, 0.15);
                EXPECT_GT(fall, 0.2);
            } else {
                EXPECT_NEAR(fall, 0.0, 0.1);
            }
            ++nights;
        }
        EXPECT_GE(nights, 4);
    }
}

TEST(TankPhysics, APumpFillsAtItsRateAndAPauseShowsAsAFlatStep) {
    for (const double pause : {0.0, 1.0}) {
        SCOPED_TRACE(pause);
        VehicleSettings v;
        v.drainChance = 0.0;
        v.pumpLitersPerMinute[0] = 20.0;
        v.pumpLitersPerMinute[1] = 40.0;
        v.refuelPauseChance = pause;
        v.driveLitersPerHour = 40.0;  // refuels every day or so
        const Fleet fleet = OneTank(v, 12);
        const Reader reader(fleet, At(10, 0));
        const Levels levels = ReadLevels(reader, fleet, kTank);
        const auto refuels = OfKind(reader.truth(kTank), TruthKind::kRefuel);
        ASSERT_GE(refuels.size(), 4u);
        for (const auto& r : refuels) {
            SCOPED_TRACE(core::DatiText(r.start / 1440.0));
            // Minute by minute: rises no faster than the pump, and flat minutes only in a pause
            // between two rises, not at either end.
            int flat = 0;
            for (int64_t m = r.start + 1; m <= r.end; ++m) {
                const double rise = *levels.at(m) - *levels.at(m - 1);
                EXPECT_LE(rise, v.pumpLitersPerMinute[1] + kReadingSlack);
                if (rise < 1.0) ++flat;
            }
            EXPECT_GT(*levels.at(r.start + 1) - *levels.at(r.start), 1.0);
            EXPECT_GT(*levels.at(r.end) - *levels.at(r.end - 1), 0.0);
            if (pause > 0) {
                EXPECT_GE(flat, 1);
                EXPECT_LE(flat, 4);
            } else {
                EXPECT_EQ(flat, 0);
            }
        }
    }
}

TEST(TankPhysics, TruthTimesAreEachSensorsOwnRecordStamps) {
    // A second tank sensor on the same vehicle, 7 minutes ahead: the same truth, 7 minutes later.
    Fleet fleet = OneTank(BusyButStill(), 30);
    auto ahead = fleet.objects[0].sensors[0];
    ahead.serial = kTank + 1;
    ahead.clockOffsetSec = 7 * 60;
    fleet.objects[0].sensors.push_back(ahead);
    const Reader reader(fleet, At(4, 0));
    const auto truth = reader.truth(kTank), later = reader.truth(kTank + 1);
    ASSERT_EQ(truth.size(), later.size());
    ASSERT_GT(truth.size(), 20u);
    const Levels levels = ReadLevels(reader, fleet, kTank + 1);
    for (size_t i = 0; i < truth.size(); ++i) {
        EXPECT_EQ(later[i].kind, truth[i].kind);
        EXPECT_EQ(later[i].start, truth[i].start + 7);
        EXPECT_EQ(later[i].end, truth[i].end + 7);
        EXPECT_EQ(later[i].liters, truth[i].liters);
    }
    // And those stamps are the ones its records carry.
    EXPECT_TRUE(levels.at(later.back().end).has_value());
}

TEST(Truth, AMonthOfSixteenVehiclesIsKeptWhole) {
    // What an accuracy run reads: 16 vehicles, each a full fuel sensor writing every two minutes
    // into rings large enough for the month, on a rough road.
    Fleet fleet;
    fleet.seed = 9;
    fleet.start = At(1, 0);
    for (int channel = 1; channel <= 16; ++channel) {
        ObjectConfig o;
        o.name = "Машина " + std::to_string(channel);
        o.channel = channel;
        ApplyRoad(o.vehicle, Road::kRough);
        auto tank = tv::test::SimSensor(15, 500000 + channel, 1);
        tank.capacity = {{1, 22000}, {2, 22000}};
        o.sensors = {tank};
        fleet.objects.push_back(o);
    }
    ASSERT_EQ(ValidateFleet(fleet), "");
    const Reader reader(fleet, At(31, 0));
    for (const auto& o : fleet.objects) {
        const uint32_t serial = o.sensors[0].serial;
        SCOPED_TRACE(serial);
        for (const uint8_t archive : {1, 2}) {
            const auto records = reader.ringRecords(serial, archive);
            ASSERT_EQ(records.size(), 30u * 720u) << "archive " << int(archive);
            EXPECT_LE(RecordMinute(records.front()), Minute(1, 0, 2));
            EXPECT_EQ(RecordMinute(records.back()), Minute(31, 0));
        }
        const auto truth = reader.truth(serial);
        int64_t reached = Minute(1, 0);
        int trips = 0, drains = 0, events = 0;
        for (const auto& t : truth) {
            if (t.kind == TruthKind::kTrip || t.kind == TruthKind::kStop) {
                EXPECT_EQ(t.start, reached);
                reached = t.end;
            }
            trips += t.kind == TruthKind::kTrip;
            drains += t.kind == TruthKind::kDrain;
            events += t.kind == TruthKind::kEvents;
        }
        EXPECT_EQ(reached, Minute(31, 0));
        EXPECT_GT(trips, 100);
        EXPECT_EQ(events, trips);
        EXPECT_GT(drains, 0);
    }
}

const TruthRecord* Overlapping(const std::vector<TruthRecord>& truth, TruthKind kind,
                               const TruthRecord& e) {
    for (const auto& t : truth)
        if (t.kind == kind && t.start < e.end && e.start < t.end) return &t;
    return nullptr;
}

TEST(TwoTanks, TheEngineBurnsFromBothByTheirSizeAndEachDrainTakesFromOne) {
    VehicleSettings v = BusyButStill();
    v.drainChance = 0.1;  // fast drains besides the thefts
    const Fleet fleet = TwoTanks(v, 17);
    const Reader reader(fleet, At(15, 0));
    const std::vector<TruthRecord> truth[] = {reader.truth(kTank), reader.truth(kSecondTank)};
    const Levels levels[] = {ReadLevels(reader, fleet, kTank),
                             ReadLevels(reader, fleet, kSecondTank)};

    // The same trips and stops, the fuel burnt shared 2 : 1 as the tanks' sizes while the second
    // has fuel to give.
    std::vector<TruthRecord> segments[2];
    for (int k = 0; k < 2; ++k)
        for (const auto& t : truth[k])
            if (t.kind == TruthKind::kTrip || t.kind == TruthKind::kStop) segments[k].push_back(t);
    ASSERT_EQ(segments[0].size(), segments[1].size());
    ASSERT_GT(segments[0].size(), 100u);
    for (size_t i = 0; i < segments[0].size(); ++i) {
        const auto &first = segments[0][i], &second = segments[1][i];
        SCOPED_TRACE(core::DatiText(first.start / 1440.0));
        EXPECT_EQ(first.kind, second.kind);
        EXPECT_EQ(first.start, second.start);
        EXPECT_EQ(first.end, second.end);
        if (levels[1].at(first.start).value_or(0) > 1.0 &&
            levels[1].at(first.end).value_or(0) > 1.0) {
            EXPECT_NEAR(first.liters, 2 * second.liters, 1e-9 * first.liters);
        }
    }

    // A theft or a fast drain is one tank's: in its sensor's truth and levels only. The other
    // tank's level loses no more than what the engine burns meanwhile.
    const double idlePerMinute = v.idleLitersPerHour / 60.0;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k + 1);
        const auto drains = OfKind(truth[k], TruthKind::kDrain);
        EXPECT_GT(drains.size(), 2u);
        for (const auto& d : drains) {
            SCOPED_TRACE(core::DatiText(d.start / 1440.0));
            EXPECT_EQ(Overlapping(truth[1 - k], TruthKind::kDrain, d), nullptr);
            const auto before = levels[1 - k].at(d.start), after = levels[1 - k].at(d.end);
            if (!before || !after) continue;
            EXPECT_GE(*before - *after, -kReadingSlack);
            EXPECT_LE(*before - *after,
                      idlePerMinute * static_cast<double>(d.end - d.start) + kReadingSlack);
        }
    }

    // A stop at the pump fills both, the second after the first.
    const auto refuels = OfKind(truth[0], TruthKind::kRefuel);
    const auto secondRefuels = OfKind(truth[1], TruthKind::kRefuel);
    ASSERT_GT(refuels.size(), 2u);
    EXPECT_EQ(secondRefuels.size(), refuels.size());
    for (const auto& first : refuels) {
        SCOPED_TRACE(core::DatiText(first.start / 1440.0));
        const auto* stop = Holding(truth[0], first);
        ASSERT_NE(stop, nullptr);
        const TruthRecord* second = nullptr;
        for (const auto& r : secondRefuels)
            if (stop->start <= r.start && r.end <= stop->end) second = &r;
        ASSERT_NE(second, nullptr) << "the second tank was not filled at that stop";
        EXPECT_GE(second->start, first.end);
    }
}

TEST(TwoTanks, EachTankSloshesByItsSize) {
    VehicleSettings v;
    ApplyRoad(v, Road::kRough);
    const Fleet fleet = TwoTanks(v, 6);
    const Reader reader(fleet, At(5, 0));
    const auto settle = fleet.objects[0].vehicle.sloshSettleMinutes;
    const Jitter first =
        MeasureJitter(ReadLevels(reader, fleet, kTank), reader.truth(kTank), settle);
    const Jitter second =
        MeasureJitter(ReadLevels(reader, fleet, kSecondTank), reader.truth(kSecondTank), settle);
    SCOPED_TRACE(testing::Message() << first.moving << " / " << second.moving);
    // The second tank holds half of the first: its level sways half as far.
    EXPECT_NEAR(second.moving / first.moving, 0.5, 0.1);
    EXPECT_GT(second.moving, 10 * second.standing);
}

TEST(Truth, ADrivingQualitySensorMarksEveryTwoMinutesWhetherTheVehicleMoves) {
    // A level-only tank sensor with a driving-quality sensor beside it: the movement the level
    // sensor does not record is in the other's ride archive.
    VehicleSettings v;
    ApplyRoad(v, Road::kRough);
    Fleet fleet = OneTank(v, 12, 14);
    constexpr uint32_t kRide = 400403;
    auto ride = tv::test::SimSensor(68, kRide, 1);
    ride.capacity = {{2, 60000}, {3, 1000}};
    fleet.objects[0].sensors.push_back(ride);
    const Reader reader(fleet, At(4, 0));
    const auto trips = OfKind(reader.truth(kRide), TruthKind::kEvents);
    ASSERT_GT(trips.size(), 10u);
    const auto moving = [&](int64_t m) {
        return std::any_of(trips.begin(), trips.end(),
                           [m](const TruthRecord& t) { return t.start < m && m <= t.end; });
    };
    const auto records = reader.ringRecords(kRide, 2);
    ASSERT_GT(records.size(), 1000u);
    int flagged = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const int64_t m = RecordMinute(records[i]);
        if (i > 0) {
            EXPECT_EQ(m - RecordMinute(records[i - 1]), 2);
        }
        const bool flag = (records[i][0] & 0x80) != 0;
        EXPECT_EQ(flag, moving(m)) << core::DatiText(m / 1440.0);
        flagged += flag;
    }
    EXPECT_GT(flagged, 100);
    EXPECT_LT(flagged, static_cast<int>(records.size()) - 100);
}

// The records of a fuel sensor, every archive, by the minutes they carry.
std::vector<int64_t> RecordMinutes(const Reader& reader, uint32_t serial) {
    std::vector<int64_t> out;
    for (const uint8_t archive : {1, 2, 3})
        for (const auto& r : reader.ringRecords(serial, archive)) out.push_back(RecordMinute(r));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FaultyRecords, WildRunsAreOneToThreeRecordsFarFromTheLevelAndInTheTruth) {
    // The same vehicle with and without wild values: the records differ at the wild runs only.
    for (const uint8_t code : {15, 14}) {
        SCOPED_TRACE(int{code});
        VehicleSettings v;
        const Fleet plain = OneTank(v, 31, code);
        v.wildValueRate = 0.01;
        const Fleet wild = OneTank(v, 31, code);
        const Reader plainReader(plain, At(6, 0)), wildReader(wild, At(6, 0));
        const auto plainRecords = plainReader.ringRecords(kTank, 1);
        const auto wildRecords = wildReader.ringRecords(kTank, 1);
        ASSERT_EQ(plainRecords.size(), wildRecords.size());
        const auto runs = OfKind(wildReader.truth(kTank), TruthKind::kWild);
        ASSERT_GT(runs.size(), 20u);
        EXPECT_TRUE(OfKind(plainReader.truth(kTank), TruthKind::kWild).empty());
        for (const auto& run : runs) EXPECT_LE(run.end - run.start, 2) << "1 to 3 records";

        std::map<std::string, int> kinds;
        size_t wildOnes = 0;
        for (size_t i = 0; i < wildRecords.size(); ++i) {
            const int64_t m = RecordMinute(wildRecords[i]);
            const bool inRun = std::any_of(runs.begin(), runs.end(), [m](const TruthRecord& r) {
                return r.start <= m && m <= r.end;
            });
            const double raw = radio::GetU16(wildRecords[i], 5) / 10.0;
            const double rawBefore = radio::GetU16(plainRecords[i], 5) / 10.0;
            SCOPED_TRACE(core::DatiText(m / 1440.0));
            EXPECT_EQ(RecordMinute(plainRecords[i]), m);
            if (!inRun) {
                EXPECT_EQ(raw, rawBefore);
                continue;
            }
            ++wildOnes;
            if (raw == 0) {
                ++kinds["zero"];
            } else if (raw == 4095) {
                ++kinds["full scale"];
            } else {
                ++kinds["far off"];
                EXPECT_GT(std::abs(raw - rawBefore), 0.25 * 4095 - 1);
            }
        }
        EXPECT_GE(wildOnes, runs.size());
        EXPECT_LE(wildOnes, 3 * runs.size());
        for (const char* kind : {"zero", "full scale", "far off"})
            EXPECT_GT(kinds[kind], 0) << kind;
        // The tank is what it was: the rest of the truth is the same.
        EXPECT_EQ(OfKind(wildReader.truth(kTank), TruthKind::kDrain).size(),
                  OfKind(plainReader.truth(kTank), TruthKind::kDrain).size());
    }
}

TEST(FaultyRecords, ADarkSensorWritesNothingWhileTheWorldGoesOn) {
    // Two tanks, each with its sensor, and an engine-hours sensor beside them; a sensor goes dark
    // every night, a thief in each such hole if the tank allows, and now and then in a trip.
    VehicleSettings v;
    v.drainChance = 0.0;
    v.nightHoleChance = 1.0;
    v.holeTheftChance = 1.0;
    v.tripHoleChance = 0.2;
    Fleet fleet = TwoTanks(v, 41);
    constexpr uint32_t kEngineHours = 400403;
    fleet.objects[0].sensors.push_back(tv::test::SimSensor(53, kEngineHours, 1));
    const Reader reader(fleet, At(15, 12));
    const std::vector<int64_t> engineMinutes = RecordMinutes(reader, kEngineHours);

    int nightHoles = 0, tripHoles = 0, holeThefts = 0;
    for (const uint32_t serial : {kTank, kSecondTank}) {
        SCOPED_TRACE(serial);
        const auto truth = reader.truth(serial);
        const auto minutes = RecordMinutes(reader, serial);
        const Levels levels = ReadLevels(reader, fleet, serial);
        for (const auto& hole : OfKind(truth, TruthKind::kHole)) {
            SCOPED_TRACE(core::DatiText(hole.start / 1440.0) + " – " +
                         core::DatiText(hole.end / 1440.0));
            // Nothing of the sensor in the hole, records of it on both sides (every minute into
            // the level archive), and the other sensors recording meanwhile.
            const auto first = std::lower_bound(minutes.begin(), minutes.end(), hole.start);
            ASSERT_NE(first, minutes.begin());
            ASSERT_NE(first, minutes.end());
            EXPECT_GT(*first, hole.end);
            EXPECT_EQ(*first, hole.end + 1);
            EXPECT_EQ(*std::prev(first), hole.start - 1);
            const auto other = reader.truth(serial == kTank ? kSecondTank : kTank);
            EXPECT_EQ(Overlapping(other, TruthKind::kHole, hole), nullptr);
            const auto engine =
                std::lower_bound(engineMinutes.begin(), engineMinutes.end(), hole.start);
            if (hole.end - hole.start >= 30) {
                EXPECT_TRUE(engine != engineMinutes.end() && *engine <= hole.end);
            }

            const auto* holding = Holding(truth, hole);
            ASSERT_NE(holding, nullptr) << "a hole across a trip and a stop";
            if (holding->kind == TruthKind::kTrip) {
                ++tripHoles;
                EXPECT_GT(hole.start, holding->start + 1);
                EXPECT_LT(hole.end, holding->end);
                EXPECT_GE(hole.end - hole.start + 1, 2);
                EXPECT_LE(hole.end - hole.start + 1, 20);
                continue;
            }
            ++nightHoles;
            EXPECT_GE(hole.end - hole.start + 1, 60);
            EXPECT_LE(hole.end - hole.start + 1, 6 * 60);
            EXPECT_GE(holding->end - hole.end, 20) << "the morning's trip came too soon";
            // A thief in the hole: the drain lies well inside it, and the level the sensor shows
            // again is lower by what he took.
            double stolen = 0;
            for (const auto& d : OfKind(truth, TruthKind::kDrain)) {
                if (d.end < hole.start || d.start > hole.end) continue;
                EXPECT_GE(d.start, hole.start + 5);
                EXPECT_LE(d.end, hole.end - 5);
                EXPECT_GE(d.liters, 15.0);
                EXPECT_LE(d.liters, 90.0 + 1e-9);
                stolen += d.liters;
                ++holeThefts;
            }
            const auto before = levels.at(hole.start - 1), after = levels.at(hole.end + 1);
            ASSERT_TRUE(before && after);
            EXPECT_NEAR(*before - *after, stolen, 0.5);
        }
    }
    // Every night, the one the fleet starts in and the 14 after, one tank's sensor or the other's.
    EXPECT_GE(nightHoles, 14);
    EXPECT_LE(nightHoles, 15);
    EXPECT_GT(holeThefts, 5);
    EXPECT_GT(tripHoles, 5);
}

}  // namespace
}  // namespace tv::sim::test
