#pragma once
// Cleaning of a fuel level series before it is shown or analysed: gaps filled, temperatures
// median-filtered, levels smoothed with the edges of refuellings and drains kept sharp.
#include <cstdint>
#include <span>

namespace tv::analysis {

// A sample where the sensor sent ride or emergency records but no level.
inline constexpr float kLevelGap = -2.0f;
// A sample without a temperature.
inline constexpr int8_t kNoTemperature = 127;

// Any negative level is an absent sample.
inline bool HasLevel(float level) {
    return level >= 0.0f;
}

// Gap markers between two samples with a level are replaced by the straight line between those two
// samples. Gaps before the first and after the last level stay. Only the exact gap marker is
// filled; other negative values are left alone and never serve as an end of the line.
void FillLevelGaps(std::span<float> levels, std::span<const double> times);

// Nine-sample median of the temperatures, in place; series of nine samples or fewer stay as they
// are.
void MedianFilterTemperature(std::span<int8_t> temperatures);

// Kernel smoothing of the valid levels with bandwidth w (in samples), where a jump of 5 or more
// between neighbouring smoothed values switches the samples around it to a five-sample average so
// that refuellings and drains keep their edges. Absent samples keep their place and value.
void SmoothLevels(std::span<float> levels, float bandwidth);

}  // namespace tv::analysis
