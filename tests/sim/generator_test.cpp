// The generated fleet: the same seed gives the same records however the time is advanced, and the
// records look like vehicles that drive, stand, refuel and get drained.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/catalogue.h"
#include "core/digest.h"
#include "sim/generator.h"
#include "sim/sim_fixture.h"

namespace tv::sim::test {
namespace {

// Every record of every archive of every sensor of a reader, oldest first.
std::vector<std::vector<uint8_t>> AllRecords(const Reader& r, const Fleet& f) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& o : f.objects)
        for (const auto& s : o.sensors)
            for (uint8_t a = 1; a <= 3; ++a)
                for (auto& record : r.ringRecords(s.serial, a)) out.push_back(std::move(record));
    return out;
}

TEST(Generator, SameSeedSameRecordsHoweverTimeAdvances) {
    Fleet fleet = DemoFleet();
    fleet.start = At(1, 0);
    const auto end = At(3, 0);
    Reader atOnce(fleet, end);
    Reader inSteps(fleet, At(1, 0));
    for (auto t = At(1, 0); t < end; t += 7.0 / 1440) inSteps.advanceTo(t);
    inSteps.advanceTo(end);
    const auto a = AllRecords(atOnce, fleet);
    EXPECT_GT(a.size(), 5000u);
    EXPECT_EQ(a, AllRecords(inSteps, fleet));

    fleet.seed = 2;
    EXPECT_NE(a, AllRecords(Reader(fleet, end), fleet));
}

TEST(Generator, FleetsWithoutTheTankPhysicsKeepTheirRecords) {
    // Digests of every record of every archive, in fleet order, as the generator wrote them
    // before the tank physics came: demos, fixtures and the digests of other tests rely on them.
    auto digest = [](const Fleet& f, core::DateTime end) {
        std::string bytes;
        for (const auto& record : AllRecords(Reader(f, end), f))
            bytes.append(record.begin(), record.end());
        return core::Md5Hex(bytes);
    };
    struct Case {
        uint64_t seed;
        const char* md5;
    };
    for (const auto& c :
         {Case{1, "163cb66fc936fd06d7646b1fd20177df"}, Case{2, "a31e5d06b80bf81e0a95f053884805f3"},
          Case{3, "cc2a841ba8a36631c9867a5eb574fe44"}}) {
        // The demo's vehicles of one tank, as the demo was before it had one with two.
        Fleet demo = DemoFleet();
        std::erase_if(demo.objects,
                      [](const ObjectConfig& o) { return o.vehicle.secondTankLiters > 0; });
        ASSERT_EQ(demo.objects.size(), 3u);
        demo.seed = c.seed;
        demo.start = At(1, 0);
        EXPECT_EQ(digest(demo, At(6, 0)), c.md5) << "the demo fleet, seed " << c.seed;
    }
    // One sensor of every data code on one vehicle.
    Fleet every;
    every.seed = 5;
    every.start = At(1, 0);
    ObjectConfig o;
    uint32_t serial = 1000;
    for (const uint8_t code : core::AllCodes())
        if (FindModel(code)) o.sensors.push_back(tv::test::SimSensor(code, ++serial, 0));
    every.objects = {o};
    ASSERT_EQ(o.sensors.size(), 33u);
    EXPECT_EQ(digest(every, At(4, 0)), "4023e89eca605b90cca1f687fd6f6ea7") << "every data code";
}

TEST(Generator, TodaysRoadsKeepTheirRecordsWithTheNewerPhysicsOff) {
    // Digests of every record and of the truth of the demo fleet on each road, as they were
    // before the slow slosh, the wild values and the dark sensors came: the accuracy figures of
    // record come from these worlds.
    struct Case {
        Road road;
        const char* records;
        const char* truth;
    };
    for (const auto& c :
         {Case{Road::kCalm, "f1638342454fddc7048a8053fab0c193", "20e1a1a6d5c156fd21ccbe645fec38f2"},
          Case{Road::kRough, "a907045f12b2feeec6572e15f4964e9b",
               "20e1a1a6d5c156fd21ccbe645fec38f2"}}) {
        SCOPED_TRACE(kRoadNames[static_cast<size_t>(c.road)]);
        Fleet demo = DemoFleet();
        demo.start = At(1, 0);
        PhysicsOptions road;
        road.road = c.road;
        road.slowSloshLiters = 0.0;
        ASSERT_EQ(ApplyPhysics(demo, road), "");
        const Reader reader(demo, At(5, 0));
        std::string bytes;
        for (const auto& record : AllRecords(reader, demo))
            bytes.append(record.begin(), record.end());
        std::ostringstream truth;
        reader.writeTruth(truth);
        EXPECT_EQ(core::Md5Hex(bytes), c.records);
        EXPECT_EQ(core::Md5Hex(truth.str()), c.truth);
    }
}

