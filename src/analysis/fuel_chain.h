#pragma once
// The fixed cleaning chain of one fuel level sensor's series, from loaded raw levels to the clean
// litre series that the reports and the chart use.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/calibration.h"
#include "analysis/fuel_settings.h"
#include "core/datetime.h"

namespace tv::analysis {

// Fills the level gaps, median-filters the temperatures (may be empty), smooths the levels unless
// the bandwidth is 0 (a stored bandwidth above the limit means the default) and converts them to
// litres when the table has points. Returns the largest litre level when the table was applied;
// nullopt when the series stays in raw units and the loaded maximum still holds. With
// `unsmoothed`, that receives the levels as they were before the smoothing, with their gaps
// filled and in litres where the table has points: what the tank rules measure, since the
// smoothing's kernel blends the levels before a refuelling or a drain into those after it.
std::optional<int> CleanFuelSeries(std::span<float> levels, std::span<int8_t> temperatures,
                                   std::span<const core::DateTime> times,
                                   const FuelSettings& settings, const CalibrationTable& table,
                                   std::vector<float>* unsmoothed = nullptr);

}  // namespace tv::analysis
