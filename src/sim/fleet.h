#pragma once
// A simulated fleet: the reader, the vehicles with their sensors and how their records are
// generated, how the sensors behave while they are read, and the faults of the link. Read from a
// JSON file or taken from the built-in demo.
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"

namespace tv::sim {

struct CalibrationPoint {
    uint16_t raw = 0;
    double liter = 0.0;
    bool operator==(const CalibrationPoint&) const = default;
};

struct SensorConfig {
    uint8_t dataCode = 0;
    uint32_t serial = 0;    // 24 bits
    uint32_t password = 0;  // what the program is configured with
    std::string name;
    int intervalMin = 0;                   // minutes between periodic records; 0 = model default
    std::map<uint8_t, uint16_t> capacity;  // archive number → ring capacity, overriding the model
    double clockOffsetSec = 0.0;           // sensor clock minus true time at the start
    double driftSecPerDay = 0.0;
    bool batteryLow = false;
    uint8_t signal = 80;
    bool readingForbidden = false;
    bool wrongPassword = false;    // the sensor holds another password than the program's
    int silentAfter = -1;          // stops answering after this many relayed requests; -1 never
    double clockUnreadable = 0.0;  // probability that a clock read gives no valid time
    std::string firmware = "1.4";  // shown in the identification text
    std::vector<CalibrationPoint> calibration;  // fuel sensors: raw value ↔ litres
    int tank = 1;  // fuel sensors: the tank whose level it reads, 1 or 2 (VehicleSettings)

    bool operator==(const SensorConfig&) const = default;
};

// Where in a stop a theft begins.
enum class TheftPlace : uint8_t {
    kArrival,  // in the first minute or two of a stop
    kMiddle,   // halfway through a stop
    kNight,    // while the vehicle is parked for the night
    kIdling,   // in a stop with the engine running throughout
};
inline constexpr const char* kTheftPlaceNames[] = {"arrival", "middle", "night", "idling"};
inline constexpr size_t kTheftPlaceCount = std::size(kTheftPlaceNames);

// A vehicle has one fuel tank, or two.
inline constexpr size_t kMaxTanks = 2;

// How the vehicle is driven; every sensor on it sees the same trips, stops and fuel.
//
// The fields after parkAtNight make the tank behave as real ones do in front of a level sensor;
// each is off at its default, and a vehicle with all of them off generates the same records as
// before they existed.
//
// With secondTankLiters the vehicle has a second tank, and each fuel sensor reads one of the two
// (SensorConfig::tank). The engine burns from both in proportion to their capacities; a stop
// refuels when the two together are below refuelBelow of their capacity, and fills one after the
// other; a theft or a fast drain takes from one of them, chosen at random. The volumes below
// (slosh, tilt, thefts) are those of tank 1: the second tank sloshes and tilts in proportion to its
// capacity. A sensor that goes dark is one tank's (the tank a thief in its hole takes from).
struct VehicleSettings {
    double tankLiters = 200.0;
    double secondTankLiters = 0.0;  // 0: one tank
    double driveLitersPerHour = 18.0;
    double idleLitersPerHour = 2.0;
    double refuelBelow = 0.25;  // share of the tanks' capacity under which the next stop refuels
    double drainChance = 0.03;  // chance that a stop begins with a fast drain
    int tripMinutes[2] = {15, 120};
    int stopMinutes[2] = {5, 90};
    bool parkAtNight = true;  // no trips from 21:00 to 06:00