TEST(Generator, VehiclesDriveStandRefuelAndGetDrained) {
    VehicleSettings v;
    v.tankLiters = 200;
    v.drainChance = 0.2;
    VehicleWorld w(v, 11);
    const int64_t start = MinuteOf(At(1, 0));
    int trips = 0, refuels = 0, drains = 0, nightMoves = 0;
    double before = -1;
    for (int64_t m = start; m < start + 5 * 1440; ++m) {
        w.step(m);
        const double fuel = w.fuelLiters();
        const int timeOfDay = static_cast<int>(m % 1440);
        if (w.tripStarted()) ++trips;
        if (w.moving() && (timeOfDay < 6 * 60 || timeOfDay >= 22 * 60)) ++nightMoves;
        if (before >= 0) {
            if (w.moving()) {
                EXPECT_LE(fuel, before) << "fuel rose while driving at " << m;
            }
            if (!w.moving() && fuel > before + 5) ++refuels;
            if (!w.moving() && fuel < before - 2) ++drains;  // far beyond idling
        }
        before = fuel;
    }
    EXPECT_GT(trips, 10);
    EXPECT_GT(refuels, 0);
    EXPECT_GT(drains, 0);
    EXPECT_EQ(nightMoves, 0);
}

TEST(Generator, RawLevelFollowsTheCalibrationTable) {
    const std::vector<CalibrationPoint> table{{0, 0.0}, {1000, 10.0}, {4095, 200.0}};
    struct Case {
        double liters;
        double raw;
    };
    for (const auto& c : {Case{0, 0}, Case{5, 500}, Case{10, 1000}, Case{105, 2547.5},
                          Case{200, 4095}, Case{250, 4095}}) {
        EXPECT_NEAR(RawForLiters(table, c.liters, 200), c.raw, 1e-9) << c.liters;
    }
    EXPECT_NEAR(RawForLiters({}, 50, 200), 4095 / 4.0, 1e-9);
}

// Records of the demo fleet decoded by kind, over two days.
class DemoRecords : public testing::Test {
  protected:
    std::vector<std::vector<uint8_t>> records(uint32_t serial, uint8_t archive) {
        return reader_.ringRecords(serial, archive);
    }
    static int hour(const std::vector<uint8_t>& r) { return r[1]; }

    Reader reader_{[] {
                       auto f = DemoFleet();
                       f.start = At(1, 0);
                       return f;
                   }(),
                   At(3, 0)};
};

TEST_F(DemoRecords, TemperatureFollowsTheDay) {
    double day = 0, night = 0;
    int days = 0, nights = 0;
    for (const auto& r : records(100103, 1)) {
        const auto t = static_cast<int8_t>(r[5]);
        if (hour(r) >= 13 && hour(r) < 17) day += t, ++days;
        if (hour(r) >= 1 && hour(r) < 5) night += t, ++nights;
    }
    ASSERT_GT(days, 0);
    ASSERT_GT(nights, 0);
    EXPECT_GT(day / days, night / nights + 5);
}

TEST_F(DemoRecords, DrivingCountersRiseAndReset) {
    const auto ride = records(200202, 2);
    int resets = 0, moving = 0;
    for (size_t i = 1; i < ride.size(); ++i) {
        const auto now = radio::GetU16(ride[i], 5), before = radio::GetU16(ride[i - 1], 5);
        if (ride[i][0] & 0x80) ++moving;
        if (now < before) {
            ++resets;
            EXPECT_LE(now, 2);  // back to the start of a counting interval
        }
    }
    EXPECT_GT(moving, 0);
    EXPECT_GT(resets, 0);
}

TEST_F(DemoRecords, EventSensorsReportTheirEvents) {
    struct Case {
        uint32_t serial;
        size_t stateByte;
        const char* what;
    };
    for (const auto& c : {Case{100102, 5, "passenger boardings"}, Case{200204, 5, "jammer bursts"},
                          Case{200203, 5, "engine running"}, Case{300302, 6, "body raised"},
                          Case{300303, 6, "container unloads"}}) {
        const auto recs = records(c.serial, 1);
        const auto active = std::count_if(recs.begin(), recs.end(),
                                          [&](const auto& r) { return r[c.stateByte] != 0; });
        EXPECT_GT(active, 0) << c.what;
        EXPECT_LT(static_cast<size_t>(active), recs.size()) << c.what;
    }
}

TEST_F(DemoRecords, RecordsCarryTheSensorsOwnClock) {
    // The bus cabin sensor runs 7 minutes ahead, the others on time.
    const auto cabin = records(100103, 1).back();
    const auto tank = records(100101, 1).back();
    EXPECT_EQ(cabin[1] * 60 + (cabin[0] & 0x7F), 7);  // 00:07 of the 3rd
    EXPECT_EQ(tank[1] * 60 + (tank[0] & 0x7F), 0);
    EXPECT_NEAR(*reader_.sensorClock(100103, At(3, 0)) - At(3, 0), 7.0 / 1440, 1e-6);
    // 40 s a day of drift on the jammer detector, from the start.
    EXPECT_NEAR(*reader_.sensorClock(200204, At(3, 0)) - At(3, 0), 80.0 / 86400, 1e-6);
}

}  // namespace
}  // namespace tv::sim::test
