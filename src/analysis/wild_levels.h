#pragma once
// Levels no tank can have: a loose contact or a wet connector makes a sensor write 0, its full
// scale or some value far off for a record or a few, and the next records read true again. Fuel
// does not leave a tank and come back within minutes, and a sloshing tank stays within the reach
// its neighbouring records show, so such records are no level at all.
#include <cstddef>
#include <span>
#include <vector>

namespace tv::analysis {

// The longest run of records taken for a wild value.
inline constexpr size_t kMaxWildRun = 3;
// How many valid levels on each side of a run show where the tank was: their median, robust to
// another wild run among them.
inline constexpr size_t kWildEnvelope = 9;
// A run must lie this far, at least, beyond where the tank was on both sides (in the levels'
// units: litres through a calibration table), and this many times the median distance of those
// levels from their median: a sloshing tank strays about as far as its neighbours do.
inline constexpr double kWildLitres = 8.0;
inline constexpr double kWildSpreads = 6.0;

// The indices of the wild levels of a series (negative levels are no records and are skipped):
// runs of up to kMaxWildRun valid levels, each of them beyond the medians of the kWildEnvelope
// levels on either side by the margin above. A run at either end of the series has no other side
// and is kept.
std::vector<size_t> FindWildLevels(std::span<const float> levels);

}  // namespace tv::analysis
