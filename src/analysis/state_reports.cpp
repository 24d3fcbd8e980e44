#include "analysis/state_reports.h"

#include <algorithm>

namespace tv::analysis {
namespace {

using core::DateTime;

bool BitSet(uint8_t state, int bit) {
    return bit >= 0 && bit < 8 && ((state >> bit) & 1) != 0;
}

// "dd.mm.yyyy hh:nn": the first summary row shows the series' end without seconds.
std::string WithoutSeconds(DateTime t) {
    return core::FormatDateTime(t).substr(0, 16);
}

std::vector<std::string> IntervalCells(DateTime start, DateTime end, int64_t minutes) {
    return {core::FormatDateTime(start), core::FormatDateTime(end), ShortDurationText(minutes)};
}

}  // namespace

std::optional<StateTable> StateTableFor(core::SensorKind kind, int bit) {
    using K = core::SensorKind;
    using T = StateTable;
    const auto pair = [bit](T first, T second) -> std::optional<T> {
        if (bit == kOutput1Bit) return first;
        if (bit == kOutput2Bit) return second;
        return std::nullopt;
    };
    switch (kind) {
        case K::kTilt:
        case K::kExcavator:
            return pair(T::kTiltOutput1, T::kTiltOutput2);
        case K::kTemperature:
            return pair(T::kTemperatureOutput1, T::kTemperatureOutput2);
        case K::kRotation:
            return pair(T::kRotationOutput1, T::kRotationOutput2);
        case K::kEngineHours:
            if (bit == kOutput1Bit) return T::kEngineHoursOutput;
            return std::nullopt;
        case K::kDiscreteInput:
            if (bit == kInput1Bit) return T::kDiscreteInput1;
            if (bit == kInput2Bit) return T::kDiscreteInput2;
            return pair(T::kDiscreteOutput1, T::kDiscreteOutput2);
        default:
            return std::nullopt;
    }
}

std::string ShortDurationText(int64_t minutes) {
    return minutes == 0 ? core::Translate(kUnderAMinute) : core::FormatDuration(minutes);
}

bool ListJammerActivity(ReportTable& table, std::span<const uint8_t> states,
                        std::span<const DateTime> times, const std::string& name) {
    table.writeSection(name, kSandHeader);
    const size_t n = std::min(states.size(), times.size());
    bool active = false;
    bool hadActivity = false;
    DateTime start = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!active && states[i] != 0) {
            active = true;
            hadActivity = true;
            start = times[i];
        } else if (active && states[i] == 0) {
            table.writeRow(
                IntervalCells(start, times[i], core::WholeMinutesBetween(start, times[i])));
            active = false;
        }
    }
    if (active && times[n - 1] != start)
        table.writeRow(
            IntervalCells(start, times[n - 1], core::WholeMinutesBetween(start, times[n - 1])));
    // Under this sensor's own title: with several detectors, a "Нет" anywhere else would hide
    // another detector's title or sit under its activity.
    if (!hadActivity) table.writeNothingFound();
    return hadActivity;
}

StateIntervals FindStateIntervals(std::span<const uint8_t> states, std::span<const DateTime> times,
                                  int bit) {
    StateIntervals result;
    const size_t n = std::min(states.size(), times.size());
    if (n == 0) return result;
    const auto close = [&](size_t startIndex, size_t endIndex, bool on) {
        const DateTime start = times[startIndex];
        const DateTime end = times[endIndex];
        const int64_t minutes = core::WholeMinutesBetween(start, end);
        result.intervals.push_back({start, end, minutes, on});
        (on ? result.onMinutes : result.offMinutes) += minutes;
    };
    bool on = BitSet(states[0], bit);
    size_t start = 0;
    for (size_t i = 1; i < n; ++i) {
        const bool now = BitSet(states[i], bit);
        if (now == on) continue;
        close(start, i, on);
        on = now;
        start = i;
    }
    close(start, n - 1, on);
    return result;
}

StateIntervals ListStateIntervals(ReportTable& table, std::span<const uint8_t> states,
                                  std::span<const DateTime> times, int bit,
                                  const std::string& name) {
    table.writeSection(name, kSandHeader);
    StateIntervals found = FindStateIntervals(states, times, bit);
    if (found.intervals.empty()) {
        table.writeNothingFound();
        return found;
    }
    const DateTime first = found.intervals.front().start;
    const DateTime last = found.intervals.back().end;
    const size_t onRow = table.appendRow();
    table.setCells(onRow, {core::FormatDateTime(first), WithoutSeconds(last),
                           ShortDurationText(found.onMinutes), core::Translate(kStateOn)});
    table.setColour(onRow, kGreenHeader);
    const size_t offRow = table.appendRow();
    table.setCells(offRow, {core::FormatDateTime(first), core::FormatDateTime(last),
                            ShortDurationText(found.offMinutes), core::Translate(kStateOff)});
    table.setColour(offRow, kGreenHeader);
    for (const auto& s : found.intervals) {
        auto cells = IntervalCells(s.start, s.end, s.minutes);
        cells.emplace_back(core::Translate(s.on ? kStateOn : kStateOff));
        table.setCells(table.appendRow(), std::move(cells));
    }
    return found;
}

size_t ListContainerUnloads(ReportTable& table, std::span<const uint8_t> states,
                            std::span<const DateTime> times, const std::string& name) {
    const size_t section = table.writeSection(name, kGreenHeader);
    const size_t n = std::min(states.size(), times.size());
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (states[i] == 0) continue;
        table.writeRow({core::FormatDateTime(times[i])});
        ++count;
    }
    table.setCell(section, 0, core::TranslateFormat("{} (Всего выгрузок: {})", name, count));
    return count;
}

}  // namespace tv::analysis
