/*
 * Tests for the fleet description. They cover reading and writing the fleet JSON, validating it,
 * the command-line helpers that change a loaded fleet, and the per-vehicle object documents. Most
 * tests start from a fresh DemoFleet(), change it through ParseFleetJson/FleetToJson,
 * ApplySensorOverride, ApplyRecordEvery, ApplyPhysics or GrowFleet, and then check fields directly
 * or call ValidateFleet. Refusal cases check that the error text names the offending key or
 * option. Where the test compares against DemoFleet(), they also check that a refused change left
 * the fleet untouched. The object document tests parse ObjectDocumentJson output and check the
 * editor-facing keys and the padded file names.
 */
#include "sim/fleet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace tv::sim::test {
namespace {

// Every setting is moved off its default before the text round trip. A field that the writer drops
// or the reader ignores would then come back at its default and fail the equality check.
TEST(FleetFile, DemoFleetSurvivesTheRoundTrip) {
    Fleet demo = DemoFleet();
    // Each probability gets a different value, so two fields swapped between writer and reader
    // cannot still compare equal.
    demo.faults = {.lost = 0.125,
                   .corrupt = 0.375,
                   .split = 0.5,
                   .late = 0.25,
                   .wrongSequence = 0.0625,
                   .notAnswer = 0.75,
                   .gapMs = 33,
                   .lateExtraMs = 71,
                   .unplugAfter = 12,
                   .replugMs = 700};
    // Capacity is a map from archive number to record count. In the JSON it is an object keyed by
    // the archive number as a string, as the "no archive 2" refusal case shows.
    demo.objects[0].sensors[0].capacity = {{1, 50}};
    // The last member is the reset list of {serial, frames} pairs. Both serials must belong to
    // sensors in the demo fleet, or validation refuses with "no sensor with serial".
    demo.device = {5, 40, 0.3, BlockStart::kWritePos, true, 3, 9, {{100101, 0}, {200201, 12}}};
    // Every physics setting away from its default, on one vehicle.
    auto& v = demo.objects[1].vehicle;
    // The road is applied first, and the fields below are then set by hand. So each one differs
    // from both the default and the rough-road value.
    ApplyRoad(v, Road::kRough);
    v.sloshSettleMinutes = 7;
    v.shortTripMinutes[1] = 12;
    v.pumpLitersPerMinute[0] = 25.0;
    v.theftLitersPerMinute[1] = 9.5;
    // Theft place 0 is zeroed and place 2 is raised. Some place must still carry a weight, or
    // validation refuses with "theft_places must give a theft somewhere".
    v.theftPlaces[0] = 0.0;
    v.theftPlaces[2] = 2.5;
    v.slowSloshMinutes = 7.5;
    v.wildValueRate = 0.002;
    v.nightHoleChance = 0.3;
    v.nightHoleHours[1] = 4.5;
    v.holeTheftChance = 0.6;
    v.tripHoleChance = 0.05;
    v.tripHoleMinutes[0] = 3;
    demo.device.refuseFirmware = true;
    // The fleet goes to text and back. The whole-fleet equality below relies on Fleet's operator==
    // comparing every field.
    const auto parsed = ParseFleetJson(FleetToJson(demo));
    // ASSERT stops the test here, so an empty result is never dereferenced on the next line.
    ASSERT_TRUE(parsed.fleet) << parsed.error;
    EXPECT_EQ(*parsed.fleet, demo);
    // The demo as changed above must itself pass validation. Otherwise the round trip would be
    // checking a fleet that could never be loaded.
    EXPECT_TRUE(ValidateFleet(demo).empty());
    // The tractor's second tank and the sensor that reads it came through.
    const auto& tractor = parsed.fleet->objects[3];
    EXPECT_EQ(tractor.vehicle.secondTankLiters, 300.0);
    EXPECT_EQ(tractor.sensors[1].tank, 2);
    // The key names are checked in the raw JSON. The round trip alone would pass with any name, as
    // long as the writer and reader agreed on it.
    const auto j = nlohmann::json::parse(FleetToJson(demo));
    EXPECT_EQ(j["objects"][3]["vehicle"]["second_tank_liters"], 300.0);
    EXPECT_EQ(j["objects"][3]["sensors"][1]["tank"], 2);
    EXPECT_FALSE(j["objects"][0]["sensors"][1].contains("tank"));  // passengers read no tank
}

// Only name, channel and each sensor's data code and serial are given. Everything else must come
// from the defaults, such as a signal of 80 and default-constructed fault and device settings.
TEST(FleetFile, DefaultsFillWhatIsLeftOut) {
    const auto r = ParseFleetJson(
        R"({"objects": [{"name": "A", "channel": 4, "sensors": [{"data_code": 42, "serial": 5}]}]})");
    ASSERT_TRUE(r.fleet) << r.error;
    EXPECT_EQ(r.fleet->objects[0].channel, 4);
    EXPECT_EQ(r.fleet->objects[0].sensors[0].signal, 80);
    // FaultPlan{} and DeviceModes{} are the defaults, so an absent "faults" or "device" key must
    // leave both exactly default-constructed.
    EXPECT_EQ(r.fleet->faults, FaultPlan{});
    EXPECT_EQ(r.fleet->device, DeviceModes{});
}

// Each case is malformed input paired with a substring that the error text must contain. The error
// has to name the problem, not just refuse.
TEST(FleetFile, MistakesAreNamed) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    // Channel 17 is refused, while GrowFleet hands out channel 16 below. A tank of 2 is refused
    // unless the vehicle has second_tank_liters, and it is refused for data code 68 even then.
    // Data code 12 is refused as unknown.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {R"({"objects": [], "colour": 1})", "unknown key \"colour\""},
        {R"({"objects": []})", "no objects"},
        {R"({"objects": [{"channel": 17, "sensors": []}]})", "channel"},
        {R"({"objects": [{"channel": 1, "sensors": [{"data_code": 12, "serial": 1}]}]})",
         "unknown data code 12"},
        {R"({"objects": [{"channel": 1, "sensors": [{"data_code": 42, "serial": 1},
            {"data_code": 53, "serial": 1}]}]})",
         "serial used twice"},
        {R"({"objects": [{"channel": 1, "sensors": [{"data_code": 14, "serial": 1,
            "capacity": {"2": 100}}]}]})",
         "no archive 2"},
        {R"({"objects": [{"channel": 1, "sensors": [{"data_code": 14, "serial": 16777216}]}]})",
         "serial must be"},
        {R"({"objects": [{"channel": "one"}]})", "wrong type"},
        {R"({"objects": [{"channel": 1}], "faults": {"lost": 2}})", "probabilities"},
        {R"({"objects": [{"channel": 1}], "history_days": -1})", "history_days"},
        {R"({"objects": [{"channel": 1}], "device": {"short_blocks": 1.5}})", "short_blocks"},
        {R"({"objects": [{"channel": 1}], "device": {"block_start": "oldest"}})", "block_start"},
        {R"({"objects": [{"channel": 1}], "device": {"resets": [{"serial": 9}]}})",
         "no sensor with serial 9"},
        {R"({"objects": [{"channel": 1, "sensors": [{"data_code": 15, "serial": 1,
            "capacity": {"1": 70000}}]}]})",
         "capacity of archive 1 must be 2 to 65535"},
        {R"({"objects": [{"channel": 1, "vehicle": {"slosh": 3}}]})", "unknown key \"slosh\""},
        {R"({"objects": [{"channel": 1, "vehicle": {"tilt_liters": -1}}]})", "tilt_liters"},
        {R"({"objects": [{"channel": 1, "vehicle": {"theft_chance": 1.5}}]})", "theft_chance"},
        {R"({"objects": [{"channel": 1, "vehicle": {"pump_lpm": [30, 20]}}]})", "pump_lpm"},
        {R"({"objects": [{"channel": 1, "vehicle": {"theft_lpm": [0, 5]}}]})", "theft_lpm"},
        {R"({"objects": [{"channel": 1, "vehicle": {"short_trip_minutes": [0, 5]}}]})",
         "short_trip_minutes"},
        {R"({"objects": [{"channel": 1, "vehicle": {"theft_places": {"garage": 1}}}]})",
         "unknown key \"garage\""},
        {R"({"objects": [{"channel": 1, "vehicle": {"theft_chance": 0.1,
            "theft_places": {"night": 0}}}]})",
         "theft_places must give a theft somewhere"},
        {R"({"objects": [{"channel": 1, "vehicle": {"second_tank_liters": -5}}]})",
         "second_tank_liters"},
        {R"({"objects": [{"channel": 1, "vehicle": {"slow_slosh_liters": -1}}]})",
         "slow_slosh_liters"},
        {R"({"objects": [{"channel": 1, "vehicle": {"slow_slosh_min": 0}}]})", "slow_slosh_min"},
        {R"({"objects": [{"channel": 1, "vehicle": {"wild_value_rate": 2}}]})", "wild_value_rate"},
        {R"({"objects": [{"channel": 1, "vehicle": {"hole_theft_chance": -0.1}}]})",
         "hole_theft_chance"},
        {R"({"objects": [{"channel": 1, "vehicle": {"night_hole_hours": [0, 3]}}]})",
         "night_hole_hours"},
        {R"({"objects": [{"channel": 1, "vehicle": {"night_hole_hours": [2, 12]}}]})",
         "night_hole_hours"},
        {R"({"objects": [{"channel": 1, "vehicle": {"trip_hole_min": [5, 2]}}]})", "trip_hole_min"},
        {R"({"objects": [{"channel": 1, "sensors": [{"data_code": 15, "serial": 1,
            "tank": 2}]}]})",
         "tank must be 1, or 2 on a vehicle with second_tank_liters"},
        {R"({"objects": [{"channel": 1, "vehicle": {"second_tank_liters": 100},
            "sensors": [{"data_code": 14, "serial": 1, "tank": 3}]}]})",
         "tank must be 1, or 2"},
        {R"({"objects": [{"channel": 1, "vehicle": {"second_tank_liters": 100},
            "sensors": [{"data_code": 68, "serial": 1, "tank": 2}]}]})",
         "only a fuel level sensor reads a tank"},
    };
    // Both halves are needed: no fleet must come back, and the error must mention the case's text.
    // The JSON or the error is printed on failure.
    for (const auto& c : cases) {
        const auto r = ParseFleetJson(c.json);
        EXPECT_FALSE(r.fleet) << c.json;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}

