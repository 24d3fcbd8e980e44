#pragma once
// Stretches of time a sensor recorded nothing: a reset, a battery change, a supply cut or
// tampered with. A thief who cuts the supply first takes the fuel inside such a hole, so the
// tank rules judge the level across it, and the reports show the long ones.
#include <span>
#include <vector>

#include "core/datetime.h"

namespace tv::analysis {

// From the last record before it to the first record after it.
struct RecordHole {
    core::DateTime start = 0;
    core::DateTime end = 0;
    double minutes() const { return (end - start) * 24.0 * 60.0; }
    friend bool operator==(const RecordHole&, const RecordHole&) = default;
};

// A gap between two records is a hole when it is longer than this many minutes and longer than
// kHoleIntervals of the series' typical interval (the median gap): a sensor recording every ten
// minutes has gaps of ten minutes that are no hole.
inline constexpr double kMinHoleMinutes = 15.0;
inline constexpr double kHoleIntervals = 4.0;
// The holes a report shows: longer than an hour.
inline constexpr double kLongHoleMinutes = 60.0;

// The typical gap between the records of `times` (ascending), in minutes; 0 for fewer than two.
double TypicalIntervalMinutes(std::span<const core::DateTime> times);

// The holes of `times` (ascending), in time order: gaps longer than kMinHoleMinutes and
// kHoleIntervals typical intervals, and longer than `longerThanMinutes` as well.
std::vector<RecordHole> FindRecordHoles(std::span<const core::DateTime> times,
                                        double longerThanMinutes = 0.0);

// The hole of `holes` (in time order) that a step from a record at time a to one at time b spans,
// if any.
const RecordHole* HoleBetween(std::span<const RecordHole> holes, core::DateTime a,
                              core::DateTime b);

// How many holes and how long they last together.
struct HoleTotals {
    size_t count = 0;
    double minutes = 0;
    friend bool operator==(const HoleTotals&, const HoleTotals&) = default;
};
HoleTotals TotalOf(std::span<const RecordHole> holes);

}  // namespace tv::analysis
