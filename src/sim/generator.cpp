#include "sim/generator.h"

#include <algorithm>
#include <cmath>

#include "radio/frame.h"

namespace tv::sim {

uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double Rng::uniform() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Rng::normal() {
    // Box and Muller: two uniform draws give a normal one; 1 − u keeps the logarithm finite.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));
    return radius * std::cos(2.0 * M_PI * uniform());
}

int Rng::between(int low, int high) {
    if (high <= low) return low;
    return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1));
}

uint64_t MixSeed(uint64_t a, uint64_t b) {
    Rng r(a * 0x2545F4914F6CDD1DULL ^ b);
    return r.next();
}

int64_t MinuteOf(core::DateTime t) {
    return static_cast<int64_t>(std::floor(t * 1440.0 + 1e-6));
}

void EncodeRecordTime(int64_t minute, bool flag, uint8_t* out) {
    const auto f = core::DecodeDateTime(static_cast<double>(minute) / 1440.0);
    out[0] = static_cast<uint8_t>((f.minute & 0x7F) | (flag ? 0x80 : 0));
    out[1] = static_cast<uint8_t>(f.hour);
    out[2] = static_cast<uint8_t>(f.day);
    out[3] = static_cast<uint8_t>(f.month);
    out[4] = static_cast<uint8_t>(f.year - 2000);
}

// ---- the vehicle ----

namespace {

// The day's air: warmest at 15:00, coldest at 03:00.
constexpr double kAirMean = 8.0;
constexpr double kAirSwing = 7.0;

// Seeds of the physics' own random streams, mixed with the vehicle's or the sensor's seed.
enum : uint64_t {
    kTripStream = 0x7219,
    kIdleStream = 0x1D1E,
    kTiltStream = 0x7117,
    kPumpStream = 0x9093,
    kTheftStream = 0x7EF7,
    kSloshStream = 0x5105,
    kSlowSloshStream = 0x5705,
    kHoleStream = 0xDA4C,
    kWildStream = 0x3119,
};

// A dark sensor's hole ends this many minutes before the morning's first trip, so that the vehicle
// is seen standing on both sides of it; a thief in the hole keeps this far from either end.
constexpr int kHoleMarginMinutes = 20;
constexpr int kHoleTheftMarginMinutes = 10;
// What a thief who cut the sensor's supply first takes.
constexpr double kHoleTheftLiters[2] = {30.0, 90.0};

// Minutes a stop keeps after a refuel or a theft ends, before the engine starts again.
constexpr int kAfterFlowMinutes = 4;

}  // namespace

VehicleWorld::VehicleWorld(const VehicleSettings& settings, uint64_t seed)
    : settings_(settings),
      rng_(seed),
      tripRng_(MixSeed(seed, kTripStream)),
      idleRng_(MixSeed(seed, kIdleStream)),
      tiltRng_(MixSeed(seed, kTiltStream)),
      pumpRng_(MixSeed(seed, kPumpStream)),
      theftRng_(MixSeed(seed, kTheftStream)),
      slowSloshRng_(MixSeed(seed, kSlowSloshStream)),
      holeRng_(MixSeed(seed, kHoleStream)) {
    tanks_ = settings_.secondTankLiters > 0 ? 2 : 1;
    // Both tanks start equally full.
    const double share = rng_.between(0.5, 0.9);
    for (int t = 1; t <= tanks_; ++t) fuel_[index(t)] = capacity(t) * share;
    stateLeft_ = rng_.between(settings_.stopMinutes[0], settings_.stopMinutes[1]);
    drawTilt();
}

double VehicleWorld::capacity(int tank) const {
    return tank == 2 ? settings_.secondTankLiters : settings_.tankLiters;
}

double VehicleWorld::scaleOf(size_t tank) const {
    return tank == 0 ? 1.0 : settings_.secondTankLiters / settings_.tankLiters;
}

void VehicleWorld::drawTilt() {
    if (settings_.tiltLiters <= 0) return;
    for (size_t t = 0; t < static_cast<size_t>(tanks_); ++t)
        tiltOffset_[t] = tiltRng_.noise(settings_.tiltLiters * scaleOf(t));
}

bool VehicleWorld::refuelling() const {
    for (size_t t = 0; t < kMaxTanks; ++t)
        if (refuelLeft_[t] > 0 || pumpLeft_[t] > 0) return true;
    return false;
}

size_t VehicleWorld::drawTankTakenFrom() {
    return tanks_ == 2 ? static_cast<size_t>(theftRng_.between(0, 1)) : 0;
}

void VehicleWorld::startTrip() {
    moving_ = true;
    stateMinutes_ = 0;
    stateLeft_ = rng_.between(settings_.tripMinutes[0], settings_.tripMinutes[1]);
    if (settings_.shortTripShare > 0 && tripRng_.chance(settings_.shortTripShare))
        stateLeft_ = tripRng_.between(settings_.shortTripMinutes[0], settings_.shortTripMinutes[1]);
    idleStop_ = parkedForNight_ = false;
    pumpLeft_ = {};
    theftLeft_ = 0.0;
    // The fuel sets off still and builds its slow slosh up as the road goes on.
    slowSlosh_ = 0.0;
    beginSegment(TruthKind::kTrip);
    if (settings_.tripHoleChance > 0) planTripHole();
}

