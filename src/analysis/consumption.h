#pragma once
// Fuel used in a period, with and without the drains, and at what hourly rate.
#include <memory>
#include <span>
#include <vector>

#include "core/datetime.h"

namespace tv::analysis {

struct Consumption {
    double consumption = 0;  // ordinary use, or the trips' and stops' fuel when that is known
    double drains = 0;       // falls fast and large enough to be drains
    double hours = 0;        // whole minutes from the first to the last sample, in hours
    // Hourly rates; 0 when the series spans less than a whole minute (nothing to divide by).
    double withDrainsPerHour = 0;
    double withoutDrainsPerHour = 0;
};

// Walks the clean litre series in falling and rising runs: a falling run that loses more than
// `down` litres at more than `rdown` litres per hour is a drain, any other falling run is
// consumption, and rises below `up` (level wobble) are taken off the consumption. A non-zero
// tripFuel (the fuel of the trips and stops) replaces the consumption.
Consumption ComputeConsumption(std::span<const float> levels, std::span<const core::DateTime> times,
                               float down, float rdown, int up, double tripFuel);

// The same walk, sample by sample: element i is the ordinary use of the step from the previous
// sample to sample i (a falling step of a consumption run counts, a drain or a refuelling does not,
// a step of a small rise counts negatively). Its sum is the consumption before clamping at 0.
std::vector<double> ConsumptionBySample(std::span<const float> levels,
                                        std::span<const core::DateTime> times, float down,
                                        float rdown, int up);

// The same uses summed over consecutive stretches of samples as they are asked for, the walk
// taken only as far as they need: the sums of ConsumptionBySample's elements without an element
// per sample.
class ConsumptionSums {
  public:
    ConsumptionSums(std::span<const float> levels, std::span<const core::DateTime> times,
                    float down, float rdown, int up);
    ~ConsumptionSums();
    ConsumptionSums(const ConsumptionSums&) = delete;
    ConsumptionSums& operator=(const ConsumptionSums&) = delete;

    // The uses of samples first + 1 .. last added up in sample order, as the same elements of
    // ConsumptionBySample would be. Stretches are asked for in time order, none reaching back
    // before the end of the one asked for before.
    double between(size_t first, size_t last);

  private:
    struct Walk;
    std::unique_ptr<Walk> walk_;
};

}  // namespace tv::analysis
