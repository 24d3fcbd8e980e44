#pragma once
// The records a fleet would have written: every vehicle drives trips and stands between them, and
// every sensor on it turns that life into records of its kind, minute by minute. Everything is
// drawn from random streams seeded by the fleet's seed and the vehicle or sensor, so the same seed
// and start give the same records whenever and however often they are read.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/fleet.h"
#include "sim/models.h"
#include "sim/ring.h"

namespace tv::sim {

// splitmix64: small, fast and the same on every platform and library.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    double uniform();  // [0, 1)
    double between(double low, double high) { return low + (high - low) * uniform(); }
    int between(int low, int high);  // low to high inclusive
    bool chance(double p) { return uniform() < p; }
    double noise(double amplitude) { return between(-amplitude, amplitude); }
    double normal();  // mean 0, standard deviation 1

  private:
    uint64_t state_;
};

uint64_t MixSeed(uint64_t a, uint64_t b);

// Minutes since 30 December 1899 00:00 in local time: the program's date-time scale in whole
// minutes, so that records of the same minute get the same stamp.
int64_t MinuteOf(core::DateTime t);

// The 5-byte record time: minute (bit 7 = the archive's flag), hour, day, month, year − 2000.
void EncodeRecordTime(int64_t minute, bool flag, uint8_t* out);

// What really happened to a vehicle, as its world keeps it while it goes: the truth a reading's
// analysis is measured against, never worked out from the records.
// Besides what happened to the vehicle, what happened to a fuel sensor's records: a hole (minutes
// in which it wrote none) and a run of wild values.
enum class TruthKind : uint8_t { kTrip, kStop, kRefuel, kDrain, kEvents, kHole, kWild };
inline constexpr const char* kTruthKindNames[] = {"trip",   "stop", "refuel", "drain",
                                                  "events", "hole", "wild"};

// One trip, stop, refuelling or drain (a theft or the fast drain of drainChance) of a vehicle. It
// covers the minutes after `start` up to and including `end`: the level at `start` is the level
// before it and the level at `end` the level after it, so a trip ends where the next stop starts.
// A vehicle with two tanks burns from both in a trip or stop, but fills and loses fuel one tank at
// a time: each tank's refuelling is an event of its own, and a drain takes from one tank.
// A hole (kHole) is the span in which the sensors of one tank were dark: from its first dark
// minute (`start`) to its last (`end`), both included.
struct WorldEvent {
    uint64_t id = 0;  // unique within the vehicle
    TruthKind kind = TruthKind::kStop;
    int64_t start = 0;
    int64_t end = 0;      // while it lasts, the latest minute it covers so far
    double liters = 0.0;  // burnt by the engine (trip, stop), put in (refuel), taken out (drain)
    // Trips and stops: what the engine burnt from tank 1 and from tank 2 (`liters` in all).
    std::array<double, kMaxTanks> litersByTank{};
    // Refuels and drains: the tank the fuel went into or came out of, 1 or 2; holes: the tank
    // whose sensors were dark.
    int tank = 0;
    // Trips: the driving events of the trip, as a ride archive counts them.
    int holes = 0, boosts = 0, brakes = 0, turns = 0;
};

// Diesel grows by this share of its volume per degree above 15 °C.
inline constexpr double kDieselExpansionPerDegree = 0.00083;

// One vehicle's day: trips and stops, fuel in its tanks, driving events, the weather.
class VehicleWorld {
  public:
    VehicleWorld(const VehicleSettings& settings, uint64_t seed);

    // Moves the vehicle to the given minute; call once per minute, in order.
    void step(int64_t minute);

    bool moving() const { return moving_; }
    bool engineOn() const { return engineOn_; }
    int stateMinutes() const { return stateMinutes_; }  // minutes since the trip or stop began
    bool tripStarted() const { return moving_ && stateMinutes_ == 0; }
    // The tanks: 1, or 2 with VehicleSettings::secondTankLiters; their capacities; the fuel in all
    // of them and in tank 1 or 2.
    int tankCount() const { return tanks_; }
    double capacity(int tank) const;
    double fuelLiters() const { return fuel_[0] + fuel_[1]; }
    double fuelLiters(int tank) const { return fuel_[index(tank)]; }
    double ambient() const { return ambient_; }
    const VehicleSettings& settings() const { return settings_; }
    // Driving events of this minute.
    int holes() const { return holes_; }
    int boosts() const { return boosts_; }
    int brakes() const { return brakes_; }
    int turns() const { return turns_; }
    bool overturn() const { return overturn_; }
    bool jammer() const { return jammerLeft_ > 0; }

