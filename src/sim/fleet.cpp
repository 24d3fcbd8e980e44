/*
 * Reads, checks, writes and reshapes the simulator's fleet description. ParseFleetJson sends a
 * JSON text through one parser per section. Each parser rejects unknown keys, then copies only the
 * keys present over the struct defaults. The result must pass ValidateFleet before it is returned,
 * and FleetToJson writes the same keys back. The fault and device sections are driven by the
 * option tables of mode_options.h, so one table entry serves reading, writing and checking.
 * Command-line helpers change a Fleet already built, DemoFleet gives a ready one, and
 * ObjectDocumentJson turns one object into a separate document.
 */
#include "sim/fleet.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string_view>

#include "core/catalogue.h"
#include "sim/mode_options.h"
#include "sim/models.h"

namespace tv::sim {
namespace {

using nlohmann::json;

// A linear tank: every raw step is the same volume.
std::vector<CalibrationPoint> LinearTable(double liters) {
    // Two points: raw 0 is empty and raw 4095 is full. A 200-litre tank gets 200 / 4095 ≈ 0.049
    // litres per raw step.
    return {{0, 0.0}, {4095, liters}};
}

// A lying cylinder: little volume per raw step near the bottom and the top, most in the middle.
std::vector<CalibrationPoint> CylinderTable(double liters) {
    // The shares are symmetric about the middle (0.052 + 0.948 = 1), so the top of the tank
    // mirrors the bottom.
    const double share[] = {0.0, 0.052, 0.142, 0.252, 0.374, 0.5, 0.626, 0.748, 0.858, 0.948, 1.0};
    std::vector<CalibrationPoint> t;
    for (int i = 0; i <= 10; ++i) {
        // The volume is rounded to a tenth of a litre. For 105 litres at i = 1, 0.052 × 105 × 10 +
        // 0.5 = 55.1, which truncates to 55 and gives 5.5 litres.
        const double l = static_cast<int>(share[i] * liters * 10.0 + 0.5) / 10.0;
        // Integer division puts the raw steps at 0, 409, 819 and so on, up to exactly 4095 at i =
        // 10.
        t.push_back({static_cast<uint16_t>(i * 4095 / 10), l});
    }
    return t;
}

// Only these four fields are set; every other field keeps its SensorConfig default.
SensorConfig Sensor(uint8_t code, uint32_t serial, uint32_t password, std::string name) {
    SensorConfig s;
    s.dataCode = code;
    s.serial = serial;
    s.password = password;
    s.name = std::move(name);
    return s;
}

// Returns an empty string when `j` is an object and every key is allowed, else a message naming
// `where`. The message names the first unknown key in the object's iteration order. Missing keys
// are never an error here. Every parser in this file uses the same rule: an empty string means
// success.
std::string CheckKeys(const json& j, std::string_view where,
                      const std::vector<std::string_view>& allowed) {
    if (!j.is_object()) return std::string(where) + ": an object is expected";
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (auto a : allowed) known = known || key == a;
        if (!known) return std::string(where) + ": unknown key \"" + key + "\"";
    }
    return {};
}

template <typename T>
void Take(const json& j, const char* key, T& into) {
    // An absent key leaves `into` as it was. A value of the wrong type throws a json::exception,
    // which ParseFleetJson catches.
    if (j.contains(key)) into = j.at(key).get<T>();
}

// The keys of a table of options (mode_options.h), then `others`.
std::vector<std::string_view> OptionKeys(const auto& table,
                                         std::vector<std::string_view> others = {}) {
    // The table's keys come first, then `others`. ParseDevice passes its keys that are not in the
    // table, so unknown-key checks cover both.
    std::vector<std::string_view> keys;
    for (const auto& option : table) keys.push_back(option.key);
    keys.insert(keys.end(), others.begin(), others.end());
    return keys;
}

// Every option of the table that `j` holds.
template <class Modes, size_t N>
void TakeOptions(const json& j, const std::array<ModeOption<Modes>, N>& table, Modes& modes) {
    // Each option's field is a variant of member pointers. Visiting it makes Take convert the JSON
    // value to that member's own type.
    for (const auto& option : table)
        std::visit([&](auto member) { Take(j, option.key, modes.*member); }, option.field);
}

template <class Modes, size_t N>
json OptionsToJson(const Modes& modes, const std::array<ModeOption<Modes>, N>& table) {
    // Every option of the table is written, whether the file gave it or not.
    json j = json::object();
    for (const auto& option : table)
        std::visit([&](auto member) { j[option.key] = modes.*member; }, option.field);
    return j;
}

template <typename T>
void TakeRange(const json& j, const char* key, T (&into)[2]) {
    // The value must be an array of at least two; at() throws on a shorter one, which ends as the
    // wrong-type message. Any further elements are ignored.
    if (!j.contains(key)) return;
    into[0] = j.at(key).at(0).get<T>();
    into[1] = j.at(key).at(1).get<T>();
}

std::vector<CalibrationPoint> CalibrationFrom(const json& j) {
    std::vector<CalibrationPoint> t;
    // Each point may be a pair [raw, liter] or an object {"raw", "liter"}. Points keep their file
    // order and are neither sorted nor checked here.
    for (const auto& p : j) {
        if (p.is_array())
            t.push_back({p.at(0).get<uint16_t>(), p.at(1).get<double>()});
        else
            t.push_back({p.at("raw").get<uint16_t>(), p.at("liter").get<double>()});
    }
    return t;
}

json CalibrationTo(const std::vector<CalibrationPoint>& t) {
    json a = json::array();
    // Always writes the object form, which CalibrationFrom reads back.
    for (const auto& p : t) a.push_back({{"raw", p.raw}, {"liter", p.liter}});
    return a;
}

std::string ParseSensor(const json& j, SensorConfig& s) {
    if (auto e = CheckKeys(j, "sensor",
                           {"data_code", "serial", "password", "name", "interval_min", "capacity",
                            "clock_offset_s", "drift_s_per_day", "battery_low", "signal",
                            "reading_forbidden", "wrong_password", "silent_after",
                            "clock_unreadable", "firmware", "calibration", "tank"});
        !e.empty())
        return e;
    // Only these two keys are required; every other field keeps its default.
    if (!j.contains("data_code") || !j.contains("serial"))
        return "sensor: \"data_code\" and \"serial\" are required";
    Take(j, "data_code", s.dataCode);
    Take(j, "serial", s.serial);
    Take(j, "password", s.password);
    Take(j, "name", s.name);
    Take(j, "interval_min", s.intervalMin);
    Take(j, "clock_offset_s", s.clockOffsetSec);
    Take(j, "drift_s_per_day", s.driftSecPerDay);
    Take(j, "battery_low", s.batteryLow);
    Take(j, "signal", s.signal);
    Take(j, "reading_forbidden", s.readingForbidden);
    Take(j, "wrong_password", s.wrongPassword);
    Take(j, "silent_after", s.silentAfter);
    Take(j, "clock_unreadable", s.clockUnreadable);
    Take(j, "firmware", s.firmware);
    Take(j, "tank", s.tank);
    // JSON keys are strings, so each archive number is read back from its text.
    if (j.contains("capacity")) {
        for (const auto& [key, value] : j.at("capacity").items()) {
            int archive = 0;
            if (std::sscanf(key.c_str(), "%d", &archive) != 1 || archive < 1 || archive > 3)
                return "sensor " + std::to_string(s.serial) + ": capacity key \"" + key +
                       "\" is not an archive number 1 to 3";
            // A ring's positions travel as 16 bits; a larger number would wrap unseen.
            if (!value.is_number_unsigned() || value.get<uint64_t>() > 0xFFFF)
                return "sensor " + std::to_string(s.serial) + ": capacity of archive " + key +
                       " must be 2 to 65535";
            // A capacity given for an archive replaces that archive's entry only; the others keep
            // theirs.
            s.capacity[static_cast<uint8_t>(archive)] = value.get<uint16_t>();
        }
    }
    // A table in the file replaces the sensor's whole default table.
    if (j.contains("calibration")) s.calibration = CalibrationFrom(j.at("calibration"));
    return {};
}

// Fills one object from its JSON: name, channel, vehicle physics and sensors. It stops at the
// first error, so no sensor after a bad one is parsed.
std::string ParseObject(const json& j, ObjectConfig& o) {
    if (auto e = CheckKeys(j, "object", {"name", "channel", "vehicle", "sensors"}); !e.empty())
        return e;
    Take(j, "name", o.name);
    Take(j, "channel", o.channel);
    if (j.contains("vehicle")) {
        const json& v = j.at("vehicle");
        if (auto e = CheckKeys(v, "vehicle",
                               {"tank_liters",       "second_tank_liters", "drive_lph",
                                "idle_lph",          "refuel_below",       "drain_chance",
                                "trip_minutes",      "stop_minutes",       "park_at_night",
                                "slosh_liters",      "slosh_settle_min",   "tilt_liters",
                                "thermal_lag_min",   "short_trip_share",   "short_trip_minutes",
                                "idle_stop_share",   "pump_lpm",           "refuel_pause_chance",
                                "theft_chance",      "theft_liters",       "theft_lpm",
                                "theft_places",      "slow_slosh_liters",  "slow_slosh_min",
                                "wild_value_rate",   "night_hole_chance",  "night_hole_hours",
                                "hole_theft_chance", "trip_hole_chance",   "trip_hole_min"});
            !e.empty())
            return e;
        auto& s = o.vehicle;
        Take(v, "tank_liters", s.tankLiters);
        Take(v, "second_tank_liters", s.secondTankLiters);
        Take(v, "drive_lph", s.driveLitersPerHour);
        Take(v, "idle_lph", s.idleLitersPerHour);
        Take(v, "refuel_below", s.refuelBelow);
        Take(v, "drain_chance", s.drainChance);
        Take(v, "park_at_night", s.parkAtNight);
        // Range keys must be [low, high] arrays. Their order and bounds are checked later, in
        // ValidatePhysics and ValidateFleet.
        TakeRange(v, "trip_minutes", s.tripMinutes);
        TakeRange(v, "stop_minutes", s.stopMinutes);
        Take(v, "slosh_liters", s.sloshLiters);
        Take(v, "slosh_settle_min", s.sloshSettleMinutes);
        Take(v, "tilt_liters", s.tiltLiters);
        Take(v, "thermal_lag_min", s.thermalLagMinutes);
        Take(v, "short_trip_share", s.shortTripShare);
        TakeRange(v, "short_trip_minutes", s.shortTripMinutes);
        Take(v, "idle_stop_share", s.idleStopShare);
        TakeRange(v, "pump_lpm", s.pumpLitersPerMinute);
        Take(v, "refuel_pause_chance", s.refuelPauseChance);
        Take(v, "theft_chance", s.theftChance);
        TakeRange(v, "theft_liters", s.theftLiters);
        TakeRange(v, "theft_lpm", s.theftLitersPerMinute);
        Take(v, "slow_slosh_liters", s.slowSloshLiters);
        Take(v, "slow_slosh_min", s.slowSloshMinutes);
        Take(v, "wild_value_rate", s.wildValueRate);
        Take(v, "night_hole_chance", s.nightHoleChance);
        TakeRange(v, "night_hole_hours", s.nightHoleHours);
        Take(v, "hole_theft_chance", s.holeTheftChance);
        Take(v, "trip_hole_chance", s.tripHoleChance);
        TakeRange(v, "trip_hole_min", s.tripHoleMinutes);
        if (v.contains("theft_places")) {
            const json& places = v.at("theft_places");
            if (auto e = CheckKeys(places, "theft_places",
                                   {kTheftPlaceNames[0], kTheftPlaceNames[1], kTheftPlaceNames[2],
                                    kTheftPlaceNames[3]});
                !e.empty())
                return e;
            // The places left out do not come.
            for (size_t i = 0; i < kTheftPlaceCount; ++i) {
                // The weight is zeroed before the take, so a place missing from the file and a
                // place given as 0 end the same.
                s.theftPlaces[i] = 0.0;
                Take(places, kTheftPlaceNames[i], s.theftPlaces[i]);
            }
        }
    }
    if (j.contains("sensors")) {
        for (const auto& sj : j.at("sensors")) {
            SensorConfig s;
            if (auto e = ParseSensor(sj, s); !e.empty()) return e;
            // Sensors keep their file order, which is the fleet order the reader uses.
            o.sensors.push_back(std::move(s));
        }
    }
    return {};
}

std::string ParseFaults(const json& j, FaultPlan& f) {
    // Only the names are checked here. Probabilities and pauses are checked in ValidateFleet.
    if (auto e = CheckKeys(j, "faults", OptionKeys(kFaultOptions)); !e.empty()) return e;
    TakeOptions(j, kFaultOptions, f);
    return {};
}

std::string ParseDevice(const json& j, DeviceModes& d) {
    if (auto e = CheckKeys(j, "device", OptionKeys(kDeviceOptions, {"block_start", "resets"}));
        !e.empty())
        return e;
    TakeOptions(j, kDeviceOptions, d);
    // These two are checked at parse time. The device's other values are checked in ValidateFleet.
    if (d.statusUnanswered < 0 || d.blockUnanswered < 0)
        return "device: status_unanswered and block_unanswered must not be negative";
    if (j.contains("block_start")) {
        // A non-string value throws, and the throw ends as the wrong-type message in
        // ParseFleetJson.
        const auto start = ParseBlockStart(j.at("block_start").get<std::string>());
        if (!start) return "device: block_start is \"newest\" or \"writepos\"";
        d.blockStart = *start;
    }
    if (j.contains("resets")) {
        // Each reset is added after any already in `d`. Its serial is checked against the fleet in
        // ValidateFleet, once every sensor is known.
        for (const auto& r : j.at("resets")) {
            if (auto e = CheckKeys(r, "reset", {"serial", "after_frames"}); !e.empty()) return e;
            ArchiveReset reset;
            Take(r, "serial", reset.serial);
            Take(r, "after_frames", reset.afterFrames);
            d.resets.push_back(reset);
        }
    }
    return {};
}

// The physics of one vehicle; empty when sound.
std::string ValidatePhysics(const VehicleSettings& v) {
    // A range needs low ≥ `low` and high ≥ low; [5, 15] passes with low 1, and [0, 3] fails.
    // Writing comparisons as !(x >= 0) and so on makes NaN fail as well.
    auto range = [](const auto(&r)[2], double low) { return r[0] >= low && r[1] >= r[0]; };
    auto probability = [](double p) { return p >= 0 && p <= 1; };
    if (!(v.sloshLiters >= 0) || v.sloshSettleMinutes < 0 || !(v.tiltLiters >= 0) ||
        !(v.thermalLagMinutes >= 0))
        return "slosh_liters, slosh_settle_min, tilt_liters and thermal_lag_min must not be "
               "negative";
    if (!probability(v.shortTripShare) || !probability(v.idleStopShare) ||
        !probability(v.refuelPauseChance) || !probability(v.theftChance))
        return "short_trip_share, idle_stop_share, refuel_pause_chance and theft_chance are 0 to 1";
    if (!range(v.shortTripMinutes, 1))
        return "short_trip_minutes must be a range [low, high] from 1";
    // [0, 0] passes as its own case. Any other pair needs a low above 0 and a high not below it.
    const bool oldRefuel = v.pumpLitersPerMinute[0] == 0 && v.pumpLitersPerMinute[1] == 0;
    if (!oldRefuel && !(range(v.pumpLitersPerMinute, 0) && v.pumpLitersPerMinute[0] > 0))
        return "pump_lpm must be [0, 0] or a range [low, high] above 0";
    if (!(range(v.theftLiters, 0) && v.theftLiters[0] > 0) ||
        !(range(v.theftLitersPerMinute, 0) && v.theftLitersPerMinute[0] > 0))
        return "theft_liters and theft_lpm must be ranges [low, high] above 0";
    double weights = 0;
    for (double w : v.theftPlaces) {
        if (!(w >= 0)) return "theft_places weights must not be negative";
        weights += w;
    }
    // All-zero weights pass only when theft_chance is 0, since then no theft is placed.
    if (v.theftChance > 0 && weights <= 0) return "theft_places must give a theft somewhere";
    if (!(v.slowSloshLiters >= 0)) return "slow_slosh_liters must not be negative";
    if (!(v.slowSloshMinutes > 0)) return "slow_slosh_min must be above 0";
    if (!probability(v.wildValueRate) || !probability(v.nightHoleChance) ||
        !probability(v.holeTheftChance) || !probability(v.tripHoleChance))
        return "wild_value_rate, night_hole_chance, hole_theft_chance and trip_hole_chance are 0 "
               "to 1";
    // A hole is planned within one night's parking, 21:00 to 06:00 at the least.
    if (!(range(v.nightHoleHours, 0) && v.nightHoleHours[0] > 0 && v.nightHoleHours[1] <= 9))
        return "night_hole_hours must be a range [low, high] above 0 and up to 9";
    // Trip holes are whole minutes, so the low end must be at least 1.
    if (!range(v.tripHoleMinutes, 1)) return "trip_hole_min must be a range [low, high] from 1";
    return {};
}

}  // namespace

