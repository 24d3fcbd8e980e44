#pragma once
// The fuel thresholds of an object, as stored with its configuration (whole numbers), and the
// rules by which its refuellings, drains and consumption are found.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tv::analysis {

// How refuellings, drains and the fuel used are found in a litre series.
enum class FuelEventRules : uint8_t {
    // From what the tank really does: level changes while the vehicle stands, measured between
    // settled levels, so that sloshing while driving, a tilted parking place and a theft right
    // after a trip are told apart. The default.
    kTank,
    // Runs of falling and rising levels judged by their size and average rate, as reports of
    // earlier versions were made: kept so that old figures can be matched.
    kClassic,
};
// Their names in an object document ("fuel_events"); the default is written as no key at all.
inline constexpr std::array<std::string_view, 2> kFuelEventRuleNames = {"tank", "classic"};

inline std::optional<FuelEventRules> ParseFuelEventRules(std::string_view name) {
    for (size_t i = 0; i < kFuelEventRuleNames.size(); ++i)
        if (kFuelEventRuleNames[i] == name) return static_cast<FuelEventRules>(i);
    return std::nullopt;
}

struct FuelSettings {
    int up = 15;     // litres: a larger rise is a refuelling; smaller rises are level noise
    int down = 15;   // litres: a drain loses more than this
    int rdown = 50;  // litres per hour: a drain is faster than this
    int window = 9;  // bandwidth of the level smoothing in samples; 0 = no smoothing
    FuelEventRules rules = FuelEventRules::kTank;
};

// Bandwidths above this come from old or damaged settings and mean the default.
inline constexpr int kMaxSmoothingWindow = 15;

inline int SmoothingBandwidth(int stored) {
    return stored > kMaxSmoothingWindow ? FuelSettings{}.window : stored;
}

}  // namespace tv::analysis