void VehicleWorld::startStop() {
    moving_ = false;
    stateMinutes_ = 0;
    stateLeft_ = rng_.between(settings_.stopMinutes[0], settings_.stopMinutes[1]);
    if (fuelLiters() < settings_.refuelBelow * (capacity(1) + capacity(2))) {
        // Each tank over 4 to 8 minutes, the second after the first.
        int minutes = 0;
        for (int t = 1; t <= tanks_; ++t) {
            const size_t i = index(t);
            refuelLeft_[i] = rng_.between(4, 8);
            refuelPerMinute_[i] =
                (capacity(t) * rng_.between(0.9, 0.98) - fuel_[i]) / refuelLeft_[i];
            // A second tank that is full already gets nothing.
            if (t == 2 && refuelPerMinute_[i] <= 0) refuelLeft_[i] = 0;
            minutes += refuelLeft_[i];
        }
        stateLeft_ = std::max(stateLeft_, minutes + 4);
    } else if (rng_.chance(settings_.drainChance)) {
        drainTank_ = drawTankTakenFrom();
        drainLeft_ = rng_.between(3, 8);
        drainPerMinute_ = std::min(rng_.between(25.0, 60.0), fuel_[drainTank_] * 0.5) / drainLeft_;
        stateLeft_ = std::max(stateLeft_, drainLeft_ + 4);
    }
    beginSegment(TruthKind::kStop);

    drawTilt();
    if (settings_.idleStopShare > 0) idleStop_ = idleRng_.chance(settings_.idleStopShare);
    const auto& pump = settings_.pumpLitersPerMinute;
    if (refuelling() && pump[1] > 0) {
        // The same volumes as the old refuel, at the nozzle's rate, from a minute or three after
        // the vehicle stopped; one tank after the other.
        double volume = 0.0;
        for (size_t t = 0; t < kMaxTanks; ++t) {
            pumpLeft_[t] = refuelLeft_[t] > 0 ? refuelPerMinute_[t] * refuelLeft_[t] : 0.0;
            refuelLeft_[t] = 0;
            volume += pumpLeft_[t];
        }
        pumped_ = 0.0;
        pumpRate_ = pumpRng_.between(pump[0], pump[1]);
        pumpStartAt_ = pumpRng_.between(1, 3);
        pumpPauseLeft_ = 0;
        if (pumpRng_.chance(settings_.refuelPauseChance)) {
            pumpPauseAfter_ = volume * pumpRng_.between(0.3, 0.7);
            pumpPauseLeft_ = pumpRng_.between(1, 4);
        }
        int minutes = pumpPauseLeft_;
        for (const double left : pumpLeft_)
            minutes += static_cast<int>(std::ceil(left / pumpRate_));
        stateLeft_ = std::max(stateLeft_, pumpStartAt_ + minutes + kAfterFlowMinutes);
    }

    if (settings_.theftChance <= 0) return;
    if (!pendingTheft_ && theftRng_.chance(settings_.theftChance)) {
        double total = 0;
        for (double w : settings_.theftPlaces) total += w;
        double pick = theftRng_.uniform() * total;
        size_t place = 0;
        for (; place + 1 < kTheftPlaceCount; ++place) {
            if (pick < settings_.theftPlaces[place]) break;
            pick -= settings_.theftPlaces[place];
        }
        pendingTheft_ = static_cast<TheftPlace>(place);
    }
    // Thieves keep away from a stop at the pump or one already being drained.
    if (!pendingTheft_ || *pendingTheft_ == TheftPlace::kNight || refuelling() || drainLeft_ > 0)
        return;
    if (*pendingTheft_ == TheftPlace::kArrival) {
        planTheft(theftRng_.between(1, 2));
    } else {
        const bool idling = *pendingTheft_ == TheftPlace::kIdling;
        if (planTheft(0) && idling) idleStop_ = true;
    }
}

void VehicleWorld::parkForNight(int untilMorning) {
    parkedForNight_ = true;
    // Deep in the night: from half an hour after the vehicle is left, done half an hour before
    // six; a night too short for that leaves it to the next.
    if (pendingTheft_ == TheftPlace::kNight && theftLeft_ <= 0)
        planTheft(stateMinutes_ + untilMorning - 30);
    if (settings_.nightHoleChance > 0) planNightHole(stateLeft_);
}