// Four vehicles on channels 1 to 4 with seed 1 and three days of history. All serials in the fleet
// differ, as ValidateFleet requires. Each tank sensor's calibration comes from the volume of the
// tank it reads.
Fleet DemoFleet() {
    Fleet f;
    f.seed = 1;
    f.historyDays = 3.0;

    ObjectConfig bus;
    bus.name = "Автобус ПАЗ А123ВС";
    bus.channel = 1;
    bus.vehicle.tankLiters = 105.0;
    bus.vehicle.driveLitersPerHour = 14.0;
    bus.vehicle.stopMinutes[0] = 3;
    bus.vehicle.stopMinutes[1] = 40;
    // Sensor(code, serial, password, name): the other fields stay at their defaults unless set
    // below.
    auto busTank = Sensor(15, 100101, 1111, "Бак");
    busTank.calibration = CylinderTable(bus.vehicle.tankLiters);
    busTank.firmware = "3.2";
    auto busPassengers = Sensor(19, 100102, 2222, "Пассажиры");
    auto busCabin = Sensor(51, 100103, 3333, "Салон");
    busCabin.clockOffsetSec = 7 * 60;  // left unsynchronised for a week
    bus.sensors = {busTank, busPassengers, busCabin};

    ObjectConfig lorry;
    lorry.name = "КамАЗ О456РУ";
    lorry.channel = 2;
    lorry.vehicle.tankLiters = 350.0;
    lorry.vehicle.driveLitersPerHour = 32.0;
    lorry.vehicle.idleLitersPerHour = 3.5;
    lorry.vehicle.drainChance = 0.06;
    auto lorryTank = Sensor(14, 200201, 4444, "Бак");
    lorryTank.calibration = CylinderTable(lorry.vehicle.tankLiters);
    auto lorryRide = Sensor(68, 200202, 5555, "Качество вождения");
    auto lorryEngine = Sensor(53, 200203, 6666, "Моточасы");
    lorryEngine.batteryLow = true;
    auto lorryJammer = Sensor(42, 200204, 7777, "Подавитель");
    lorryJammer.driftSecPerDay = 40.0;
    lorry.sensors = {lorryTank, lorryRide, lorryEngine, lorryJammer};

    ObjectConfig truck;
    truck.name = "Мусоровоз МАЗ Е789КХ";
    truck.channel = 3;
    truck.vehicle.tankLiters = 200.0;
    truck.vehicle.driveLitersPerHour = 26.0;
    truck.vehicle.stopMinutes[0] = 4;
    truck.vehicle.stopMinutes[1] = 25;
    truck.vehicle.tripMinutes[0] = 6;
    truck.vehicle.tripMinutes[1] = 30;
    auto truckTank = Sensor(14, 300301, 8888, "Бак");
    truckTank.calibration = LinearTable(truck.vehicle.tankLiters);
    auto truckTilt = Sensor(26, 300302, 9999, "Кузов");
    auto truckBin = Sensor(27, 300303, 1212, "Контейнеры");
    truck.sensors = {truckTank, truckTilt, truckBin};

    // A tractor unit with a tank on each side, a sensor in each, and their sum.
    ObjectConfig tractor;
    tractor.name = "Тягач Урал Т246МН";
    tractor.channel = 4;
    tractor.vehicle.tankLiters = 400.0;
    tractor.vehicle.secondTankLiters = 300.0;
    tractor.vehicle.driveLitersPerHour = 36.0;
    tractor.vehicle.idleLitersPerHour = 3.5;
    tractor.vehicle.tripMinutes[0] = 30;
    tractor.vehicle.tripMinutes[1] = 180;
    auto tractorLeft = Sensor(15, 400401, 1313, "Бак 1");
    tractorLeft.calibration = CylinderTable(tractor.vehicle.tankLiters);
    auto tractorRight = Sensor(15, 400402, 1414, "Бак 2");
    // This sensor reads the second tank, so its table is built from secondTankLiters, not
    // tankLiters.
    tractorRight.tank = 2;
    tractorRight.calibration = CylinderTable(tractor.vehicle.secondTankLiters);
    tractor.sensors = {tractorLeft, tractorRight};

    f.objects = {bus, lorry, truck, tractor};
    return f;
}

