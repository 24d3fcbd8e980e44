#include "analysis/record_holes.h"

#include <algorithm>

namespace tv::analysis {
namespace {
constexpr double kMinutesPerDay = 24.0 * 60.0;
// Records are stamped to the second, but their times are fractions of a day: a gap of exactly an
// hour comes out a hair over or under it. Half a second either way is the same gap.
constexpr double kHalfSecondMinutes = 0.5 / 60.0;
}  // namespace

// The typical interval is read off this many gaps at most, spread over the series: a year of
// one-minute records tells it no better than a week does.
constexpr size_t kIntervalSample = 4096;

double TypicalIntervalMinutes(std::span<const core::DateTime> times) {
    if (times.size() < 2) return 0.0;
    const size_t stride = std::max<size_t>(1, (times.size() - 1) / kIntervalSample);
    std::vector<double> gaps;
    gaps.reserve(std::min(times.size() - 1, kIntervalSample + 1));
    for (size_t i = 1; i < times.size(); i += stride)
        if (times[i] > times[i - 1]) gaps.push_back((times[i] - times[i - 1]) * kMinutesPerDay);
    if (gaps.empty()) return 0.0;
    const auto mid = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), mid, gaps.end());
    return *mid;
}

std::vector<RecordHole> FindRecordHoles(std::span<const core::DateTime> times,
                                        double longerThanMinutes) {
    std::vector<RecordHole> holes;
    const double least = std::max({kMinHoleMinutes, kHoleIntervals * TypicalIntervalMinutes(times),
                                   longerThanMinutes});
    for (size_t i = 1; i < times.size(); ++i)
        if ((times[i] - times[i - 1]) * kMinutesPerDay > least + kHalfSecondMinutes)
            holes.push_back({times[i - 1], times[i]});
    return holes;
}

const RecordHole* HoleBetween(std::span<const RecordHole> holes, core::DateTime a,
                              core::DateTime b) {
    const auto it = std::lower_bound(holes.begin(), holes.end(), a,
                                     [](const RecordHole& h, core::DateTime t) { return h.start < t; });
    return it != holes.end() && it->end <= b ? &*it : nullptr;
}

HoleTotals TotalOf(std::span<const RecordHole> holes) {
    HoleTotals t;
    for (const RecordHole& h : holes) {
        ++t.count;
        t.minutes += h.minutes();
    }
    return t;
}

}  // namespace tv::analysis
