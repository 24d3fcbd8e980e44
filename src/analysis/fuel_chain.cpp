#include "analysis/fuel_chain.h"

#include "analysis/fuel_filter.h"
#include "analysis/wild_levels.h"

namespace tv::analysis {

std::optional<int> CleanFuelSeries(std::span<float> levels, std::span<int8_t> temperatures,
                                   std::span<const core::DateTime> times,
                                   const FuelSettings& settings, const CalibrationTable& table,
                                   std::vector<float>* unsmoothed) {
    // The levels the tank rules measure on are in litres before the smoothing. They take no wild
    // record for a level (a loose contact's 0 or full scale): the smoothing would spread it over
    // half an hour of levels on either side. Wild records are judged in litres and become gaps
    // in both series, filled as any other (in litres, between the levels on either side).
    if (unsmoothed != nullptr) {
        unsmoothed->assign(levels.begin(), levels.end());
        if (table.pointCount != 0) ApplyCalibration(*unsmoothed, table);
        for (const size_t i : FindWildLevels(*unsmoothed)) levels[i] = (*unsmoothed)[i] = kLevelGap;
        FillLevelGaps(*unsmoothed, times);
    }
    FillLevelGaps(levels, times);
    MedianFilterTemperature(temperatures);
    // Smoothing works in raw units: its jump threshold of 5 is meant for them.
    const int window = SmoothingBandwidth(settings.window);
    if (window != 0) SmoothLevels(levels, static_cast<float>(window));
    if (table.pointCount == 0) return std::nullopt;
    return ApplyCalibration(levels, table);
}

}  // namespace tv::analysis