// Returns the first problem found as a message, or an empty string when the fleet is sound.
// Objects and their sensors are checked in order, then faults, the device, and history_days.
std::string ValidateFleet(const Fleet& fleet) {
    // Collects serials across all objects, so a serial must be unique in the whole fleet, not only
    // within one vehicle.
    std::set<uint32_t> serials;
    if (fleet.objects.empty()) return "the fleet has no objects";
    for (const auto& o : fleet.objects) {
        const std::string where = "object \"" + o.name + "\"";
        if (o.channel < 1 || o.channel > 16) return where + ": channel must be 1 to 16";
        if (o.vehicle.tankLiters <= 0) return where + ": tank_liters must be above 0";
        if (!(o.vehicle.secondTankLiters >= 0))
            return where + ": second_tank_liters must be 0 (one tank) or above";
        // Both ranges need low ≥ 1 and high ≥ low; [3, 40] passes and [0, 5] fails.
        if (o.vehicle.tripMinutes[0] < 1 || o.vehicle.tripMinutes[1] < o.vehicle.tripMinutes[0] ||
            o.vehicle.stopMinutes[0] < 1 || o.vehicle.stopMinutes[1] < o.vehicle.stopMinutes[0])
            return where + ": trip and stop minutes must be ranges [low, high] from 1";
        if (auto e = ValidatePhysics(o.vehicle); !e.empty()) return where + ": " + e;
        for (const auto& s : o.sensors) {
            const std::string sw = where + ", sensor " + std::to_string(s.serial);
            const auto model = FindModel(s.dataCode);
            if (!model) return sw + ": unknown data code " + std::to_string(s.dataCode);
            if (s.serial == 0 || s.serial > 0xFFFFFF) return sw + ": serial must be 1 to 16777215";
            if (!serials.insert(s.serial).second) return sw + ": serial used twice";
            if (s.intervalMin < 0) return sw + ": interval_min must not be negative";
            if (s.calibration.size() > core::kMaxCalibrationPoints)
                return sw + ": more than " + std::to_string(core::kMaxCalibrationPoints) +
                       " calibration points";
            // A capacity is accepted only for an archive that the sensor's model has, and a ring
            // must hold at least 2 records.
            for (const auto& [archive, capacity] : s.capacity) {
                bool has = false;
                for (const auto& a : model->archives) has = has || a.number == archive;
                if (!has) return sw + ": the model has no archive " + std::to_string(archive);
                if (capacity < 2) return sw + ": a ring holds at least 2 records";
            }
            if (s.clockUnreadable < 0 || s.clockUnreadable > 1)
                return sw + ": clock_unreadable is a probability";
            // Tank 1 is allowed on any sensor. Any other value needs a fuel code and must be 2 on
            // a vehicle that has a second tank. Tank 3 fails the second check, and so does tank 2
            // when second_tank_liters is 0.
            if (s.tank != 1 && !core::IsFuelCode(s.dataCode))
                return sw + ": only a fuel level sensor reads a tank";
            if (s.tank != 1 && !(s.tank == 2 && o.vehicle.secondTankLiters > 0))
                return sw + ": tank must be 1, or 2 on a vehicle with second_tank_liters";
        }
    }
    const auto& f = fleet.faults;
    for (const auto& option : kFaultOptions) {
        if (option.check != OptionCheck::kProbability) continue;
        // An option marked as a probability must point at a double member. Otherwise std::get
        // throws std::bad_variant_access.
        const double p = f.*std::get<double FaultPlan::*>(option.field);
        if (p < 0 || p > 1) return "faults: probabilities are 0 to 1";
    }
    if (f.gapMs < 0 || f.lateExtraMs < 0) return "faults: pauses must not be negative";
    // -1 means never; any other value must be a count from 0.
    if (f.unplugAfter < -1 || f.replugMs < -1) return "faults: -1 (never) or a count from 0";
    const auto& d = fleet.device;
    if (d.recordEveryFrames < 0 || d.recordEveryCount < -1)
        return "device: record_every_frames from 0, record_every_count -1 (no limit) or from 0";
    for (const auto& option : kDeviceOptions) {
        if (option.check != OptionCheck::kProbability) continue;
        const double p = d.*std::get<double DeviceModes::*>(option.field);
        if (!(p >= 0 && p <= 1)) return "device: " + std::string(option.key) + " is a probability";
    }
    // Relies on `serials` holding every sensor's serial, so it must come after the object loop.
    for (const auto& r : d.resets) {
        if (!serials.count(r.serial))
            return "device: no sensor with serial " + std::to_string(r.serial) + " to reset";
        if (r.afterFrames < 0) return "device: a reset comes after 0 or more frames";
    }
    // Written as !(x >= 0) so that NaN fails; the upper bound is about ten years.
    if (!(fleet.historyDays >= 0) || fleet.historyDays > 3650)
        return "history_days must be 0 to 3650";
    return {};
}