    // Fuel sloshing while driving: each record of the level is off the true level by up to this
    // many litres, independently; after a stop it dies away over sloshSettleMinutes.
    double sloshLiters = 0.0;
    int sloshSettleMinutes = 0;
    // The vehicle stands a little tilted at every parking place: each stop draws an offset of up to
    // this many litres either way, which the level carries for the whole stop.
    double tiltLiters = 0.0;
    // Thermal expansion of diesel: the fuel's temperature follows the air's with this lag (minutes)
    // and the level reads the volume × (1 + 0.00083 × (T − 15 °C)); 0 = off.
    double thermalLagMinutes = 0.0;
    // This share of trips lasts shortTripMinutes instead of tripMinutes.
    double shortTripShare = 0.0;
    int shortTripMinutes[2] = {5, 15};
    // This share of stops keeps the engine idling throughout (not over a night's parking).
    double idleStopShare = 0.0;
    // Refuelling at a pump rate (litres per minute), paused for 1 to 4 minutes partway with
    // refuelPauseChance; {0, 0} = the old refuel over 4 to 8 minutes.
    double pumpLitersPerMinute[2] = {0.0, 0.0};
    double refuelPauseChance = 0.0;
    // Thefts: the chance per stop that one is planned, its volume and rate, and how often it comes
    // at each place (weights in TheftPlace order). A theft waits for a stop that suits its place.
    double theftChance = 0.0;
    double theftLiters[2] = {20.0, 60.0};
    double theftLitersPerMinute[2] = {3.0, 15.0};
    double theftPlaces[kTheftPlaceCount] = {1.0, 1.0, 1.0, 1.0};

    // Slow sloshing: what is left of the slosh once a record has averaged the quick waves away. A
    // long climb, a braking phase or a bend holds the level off for minutes, one record much like
    // the next: an offset of standard deviation slowSloshLiters that wanders while driving with a
    // correlation time of slowSloshMinutes, and dies away after a stop over sloshSettleMinutes.
    double slowSloshLiters = 0.0;
    double slowSloshMinutes = 4.0;
    // Wild values: the chance per level record of a fuel sensor that a run of 1 to 3 records
    // begins that read 0, full scale, or anything far from the level (a loose contact, a wet
    // connector). The fuel in the tank is what it was.
    double wildValueRate = 0.0;
    // A fuel sensor that goes dark and writes no record, its clock going on: with nightHoleChance
    // per night's parking for nightHoleHours (a reset, a battery change, a cut supply), ending at
    // least 20 minutes before the morning's first trip; then with holeTheftChance a thief takes
    // 30 to 90 litres at theftLitersPerMinute well inside the hole. With tripHoleChance per trip
    // for tripHoleMinutes within the trip (a restart).
    double nightHoleChance = 0.0;
    double nightHoleHours[2] = {1.0, 6.0};
    double holeTheftChance = 0.0;
    double tripHoleChance = 0.0;
    int tripHoleMinutes[2] = {2, 20};