    // A tank (1 or 2) as a level sensor sees it (see VehicleSettings): the volume expanded at the
    // fuel's temperature and, while standing, tilted by the parking place; and how far the level
    // sloshes about that now, either way (0 for a still tank). Both tanks hold fuel of the same
    // temperature; the second tank's tilt and slosh are in proportion to its capacity.
    double fuelTemperature() const { return fuelTemperature_; }
    double sensedLiters(int tank = 1) const;
    double sloshLiters(int tank = 1) const;
    // The slow part of the slosh (VehicleSettings::slowSloshLiters): how far, either way, the
    // tank's level is held off this minute by the road's climbs, brakings and bends.
    double slowSloshOffset(int tank = 1) const;
    // Whether the sensors of the tank are dark this minute and write no record.
    bool dark(int tank) const;

    // The truth: the events that began and those that ended in the last step, and those that last
    // (up to this minute).
    const std::vector<WorldEvent>& begunNow() const { return begun_; }
    const std::vector<WorldEvent>& endedNow() const { return ended_; }
    std::vector<WorldEvent> lasting() const;

  private:
    static size_t index(int tank) { return tank == 2 ? 1 : 0; }
    // The second tank's volumes against the first's: the road's volumes are given for tank 1.
    double scaleOf(size_t tank) const;
    // Tilt offsets of a new parking place, one for each tank.
    void drawTilt();
    // Whether a refuel of any tank is due or under way in this stop.
    bool refuelling() const;
    // The tank a theft or a fast drain takes from: drawn only when there are two.
    size_t drawTankTakenFrom();
    // The parts of a minute, in the order step() runs them (each draws from the one stream).
    void changeState(int timeOfDay, bool night);
    void warm(int timeOfDay);
    void moveFuel();
    void drawDrivingEvents();
    void startTrip();
    void startStop();
    // The night's parking has begun; `untilMorning` minutes are left of the night.
    void parkForNight(int untilMorning);
    // A theft of the pending kind, from `startAt` (a minute of the stop) if the fuel allows.
    bool planTheft(int startAt);
    // The slow slosh of this minute: wandering while driving, frozen and fading while standing.
    void driveSlowSlosh();
    // A sensor going dark for a while in the trip just begun, or in the night's parking with
    // `minutesLeft` minutes to the morning's first trip; and perhaps a thief in that hole.
    void planTripHole();
    void planNightHole(int minutesLeft);
    void planHoleTheft();
    // Begins and ends the truth of the hole.
    void trackHole();
    void beginSegment(TruthKind kind);
    void begin(std::optional<WorldEvent>& event, TruthKind kind, int tank = 0);
    void end(std::optional<WorldEvent>& event);
    // Adds this minute's litres of a tank (index 0 or 1) to the event, beginning it with the first.
    void flow(std::optional<WorldEvent>& event, TruthKind kind, size_t tank, double liters);

    VehicleSettings settings_;
    Rng rng_;
    int64_t minute_ = 0;
    bool moving_ = false;
    bool engineOn_ = false;
    int stateMinutes_ = 0;
    int stateLeft_ = 0;
    int tanks_ = 1;
    // Per tank. A stop's refuel fills tank 1 first, then tank 2.
    std::array<double, kMaxTanks> fuel_{};
    std::array<double, kMaxTanks> refuelPerMinute_{};
    std::array<int, kMaxTanks> refuelLeft_{};
    // A fast drain, from one tank.
    double drainPerMinute_ = 0.0;
    int drainLeft_ = 0;
    size_t drainTank_ = 0;
    double ambient_ = 10.0;
    int holes_ = 0, boosts_ = 0, brakes_ = 0, turns_ = 0;
    bool overturn_ = false;
    int jammerLeft_ = 0;

    // The physics draw from streams of their own, each only while it is on, so that the records
    // of a vehicle without them stay as they were.
    Rng tripRng_, idleRng_, tiltRng_, pumpRng_, theftRng_, slowSloshRng_, holeRng_;
    bool idleStop_ = false;
    bool parkedForNight_ = false;
    std::array<double, kMaxTanks> tiltOffset_{};
    double fuelTemperature_ = 15.0;
    bool fuelTemperatureSet_ = false;
    // A refuel at the pump: litres still to come into each tank, the rate, the stop's minute it
    // starts in, and a pause after pumpPauseAfter_ litres.
    std::array<double, kMaxTanks> pumpLeft_{};
    double pumpRate_ = 0.0, pumped_ = 0.0, pumpPauseAfter_ = 0.0;
    int pumpStartAt_ = 0, pumpPauseLeft_ = 0;
    // A theft waiting for a stop that suits its place, and the one under way.
    std::optional<TheftPlace> pendingTheft_;
    double theftLeft_ = 0.0, theftRate_ = 0.0;
    int theftStartAt_ = 0;
    size_t theftTank_ = 0;
    // The slow slosh in units of its standard deviation, and its share left after a stop.
    double slowSlosh_ = 0.0, slowSloshLeft_ = 0.0;
    // The hole planned or under way: the sensors of `holeTank_` (1 or 2) are dark from minute
    // holeFrom_ to holeUntil_, both included.
    int64_t holeFrom_ = 0, holeUntil_ = -1;
    int holeTank_ = 1;