FleetParse ParseFleetJson(const std::string& text) {
    FleetParse r;
    // With exceptions off, a syntax error gives a discarded value instead of a throw.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        r.error = "the fleet file is not valid JSON";
        return r;
    }
    // Wrong value types surface as library exceptions; they end here as a message.
    try {
        Fleet f;
        // Unknown top-level keys are rejected before any value is taken. The sections below are
        // then read in a fixed order, whatever their order in the file.
        if (auto e = CheckKeys(
                j, "fleet",
                {"seed", "start", "history_days", "reader", "objects", "faults", "device"});
            !e.empty()) {
            r.error = e;
            return r;
        }
        Take(j, "seed", f.seed);
        Take(j, "history_days", f.historyDays);
        if (j.contains("start")) {
            const auto t = core::ParseDateTime(j.at("start").get<std::string>());
            if (!t) {
                r.error = "start: expected \"dd.mm.yyyy hh:nn:ss\"";
                return r;
            }
            f.start = *t;
        }
        if (j.contains("reader")) {
            const json& rj = j.at("reader");
            if (auto e = CheckKeys(rj, "reader", {"serial", "version"}); !e.empty()) {
                r.error = e;
                return r;
            }
            Take(rj, "serial", f.reader.serial);
            if (rj.contains("version")) {
                unsigned major = 0, minor = 0;
                // "3.2" gives 3 and 2. A part above 255 would not fit the reader's version bytes,
                // so it is rejected.
                if (std::sscanf(rj.at("version").get<std::string>().c_str(), "%u.%u", &major,
                                &minor) != 2 ||
                    major > 255 || minor > 255) {
                    r.error = "reader: version must be \"major.minor\"";
                    return r;
                }
                f.reader.major = static_cast<uint8_t>(major);
                f.reader.minor = static_cast<uint8_t>(minor);
            }
        }
        if (j.contains("faults")) {
            if (auto e = ParseFaults(j.at("faults"), f.faults); !e.empty()) {
                r.error = e;
                return r;
            }
        }
        if (j.contains("device")) {
            if (auto e = ParseDevice(j.at("device"), f.device); !e.empty()) {
                r.error = e;
                return r;
            }
        }
        if (j.contains("objects")) {
            for (const auto& oj : j.at("objects")) {
                ObjectConfig o;
                if (auto e = ParseObject(oj, o); !e.empty()) {
                    r.error = e;
                    return r;
                }
                f.objects.push_back(std::move(o));
            }
        }
        // `r.fleet` is set only after the whole fleet has passed, so callers get either a valid
        // fleet or an error.
        if (auto e = ValidateFleet(f); !e.empty()) {
            r.error = e;
            return r;
        }
        r.fleet = std::move(f);
    } catch (const json::exception& e) {
        r.error = std::string("the fleet file has a value of the wrong type: ") + e.what();
    }
    return r;
}