void VehicleWorld::planTripHole() {
    if (!holeRng_.chance(settings_.tripHoleChance)) return;
    const int tank = tanks_ == 2 ? holeRng_.between(1, 2) : 1;
    // Inside the trip, with a minute of driving on either side; a trip too short for the hole
    // drawn gets a shorter one.
    const int trip = stateLeft_;
    const int minutes = std::min(
        holeRng_.between(settings_.tripHoleMinutes[0], settings_.tripHoleMinutes[1]), trip - 2);
    if (minutes < 1) return;
    holeTank_ = tank;
    holeFrom_ = minute_ + holeRng_.between(1, trip - 1 - minutes);
    holeUntil_ = holeFrom_ + minutes - 1;
}

void VehicleWorld::planNightHole(int minutesLeft) {
    if (!holeRng_.chance(settings_.nightHoleChance)) return;
    const auto& hours = settings_.nightHoleHours;
    const int tank = tanks_ == 2 ? holeRng_.between(1, 2) : 1;
    const int room = minutesLeft - kHoleMarginMinutes - 1;
    const int minutes =
        std::min(static_cast<int>(std::lround(60.0 * holeRng_.between(hours[0], hours[1]))), room);
    if (minutes < 1) return;
    holeTank_ = tank;
    holeFrom_ = minute_ + holeRng_.between(1, room - minutes + 1);
    holeUntil_ = holeFrom_ + minutes - 1;
    if (settings_.holeTheftChance > 0 && holeRng_.chance(settings_.holeTheftChance))
        planHoleTheft();
}

void VehicleWorld::planHoleTheft() {
    // A thief already planned for the night keeps the tank to himself.
    if (theftLeft_ > 0) return;
    const size_t tank = index(holeTank_);
    const double liters = std::min(holeRng_.between(kHoleTheftLiters[0], kHoleTheftLiters[1]),
                                   fuel_[tank] - 0.05 * capacity(holeTank_));
    const double rate =
        holeRng_.between(settings_.theftLitersPerMinute[0], settings_.theftLitersPerMinute[1]);
    if (liters < kHoleTheftLiters[0] * 0.5) return;
    const int minutes = static_cast<int>(std::ceil(liters / rate));
    // Well inside the hole: the sensor is dark before the first litre goes and after the last.
    const int64_t earliest = holeFrom_ + kHoleTheftMarginMinutes;
    const int64_t latest = holeUntil_ - kHoleTheftMarginMinutes - minutes;
    if (latest < earliest) return;
    const int64_t first = earliest + holeRng_.between(0, static_cast<int>(latest - earliest));
    theftLeft_ = liters;
    theftRate_ = rate;
    theftTank_ = tank;
    theftStartAt_ = stateMinutes_ + static_cast<int>(first - minute_);
}

void VehicleWorld::trackHole() {
    if (minute_ == holeFrom_) {
        hole_ = WorldEvent{};
        hole_->id = nextEventId_++;
        hole_->kind = TruthKind::kHole;
        hole_->tank = holeTank_;
        hole_->start = hole_->end = minute_;
        begun_.push_back(*hole_);
    }
    if (!hole_) return;
    hole_->end = minute_;
    if (minute_ == holeUntil_) end(hole_);
}

bool VehicleWorld::dark(int tank) const {
    return tank == holeTank_ && minute_ >= holeFrom_ && minute_ <= holeUntil_;
}

void VehicleWorld::driveSlowSlosh() {
    if (settings_.slowSloshLiters <= 0) return;
    if (moving_) {
        // Each minute keeps e^(−1/τ) of the last one's offset, and fresh noise makes up the rest
        // of the variance: a process that wanders about zero with the correlation time τ.
        const double keep = std::exp(-1.0 / settings_.slowSloshMinutes);
        slowSlosh_ = keep * slowSlosh_ + std::sqrt(1.0 - keep * keep) * slowSloshRng_.normal();
        slowSloshLeft_ = 1.0;
        return;
    }
    // Standing, the offset the trip left dies away as the quick slosh does.
    const int settle = settings_.sloshSettleMinutes;
    const double left =
        stateMinutes_ >= settle ? 0.0 : 1.0 - static_cast<double>(stateMinutes_) / settle;
    slowSloshLeft_ = left * left;
}

double VehicleWorld::slowSloshOffset(int tank) const {
    return slowSlosh_ * slowSloshLeft_ * settings_.slowSloshLiters * scaleOf(index(tank));
}

