#include "analysis/classic_fuel_rules.h"

#include <algorithm>
#include <cstdint>

#include "analysis/fuel_filter.h"

namespace tv::analysis {
namespace {

using core::DateTime;

enum class Direction : uint8_t { kRising, kFalling };

// How the runs of one direction are walked.
struct RunRule {
    Direction direction = Direction::kRising;
    // A run whose samples all carry its start time has no duration to judge yet: it goes on
    // instead of being closed.
    bool needsDuration = false;
};

bool Continues(Direction direction, float previous, float level) {
    return direction == Direction::kRising ? level > previous : level < previous;
}

// How far the level went in the run's direction: positive while it continues the run.
double Step(Direction direction, float previous, float level) {
    return direction == Direction::kRising ? static_cast<double>(level) - previous
                                           : static_cast<double>(previous) - level;
}

// The runs of strictly rising or strictly falling levels that `keep` accepts. A run ends at its
// last sample, closed by the next present sample that does not continue it; a run still going on
// at the last sample is not closed. Absent samples are skipped. A run's start 0 means none is
// going on.
template <class Keep>
std::vector<FuelEvent> WalkRuns(std::span<const float> levels, std::span<const DateTime> times,
                                const RunRule& rule, Keep keep) {
    std::vector<FuelEvent> events;
    const size_t n = std::min(levels.size(), times.size());
    float prevLevel = kLevelGap;
    DateTime prevTime = 0;
    FuelEvent run;
    for (size_t i = 0; i < n; ++i) {
        const float level = levels[i];
        if (!HasLevel(level)) continue;
        if (HasLevel(prevLevel)) {
            if (Continues(rule.direction, prevLevel, level)) {
                run.volume += Step(rule.direction, prevLevel, level);
                if (run.start == 0) run.start = prevTime;
            } else if (run.start > 0 && !(rule.needsDuration && run.start == prevTime)) {
                run.end = prevTime;
                if (keep(run)) events.push_back(run);
                run = {};
            }
        }
        prevLevel = level;
        prevTime = times[i];
    }
    return events;
}

}  // namespace

std::vector<FuelEvent> DetectRefuels(std::span<const float> levels, std::span<const DateTime> times,
                                     float up) {
    return WalkRuns(levels, times, {Direction::kRising},
                    [up](const FuelEvent& run) { return run.volume > up; });
}

std::vector<FuelEvent> DetectDrains(std::span<const float> levels, std::span<const DateTime> times,
                                    float down, float rdown) {
    // A drain's rate needs a duration; a run whose end lies before its start passes the rate test.
    return WalkRuns(
        levels, times, {Direction::kFalling, true}, [down, rdown](const FuelEvent& run) {
            const double hours = (run.end - run.start) * 24.0;
            const double rate = hours > 0 ? run.volume / hours : static_cast<double>(rdown) + 1.0;
            return rate > rdown && run.volume > down;
        });
}

}  // namespace tv::analysis