TEST(FleetFile, SensorOverridesFromTheCommandLine) {
    struct Case {
        SensorOverride what;
        const char* arg;
        bool ok;
    };
    const Case cases[] = {
        {SensorOverride::kSilent, "200203", true},
        {SensorOverride::kSilent, "200203:5", true},
        {SensorOverride::kBadClock, "200203:0.5", true},
        {SensorOverride::kBadClock, "200203:2", false},
        {SensorOverride::kForbidden, "200203", true},
        {SensorOverride::kForbidden, "200203:1", false},
        {SensorOverride::kLowBattery, "999", false},
        {SensorOverride::kSilent, "x", false},
        {SensorOverride::kSilent, "200203:", false},
        {SensorOverride::kSilent, "200203:3z", false},
        {SensorOverride::kReset, "200203", true},
        {SensorOverride::kReset, "200203:40", true},
        {SensorOverride::kReset, "200203:0.5", false},
        {SensorOverride::kReset, "999:4", false},
    };
    // Each case gets its own fresh demo, so an accepted override cannot change the outcome of the
    // next case.
    for (const auto& c : cases) {
        Fleet f = DemoFleet();
        EXPECT_EQ(ApplySensorOverride(f, c.what, c.arg).empty(), c.ok) << c.arg;
    }
    // From here the overrides pile up on one fleet. Serial 200203 is the lorry's third sensor
    // (objects[1].sensors[2]) and 100102 is the bus's second sensor (objects[0].sensors[1]).
    Fleet f = DemoFleet();
    ASSERT_EQ(ApplySensorOverride(f, SensorOverride::kSilent, "200203:5"), "");
    ASSERT_EQ(ApplySensorOverride(f, SensorOverride::kBadClock, "200203:0.5"), "");
    ASSERT_EQ(ApplySensorOverride(f, SensorOverride::kWrongPassword, "100102"), "");
    EXPECT_EQ(f.objects[1].sensors[2].silentAfter, 5);
    EXPECT_EQ(f.objects[1].sensors[2].clockUnreadable, 0.5);
    EXPECT_TRUE(f.objects[0].sensors[1].wrongPassword);

    // Resets add up, at start or after frames.
    ASSERT_EQ(ApplySensorOverride(f, SensorOverride::kReset, "100101"), "");
    ASSERT_EQ(ApplySensorOverride(f, SensorOverride::kReset, "200203:40"), "");
    EXPECT_EQ(f.device.resets, (std::vector<ArchiveReset>{{100101, 0}, {200203, 40}}));
}