bool VehicleWorld::planTheft(int startAt) {
    const size_t tank = drawTankTakenFrom();
    // What the tank gives without running dry: the thief leaves a little.
    const double liters =
        std::min(theftRng_.between(settings_.theftLiters[0], settings_.theftLiters[1]),
                 fuel_[tank] - 0.05 * capacity(static_cast<int>(tank) + 1));
    const double rate =
        theftRng_.between(settings_.theftLitersPerMinute[0], settings_.theftLitersPerMinute[1]);
    if (liters < settings_.theftLiters[0] * 0.5) return false;
    const int minutes = static_cast<int>(std::ceil(liters / rate));
    const auto place = *pendingTheft_;
    if (place == TheftPlace::kNight) {
        // `startAt` is the minute by which it is done; it starts anywhere before that.
        const int latest = startAt - minutes;
        const int earliest = stateMinutes_ + 30;
        if (latest < earliest) return false;
        startAt = theftRng_.between(earliest, latest);
    } else if (place != TheftPlace::kArrival) {
        // Halfway through the stop, after the engine has stopped; a stop too short is lengthened.
        startAt = std::max(3, (stateLeft_ - minutes) / 2);
    }
    theftLeft_ = liters;
    theftRate_ = rate;
    theftTank_ = tank;
    theftStartAt_ = startAt;
    stateLeft_ = std::max(stateLeft_, startAt - stateMinutes_ + minutes + kAfterFlowMinutes);
    pendingTheft_.reset();
    return true;
}

void VehicleWorld::begin(std::optional<WorldEvent>& event, TruthKind kind, int tank) {
    event = WorldEvent{};
    event->id = nextEventId_++;
    event->kind = kind;
    event->tank = tank;
    event->start = minute_ - 1;
    event->end = minute_;
    begun_.push_back(*event);
}

void VehicleWorld::end(std::optional<WorldEvent>& event) {
    if (!event) return;
    ended_.push_back(*event);
    event.reset();
}

void VehicleWorld::beginSegment(TruthKind kind) {
    // The trip or stop before ended with the last minute; this one starts from there.
    end(segment_);
    begin(segment_, kind);
}

void VehicleWorld::flow(std::optional<WorldEvent>& event, TruthKind kind, size_t tank,
                        double liters) {
    if (liters <= 0) return;
    if (!event) begin(event, kind, static_cast<int>(tank) + 1);
    event->liters += liters;
    event->end = minute_;
}

std::vector<WorldEvent> VehicleWorld::lasting() const {
    std::vector<WorldEvent> out;
    for (const auto* e : {&segment_, &refuel_[0], &refuel_[1], &drain_, &theft_, &hole_}) {
        if (!*e) continue;
        out.push_back(**e);
        out.back().end = minute_;
    }
    return out;
}

double VehicleWorld::sensedLiters(int tank) const {
    double liters = fuel_[index(tank)];
    if (settings_.thermalLagMinutes > 0)
        liters *= 1.0 + kDieselExpansionPerDegree * (fuelTemperature_ - 15.0);
    if (!moving_ && settings_.tiltLiters > 0) liters += tiltOffset_[index(tank)];
    return liters;
}

double VehicleWorld::sloshLiters(int tank) const {
    const double full = settings_.sloshLiters * scaleOf(index(tank));
    if (full <= 0 || moving_) return full;
    // Dying away after the stop: fast at first, then the last ripples.
    const int settle = settings_.sloshSettleMinutes;
    if (stateMinutes_ >= settle) return 0.0;
    const double left = 1.0 - static_cast<double>(stateMinutes_) / settle;
    return full * left * left;
}

void VehicleWorld::step(int64_t minute) {
    minute_ = minute;
    begun_.clear();
    ended_.clear();
    if (!segment_) begin(segment_, TruthKind::kStop);  // where the vehicle stands at the start
    const int timeOfDay = static_cast<int>(((minute % 1440) + 1440) % 1440);
    const bool night = settings_.parkAtNight && (timeOfDay >= 21 * 60 || timeOfDay < 6 * 60);
    changeState(timeOfDay, night);
    warm(timeOfDay);
    moveFuel();
    drawDrivingEvents();
    driveSlowSlosh();
    trackHole();
}

void VehicleWorld::changeState(int timeOfDay, bool night) {
    ++stateMinutes_;
    if (--stateLeft_ <= 0) {
        if (moving_) {
            startStop();
        } else if (night) {
            const int untilMorning = (6 * 60 - timeOfDay + 1440) % 1440;
            stateLeft_ = untilMorning + rng_.between(0, 90);
            parkForNight(untilMorning);
        } else {
            startTrip();
        }
    }
    engineOn_ = moving_ || (!moving_ && (stateMinutes_ < 3 || stateLeft_ <= 2));
    if (idleStop_ && !parkedForNight_) engineOn_ = true;
}

// The air of the time of day, and the fuel following it.
void VehicleWorld::warm(int timeOfDay) {
    const double dayAngle = 2.0 * M_PI * (timeOfDay - 9 * 60) / 1440.0;
    ambient_ = kAirMean + kAirSwing * std::sin(dayAngle) + rng_.noise(0.3);
    if (const double lag = settings_.thermalLagMinutes; lag > 0) {
        if (!fuelTemperatureSet_) {
            // A tank that has been through days like this one follows the air's curve smaller
            // and later: the first minute starts on that curve, not at the air's temperature.
            const double w = 2.0 * M_PI / 1440.0 * lag;
            fuelTemperature_ =
                kAirMean + kAirSwing / std::sqrt(1.0 + w * w) * std::sin(dayAngle - std::atan(w));
            fuelTemperatureSet_ = true;
        } else {
            fuelTemperature_ += (ambient_ - fuelTemperature_) * (1.0 - std::exp(-1.0 / lag));
        }
    }
}

