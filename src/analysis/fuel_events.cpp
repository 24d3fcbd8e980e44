#include "analysis/fuel_events.h"

#include <algorithm>

#include "analysis/fuel_filter.h"

namespace tv::analysis {

using core::DateTime;

std::vector<FuelEvent> DetectRefuels(std::span<const float> levels, std::span<const DateTime> times,
                                     float up) {
    std::vector<FuelEvent> events;
    const size_t n = std::min(levels.size(), times.size());
    float prevLevel = kLevelGap;
    DateTime prevTime = 0;
    double sum = 0.0;
    DateTime start = 0;
    for (size_t i = 0; i < n; ++i) {
        const float level = levels[i];
        if (!HasLevel(level)) continue;
        if (HasLevel(prevLevel)) {
            if (level > prevLevel) {
                sum += static_cast<double>(level) - prevLevel;
                if (start == 0) start = prevTime;
            } else if (start > 0) {
                // The run ended at the previous sample, its highest one.
                if (sum > up) events.push_back({start, prevTime, sum});
                sum = 0.0;
                start = 0;
            }
        }
        prevLevel = level;
        prevTime = times[i];
    }
    return events;
}

std::vector<FuelEvent> DetectDrains(std::span<const float> levels, std::span<const DateTime> times,
                                    float down, float rdown) {
    std::vector<FuelEvent> events;
    const size_t n = std::min(levels.size(), times.size());
    float prevLevel = kLevelGap;
    DateTime prevTime = 0;
    double sum = 0.0;
    DateTime start = 0;
    for (size_t i = 0; i < n; ++i) {
        const float level = levels[i];
        if (!HasLevel(level)) continue;
        if (HasLevel(prevLevel)) {
            if (level < prevLevel) {
                sum += static_cast<double>(prevLevel) - level;
                if (start == 0) start = prevTime;
            } else if (start > 0 && start != prevTime) {
                // A run whose samples all carry its start time has no duration to judge yet: it
                // goes on instead of being closed.
                const DateTime end = prevTime;
                const double hours = (end - start) * 24.0;
                const double rate = hours > 0 ? sum / hours : static_cast<double>(rdown) + 1.0;
                if (rate > rdown && sum > down) events.push_back({start, end, sum});
                sum = 0.0;
                start = 0;
            }
        }
        prevLevel = level;
        prevTime = times[i];
    }
    return events;
}

void WriteFuelEventSection(ReportTable& table, const std::string& sensorName,
                           const std::vector<FuelEvent>& events, const VolumeUnits& units) {
    table.writeSection(sensorName, kGreenHeader);
    if (events.empty()) {
        table.writeNothingFound();
        return;
    }
    for (const auto& e : events)
        table.writeRow({core::FormatDateTime(e.start), core::FormatDateTime(e.end),
                        core::FormatQuantity(e.volume, core::Translate(units.volume))});
}

}  // namespace tv::analysis