// GrowFleet cycles through the demo's four vehicles as kinds. Worked example: index 16 is round 16
// / 4 + 1 = 5 of kind 16 % 4 = 0, the bus, hence " (5)". Index 239 is round 60 of kind 3.
TEST(FleetFile, GrownFleetTakesTurnsAtTheKindsWithSerialsOfItsOwn) {
    const Fleet demo = DemoFleet();
    Fleet f = demo;
    ASSERT_EQ(GrowFleet(f, 240), "");
    // The grown fleet must still pass validation. That covers the channel range and the uniqueness
    // of each serial.
    ASSERT_EQ(f.objects.size(), 240u);
    EXPECT_EQ(ValidateFleet(f), "");
    // The demo's own vehicles come first, as they were.
    for (size_t i = 0; i < demo.objects.size(); ++i) EXPECT_EQ(f.objects[i], demo.objects[i]);
    // Vehicle 17 is the bus of the fifth round on channel 1; vehicle 240 the fleet's last kind.
    EXPECT_EQ(f.objects[16].name, demo.objects[0].name + " (5)");
    EXPECT_EQ(f.objects[16].channel, 1);
    EXPECT_EQ(f.objects[16].vehicle, demo.objects[0].vehicle);
    EXPECT_EQ(f.objects[16].sensors.size(), demo.objects[0].sensors.size());
    EXPECT_EQ(f.objects[239].name, demo.objects[3].name + " (60)");
    EXPECT_EQ(f.objects[239].channel, 16);
    // Serials are gathered across all 240 vehicles. The set drops duplicates, so equal sizes mean
    // that no copy reused a demo serial or one from another copy.
    std::set<uint32_t> serials;
    size_t sensors = 0;
    for (const auto& o : f.objects)
        for (const auto& s : o.sensors) {
            serials.insert(s.serial);
            ++sensors;
        }
    EXPECT_EQ(serials.size(), sensors);

    // Fewer than the kinds: the first ones.
    Fleet two = demo;
    ASSERT_EQ(GrowFleet(two, 2), "");
    ASSERT_EQ(two.objects.size(), 2u);
    EXPECT_EQ(two.objects[1], demo.objects[1]);

    // Zero, a negative count and one above kMaxVehicles are refused, and the fleet must be left as
    // it was.
    for (const int wrong : {0, -1, kMaxVehicles + 1}) {
        Fleet w = demo;
        EXPECT_NE(GrowFleet(w, wrong), "") << wrong;
        EXPECT_EQ(w, demo) << wrong;
    }
}