    bool operator==(const VehicleSettings&) const = default;
};

// The road the fleet drives on: the physics above set as a fleet engineer would expect them.
enum class Road : uint8_t { kCalm, kRough };
inline constexpr const char* kRoadNames[] = {"calm", "rough"};
std::optional<Road> ParseRoad(const std::string& name);

// The tank's shape for the sensors' calibration tables.
enum class TankShape : uint8_t { kLinear, kLyingCylinder };
inline constexpr const char* kTankShapeNames[] = {"linear", "cylinder"};
std::optional<TankShape> ParseTankShape(const std::string& name);
// The calibration table of a tank of that shape and volume: raw 0 to 4095 over the tank.
std::vector<CalibrationPoint> TankTable(TankShape shape, double liters);

struct ObjectConfig {
    std::string name;
    int channel = 1;  // 1 to 16 as configured; frames carry channel − 1
    VehicleSettings vehicle;
    std::vector<SensorConfig> sensors;
    bool operator==(const ObjectConfig&) const = default;
};

// Each fault is a probability per answer, or a count; all draws come from the fleet's seed.
struct FaultPlan {
    double lost = 0.0;           // no answer at all
    double corrupt = 0.0;        // answer with a wrong checksum
    double split = 0.0;          // answer written in two parts with a pause between
    double late = 0.0;           // answer after the command's time-out
    double wrongSequence = 0.0;  // answer carrying another sequence number
    double notAnswer = 0.0;      // a status 0x80 frame first, the answer after a pause
    int gapMs = 20;              // pause of a split answer and after a 0x80 frame
    int lateExtraMs = 50;        // a late answer comes this long after the time-out
    int unplugAfter = -1;        // after serving this many requests the reader is unplugged: the
                                 // next request closes the port unanswered; -1 never
    int replugMs = 2000;         // and plugged back after this pause; -1 stays unplugged
    bool operator==(const FaultPlan&) const = default;
};

// Where block start 0 points. Sensors of different firmware count a block's start differently.
enum class BlockStart : uint8_t {
    kNewest,    // start 0 is the newest record (slot WritePos − 1), start s is s places before it
    kWritePos,  // start s is slot (WritePos − s) modulo the capacity: start 1 is the newest record,
                // start 0 the slot at WritePos (erased before the first wrap, the oldest after it)
};

// A sensor whose archives are erased once the reader has served this many frames; 0 erases them
// at start, before anything is served.
struct ArchiveReset {
    uint32_t serial = 0;
    int afterFrames = 0;
    bool operator==(const ArchiveReset&) const = default;
};

// How the sensors behave while they are being read: what a reading of a live device meets.
struct DeviceModes {
    // The running clock: after every `recordEveryFrames` frames the reader serves (any command),
    // every sensor writes its next record into each archive it keeps, stamped one minute after
    // its newest record (its own clock steps on as far as that needs), at most
    // `recordEveryCount` times per sensor (-1 without limit); 0 frames = off. Either way the
    // sensors also write their records as real minutes pass.
    int recordEveryFrames = 0;
    int recordEveryCount = -1;
    // Probability that a block answer of two or more records carries only the first m of them,
    // 1 ≤ m < count.
    double shortBlocks = 0.0;
    BlockStart blockStart = BlockStart::kNewest;
    // Blocks are counted from the WritePos the sensor gave at the last status request for that
    // archive (until the next one) instead of from the live WritePos.
    bool holdWritePos = false;
    // Radio exchanges a sensor leaves unanswered, the same in every run: the first
    // `statusUnanswered` archive-status requests of each of its archives, and its block request
    // number `blockUnanswered` (counted from 1 over all its archives; 0 none) once, asked again it
    // is answered.
    int statusUnanswered = 0;
    int blockUnanswered = 0;
    std::vector<ArchiveReset> resets;
    // The reader takes every block, page and the finish request of a firmware update, answers them
    // all, and keeps the firmware it had: its boot loader finds the image unfit.
    bool refuseFirmware = false;
    bool operator==(const DeviceModes&) const = default;
};

struct ReaderConfig {
    uint32_t serial = 30517;
    uint8_t major = 2;
    uint8_t minor = 4;
    bool operator==(const ReaderConfig&) const = default;
};

struct Fleet {
    uint64_t seed = 1;
    core::DateTime start = 0.0;  // first moment of the archives; 0 = historyDays before now
    double historyDays = 3.0;
    ReaderConfig reader;
    std::vector<ObjectConfig> objects;
    FaultPlan faults;
    DeviceModes device;
    bool operator==(const Fleet&) const = default;
};

// The fleet of the demo: a bus, a lorry, a refuse truck and a tractor unit with two tanks on
// channels 1 to 4.
Fleet DemoFleet();

// Checks what the device relies on: channels 1 to 16, serials of 24 bits and unique, known data
// codes, calibrations of at most 200 points, ring capacities of at least 2, fuel sensors on tanks
// the vehicle has. Empty when sound.
std::string ValidateFleet(const Fleet& fleet);

struct FleetParse {
    std::optional<Fleet> fleet;
    std::string error;  // set when fleet is empty
};
FleetParse ParseFleetJson(const std::string& text);
std::string FleetToJson(const Fleet& fleet);

// Faults of one sensor, as the command line names them.
enum class SensorOverride : uint8_t {
    kSilent,         // "SERIAL" silent from the start, "SERIAL:N" after N relayed requests
    kWrongPassword,  // "SERIAL"
    kBadClock,       // "SERIAL" never readable, "SERIAL:P" unreadable with probability P
    kForbidden,      // "SERIAL"
    kLowBattery,     // "SERIAL"
    kReset,          // "SERIAL" archives erased at start, "SERIAL:N" after N served frames
};
// Applies one to the sensor of that serial; the message says what was wrong, empty when done.
std::string ApplySensorOverride(Fleet& fleet, SensorOverride what, const std::string& arg);

// "FRAMES" or "FRAMES:COUNT" of --record-every into the device modes; the message says what was
// wrong, empty when done.
std::string ApplyRecordEvery(DeviceModes& device, const std::string& arg);

// The vehicle physics as the command line gives them: the road's settings first, each scaled to
// the vehicle's tank where it is a volume, then every option given, as given, for every vehicle.
struct PhysicsOptions {
    std::optional<Road> road;
    std::optional<double> sloshLiters;
    std::optional<int> sloshSettleMinutes;
    std::optional<double> tiltLiters;
    std::optional<double> thermalLagMinutes;
    std::optional<double> shortTripShare;
    std::optional<double> idleStopShare;
    std::string pumpLitersPerMinute;  // "LOW:HIGH"
    std::optional<double> refuelPauseChance;
    std::optional<double> theftChance;
    std::string theftLiters;           // "LOW:HIGH"
    std::string theftLitersPerMinute;  // "LOW:HIGH"
    std::string theftPlaces;           // "arrival=1,middle=1,night=2,idling=0"; left out = 0
    std::optional<TankShape> tank;     // the calibration table of every fuel sensor
    std::optional<double> slowSloshLiters;
    std::optional<double> slowSloshMinutes;
    std::optional<double> wildValueRate;
    std::optional<double> nightHoleChance;
    std::string nightHoleHours;  // "LOW:HIGH"
    std::optional<double> holeTheftChance;
    std::optional<double> tripHoleChance;
    std::string tripHoleMinutes;  // "LOW:HIGH", whole minutes
};
// The road's settings for a vehicle with a tank of that size.
void ApplyRoad(VehicleSettings& vehicle, Road road);
// Applies the options to every vehicle of the fleet; the message says what was wrong, empty when
// done.
std::string ApplyPhysics(Fleet& fleet, const PhysicsOptions& options);

// "newest" and "writepos", as the command line and the fleet file name them.
const char* BlockStartName(BlockStart start);
std::optional<BlockStart> ParseBlockStart(const std::string& name);

// The object as a document for `tankview-cli object add`: name, channel, sensors with serial,
// password, data code, name and calibration, the reports and chart parameters that suit them, and
// the editor's default thresholds. An object with two or more fuel sensors also gets the sum of
// their levels: a virtual sensor over them, its level on the chart and its fuel report.
std::string ObjectDocumentJson(const ObjectConfig& object);

// "object-01.json" for the first object of a fleet, and so on; in a fleet of `count` objects the
// numbers have as many digits as the largest, so that the files sort in the fleet's order.
std::string ObjectDocumentFileName(size_t index, size_t count = 0);

// The most vehicles a grown fleet may have.
inline constexpr int kMaxVehicles = 10000;
// The fleet grown (or cut) to `vehicles`, taking turns at its vehicles as kinds: vehicle i is a
// copy of vehicle i mod k on channel (i mod 16) + 1. The first k are the fleet's own; each copy is
// named after its kind with its round, "(2)", and has serials of its own after the fleet's
// highest. Empty when sound, else why not (the count out of range, the serials run out).
std::string GrowFleet(Fleet& fleet, int vehicles);

}  // namespace tv::sim