// What the engine burns and what goes in and out of the tanks this minute, and the truth of it.
void VehicleWorld::moveFuel() {
    using Liters = std::array<double, kMaxTanks>;
    Liters burnt{}, added{}, drained{}, stolen{};
    double burn = 0.0;
    if (moving_)
        burn = settings_.driveLitersPerHour / 60.0 * rng_.between(0.7, 1.3);
    else if (engineOn_)
        burn = settings_.idleLitersPerHour / 60.0;
    // The engine draws from each tank by its share of the capacity; what an empty tank cannot
    // give comes from the other.
    const double capacities = capacity(1) + capacity(2);
    for (int t = 1; t <= tanks_; ++t) burnt[index(t)] = burn * (capacity(t) / capacities);
    if (tanks_ == 2) {
        for (size_t t = 0; t < kMaxTanks; ++t) {
            const double lacking = burnt[t] - std::max(0.0, fuel_[t]);
            if (lacking <= 0) continue;
            burnt[t] -= lacking;
            burnt[1 - t] += lacking;
        }
    }
    for (int t = 1; t <= tanks_; ++t) fuel_[index(t)] -= burnt[index(t)];
    // The old refuel fills the second tank once the first is done.
    const bool firstRefuelling = refuelLeft_[0] > 0;
    for (size_t t = 0; t < kMaxTanks; ++t) {
        if (moving_ || stateMinutes_ < 1 || refuelLeft_[t] <= 0 || (t == 1 && firstRefuelling))
            continue;
        fuel_[t] += refuelPerMinute_[t];
        added[t] = refuelPerMinute_[t];
        --refuelLeft_[t];
    }
    if (!moving_ && stateMinutes_ >= 1 && drainLeft_ > 0) {
        fuel_[drainTank_] -= drainPerMinute_;
        drained[drainTank_] = drainPerMinute_;
        --drainLeft_;
    }
    if (!moving_ && (pumpLeft_[0] > 0 || pumpLeft_[1] > 0) && stateMinutes_ >= pumpStartAt_) {
        if (pumpPauseLeft_ > 0 && pumped_ >= pumpPauseAfter_) {
            --pumpPauseLeft_;  // the nozzle is out
        } else {
            // One tank a minute: the nozzle goes to the second tank once the first is full.
            const size_t t = pumpLeft_[0] > 0 ? 0 : 1;
            const double liters = std::min(pumpRate_, pumpLeft_[t]);
            pumpLeft_[t] -= liters;
            pumped_ += liters;
            fuel_[t] += liters;
            added[t] += liters;
        }
    }
    if (!moving_ && theftLeft_ > 0 && stateMinutes_ >= theftStartAt_) {
        stolen[theftTank_] = std::min(theftRate_, theftLeft_);
        theftLeft_ -= stolen[theftTank_];
        fuel_[theftTank_] -= stolen[theftTank_];
    }
    if (moving_) {
        refuelLeft_ = {};
        drainLeft_ = 0;
    }

    double burntInAll = 0.0;
    for (int t = 1; t <= tanks_; ++t) {
        const size_t i = index(t);
        const double unclamped = fuel_[i];
        fuel_[i] = std::clamp(fuel_[i], 0.0, capacity(t));
        // The truth counts what reached the tank: an overflow is fuel that never went in, and an
        // empty tank gives no more to the thief, the drain or the engine, in that order.
        if (unclamped > fuel_[i]) added[i] = std::max(0.0, added[i] - (unclamped - fuel_[i]));
        double missing = std::max(0.0, fuel_[i] - unclamped);
        for (double* part : {&stolen[i], &drained[i], &burnt[i]}) {
            const double cut = std::min(*part, missing);
            *part -= cut;
            missing -= cut;
        }
        burntInAll += burnt[i];
        segment_->litersByTank[i] += burnt[i];
    }
    segment_->liters += burntInAll;
    segment_->end = minute_;
    for (size_t t = 0; t < kMaxTanks; ++t) flow(refuel_[t], TruthKind::kRefuel, t, added[t]);
    flow(drain_, TruthKind::kDrain, drainTank_, drained[drainTank_]);
    flow(theft_, TruthKind::kDrain, theftTank_, stolen[theftTank_]);
    for (size_t t = 0; t < kMaxTanks; ++t)
        if (refuelLeft_[t] <= 0 && pumpLeft_[t] <= 0) end(refuel_[t]);
    if (drainLeft_ <= 0) end(drain_);
    if (theftLeft_ <= 0) end(theft_);
}