// The index is zero-based and the name one-based, padded to the width of the total count with at
// least two digits. With 240 vehicles, index 9 becomes "010". With 1000, index 0 becomes "0001".
TEST(ObjectDocument, FileNamesSortInTheFleetsOrder) {
    // With no total given, the name uses two digits.
    EXPECT_EQ(ObjectDocumentFileName(0), "object-01.json");
    EXPECT_EQ(ObjectDocumentFileName(3, 4), "object-04.json");
    EXPECT_EQ(ObjectDocumentFileName(9, 240), "object-010.json");
    EXPECT_EQ(ObjectDocumentFileName(239, 240), "object-240.json");
    EXPECT_EQ(ObjectDocumentFileName(0, 1000), "object-0001.json");
}

// The argument is "frames", or "frames:count". Frames must be a positive integer. A missing count
// leaves it at -1, and a given count must be a whole number of zero or more, so "1:0" is accepted
// and "4:-1" is refused.
TEST(FleetFile, RecordEveryFromTheCommandLine) {
    struct Case {
        const char* arg;
        int frames;  // 0: refused
        int count;
    };
    const Case cases[] = {
        {"5", 5, -1}, {"3:20", 3, 20}, {"1:0", 1, 0}, {"0", 0, 0},    {"-2", 0, 0},
        {"4:", 0, 0}, {"4:-1", 0, 0},  {"x", 0, 0},   {"4:2y", 0, 0}, {"4.5", 0, 0},
    };
    for (const auto& c : cases) {
        DeviceModes d;
        const auto error = ApplyRecordEvery(d, c.arg);
        // A case with 0 frames must be refused, and any other case accepted. Refused cases skip
        // the field checks.
        EXPECT_EQ(error.empty(), c.frames > 0) << c.arg << ": " << error;
        if (c.frames == 0) continue;
        EXPECT_EQ(d.recordEveryFrames, c.frames) << c.arg;
        EXPECT_EQ(d.recordEveryCount, c.count) << c.arg;
    }
}