namespace {

// One object's vehicle, as FleetToJson writes it.
json VehicleToJson(const VehicleSettings& v) {
    // Writes every key under the names ParseObject accepts, so the output parses back into the
    // same settings.
    json vj = {{"tank_liters", v.tankLiters},
               {"second_tank_liters", v.secondTankLiters},
               {"drive_lph", v.driveLitersPerHour},
               {"idle_lph", v.idleLitersPerHour},
               {"refuel_below", v.refuelBelow},
               {"drain_chance", v.drainChance},
               {"trip_minutes", {v.tripMinutes[0], v.tripMinutes[1]}},
               {"stop_minutes", {v.stopMinutes[0], v.stopMinutes[1]}},
               {"park_at_night", v.parkAtNight},
               {"slosh_liters", v.sloshLiters},
               {"slosh_settle_min", v.sloshSettleMinutes},
               {"tilt_liters", v.tiltLiters},
               {"thermal_lag_min", v.thermalLagMinutes},
               {"short_trip_share", v.shortTripShare},
               {"short_trip_minutes", {v.shortTripMinutes[0], v.shortTripMinutes[1]}},
               {"idle_stop_share", v.idleStopShare},
               {"pump_lpm", {v.pumpLitersPerMinute[0], v.pumpLitersPerMinute[1]}},
               {"refuel_pause_chance", v.refuelPauseChance},
               {"theft_chance", v.theftChance},
               {"theft_liters", {v.theftLiters[0], v.theftLiters[1]}},
               {"theft_lpm", {v.theftLitersPerMinute[0], v.theftLitersPerMinute[1]}},
               {"slow_slosh_liters", v.slowSloshLiters},
               {"slow_slosh_min", v.slowSloshMinutes},
               {"wild_value_rate", v.wildValueRate},
               {"night_hole_chance", v.nightHoleChance},
               {"night_hole_hours", {v.nightHoleHours[0], v.nightHoleHours[1]}},
               {"hole_theft_chance", v.holeTheftChance},
               {"trip_hole_chance", v.tripHoleChance},
               {"trip_hole_min", {v.tripHoleMinutes[0], v.tripHoleMinutes[1]}}};
    json places = json::object();
    // Every place is written, including those with weight 0, so reading the output back keeps the
    // zeros.
    for (size_t i = 0; i < kTheftPlaceCount; ++i) places[kTheftPlaceNames[i]] = v.theftPlaces[i];
    vj["theft_places"] = places;
    return vj;
}

// One sensor, as FleetToJson writes it.
json SensorToJson(const SensorConfig& s) {
    json sj = {{"data_code", s.dataCode},
               {"serial", s.serial},
               {"password", s.password},
               {"name", s.name},
               {"interval_min", s.intervalMin},
               {"clock_offset_s", s.clockOffsetSec},
               {"drift_s_per_day", s.driftSecPerDay},
               {"battery_low", s.batteryLow},
               {"signal", s.signal},
               {"reading_forbidden", s.readingForbidden},
               {"wrong_password", s.wrongPassword},
               {"silent_after", s.silentAfter},
               {"clock_unreadable", s.clockUnreadable},
               {"firmware", s.firmware}};
    // Capacity keys become decimal strings, the form ParseSensor reads back.
    if (!s.capacity.empty()) {
        json c = json::object();
        for (const auto& [a, n] : s.capacity) c[std::to_string(a)] = n;
        sj["capacity"] = c;
    }
    if (!s.calibration.empty()) sj["calibration"] = CalibrationTo(s.calibration);
    // Tank is written only for fuel codes. ValidateFleet accepts only tank 1 on other sensors, so
    // nothing is lost.
    if (core::IsFuelCode(s.dataCode)) sj["tank"] = s.tank;
    return sj;
}

}  // namespace

