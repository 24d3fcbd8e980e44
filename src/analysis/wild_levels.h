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
// How many valid levels on each side of a run show where the tank was.
inline constexpr size_t kWildEnvelope = 5;
// A run must lie this far, at least, beyond the levels on both sides (in the levels' units: litres
// through a calibration table), and as far again as those levels spread.
inline constexpr double kWildLitres = 8.0;

// The indices of the wild levels of a series (negative levels are no records and are skipped):
// runs of up to kMaxWildRun valid levels, each of them further than kWildLitres and than the
// spread of the kWildEnvelope levels on either side beyond the span of those levels. A run at
// either end of the series has no other side and is kept.
std::vector<size_t> FindWildLevels(std::span<const float> levels);

}  // namespace tv::analysis