TEST(FleetFile, PhysicsFromTheCommandLine) {
    // The demo's lorry has a 350-litre tank: the road's volumes grow with it.
    Fleet rough = DemoFleet();
    PhysicsOptions road;
    road.road = Road::kRough;
    ASSERT_EQ(ApplyPhysics(rough, road), "");
    const auto& lorry = rough.objects[1].vehicle;
    // Rough-road volumes are stated for a 200-litre tank and scaled by tank size. For the
    // 350-litre lorry, slosh is 8.0 * 350 / 200 = 14 litres.
    EXPECT_DOUBLE_EQ(lorry.sloshLiters, 8.0 * 350 / 200);
    EXPECT_DOUBLE_EQ(lorry.tiltLiters, 4.0 * 350 / 200);
    EXPECT_DOUBLE_EQ(lorry.theftLiters[1], 60.0 * 350 / 200);
    EXPECT_DOUBLE_EQ(lorry.slowSloshLiters, 6.0 * 350 / 200);
    // The faults of a sensor are no part of a road.
    EXPECT_EQ(lorry.wildValueRate, 0.0);
    EXPECT_EQ(lorry.nightHoleChance, 0.0);
    EXPECT_EQ(lorry.tripHoleChance, 0.0);
    EXPECT_EQ(lorry.drainChance, DemoFleet().objects[1].vehicle.drainChance);
    Fleet calm = DemoFleet();
    road.road = Road::kCalm;
    ASSERT_EQ(ApplyPhysics(calm, road), "");
    // Vehicle by vehicle, the calm road must be clearly gentler than the rough one: slosh and slow
    // slosh under a third, tilt under half, and shorter settle times.
    for (size_t i = 0; i < calm.objects.size(); ++i) {
        const auto &c = calm.objects[i].vehicle, &r = rough.objects[i].vehicle;
        EXPECT_LT(c.sloshLiters, r.sloshLiters / 3);
        EXPECT_LT(c.sloshSettleMinutes, r.sloshSettleMinutes);
        EXPECT_LT(c.tiltLiters, r.tiltLiters / 2);
        EXPECT_LT(c.slowSloshLiters, r.slowSloshLiters / 3);
        EXPECT_LT(c.slowSloshMinutes, r.slowSloshMinutes);
        EXPECT_EQ(ValidateFleet(calm), "");
    }

    // Options given override the road, as given, for every vehicle; the places left out of
    // --theft-places get no thefts.
    Fleet given = DemoFleet();
    PhysicsOptions o;
    o.road = Road::kRough;
    o.sloshLiters = 3.0;
    o.pumpLitersPerMinute = "10:15";
    // A named place with no weight counts as 1, and places not named get 0. Here night lands at
    // index 2 with weight 2 and idling at index 3 with weight 1, giving {0, 0, 2, 1}.
    o.theftPlaces = "night=2,idling";
    // A linear tank shape gives each fuel sensor a calibration table that ends at the volume of
    // the tank it reads.
    o.tank = TankShape::kLinear;
    o.slowSloshLiters = 0.0;
    o.wildValueRate = 0.001;
    o.nightHoleChance = 0.5;
    o.nightHoleHours = "2:3.5";
    o.holeTheftChance = 1.0;
    o.tripHoleChance = 0.1;
    o.tripHoleMinutes = "5:8";
    ASSERT_EQ(ApplyPhysics(given, o), "");
    for (const auto& object : given.objects) {
        const auto& v = object.vehicle;
        EXPECT_EQ(v.slowSloshLiters, 0.0);
        EXPECT_EQ(v.wildValueRate, 0.001);
        EXPECT_EQ(v.nightHoleChance, 0.5);
        EXPECT_EQ(v.nightHoleHours[0], 2.0);
        EXPECT_EQ(v.nightHoleHours[1], 3.5);
        EXPECT_EQ(v.holeTheftChance, 1.0);
        EXPECT_EQ(v.tripHoleChance, 0.1);
        EXPECT_EQ(v.tripHoleMinutes[0], 5);
        EXPECT_EQ(v.tripHoleMinutes[1], 8);
        EXPECT_EQ(object.vehicle.sloshLiters, 3.0);
        EXPECT_EQ(object.vehicle.pumpLitersPerMinute[0], 10.0);
        EXPECT_EQ(object.vehicle.pumpLitersPerMinute[1], 15.0);
        EXPECT_EQ(std::vector<double>(std::begin(object.vehicle.theftPlaces),
                                      std::end(object.vehicle.theftPlaces)),
                  (std::vector<double>{0, 0, 2, 1}));
        // Only the fuel sensors get the table, the tank's own.
        for (const auto& s : object.sensors)
            EXPECT_EQ(s.calibration.empty(), s.dataCode != 14 && s.dataCode != 15) << s.serial;
    }
    // The lorry's table ends at its 350 litres. The tractor's second fuel sensor gets the second
    // tank's 300 litres, not the first tank's volume.
    EXPECT_EQ(given.objects[1].sensors[0].calibration.back().liter, 350.0);
    EXPECT_EQ(given.objects[3].sensors[1].calibration.back().liter, 300.0);  // the second tank

    // An empty string means the option was not given. A null mentions means the case must be
    // accepted.
    struct Case {
        const char* pump = "";
        const char* places = "";
        const char* nightHours = "";
        const char* tripMinutes = "";
        const char* mentions = nullptr;  // nullptr: accepted
    };
    // Pump rates need two values, ordered low to high. Night-hole hours are refused at "0:2",
    // "3:10" and a single value, and accepted at "1:8.5". Trip-hole minutes must be whole numbers,
    // ordered, and not start at 0. An equal pair such as "1:1" is accepted.
    const Case cases[] = {
        {.pump = "20:50", .places = "arrival", .nightHours = "1:8.5", .tripMinutes = "1:1"},
        {.pump = "20", .mentions = "--pump"},
        {.pump = "50:20", .mentions = "--pump"},
        {.pump = "20:50x", .mentions = "--pump"},
        {.places = "arrival=1,garage=1", .mentions = "--theft-places"},
        {.places = "night=-1", .mentions = "--theft-places"},
        {.places = "night=", .mentions = "--theft-places"},
        {.places = "night,,middle", .mentions = "--theft-places"},
        {.nightHours = "0:2", .mentions = "--night-hole-hours"},
        {.nightHours = "3:10", .mentions = "--night-hole-hours"},
        {.nightHours = "3", .mentions = "--night-hole-hours"},
        {.tripMinutes = "0:5", .mentions = "--trip-hole-minutes"},
        {.tripMinutes = "2.5:5", .mentions = "--trip-hole-minutes"},
        {.tripMinutes = "9:5", .mentions = "--trip-hole-minutes"},
    };
    for (const auto& c : cases) {
        Fleet f = DemoFleet();
        PhysicsOptions bad;
        bad.pumpLitersPerMinute = c.pump;
        bad.theftPlaces = c.places;
        bad.nightHoleHours = c.nightHours;
        bad.tripHoleMinutes = c.tripMinutes;
        const auto error = ApplyPhysics(f, bad);
        if (!c.mentions) {
            EXPECT_EQ(error, "") << c.pump << " " << c.places;
        } else {
            EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
            // A refused option must leave every vehicle untouched. Options are therefore checked
            // in full before any vehicle is changed.
            EXPECT_EQ(f, DemoFleet()) << "a refused option changed the fleet";
        }
    }
}