std::string FleetToJson(const Fleet& f) {
    json j;
    j["seed"] = f.seed;
    // A start of 0 means none, and it is left out so that the reader picks its own start when it
    // begins.
    if (f.start != 0.0) j["start"] = core::FormatDateTime(f.start);
    j["history_days"] = f.historyDays;
    j["reader"] = {
        {"serial", f.reader.serial},
        {"version", std::to_string(f.reader.major) + "." + std::to_string(f.reader.minor)}};
    j["faults"] = OptionsToJson(f.faults, kFaultOptions);
    const auto& d = f.device;
    // The keys not in the device table are added after it: block_start by name, and resets as a
    // possibly empty array.
    j["device"] = OptionsToJson(d, kDeviceOptions);
    j["device"]["block_start"] = BlockStartName(d.blockStart);
    j["device"]["resets"] = json::array();
    for (const auto& r : d.resets)
        j["device"]["resets"].push_back({{"serial", r.serial}, {"after_frames", r.afterFrames}});
    j["objects"] = json::array();
    for (const auto& o : f.objects) {
        json oj = {{"name", o.name}, {"channel", o.channel}, {"vehicle", VehicleToJson(o.vehicle)}};
        oj["sensors"] = json::array();
        for (const auto& s : o.sensors) oj["sensors"].push_back(SensorToJson(s));
        j["objects"].push_back(oj);
    }
    // Indented by two spaces per level.
    return j.dump(2);
}

std::string ApplySensorOverride(Fleet& fleet, SensorOverride what, const std::string& arg) {
    unsigned long serial = 0;
    double value = -1;
    char extra = 0;
    // The %c catches any text after the number. A third match then rejects "100101:5x", while
    // "100101:5" gives n = 2 and value 5.
    const int n = std::sscanf(arg.c_str(), "%lu:%lf%c", &serial, &value, &extra);
    if (n < 1 || n > 2 || (n == 2 && value < 0)) return "\"" + arg + "\" is not SERIAL or SERIAL:N";
    // "100101:" stops at n = 1 but holds a colon, so it is refused here.
    if (n == 1 && arg.find(':') != std::string::npos)
        return "\"" + arg + "\" has nothing after ':'";
    SensorConfig* sensor = nullptr;
    for (auto& o : fleet.objects)
        for (auto& s : o.sensors)
            if (s.serial == serial) sensor = &s;
    if (!sensor) return "no sensor with serial " + std::to_string(serial) + " in the fleet";
    const bool hasValue = n == 2;
    switch (what) {
        case SensorOverride::kSilent:
            // The value is truncated to whole frames, so "100101:2.7" gives 2. A bare serial gives
            // 0.
            sensor->silentAfter = hasValue ? static_cast<int>(value) : 0;
            break;
        case SensorOverride::kBadClock:
            if (hasValue && value > 1) return "a probability is 0 to 1";
            // A bare serial sets 1.0.
            sensor->clockUnreadable = hasValue ? value : 1.0;
            break;
        case SensorOverride::kReset:
            // The reset is added to the device modes with its frame count, or 0 when only a serial
            // is given.
            if (hasValue && value != static_cast<int>(value))
                return "\"" + arg + "\": a whole number of frames is expected";
            fleet.device.resets.push_back(
                {static_cast<uint32_t>(serial), hasValue ? static_cast<int>(value) : 0});
            break;
        case SensorOverride::kWrongPassword:
        case SensorOverride::kForbidden:
        case SensorOverride::kLowBattery:
            // These three are on/off flags and take no value.
            if (hasValue) return "\"" + arg + "\": only a serial is expected";
            if (what == SensorOverride::kWrongPassword) sensor->wrongPassword = true;
            if (what == SensorOverride::kForbidden) sensor->readingForbidden = true;
            if (what == SensorOverride::kLowBattery) sensor->batteryLow = true;
            break;
    }
    return {};
}

std::string ApplyRecordEvery(DeviceModes& device, const std::string& arg) {
    int frames = 0, count = -1;
    char extra = 0;
    // Count defaults to -1, meaning no limit. "5" gives frames 5 with no limit, "5:3" gives 5 and
    // 3, and "5x", "5:" and "5:3x" are refused.
    const int n = std::sscanf(arg.c_str(), "%d:%d%c", &frames, &count, &extra);
    if (n < 1 || n > 2 || frames < 1 || (n == 2 && count < 0) ||
        (n == 1 && arg.find_first_not_of("0123456789") != std::string::npos))
        return "\"" + arg + "\" is not FRAMES or FRAMES:COUNT (FRAMES from 1, COUNT from 0)";
    device.recordEveryFrames = frames;
    device.recordEveryCount = n == 2 ? count : -1;
    return {};
}

const char* BlockStartName(BlockStart start) {
    // Every value other than kWritePos is named "newest", so a name read back through
    // ParseBlockStart gives the same value.
    return start == BlockStart::kWritePos ? "writepos" : "newest";
}

std::optional<BlockStart> ParseBlockStart(const std::string& name) {
    if (name == "newest") return BlockStart::kNewest;
    if (name == "writepos") return BlockStart::kWritePos;
    return std::nullopt;
}

std::optional<Road> ParseRoad(const std::string& name) {
    // Each name's index is taken as the enum value, so kRoadNames must follow the enum's order.
    for (size_t i = 0; i < std::size(kRoadNames); ++i)
        if (name == kRoadNames[i]) return static_cast<Road>(i);
    return std::nullopt;
}

std::optional<TankShape> ParseTankShape(const std::string& name) {
    // Each name's index is taken as the enum value, as in ParseRoad.
    for (size_t i = 0; i < std::size(kTankShapeNames); ++i)
        if (name == kTankShapeNames[i]) return static_cast<TankShape>(i);
    return std::nullopt;
}

std::vector<CalibrationPoint> TankTable(TankShape shape, double liters) {
    // Any shape other than the lying cylinder gets the linear table.
    return shape == TankShape::kLyingCylinder ? CylinderTable(liters) : LinearTable(liters);
}