    // The truth.
    uint64_t nextEventId_ = 1;
    std::optional<WorldEvent> segment_, drain_, theft_, hole_;
    std::array<std::optional<WorldEvent>, kMaxTanks> refuel_;
    std::vector<WorldEvent> begun_, ended_;
};

// Minutes between periodic records of a model when the fleet does not say.
int DefaultIntervalMinutes(Behaviour b);

// Raw fuel level for litres through a calibration table (the program's table maps raw → litres);
// without a usable table, 0 to 4095 over the tank.
double RawForLiters(const std::vector<CalibrationPoint>& table, double liters, double tankLiters);

// One sensor's archives and the state it keeps between records.
class SensorGenerator {
  public:
    SensorGenerator(const SensorConfig& config, const ModelSpec& model, uint64_t seed);

    // Writes the records of this minute. `stamp` is the sensor's own clock at this minute, which
    // is what a record carries.
    void step(int64_t minute, int64_t stamp, const VehicleWorld& world);
    // Writes one record into every archive now, whatever is due: a minute of the sensor's own
    // clock that passes while the vehicle's world stands still. `minute` is the world's minute.
    void stepEveryArchive(int64_t minute, int64_t stamp, const VehicleWorld& world);

    // The stamp of the latest record written since the archives were last erased; nullopt when
    // none was.
    std::optional<int64_t> newestStamp() const { return newestStamp_; }
    // The runs of wild level records written so far: the stamps of the first and the last record
    // of each, in time order. Erasing the archives keeps them: they happened.
    const std::vector<std::pair<int64_t, int64_t>>& wildRuns() const { return wildRuns_; }
    // Erases every archive, as the sensor's archive reset does.
    void erase();

    ArchiveRing* ring(uint8_t archive);
    const ArchiveRing* ring(uint8_t archive) const;
    // Archive numbers in increasing order.
    std::vector<uint8_t> archives() const;

  private:
    using Record = std::array<uint8_t, 16>;
    // A record of a kind that reports a state: the state byte, the record's size (6, or 7 with a
    // measured value beside the state) and that value.
    struct StateRecord {
        int state = 0;
        size_t size = 6;
        uint8_t value = 0;
    };

    void generate(int64_t minute, int64_t stamp, const VehicleWorld& world, bool everyArchive);
    // A zeroed record that carries the time being written, `flag` in bit 7 of its minute.
    Record stamped(bool flag) const;
    void countEvents(const VehicleWorld& world);
    void writeLevel(const VehicleWorld& world);
    void writeEvents(const VehicleWorld& world);
    void writeOverturn(bool everyArchive);
    // The state of this minute for the kinds that report a state, nullopt for the others.
    std::optional<StateRecord> nextState(const VehicleWorld& world);
    void writeState(int64_t minute, const StateRecord& state);
    void writeContainer(int64_t minute, const VehicleWorld& world, bool heartbeat);
    void writeRotation(int64_t minute, const VehicleWorld& world, bool tick, bool heartbeat);
    void write(uint8_t archive, std::span<const uint8_t> record);
    bool periodic(int64_t minute) const { return minute % interval_ == 0; }

    SensorConfig config_;
    ModelSpec model_;
    Rng rng_;
    Rng sloshRng_;  // the slosh a record catches, drawn only while the tank sloshes
    Rng wildRng_;   // wild values, drawn only when they come
    int interval_;
    std::vector<std::pair<uint8_t, ArchiveRing>> rings_;
    // Behaviour state.
    uint16_t hole_ = 0, boost_ = 0, brake_ = 0, turn_ = 0;
    int state_ = 0;  // the last state byte written (kinds that report changes)
    int heldMinutes_ = 0;
    int64_t lastHeartbeat_ = 0;
    int64_t stamp_ = 0;  // of the records being written
    std::optional<int64_t> newestStamp_;
    // The slow slosh summed over the minutes since the last level record, and those minutes.
    double slowSloshSum_ = 0.0;
    int slowSloshMinutes_ = 0;
    // The wild run under way: records left, and what they read (0, full scale, far off).
    int wildLeft_ = 0, wildKind_ = 0;
    std::vector<std::pair<int64_t, int64_t>> wildRuns_;
};

}  // namespace tv::sim
