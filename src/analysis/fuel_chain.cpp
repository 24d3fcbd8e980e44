#include "analysis/fuel_chain.h"

#include "analysis/fuel_filter.h"

namespace tv::analysis {

std::optional<int> CleanFuelSeries(std::span<float> levels, std::span<int8_t> temperatures,
                                   std::span<const core::DateTime> times,
                                   const FuelSettings& settings, const CalibrationTable& table,
                                   std::vector<float>* unsmoothed) {
    FillLevelGaps(levels, times);
    MedianFilterTemperature(temperatures);
    if (unsmoothed != nullptr) {
        unsmoothed->assign(levels.begin(), levels.end());
        if (table.pointCount != 0) ApplyCalibration(*unsmoothed, table);
    }
    // Smoothing works in raw units: its jump threshold of 5 is meant for them.
    const int window = SmoothingBandwidth(settings.window);
    if (window != 0) SmoothLevels(levels, static_cast<float>(window));
    if (table.pointCount == 0) return std::nullopt;
    return ApplyCalibration(levels, table);
}

}  // namespace tv::analysis
