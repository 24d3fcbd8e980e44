/*
 * Cuts a movement series into trips and stops and gives each the fuel it used, through one walk
 * shared by both public functions. CutTripsAndStops takes the stretches from CutStretches in time
 * order, makes a TripStop of each through MakeTripStop and adds it to the trip or the stop totals.
 * Only the fuel function passed in differs: FindTripsAndStops sums a per-sample array,
 * MeasureTripsAndStops reads a tank's use curve or a ConsumptionSums built over the levels.
 */
#include "analysis/trips.h"

#include <algorithm>
#include <optional>

#include "analysis/consumption.h"

namespace tv::analysis {
namespace {

using core::DateTime;

// Sums samples first + 1 .. last, since stretches share their boundary sample and the step into it
// belongs to the stretch before; indices past the array add nothing. Example: {0, 1.5, -0.5, 2}
// with first 0, last 2 gives 1.5 - 0.5 = 1.0, and a negative sum gives 0.
double FuelBetween(std::span<const double> fuelBySample, size_t first, size_t last) {
    if (fuelBySample.empty()) return 0.0;
    double sum = 0.0;
    for (size_t i = first + 1; i <= last && i < fuelBySample.size(); ++i) sum += fuelBySample[i];
    return std::max(0.0, sum);
}

// `fuelOf(first, last)` gives the fuel of samples first + 1 .. last; it is asked for the trips
// and stops in time order, each starting where the one before ended.
template <class FuelOf>
TripStop MakeTripStop(std::span<const DateTime> times, FuelOf& fuelOf, size_t first, size_t last) {
    const auto minutes =
        static_cast<uint64_t>(core::WholeMinutesBetween(times[first], times[last]));
    return TripStop{times[first], times[last], minutes, fuelOf(first, last)};
}

template <class FuelOf>
TripsAndStops CutTripsAndStops(std::span<const uint8_t> movement, std::span<const DateTime> times,
                               FuelOf fuelOf) {
    TripsAndStops result;
    const std::vector<Stretch> stretches = CutStretches(movement, times);
    // Only samples that also have a time count, so movement values beyond the times are ignored.
    result.hasMovement = std::any_of(
        movement.begin(),
        movement.begin() + static_cast<std::ptrdiff_t>(std::min(movement.size(), times.size())),
        [](uint8_t m) { return m != kNoMovement; });
    auto& totals = result.totals;
    for (const Stretch& s : stretches) {
        const TripStop ts = MakeTripStop(times, fuelOf, s.first, s.last);
        if (s.moving) {
            result.trips.push_back(ts);
            ++totals.trips;
            totals.tripMinutes += ts.minutes;
            totals.longestTrip = std::max(totals.longestTrip, ts.minutes);
            totals.tripFuel += ts.fuel;
        } else {
            result.stops.push_back(ts);
            ++totals.stops;
            totals.stopMinutes += ts.minutes;
            totals.longestStop = std::max(totals.longestStop, ts.minutes);
            totals.stopFuel += ts.fuel;
        }
    }
    return result;
}

}  // namespace

TripsAndStops FindTripsAndStops(std::span<const uint8_t> movement, std::span<const DateTime> times,
                                std::span<const double> fuelBySample) {
    return CutTripsAndStops(movement, times, [fuelBySample](size_t first, size_t last) {
        return FuelBetween(fuelBySample, first, last);
    });
}

TripsAndStops MeasureTripsAndStops(std::span<const float> levels,
                                   std::span<const uint8_t> movement,
                                   std::span<const DateTime> times, const FuelSettings& settings,
                                   const TankFuel* tank) {
    // The flag holds for any non-empty levels, with or without a tank.
    const bool withFuel = !levels.empty();
    std::optional<ConsumptionSums> sums;
    // The sums are built only when no tank curve is given; without levels neither exists and every
    // stretch gets 0.
    if (withFuel && tank == nullptr)
        sums.emplace(levels, times, static_cast<float>(settings.down),
                     static_cast<float>(settings.rdown), settings.up);
    TripsAndStops ts = CutTripsAndStops(
        movement, times, [&sums, tank, withFuel, times](size_t first, size_t last) {
            // Reads the curve at the stretch's first and last time, so consecutive stretches add
            // up to the whole use.
            if (tank != nullptr && withFuel) return tank->usedBetween(times[first], times[last]);
            return sums ? std::max(0.0, sums->between(first, last)) : 0.0;
        });
    ts.withFuel = withFuel;
    return ts;
}

}  // namespace tv::analysis