void VehicleWorld::drawDrivingEvents() {
    holes_ = boosts_ = brakes_ = turns_ = 0;
    overturn_ = false;
    if (moving_) {
        if (rng_.chance(0.12)) holes_ = rng_.chance(0.3) ? 2 : 1;
        if (rng_.chance(0.06)) boosts_ = 1;
        if (rng_.chance(0.06)) brakes_ = 1;
        if (rng_.chance(0.08)) turns_ = 1;
        overturn_ = rng_.chance(0.0005);
        segment_->holes += holes_;
        segment_->boosts += boosts_;
        segment_->brakes += brakes_;
        segment_->turns += turns_;
    }
    if (jammerLeft_ > 0)
        --jammerLeft_;
    else if (rng_.chance(0.002))
        jammerLeft_ = rng_.between(3, 40);
}

// ---- the sensors ----

int DefaultIntervalMinutes(Behaviour b) {
    switch (b) {
        case Behaviour::kFuelFull:
        case Behaviour::kFuelLevel:
        case Behaviour::kDrivingQuality:
            return 2;
        case Behaviour::kTilt:
        case Behaviour::kExcavator:
        case Behaviour::kRotation:
            return 5;
        case Behaviour::kTemperature:
        case Behaviour::kDiscrete:
            return 10;
        case Behaviour::kPassenger:
        case Behaviour::kJammer:
        case Behaviour::kEngineHours:
            return 30;
        case Behaviour::kContainer:
            return 60;
    }
    return 10;
}

double RawForLiters(const std::vector<CalibrationPoint>& table, double liters, double tankLiters) {
    if (table.size() >= 2) {
        for (size_t i = 1; i < table.size(); ++i) {
            const auto& a = table[i - 1];
            const auto& b = table[i];
            if (liters <= b.liter || i + 1 == table.size()) {
                if (b.liter == a.liter) return b.raw;
                const double share = std::clamp((liters - a.liter) / (b.liter - a.liter), 0.0, 1.0);
                return a.raw + share * (b.raw - a.raw);
            }
        }
    }
    return tankLiters > 0 ? std::clamp(liters / tankLiters, 0.0, 1.0) * 4095.0 : 0.0;
}

SensorGenerator::SensorGenerator(const SensorConfig& config, const ModelSpec& model, uint64_t seed)
    : config_(config),
      model_(model),
      rng_(seed),
      sloshRng_(MixSeed(seed, kSloshStream)),
      wildRng_(MixSeed(seed, kWildStream)),
      interval_(config.intervalMin > 0 ? config.intervalMin
                                       : DefaultIntervalMinutes(model.behaviour)) {
    for (const auto& a : model_.archives) {
        const auto it = config_.capacity.find(a.number);
        const uint16_t capacity = it != config_.capacity.end() ? it->second : a.capacity;
        rings_.emplace_back(a.number, ArchiveRing(capacity, a.recordSize));
    }
    lastHeartbeat_ = -1;
}

ArchiveRing* SensorGenerator::ring(uint8_t archive) {
    for (auto& [n, r] : rings_)
        if (n == archive) return &r;
    return nullptr;
}

const ArchiveRing* SensorGenerator::ring(uint8_t archive) const {
    for (const auto& [n, r] : rings_)
        if (n == archive) return &r;
    return nullptr;
}

std::vector<uint8_t> SensorGenerator::archives() const {
    std::vector<uint8_t> out;
    for (const auto& [n, r] : rings_) out.push_back(n);
    std::sort(out.begin(), out.end());
    return out;
}

void SensorGenerator::erase() {
    for (auto& [n, r] : rings_) r.erase();
    newestStamp_.reset();
}

void SensorGenerator::write(uint8_t archive, std::span<const uint8_t> record) {
    auto* r = ring(archive);
    if (!r || !r->append(record)) return;
    newestStamp_ = newestStamp_ ? std::max(*newestStamp_, stamp_) : stamp_;
}

namespace {
// The top of a fuel sensor's raw range.
constexpr double kFullScaleRaw = 4095.0;

uint8_t SignedByte(double v) {
    return static_cast<uint8_t>(static_cast<int8_t>(std::clamp(std::lround(v), -127L, 126L)));
}
uint16_t Saturated(int v) {
    return static_cast<uint16_t>(std::min(v, 0xFFFE));
}
}  // namespace

void SensorGenerator::step(int64_t minute, int64_t stamp, const VehicleWorld& w) {
    generate(minute, stamp, w, false);
}

void SensorGenerator::stepEveryArchive(int64_t minute, int64_t stamp, const VehicleWorld& w) {
    generate(minute, stamp, w, true);
}

