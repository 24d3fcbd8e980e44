#pragma once
// The fuel thresholds of an object, as stored with its configuration (whole numbers).

namespace tv::analysis {

struct FuelSettings {
    int up = 15;     // litres: a larger rise is a refuelling; smaller rises are level noise
    int down = 15;   // litres: a drain loses more than this
    int rdown = 50;  // litres per hour: a drain is faster than this
    int window = 9;  // bandwidth of the level smoothing in samples; 0 = no smoothing
};

// Bandwidths above this come from old or damaged settings and mean the default.
inline constexpr int kMaxSmoothingWindow = 15;

inline int SmoothingBandwidth(int stored) {
    return stored > kMaxSmoothingWindow ? FuelSettings{}.window : stored;
}

}  // namespace tv::analysis