void ApplyRoad(VehicleSettings& v, Road road) {
    // What a level sensor in a 200-litre tank shows: on a calm road the fuel sways by a litre or
    // two and is still within a minute of stopping, and a parking place tilts the level by about a
    // litre; on a rough one it sways by several litres, for several minutes after a stop, and the
    // places tilt it by a few. Volumes grow with the tank.
    const double tank = v.tankLiters / 200.0;
    const bool rough = road == Road::kRough;
    v.sloshLiters = (rough ? 8.0 : 1.5) * tank;
    v.sloshSettleMinutes = rough ? 5 : 1;
    // Beside the waves a record catches, the slow part its averaging leaves: on a calm road the
    // traffic's brakings hold the level off by a litre for a minute or two; on a rough one the
    // climbs, the bends and the braking before them by several litres for several minutes.
    v.slowSloshLiters = (rough ? 6.0 : 1.0) * tank;
    v.slowSloshMinutes = rough ? 4.0 : 2.0;
    v.tiltLiters = (rough ? 4.0 : 1.0) * tank;
    // A tank of diesel follows the day's air about three hours late.
    v.thermalLagMinutes = 180.0;
    // A quarter of the trips are short errands; some stops keep the engine running (a driver
    // waiting in the cab, a cold morning).
    v.shortTripShare = 0.25;
    v.shortTripMinutes[0] = 5;
    v.shortTripMinutes[1] = 15;
    v.idleStopShare = 0.15;
    // A filling-station nozzle, now and then stopped while the driver pays or the pump clicks off.
    v.pumpLitersPerMinute[0] = 20.0;
    v.pumpLitersPerMinute[1] = 50.0;
    v.refuelPauseChance = 0.2;
    // About one theft in 25 stops, two or three a week: a jerrycan or two by hose or hand pump.
    v.theftChance = 0.04;
    v.theftLiters[0] = 20.0 * tank;
    v.theftLiters[1] = 60.0 * tank;
    v.theftLitersPerMinute[0] = 3.0;
    v.theftLitersPerMinute[1] = 15.0;
    // Every theft place gets the same weight.
    for (double& w : v.theftPlaces) w = 1.0;
}

namespace {

// "LOW:HIGH" into a range; false when it is not one.
bool ParseRange(const std::string& text, double (&into)[2]) {
    double low = 0, high = 0;
    char extra = 0;
    // The value must hold exactly two numbers with nothing after them. !(low <= high) also refuses
    // NaN, so "20:50" passes and "50:20" fails.
    if (std::sscanf(text.c_str(), "%lf:%lf%c", &low, &high, &extra) != 2 || !(low <= high))
        return false;
    into[0] = low;
    into[1] = high;
    return true;
}

// "LOW:HIGH" of whole numbers from 1 into a range; false when it is not one.
bool ParseRange(const std::string& text, int (&into)[2]) {
    int low = 0, high = 0;
    char extra = 0;
    // Both ends are whole numbers, with low at least 1; "0:5" fails.
    if (std::sscanf(text.c_str(), "%d:%d%c", &low, &high, &extra) != 2 || low < 1 || high < low)
        return false;
    into[0] = low;
    into[1] = high;
    return true;
}

// "arrival=1,middle=2" (a bare name weighs 1) into weights; the places left out get 0.
bool ParsePlaces(const std::string& text, double (&into)[kTheftPlaceCount]) {
    // Weights go to a local array and reach `into` only when every item is known, so a failed
    // parse leaves the old weights intact.
    double weights[kTheftPlaceCount] = {};
    size_t from = 0;
    // The `<=` also handles the last item after the final comma, or the whole text when there is
    // no comma. An empty item, such as the one after a trailing comma, has an unknown name and
    // fails. A name given twice keeps its later weight.
    while (from <= text.size()) {
        // When no comma remains, find gives npos, which is clamped to the text's size. `from` then
        // becomes size + 1, and the loop ends.
        const size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = text.substr(from, comma - from);
        const size_t eq = item.find('=');
        const std::string name = item.substr(0, eq);
        double weight = 1.0;
        if (eq != std::string::npos) {
            char extra = 0;
            if (std::sscanf(item.c_str() + eq + 1, "%lf%c", &weight, &extra) != 1 || weight < 0)
                return false;
        }
        bool known = false;
        for (size_t i = 0; i < kTheftPlaceCount; ++i)
            if (name == kTheftPlaceNames[i]) weights[i] = weight, known = true;
        if (!known) return false;
        from = comma + 1;
    }
    std::copy(std::begin(weights), std::end(weights), into);
    return true;
}

}  // namespace

std::string ApplyPhysics(Fleet& fleet, const PhysicsOptions& o) {
    // Every text option is parsed into `given` before any object changes, so an error leaves the
    // fleet as it was.
    VehicleSettings given;
    if (!o.pumpLitersPerMinute.empty() &&
        !ParseRange(o.pumpLitersPerMinute, given.pumpLitersPerMinute))
        return "--pump \"" + o.pumpLitersPerMinute + "\" is not LOW:HIGH";
    if (!o.theftLiters.empty() && !ParseRange(o.theftLiters, given.theftLiters))
        return "--theft-liters \"" + o.theftLiters + "\" is not LOW:HIGH";
    if (!o.theftLitersPerMinute.empty() &&
        !ParseRange(o.theftLitersPerMinute, given.theftLitersPerMinute))
        return "--theft-lpm \"" + o.theftLitersPerMinute + "\" is not LOW:HIGH";
    if (!o.theftPlaces.empty() && !ParsePlaces(o.theftPlaces, given.theftPlaces))
        return "--theft-places \"" + o.theftPlaces +
               "\" is not a list of arrival, middle, night, idling, each with =WEIGHT or not";
    if (!o.nightHoleHours.empty() &&
        (!ParseRange(o.nightHoleHours, given.nightHoleHours) || !(given.nightHoleHours[0] > 0) ||
         given.nightHoleHours[1] > 9))
        return "--night-hole-hours \"" + o.nightHoleHours +
               "\" is not LOW:HIGH, hours above 0 and up to 9";
    if (!o.tripHoleMinutes.empty() && !ParseRange(o.tripHoleMinutes, given.tripHoleMinutes))
        return "--trip-hole-minutes \"" + o.tripHoleMinutes +
               "\" is not LOW:HIGH, whole minutes from 1";
    // Only this numeric option is range-checked here.
    if (o.slowSloshMinutes && !(*o.slowSloshMinutes > 0))
        return "--slow-slosh-minutes must be above 0";
    for (auto& object : fleet.objects) {
        auto& v = object.vehicle;
        // The road goes first, so any single option given with it overrides the value the road
        // set.
        if (o.road) ApplyRoad(v, *o.road);
        if (o.sloshLiters) v.sloshLiters = *o.sloshLiters;
        if (o.sloshSettleMinutes) v.sloshSettleMinutes = *o.sloshSettleMinutes;
        if (o.tiltLiters) v.tiltLiters = *o.tiltLiters;
        if (o.thermalLagMinutes) v.thermalLagMinutes = *o.thermalLagMinutes;
        if (o.shortTripShare) v.shortTripShare = *o.shortTripShare;
        if (o.idleStopShare) v.idleStopShare = *o.idleStopShare;
        if (!o.pumpLitersPerMinute.empty())
            std::copy_n(given.pumpLitersPerMinute, 2, v.pumpLitersPerMinute);
        if (o.refuelPauseChance) v.refuelPauseChance = *o.refuelPauseChance;
        if (o.theftChance) v.theftChance = *o.theftChance;
        if (!o.theftLiters.empty()) std::copy_n(given.theftLiters, 2, v.theftLiters);
        if (!o.theftLitersPerMinute.empty())
            std::copy_n(given.theftLitersPerMinute, 2, v.theftLitersPerMinute);
        if (!o.theftPlaces.empty()) std::copy_n(given.theftPlaces, kTheftPlaceCount, v.theftPlaces);
        if (o.slowSloshLiters) v.slowSloshLiters = *o.slowSloshLiters;
        if (o.slowSloshMinutes) v.slowSloshMinutes = *o.slowSloshMinutes;
        if (o.wildValueRate) v.wildValueRate = *o.wildValueRate;
        if (o.nightHoleChance) v.nightHoleChance = *o.nightHoleChance;
        if (!o.nightHoleHours.empty()) std::copy_n(given.nightHoleHours, 2, v.nightHoleHours);
        if (o.holeTheftChance) v.holeTheftChance = *o.holeTheftChance;
        if (o.tripHoleChance) v.tripHoleChance = *o.tripHoleChance;
        if (!o.tripHoleMinutes.empty()) std::copy_n(given.tripHoleMinutes, 2, v.tripHoleMinutes);
        // Each fuel sensor's table is rebuilt in the new shape from the volume of the tank it
        // reads.
        if (o.tank)
            for (auto& s : object.sensors)
                if (core::IsFuelCode(s.dataCode))
                    s.calibration =
                        TankTable(*o.tank, s.tank == 2 ? v.secondTankLiters : v.tankLiters);
    }
    return {};
}

