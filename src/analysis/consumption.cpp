#include "analysis/consumption.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "analysis/fuel_filter.h"

namespace tv::analysis {
namespace {

using core::DateTime;

constexpr size_t kNone = std::numeric_limits<size_t>::max();

struct RunTotals {
    double consumption = 0;
    double drains = 0;
    double smallRises = 0;
};

// The walk over falling and rising runs. When `use` is given it also keeps, per sample, the litres
// that each step contributes to the consumption: steps count tentatively while their run is open
// and are taken back when the run turns out to be a drain or a refuelling.
class RunWalk {
  public:
    RunWalk(float down, float rdown, int up, std::vector<double>* use)
        : down_(down), rdown_(rdown), up_(up), use_(use) {}

    RunTotals walk(std::span<const float> levels, std::span<const DateTime> times) {
        const size_t n = std::min(levels.size(), times.size());
        if (use_) use_->assign(n, 0.0);
        if (n == 0) return totals_;
        float prev = levels[0];
        DateTime prevTime = times[0];
        for (size_t i = 1; i < n; ++i) {
            const float level = levels[i];
            if (!HasLevel(level)) continue;
            const bool takeOverOnly =
                !HasLevel(prev) || times[i] == rise_.start || times[i] == fall_.start;
            if (!takeOverOnly) {
                if (level <= prev) {
                    if (fall_.start == 0) fall_.start = prevTime;
                    step(fall_, i, static_cast<double>(prev) - level);
                    settleRise(i - 1);
                } else {
                    if (rise_.start == 0) rise_.start = prevTime;
                    step(rise_, i, static_cast<double>(level) - prev);
                    settleFall(prevTime, i - 1);
                }
            }
            prev = level;
            prevTime = times[i];
        }
        // The run still open at the end closes at the last sample with a level: samples after it
        // carry no level and say nothing about how fast it fell.
        if (fall_.sum != 0) settleFall(prevTime, n - 1);
        if (rise_.sum != 0) settleRise(n - 1);
        return totals_;
    }

  private:
    struct Run {
        double sum = 0;
        DateTime start = 0;    // 0 = no run
        size_t first = kNone;  // first sample of the run's steps
    };

    void step(Run& run, size_t i, double litres) {
        run.sum += litres;
        if (run.first == kNone) run.first = i;
        if (use_) (*use_)[i] = &run == &fall_ ? litres : -litres;
    }

    // The run's steps are not consumption after all.
    void takeBack(const Run& run, size_t last) {
        if (!use_ || run.first == kNone) return;
        std::fill(use_->begin() + static_cast<std::ptrdiff_t>(run.first),
                  use_->begin() + static_cast<std::ptrdiff_t>(last) + 1, 0.0);
    }

    void settleFall(DateTime end, size_t last) {
        int64_t minutes = core::WholeMinutesBetween(fall_.start, end);
        if (minutes == 0) minutes = 1;
        // Whole hours per minute first, as the rate has always been figured: a run of more than
        // an hour has rate 0 and a run of 31 to 60 minutes counts as one hour.
        const double rate = static_cast<double>(60 / minutes) * fall_.sum;
        if (rate > rdown_ && fall_.sum > down_) {
            totals_.drains += fall_.sum;
            takeBack(fall_, last);
        } else {
            totals_.consumption += fall_.sum;
        }
        fall_ = Run{};
    }

    void settleRise(size_t last) {
        if (rise_.sum < up_)
            totals_.smallRises += rise_.sum;
        else
            takeBack(rise_, last);
        rise_ = Run{};
    }

    const float down_;
    const float rdown_;
    const int up_;
    std::vector<double>* use_;
    Run fall_;
    Run rise_;
    RunTotals totals_;
};

double PerHour(double litres, double hours) {
    return hours > 0 ? litres / hours : 0.0;
}

}  // namespace

Consumption ComputeConsumption(std::span<const float> levels, std::span<const DateTime> times,
                               float down, float rdown, int up, double tripFuel) {
    const RunTotals t = RunWalk(down, rdown, up, nullptr).walk(levels, times);
    Consumption c;
    c.consumption = std::max(0.0, t.consumption - t.smallRises);
    if (tripFuel != 0) c.consumption = tripFuel;
    c.drains = t.drains;
    const size_t n = std::min(levels.size(), times.size());
    if (n > 0) c.hours = core::WholeMinutesBetween(times[0], times[n - 1]) * (1.0 / 60.0);
    c.withDrainsPerHour = PerHour(c.consumption + c.drains, c.hours);
    c.withoutDrainsPerHour = PerHour(c.consumption, c.hours);
    return c;
}

std::vector<double> ConsumptionBySample(std::span<const float> levels,
                                        std::span<const DateTime> times, float down, float rdown,
                                        int up) {
    std::vector<double> use;
    RunWalk(down, rdown, up, &use).walk(levels, times);
    return use;
}

void WriteConsumptionSection(ReportTable& table, const std::string& sensorName,
                             const Consumption& c) {
    using core::FormatQuantity;
    table.writeSection(sensorName, kGreenHeader);
    table.writeRow({"Общий расход топлива", FormatQuantity(c.consumption + c.drains, " л"),
                    FormatQuantity(c.consumption, " л")});
    table.writeRow({"Средний расход топлива", FormatQuantity(c.withDrainsPerHour, " л/ч"),
                    FormatQuantity(c.withoutDrainsPerHour, " л/ч")});
}

}  // namespace tv::analysis
