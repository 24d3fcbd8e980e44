#include "analysis/consumption.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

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

// What the walk tells about each step's use. Steps count tentatively while their run is open and
// are taken back when the run turns out to be a drain or a refuelling.
struct NoUses {
    void step(bool /*fall*/, size_t /*i*/, double /*use*/) {}
    void settled(bool /*fall*/, size_t /*first*/, size_t /*last*/, bool /*takenBack*/) {}
    void end() {}
};

// The uses as an element per sample.
struct UsesBySample {
    std::vector<double>& use;
    void step(bool /*fall*/, size_t i, double v) { use[i] = v; }
    void settled(bool /*fall*/, size_t first, size_t last, bool takenBack) {
        if (!takenBack || first == kNone) return;
        std::fill(use.begin() + static_cast<std::ptrdiff_t>(first),
                  use.begin() + static_cast<std::ptrdiff_t>(last) + 1, 0.0);
    }
    void end() {}
};

// The walk over falling and rising runs, sample by sample (visit, then end), so that it can be
// taken as far as it is needed.
template <class Uses>
class RunWalk {
  public:
    RunWalk(std::span<const float> levels, std::span<const DateTime> times, float down, float rdown,
            int up, Uses uses)
        : levels_(levels),
          times_(times),
          n_(std::min(levels.size(), times.size())),
          down_(down),
          rdown_(rdown),
          up_(up),
          uses_(std::move(uses)) {
        if (n_ == 0) return;
        prev_ = levels_[0];
        prevTime_ = times_[0];
    }

    size_t size() const { return n_; }
    Uses& uses() { return uses_; }

    RunTotals walk() {
        for (size_t i = 1; i < n_; ++i) visit(i);
        end();
        return totals_;
    }

    // Sample i, 1 <= i < size(), in order.
    void visit(size_t i) {
        const float level = levels_[i];
        if (!HasLevel(level)) return;
        const bool takeOverOnly =
            !HasLevel(prev_) || times_[i] == rise_.start || times_[i] == fall_.start;
        if (!takeOverOnly) {
            if (level <= prev_) {
                if (fall_.start == 0) fall_.start = prevTime_;
                step(fall_, i, static_cast<double>(prev_) - level);
                settleRise(i - 1);
            } else {
                if (rise_.start == 0) rise_.start = prevTime_;
                step(rise_, i, static_cast<double>(level) - prev_);
                settleFall(prevTime_, i - 1);
            }
        }
        prev_ = level;
        prevTime_ = times_[i];
    }

    // The run still open at the end closes at the last sample with a level: samples after it
    // carry no level and say nothing about how fast it fell.
    void end() {
        if (n_ != 0) {
            if (fall_.sum != 0) settleFall(prevTime_, n_ - 1);
            if (rise_.sum != 0) settleRise(n_ - 1);
        }
        uses_.end();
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
        const bool fall = &run == &fall_;
        uses_.step(fall, i, fall ? litres : -litres);
    }

    void settleFall(DateTime end, size_t last) {
        int64_t minutes = core::WholeMinutesBetween(fall_.start, end);
        if (minutes == 0) minutes = 1;
        // Whole hours per minute first, as the rate has always been figured: a run of more than
        // an hour has rate 0 and a run of 31 to 60 minutes counts as one hour.
        const double rate = static_cast<double>(60 / minutes) * fall_.sum;
        const bool drain = rate > rdown_ && fall_.sum > down_;
        if (drain)
            totals_.drains += fall_.sum;
        else
            totals_.consumption += fall_.sum;
        uses_.settled(true, fall_.first, last, drain);
        fall_ = Run{};
    }

    void settleRise(size_t last) {
        const bool small = rise_.sum < up_;
        if (small) totals_.smallRises += rise_.sum;
        uses_.settled(false, rise_.first, last, !small);
        rise_ = Run{};
    }