// Builds the document for one object. Every sensor is listed, and fuel sensors also carry their
// calibration. Report and parameter entries are made only for known data codes. When the object
// has two or more fuel sensors, a virtual sensor sums their levels and gets its own parameter and
// report.
std::string ObjectDocumentJson(const ObjectConfig& o) {
    static const char* kColours[] = {"#1F77B4", "#D62728", "#2CA02C", "#FF7F0E",
                                     "#9467BD", "#8C564B", "#E377C2", "#17BECF"};
    json j;
    j["name"] = o.name;
    j["channel"] = o.channel;
    j["sensors"] = json::array();
    j["reports"] = json::array();
    j["parameters"] = json::array();
    size_t colour = 0;
    std::vector<uint32_t> tanks;
    for (const auto& s : o.sensors) {
        json sj = {{"data_code", s.dataCode},
                   {"serial", s.serial},
                   {"password", s.password},
                   {"name", s.name}};
        if (core::IsFuelCode(s.dataCode)) {
            sj["calibration"] = CalibrationTo(s.calibration);
            tanks.push_back(s.serial);
        }
        j["sensors"].push_back(sj);
        // The sensor is already listed, so a sensor with an unknown code appears in the document
        // with no reports or parameter.
        if (!core::IsKnownCode(s.dataCode)) continue;
        for (int rep : core::ReportCodes(s.dataCode))
            j["reports"].push_back({{"rep_code", rep}, {"serial", s.serial}});
        j["parameters"].push_back({{"serial", s.serial},
                                   {"parameter", 1},
                                   {"alias", s.name},
                                   {"graph", true},
                                   {"color", kColours[colour++ % std::size(kColours)]}});
    }
    if (tanks.size() >= 2) {
        // The fuel of the whole vehicle: the sum of its tanks' levels, drawn and reported.
        j["virtual_sensors"] =
            json::array({{{"id", 1}, {"name", "Все баки"}, {"type", 11}, {"members", tanks}}});
        j["parameters"].push_back({{"virtual_sensor", 1},
                                   {"id", 1},
                                   {"parameter", 1},
                                   {"operation", 1},
                                   {"alias", "Сумма уровней топлива"},
                                   {"graph", true},
                                   {"color", kColours[colour++ % std::size(kColours)]}});
        j["reports"].push_back({{"rep_code", 2}, {"virtual_parameter", 1}});
    }
    j["thresholds"] = {{"up", 15}, {"down", 15}, {"rdown", 50}, {"fwindow", 9}, {"psg_int", 1}};
    return j.dump(2);
}

std::string ObjectDocumentFileName(size_t index, size_t count) {
    int digits = 2;
    // Two digits, plus one for each factor of ten from 100 up: a count of 99 gives 2 digits, 100
    // gives 3, and 1000 gives 4.
    for (size_t n = count; n >= 100; n /= 10) ++digits;
    char name[40];
    // Names count from 1: index 0 of 5 objects gives "object-01.json".
    std::snprintf(name, sizeof name, "object-%0*zu.json", digits, index + 1);
    return name;
}

// Repeats the current objects, in turn, until there are `vehicles` of them; a smaller number drops
// the later kinds. The first round keeps names and serials. Each later round appends " (n)" to the
// name and gives every sensor the next serial above the highest serial in the fleet.
std::string GrowFleet(Fleet& fleet, int vehicles) {
    if (vehicles < 1 || vehicles > kMaxVehicles)
        return "vehicles must be 1 to " + std::to_string(kMaxVehicles);
    if (fleet.objects.empty()) return "the fleet has no objects";
    // A copy is needed because fleet.objects is cleared before being refilled.
    const std::vector<ObjectConfig> kinds = fleet.objects;
    uint32_t serial = 0;
    for (const auto& o : kinds)
        for (const auto& s : o.sensors) serial = std::max(serial, s.serial);
    fleet.objects.clear();
    for (size_t i = 0; i < static_cast<size_t>(vehicles); ++i) {
        ObjectConfig o = kinds[i % kinds.size()];
        const size_t round = i / kinds.size();
        // Channels cycle from 1 to 16. With 3 kinds and 7 vehicles, vehicle 6 is kind 0 in round
        // 2, is named with " (3)", and gets channel 7.
        o.channel = static_cast<int>(i % 16) + 1;
        if (round > 0) {
            o.name += " (" + std::to_string(round + 1) + ")";
            for (auto& s : o.sensors) {
                if (serial >= 0xFFFFFF) return "the serials of 24 bits run out";
                s.serial = ++serial;
            }
        }
        fleet.objects.push_back(std::move(o));
    }
    return {};
}

}  // namespace tv::sim