// The document is for the bus, objects[0]. It has three sensors, and the fuel sensor comes first
// with its serial, password and full calibration table.
TEST(ObjectDocument, CarriesWhatTheObjectEditorNeeds) {
    const auto fleet = DemoFleet();
    const auto doc = nlohmann::json::parse(ObjectDocumentJson(fleet.objects[0]));
    EXPECT_EQ(doc["name"], fleet.objects[0].name);
    EXPECT_EQ(doc["channel"], 1);
    ASSERT_EQ(doc["sensors"].size(), 3u);
    const auto& tank = doc["sensors"][0];
    EXPECT_EQ(tank["data_code"], 15);
    EXPECT_EQ(tank["serial"], 100101);
    EXPECT_EQ(tank["password"], 1111);
    EXPECT_EQ(tank["calibration"].size(), fleet.objects[0].sensors[0].calibration.size());
    EXPECT_FALSE(doc["sensors"][1].contains("calibration"));  // passengers: no table
    // The full fuel sensor offers route, fuel and driving-quality reports.
    std::vector<int> reps;
    for (const auto& r : doc["reports"])
        if (r["serial"] == 100101) reps.push_back(r["rep_code"]);
    EXPECT_EQ(reps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(doc["thresholds"]["fwindow"], 9);
    EXPECT_EQ(ObjectDocumentFileName(0), "object-01.json");
    EXPECT_FALSE(doc.contains("virtual_sensors"));  // one tank: nothing to add up
}

// The two-tank tractor gets one virtual sensor of type 11 whose members are both tank serials. A
// third parameter is added for the summed level, with its own colour, and it is the target of the
// last report, report code 2.
TEST(ObjectDocument, TwoTanksGetTheirSum) {
    const auto doc = nlohmann::json::parse(ObjectDocumentJson(DemoFleet().objects[3]));
    ASSERT_EQ(doc["virtual_sensors"].size(), 1u);
    const auto& sum = doc["virtual_sensors"][0];
    EXPECT_EQ(sum["type"], 11);
    EXPECT_EQ(sum["members"], nlohmann::json::array({400401, 400402}));
    // Its level is drawn beside the tanks' and has the fuel report.
    ASSERT_EQ(doc["parameters"].size(), 3u);
    const auto& level = doc["parameters"][2];
    // The parameter is tied to the virtual sensor by id. The report is in turn tied to the
    // parameter by its id, so all three ids must agree.
    EXPECT_EQ(level["virtual_sensor"], sum["id"]);
    EXPECT_EQ(level["alias"], "Сумма уровней топлива");
    EXPECT_EQ(level["operation"], 1);
    EXPECT_NE(level["color"], doc["parameters"][1]["color"]);
    EXPECT_EQ(doc["reports"].back(),
              nlohmann::json({{"rep_code", 2}, {"virtual_parameter", level["id"]}}));
    // Each tank's table is of its own volume.
    EXPECT_EQ(doc["sensors"][0]["calibration"].back()["liter"], 400.0);
    // Each tank's table ends at its own volume: 400 litres for the first tank and 300 for the
    // second.
    EXPECT_EQ(doc["sensors"][1]["calibration"].back()["liter"], 300.0);
}

}  // namespace
}  // namespace tv::sim::test
