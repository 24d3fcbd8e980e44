#pragma once
// What an operation of a window model changed, so that the window redraws those parts and no
// others: every operation returns it, and the window has one refresh that applies it.
#include <cstdint>

namespace tv::window {

enum class Change : uint16_t {
    kNone = 0,
    kObjects = 1 << 0,          // the object list: texts, statuses, the selected row
    kSensors = 1 << 1,          // the sensor list, its bars and its caption
    kPeriod = 1 << 2,           // the period choice and the pickers
    kReport = 1 << 3,           // the report tabs, their rows, or the note in their place
    kChart = 1 << 4,            // the chart's series or ranges
    kCommands = 1 << 5,         // which toolbar buttons, menus and controls are enabled
    kReader = 1 << 6,           // the reader label
    kChartOptions = 1 << 7,     // the legend and points settings
    kSearchAnimation = 1 << 8,  // the search animation started or stopped
    kAutomation = 1 << 9,       // the next reading, its countdown and the close countdown
    kDrains = 1 << 10,          // the new drains' panel and its balloon
};

// A set of the flags of one enum: what a window model's operation changed.
template <typename Flag>
class FlagSet {
  public:
    constexpr FlagSet() = default;
    constexpr FlagSet(Flag f) : bits_(static_cast<uint16_t>(f)) {}  // NOLINT: a flag is a set

    constexpr bool has(Flag f) const { return (bits_ & static_cast<uint16_t>(f)) != 0; }
    constexpr bool any() const { return bits_ != 0; }
    constexpr uint16_t bits() const { return bits_; }
    constexpr FlagSet& operator|=(FlagSet o) {
        bits_ |= o.bits_;
        return *this;
    }
    friend constexpr FlagSet operator|(FlagSet a, FlagSet b) { return a |= b; }
    friend constexpr bool operator==(FlagSet, FlagSet) = default;

  private:
    uint16_t bits_ = 0;
};

using Changes = FlagSet<Change>;

constexpr Changes operator|(Change a, Change b) {
    return Changes(a) | Changes(b);
}

// Everything the main window shows.
inline constexpr Changes kEverything =
    Change::kObjects | Change::kSensors | Change::kPeriod | Change::kReport | Change::kChart |
    Change::kCommands | Change::kReader | Change::kChartOptions | Change::kSearchAnimation |
    Change::kAutomation | Change::kDrains;

}  // namespace tv::window