void SensorGenerator::generate(int64_t minute, int64_t stamp, const VehicleWorld& w,
                               bool everyArchive) {
    // When every archive writes, every kind of record is due.
    const bool tick = everyArchive || periodic(minute);
    const bool heartbeat =
        everyArchive || lastHeartbeat_ < 0 || minute - lastHeartbeat_ >= interval_;
    stamp_ = stamp;

    const auto b = model_.behaviour;
    const bool countsEvents = b == Behaviour::kFuelFull || b == Behaviour::kDrivingQuality;
    const bool level = b == Behaviour::kFuelFull || b == Behaviour::kFuelLevel;
    // The world's events of this minute were counted when it was generated.
    if (countsEvents && !everyArchive) countEvents(w);
    if (level && w.dark(config_.tank)) {
        // Dark: no record of any kind. The counters keep counting, and the level's slow slosh is
        // averaged afresh once records come again.
        slowSloshSum_ = 0.0;
        slowSloshMinutes_ = 0;
        return;
    }
    if (level && !everyArchive && w.settings().slowSloshLiters > 0) {
        slowSloshSum_ += w.slowSloshOffset(config_.tank);
        ++slowSloshMinutes_;
    }
    if (level && tick) writeLevel(w);
    if (countsEvents && tick) writeEvents(w);
    if (countsEvents && (w.overturn() || everyArchive)) writeOverturn(everyArchive);

    switch (b) {
        case Behaviour::kContainer:
            writeContainer(minute, w, heartbeat);
            break;
        case Behaviour::kRotation:
            writeRotation(minute, w, tick, heartbeat);
            break;
        default:
            if (const auto state = nextState(w)) {
                // A state byte on every change; the 6-byte kinds otherwise once per interval since
                // their last record, the 7-byte kinds (a measured value beside the state) on every
                // tick of their interval.
                const bool due = everyArchive || (state->size == 6 ? heartbeat : tick);
                if (state->state != state_ || due || lastHeartbeat_ < 0) writeState(minute, *state);
            }
            break;
    }
}

SensorGenerator::Record SensorGenerator::stamped(bool flag) const {
    Record rec{};
    EncodeRecordTime(stamp_, flag, rec.data());
    return rec;
}

void SensorGenerator::countEvents(const VehicleWorld& w) {
    if (w.tripStarted()) hole_ = boost_ = brake_ = turn_ = 0;  // a new counting interval
    hole_ = Saturated(hole_ + w.holes());
    boost_ = Saturated(boost_ + w.boosts());
    brake_ = Saturated(brake_ + w.brakes());
    turn_ = Saturated(turn_ + w.turns());
}

void SensorGenerator::writeLevel(const VehicleWorld& w) {
    // The older full models count in whole raw steps and say so with bit 7 of the minute.
    const bool whole = model_.dataCode == 11 || model_.dataCode == 13;
    // The sensor averages over a few seconds, too short to smooth a sloshing tank: each record
    // catches the wave somewhere else.
    double liters = w.sensedLiters(config_.tank);
    if (const double slosh = w.sloshLiters(config_.tank); slosh > 0)
        liters += sloshRng_.noise(slosh);
    // The slow slosh is what is left once the quick waves are smoothed: a record carries its
    // average over the minutes since the record before (the minute itself for a record of the
    // running clock, which has none of its own).
    if (w.settings().slowSloshLiters > 0)
        liters += slowSloshMinutes_ > 0 ? slowSloshSum_ / slowSloshMinutes_
                                        : w.slowSloshOffset(config_.tank);
    slowSloshSum_ = 0.0;
    slowSloshMinutes_ = 0;
    double raw =
        RawForLiters(config_.calibration, liters, w.capacity(config_.tank)) + rng_.noise(1.5);
    if (const double rate = w.settings().wildValueRate; rate > 0) {
        if (wildLeft_ == 0 && wildRng_.chance(rate)) {
            wildLeft_ = wildRng_.between(1, 3);
            wildKind_ = wildRng_.between(0, 2);
            wildRuns_.emplace_back(stamp_, stamp_);
        }
        if (wildLeft_ > 0) {
            // A loose contact reads nothing, a wet connector the top of the range, a bad one
            // anything at all as long as it is far from the level.
            if (wildKind_ == 0) {
                raw = 0.0;
            } else if (wildKind_ == 1) {
                raw = kFullScaleRaw;
            } else {
                // On the side with more room, at least a quarter of the range away.
                const double level = std::clamp(raw, 0.0, kFullScaleRaw);
                const bool up = kFullScaleRaw - level > level;
                const double off =
                    wildRng_.between(0.5, 1.0) * (up ? kFullScaleRaw - level : level);
                raw = up ? level + off : level - off;
            }
            --wildLeft_;
            wildRuns_.back().second = stamp_;
        }
    }
    const long value = std::clamp(std::lround(whole ? raw : raw * 10.0), 0L, 65535L);
    Record rec = stamped(whole);
    radio::PutU16(&rec[5], static_cast<uint16_t>(value));
    // The probe sits in the fuel; without a model of the fuel's warmth, a little above the air.
    const bool thermal = w.settings().thermalLagMinutes > 0;
    const double temperature = thermal ? w.fuelTemperature() : w.ambient() + 3.0;
    rec[7] = SignedByte(temperature + rng_.noise(0.5));
    if (model_.behaviour == Behaviour::kFuelFull) {
        rec[8] = static_cast<uint8_t>(w.moving() ? rng_.between(0, 6) : rng_.between(0, 2));
        rec[9] = static_cast<uint8_t>(w.moving() ? rng_.between(0, 5) : rng_.between(0, 1));
    }
    write(1, {rec.data(), 10});
}