    std::span<const float> levels_;
    std::span<const DateTime> times_;
    size_t n_;
    const float down_;
    const float rdown_;
    const int up_;
    Uses uses_;
    float prev_ = 0;
    DateTime prevTime_ = 0;
    Run fall_;
    Run rise_;
    RunTotals totals_;
};

// The uses in sample order: first those handed out already, then those whose runs are settled,
// then those of the open run. A run settles at the first step of the other kind, so its uses are
// the block after the settled ones, followed at most by that one step.
struct UsesInOrder {
    struct Use {
        size_t sample;
        double litres;
        bool fall;
    };
    std::vector<Use> uses;
    size_t handedOut = 0;
    size_t settledEnd = 0;

    // A use of 0 adds nothing to any sum: it is not kept.
    void step(bool fall, size_t i, double v) {
        if (v != 0.0) uses.push_back({i, v, fall});
    }
    void settled(bool fall, size_t /*first*/, size_t /*last*/, bool takenBack) {
        size_t end = settledEnd;
        while (end < uses.size() && uses[end].fall == fall) ++end;
        if (takenBack)
            uses.erase(uses.begin() + static_cast<std::ptrdiff_t>(settledEnd),
                       uses.begin() + static_cast<std::ptrdiff_t>(end));
        else
            settledEnd = end;
    }
    // A run whose steps add up to nothing is not settled at the end: its uses stand.
    void end() { settledEnd = uses.size(); }
    // Whether the use of sample i can still change.
    bool open(size_t i) const { return settledEnd < uses.size() && uses[settledEnd].sample <= i; }
    // The settled uses of samples first + 1 .. last added to `sum` in order; those up to `first`
    // are passed. What is handed out is let go, so that only the open run's uses are kept.
    void handOut(size_t first, size_t last, double& sum) {
        for (; handedOut < settledEnd && uses[handedOut].sample <= last; ++handedOut)
            if (uses[handedOut].sample > first) sum += uses[handedOut].litres;
        constexpr size_t kLetGo = 1024;
        if (handedOut == uses.size() || handedOut >= kLetGo) {
            uses.erase(uses.begin(), uses.begin() + static_cast<std::ptrdiff_t>(handedOut));
            settledEnd -= handedOut;
            handedOut = 0;
        }
    }
};

double PerHour(double litres, double hours) {
    return hours > 0 ? litres / hours : 0.0;
}

}  // namespace

Consumption ComputeConsumption(std::span<const float> levels, std::span<const DateTime> times,
                               float down, float rdown, int up, double tripFuel) {
    const RunTotals t = RunWalk(levels, times, down, rdown, up, NoUses{}).walk();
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
    std::vector<double> use(std::min(levels.size(), times.size()), 0.0);
    RunWalk(levels, times, down, rdown, up, UsesBySample{use}).walk();
    return use;
}

struct ConsumptionSums::Walk {
    RunWalk<UsesInOrder> walk;
    size_t next = 1;  // the next sample to visit
    bool ended = false;
};

ConsumptionSums::ConsumptionSums(std::span<const float> levels, std::span<const DateTime> times,
                                 float down, float rdown, int up)
    : walk_(std::make_unique<Walk>(Walk{{levels, times, down, rdown, up, UsesInOrder{}}})) {}

ConsumptionSums::~ConsumptionSums() = default;

double ConsumptionSums::between(size_t first, size_t last) {
    Walk& w = *walk_;
    UsesInOrder& uses = w.walk.uses();
    // Walk on until the uses up to `last` can no longer change, adding them up as they settle.
    double sum = 0.0;
    while (!w.ended && (w.next <= last || uses.open(last))) {
        if (w.next < w.walk.size()) {
            w.walk.visit(w.next++);
        } else {
            w.walk.end();
            w.ended = true;
        }
        uses.handOut(first, last, sum);
    }
    uses.handOut(first, last, sum);
    return sum;
}

}  // namespace tv::analysis