void SensorGenerator::writeEvents(const VehicleWorld& w) {
    Record rec = stamped(w.moving());
    radio::PutU16(&rec[5], hole_);
    radio::PutU16(&rec[7], boost_);
    radio::PutU16(&rec[9], brake_);
    radio::PutU16(&rec[11], turn_);
    write(2, {rec.data(), 13});
}

void SensorGenerator::writeOverturn(bool everyArchive) {
    Record rec = stamped(false);
    // 1 overturn; the running clock's records report 0, nothing, since the world's overturn was
    // written with its own minute.
    rec[5] = everyArchive ? 0 : 1;
    write(3, {rec.data(), 6});
}

std::optional<SensorGenerator::StateRecord> SensorGenerator::nextState(const VehicleWorld& w) {
    switch (model_.behaviour) {
        case Behaviour::kPassenger: {
            int present = state_;
            if (!w.moving() && w.stateMinutes() >= 1 && rng_.chance(0.25)) present = !present;
            return StateRecord{present, 6, 0};
        }
        case Behaviour::kJammer:
            return StateRecord{w.jammer() ? 1 : 0, 6, 0};
        case Behaviour::kEngineHours:
            return StateRecord{w.engineOn() ? 1 : 0, 6, 0};
        case Behaviour::kTemperature: {
            const double t = w.ambient() + 2.0 + rng_.noise(0.4);
            int s = state_;
            if (t > 15.0) s |= 1;
            if (t < 13.0) s &= ~1;
            if (t < 3.0) s |= 2;
            if (t > 5.0) s &= ~2;
            return StateRecord{s, 7, SignedByte(t)};
        }
        case Behaviour::kDiscrete: {
            const double t = w.ambient() + rng_.noise(0.4);
            const int s = (w.engineOn() ? 1 : 0) | (t < 5.0 ? 2 : 0) |
                          (!w.moving() && w.stateMinutes() < 3 ? 4 : 0) | (w.moving() ? 8 : 0);
            return StateRecord{s, 7, SignedByte(t)};
        }
        case Behaviour::kTilt: {
            if (!w.moving() && w.stateMinutes() == 2 && rng_.chance(0.5))
                heldMinutes_ = rng_.between(2, 5);
            const bool raised = heldMinutes_ > 0;
            if (heldMinutes_ > 0) --heldMinutes_;
            const double a = raised ? rng_.between(40.0, 55.0) : rng_.noise(w.moving() ? 4.0 : 1.5);
            return StateRecord{raised ? 1 : 0, 7, SignedByte(a)};
        }
        case Behaviour::kExcavator: {
            if (!w.moving() && w.stateMinutes() == 2) heldMinutes_ = rng_.between(5, 40);
            const bool working = heldMinutes_ > 0;
            if (heldMinutes_ > 0) --heldMinutes_;
            const double a = working ? rng_.between(15.0, 70.0) : rng_.between(0.0, 3.0);
            return StateRecord{working ? 1 : 0, 7, SignedByte(a)};
        }
        default:
            return std::nullopt;
    }
}

void SensorGenerator::writeState(int64_t minute, const StateRecord& state) {
    Record rec = stamped(false);
    if (state.size == 6) {
        rec[5] = static_cast<uint8_t>(state.state);
    } else {
        rec[5] = state.value;
        rec[6] = static_cast<uint8_t>(state.state);
    }
    write(1, {rec.data(), state.size});
    state_ = state.state;
    lastHeartbeat_ = minute;
}

void SensorGenerator::writeContainer(int64_t minute, const VehicleWorld& w, bool heartbeat) {
    const bool unload = !w.moving() && w.stateMinutes() >= 1 && rng_.chance(0.3);
    if (!unload && !heartbeat) return;
    Record rec = stamped(false);
    if (unload) {
        rec[6] = 1;
    } else {
        lastHeartbeat_ = minute;
    }
    write(1, {rec.data(), 7});
}

void SensorGenerator::writeRotation(int64_t minute, const VehicleWorld& w, bool tick,
                                    bool heartbeat) {
    int rot = 0;
    if (w.moving())
        rot = rng_.between(8, 14);
    else if (w.stateMinutes() < 5)
        rot = -rng_.between(10, 16);  // unloading
    const int s = rot != 0 ? 1 : 0;
    if (s == state_ && !heartbeat && !tick) return;
    Record rec = stamped(false);
    radio::PutU16(&rec[5], static_cast<uint16_t>(static_cast<int16_t>(rot)));
    rec[7] = static_cast<uint8_t>(s);
    write(1, {rec.data(), 8});
    state_ = s;
    lastHeartbeat_ = minute;
}

}  // namespace tv::sim
