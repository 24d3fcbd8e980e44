#include "analysis/movement_sources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "analysis/fuel_filter.h"
#include "analysis/record_holes.h"
#include "analysis/stretches.h"

namespace tv::analysis {
namespace {

using core::DateTime;

constexpr double kHoursPerDay = 24.0;
constexpr double kMinutesPerDay = kHoursPerDay * 60.0;

// Records of two sensors this close together were taken at one moment, whatever their clocks.
constexpr double kSameMomentMinutes = 0.5;
// Fewer levels than this tell nothing of two signatures.
constexpr size_t kMinLevels = 30;
// Levels whose distances from their neighbours' lines are taken together (their median).
constexpr size_t kLocalSpikes = 5;
// Driving is told from parking only where the tank sloshes this many times more than it stands
// still: less is one state's spread, not two states.
constexpr double kSloshFactor = 8.0;
// Each state needs a few levels, and this share of them.
constexpr size_t kMinGroupLevels = 5;
constexpr double kMinGroupShare = 0.02;
// Samples taken off the ends of each trip found: a level's distance from its neighbours' line
// tells of them too, so the sample before a trip's first sloshing level may look sloshing as
// well, and after a stop the fuel goes on sloshing for some minutes. A stop that begins a little
// early keeps a theft right after arrival in the stop, where it is looked for; a sloshing level
// or two at its start the tank rules expect.
constexpr size_t kTrimStart = 1;
constexpr size_t kTrimEnd = 1;
// A crest or trough of sloshing: the level goes back at least a third of the way it came.
constexpr double kTurnBack = 3.0;
// A step of the level one way only, this many times the typical sloshing, is fuel pumped in or
// taken out: no engine burns that fast, and no tank sloshes that far.
constexpr double kEventSteps = 4.0;
// A change of this many times the typical sloshing, from where the level sloshed to where it
// then lies quiet, is fuel pumped in or taken out.
constexpr double kSettledSteps = 3.0;
// A level that bends off the line of its neighbours by less than this share of its steps, each
// faster than an engine burns and larger than the typical sloshing, lies on a steady ramp.
constexpr double kRampBend = 0.15;
constexpr double kEngineLitresPerHour = 100.0;
// What a change of state costs against the evidence of one level: a trip needs more sloshing
// levels than twice this close together, a stop in a trip more quiet ones.
constexpr double kSwitchCost = 1.0;

// How far level i lies off the straight line through levels i − 1 and i + 1, read at its time;
// nullopt at the ends, beside a gap and where times do not advance.
std::optional<double> Spike(std::span<const float> levels, std::span<const DateTime> times,
                            size_t i) {
    if (i == 0 || i + 1 >= levels.size()) return std::nullopt;
    const float a = levels[i - 1], b = levels[i], c = levels[i + 1];
    if (!HasLevel(a) || !HasLevel(b) || !HasLevel(c)) return std::nullopt;
    const double span = times[i + 1] - times[i - 1];
    if (!(times[i] > times[i - 1]) || !(times[i + 1] > times[i])) return std::nullopt;
    const double share = (times[i] - times[i - 1]) / span;
    return std::abs(b - (a + share * (static_cast<double>(c) - a)));
}

// The smallest step between two levels that differ: the sensor's resolution in the level's
// units, below which no noise can be told.
double Resolution(std::span<const float> levels) {
    double step = 0;
    for (size_t i = 1; i < levels.size(); ++i) {
        if (!HasLevel(levels[i]) || !HasLevel(levels[i - 1])) continue;
        const double d = std::abs(static_cast<double>(levels[i]) - levels[i - 1]);
        if (d > 0 && (step == 0 || d < step)) step = d;
    }
    return step;
}

// Fuel pumped in or taken out stays where it went; a wave of sloshing, however steady its
// slope over a few records, comes back within minutes: a long climb or a braking holds the level
// off for ten minutes and more.
constexpr double kComeBackMinutes = 15.0;
constexpr double kComeBackShare = 0.5;
// A sloshing tank calms down within this many minutes of the vehicle parking.
constexpr double kSettleAfterMinutes = 6.0;

// The two steps of the level around level i, from level i − 1 to i and from i to i + 1, and
// where the two together took it.
struct StepsAround {
    StepsAround(std::span<const float> levels, size_t i)
        : in(static_cast<double>(levels[i]) - levels[i - 1]),
          out(static_cast<double>(levels[i + 1]) - levels[i]),
          went(static_cast<double>(levels[i + 1]) - levels[i - 1]) {}
    // Both the same way.
    bool oneWay() const { return in * out > 0; }
    // Back the other way, at least a third of the way it came: a crest or trough of sloshing.
    bool turns() const {
        return in * out < 0 &&
               std::min(std::abs(in), std::abs(out)) * kTurnBack >=
                   std::max(std::abs(in), std::abs(out));
    }
    double in, out, went;
};

// Whether the level comes back, within kComeBackMinutes after level i + 1, more than
// kComeBackShare of the way it went from level i − 1 to i + 1, before it lies flat (two steps
// in a row no larger than `flat`): a parked vehicle's next trip may slosh it back up.
bool ComesBack(std::span<const float> levels, std::span<const DateTime> times, size_t i,
               double flat) {
    const double went = StepsAround(levels, i).went;
    for (size_t j = i + 2; j < levels.size(); ++j) {
        if ((times[j] - times[i + 1]) * kMinutesPerDay > kComeBackMinutes) break;
        if (!HasLevel(levels[j])) continue;
        if (j + 1 < levels.size() && HasLevel(levels[j - 1]) && HasLevel(levels[j + 1]) &&
            std::abs(static_cast<double>(levels[j]) - levels[j - 1]) <= flat &&
            std::abs(static_cast<double>(levels[j + 1]) - levels[j]) <= flat)
            return false;
        const double back = (static_cast<double>(levels[i + 1]) - levels[j]) * (went > 0 ? 1 : -1);
        if (back > kComeBackShare * std::abs(went)) return true;
    }
    return false;
}

// Whether the level, within kComeBackMinutes after level i + 1, lies quiet for two records in
// a row (each closer than `quiet` to its neighbours' line) near where level i + 1 went: fuel
// pumped in or taken out stays, a sloshing tank does not calm down between two waves.
bool SettlesAfter(std::span<const float> levels, std::span<const DateTime> times,
                  const std::vector<std::optional<double>>& spikes, size_t i, double quiet) {
    const double went = std::abs(StepsAround(levels, i).went);
    for (size_t j = i + 1; j + 1 < levels.size(); ++j) {
        if ((times[j] - times[i + 1]) * kMinutesPerDay > kSettleAfterMinutes) break;
        const auto& a = spikes[j];
        const auto& b = spikes[j + 1];
        if (a && b && *a < quiet && *b < quiet &&
            std::abs(static_cast<double>(levels[j]) - levels[i + 1]) < kComeBackShare * went)
            return true;
    }
    return false;
}

// How long a level may go one way before it lies flat, for a pump or a thief at their slowest.
constexpr double kGoesOnMinutes = 60.0;
// How far it may turn back meanwhile, in steps that count as flat: a pump's or a thief's flow
// wavers, a tank held off by a climb or a braking comes back.
constexpr double kTurnBackFlats = 3.0;

// Whether the level, from level i + 1 on, goes on the way it went from level i − 1 until it lies
// flat (two steps in a row no larger than `flat`), without turning back by more than
// kTurnBackFlats of them: fuel running in or out at any pace stays where it went. A record
// averages its interval, so a tank's slow sloshing moves the level as steadily as a slow thief,
// for minutes; but it comes back, and while the vehicle drives the level never lies flat.
bool GoesOnUntilFlat(std::span<const float> levels, std::span<const DateTime> times,
                     const std::vector<bool>& acrossHole, size_t i, double flat) {
    const double way = StepsAround(levels, i).went > 0 ? 1.0 : -1.0;
    double extreme = levels[i + 1];
    for (size_t j = i + 1; j + 2 < levels.size(); ++j) {
        if ((times[j] - times[i + 1]) * kMinutesPerDay > kGoesOnMinutes) return false;
        if (acrossHole[j + 1] || acrossHole[j + 2]) return false;
        if (!HasLevel(levels[j]) || !HasLevel(levels[j + 1]) || !HasLevel(levels[j + 2])) continue;
        const double l = levels[j];
        extreme = way > 0 ? std::max(extreme, l) : std::min(extreme, l);
        if ((extreme - l) * way > kTurnBackFlats * flat) return false;
        if (std::abs(static_cast<double>(levels[j + 1]) - l) <= flat &&
            std::abs(static_cast<double>(levels[j + 2]) - levels[j + 1]) <= flat)
            return true;
    }
    return false;
}

// The median of the few levels up to level i − 1: where the level was, sloshing or not, before
// a step at level i.
double MedianBefore(std::span<const float> levels, size_t i) {
    std::array<double, 5> v{};
    size_t n = 0;
    for (size_t j = i; j-- > 0 && n < v.size();)
        if (HasLevel(levels[j])) v[n++] = levels[j];
    std::sort(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
    return n == 0 ? 0.0 : v[n / 2];
}

// What a level costs a stop (first) and a trip (second) that holds it.
using Costs = std::array<double, 2>;
// A crest or trough of sloshing.
constexpr Costs kSloshing{1.0, 0.0};
// Off its neighbours' line as a sloshing level is, without turning back: a driven tank falling
// on between two waves, mostly.
constexpr Costs kUnsteady{0.75, 0.0};
// Neither quiet nor sloshing: a trip begins and ends where the sloshing does, not at a level
// beside it.
constexpr Costs kUnclear{0.0, 0.1};
// Quiet, or fuel pumped in or taken out: the vehicle stands.
constexpr Costs kStill{0.0, 1.0};

// The path of trips and stops that costs least, every change of state costing kSwitchCost.
std::vector<uint8_t> CheapestPath(const std::vector<Costs>& costs) {
    const size_t n = costs.size();
    std::vector<uint8_t> out(n, kStanding);
    if (n == 0) return out;
    // came[i][s]: the state at i − 1 on the cheapest path that is in state s at i.
    std::vector<std::array<uint8_t, 2>> came(n);
    Costs total = costs[0];
    for (size_t i = 1; i < n; ++i) {
        Costs next{};
        for (int s = 0; s < 2; ++s) {
            const double stay = total[s];
            const double change = total[1 - s] + kSwitchCost;
            came[i][s] = static_cast<uint8_t>(stay <= change ? s : 1 - s);
            next[s] = std::min(stay, change) + costs[i][s];
        }
        total = next;
    }
    int s = total[1] < total[0] ? 1 : 0;
    for (size_t i = n; i-- > 0;) {
        out[i] = s == 1 ? kMoving : kStanding;
        if (i > 0) s = came[i][s];
    }
    return out;
}

// A thief or a pump at a short stop can fill it nearly whole: the level goes from the trip's
// sloshing straight to where it lies still for a record or two, and the next trip sets off before
// the stop has paid for itself. Where a trip holds two levels alike (closer than a quiet level
// lies to its neighbours' line), reached by steps one way, faster together than an engine burns,
// from kEventSteps times the typical sloshing or more beyond where the trip sloshed before, the
// vehicle stood from the first of those steps to the last level alike. Whether fuel went is for the
// tank rules to judge, from the level the trip arrived with and the one the next sets off with.
void StandWhereTheLevelMovedAndLiesStill(std::span<const float> levels,
                                         std::span<const DateTime> times,
                                         const LevelSignatures& sig,
                                         std::vector<uint8_t>& movement) {
    const size_t n = levels.size();
    const double alike = sig.quiet();
    const auto moving = [&](size_t i) { return movement[i] == kMoving && HasLevel(levels[i]); };
    const auto still = [&](size_t i) {
        return moving(i + 1) && times[i + 1] > times[i] &&
               std::abs(static_cast<double>(levels[i + 1]) - levels[i]) <= alike;
    };
    for (size_t k = 1; k + 1 < n; ++k) {
        if (!moving(k) || !still(k)) continue;
        // Back over the steps that led here, all one way.
        const double way = MedianBefore(levels, k) > levels[k] ? 1.0 : -1.0;
        size_t first = k;
        while (first > 0 && moving(first - 1) &&
               (static_cast<double>(levels[first - 1]) - levels[first]) * way > 0)
            --first;
        // Faster than any engine burns, and well beyond the sloshing, which levels before the
        // steps must show.
        if (first == k || first == 0) continue;
        const double hours = (times[k] - times[first]) * kHoursPerDay;
        const bool fast =
            (static_cast<double>(levels[first]) - levels[k]) * way > kEngineLitresPerHour * hours;
        const bool beyond =
            (MedianBefore(levels, first) - levels[k]) * way >= kEventSteps * sig.reach;
        if (!fast || !beyond) continue;
        size_t last = k + 1;
        while (last + 1 < n && still(last)) ++last;
        std::fill(movement.begin() + static_cast<std::ptrdiff_t>(first),
                  movement.begin() + static_cast<std::ptrdiff_t>(last + 1), kStanding);
        k = last;
    }
}

}  // namespace

std::vector<uint8_t> BorrowMovement(std::span<const DateTime> times,
                                    std::span<const MovementSource> sources) {
    const double reach = kBorrowMinutes / kMinutesPerDay;
    const double same = kSameMomentMinutes / kMinutesPerDay;
    std::vector<uint8_t> out;
    bool any = false;
    for (const MovementSource& source : sources) {
        // The source's records that hold a movement value, in time order.
        std::vector<size_t> valued;
        const size_t m = std::min(source.times.size(), source.movement.size());
        for (size_t j = 0; j < m; ++j)
            if (source.movement[j] != kNoMovement) valued.push_back(j);
        if (valued.empty()) continue;
        if (out.empty()) out.assign(times.size(), kNoMovement);
        size_t k = 0;
        for (size_t i = 0; i < times.size(); ++i) {
            if (out[i] != kNoMovement) continue;
            while (k + 1 < valued.size() && source.times[valued[k + 1]] <= times[i]) ++k;
            // The records on either side of the time that lie within reach.
            // (Record k is the last at or before the time, or the first of all after it.)
            std::optional<uint8_t> before, after;
            const auto within = [&](size_t j) {
                return std::abs(source.times[valued[j]] - times[i]) <= reach;
            };
            const bool kBefore = source.times[valued[k]] <= times[i];
            if (within(k)) (kBefore ? before : after) = source.movement[valued[k]];
            if (kBefore && k + 1 < valued.size() && within(k + 1))
                after = source.movement[valued[k + 1]];
            if (!before && !after) continue;
            // A record of the same moment tells the state. Between a record of each state the
            // two clocks cannot tell which came first: the vehicle stands, so that a stop is
            // never cut short and a theft right after arrival or just before departure is looked
            // for.
            if (kBefore && std::abs(source.times[valued[k]] - times[i]) <= same)
                out[i] = source.movement[valued[k]];
            else if (k + 1 < valued.size() && kBefore &&
                     std::abs(source.times[valued[k + 1]] - times[i]) <= same)
                out[i] = source.movement[valued[k + 1]];
            else if (before && after && *before != *after)
                out[i] = kStanding;
            else
                out[i] = before ? *before : *after;
            any = true;
        }
    }
    if (!any) out.clear();
    return out;
}

namespace {

// Whether the step from level i − 1 to level i spans a hole in the records, by index.
std::vector<bool> StepsAcrossHoles(std::span<const DateTime> times) {
    std::vector<bool> out(times.size(), false);
    const std::vector<RecordHole> holes = FindRecordHoles(times);
    for (size_t i = 1; i < times.size() && !holes.empty(); ++i)
        out[i] = HoleBetween(holes, times[i - 1], times[i]) != nullptr;
    return out;
}

// Spike() of every level, by index; none beside a hole in the records, across which nothing is
// known of what the level did.
std::vector<std::optional<double>> Spikes(std::span<const float> levels,
                                          std::span<const DateTime> times,
                                          const std::vector<bool>& hole) {
    std::vector<std::optional<double>> out(levels.size());
    for (size_t i = 1; i + 1 < levels.size(); ++i)
        if (!hole[i] && !hole[i + 1]) out[i] = Spike(levels, times, i);
    return out;
}

LevelSignatures Learn(std::span<const float> levels,
                      const std::vector<std::optional<double>>& spikesByLevel) {
    LevelSignatures sig;
    std::vector<double> spikes;  // of the levels that have both neighbours, in order
    spikes.reserve(spikesByLevel.size());
    for (const auto& r : spikesByLevel)
        if (r) spikes.push_back(*r);
    if (spikes.size() < kMinLevels) return sig;
    // How far the levels lie off their neighbours' lines, typically, over a few records: a
    // single level may lie on the line by chance while the tank sloshes, or off it once when a
    // pump starts, but a few in a row tell the tank's state.
    const double floor = std::max(Resolution(levels), 1e-6);
    std::vector<double> local;
    local.reserve(spikes.size());
    constexpr size_t kHalf = kLocalSpikes / 2;
    for (size_t i = kHalf; i + kHalf < spikes.size(); ++i) {
        std::array<double, kLocalSpikes> w{};
        std::copy(spikes.begin() + static_cast<std::ptrdiff_t>(i - kHalf),
                  spikes.begin() + static_cast<std::ptrdiff_t>(i + kHalf + 1), w.begin());
        std::nth_element(w.begin(), w.begin() + kHalf, w.end());
        local.push_back(std::log(std::max(w[kHalf], floor)));
    }
    // The two groups of the series, parked and driving, split where they differ most (the split
    // of least spread within the groups).
    std::sort(local.begin(), local.end());
    const size_t m = local.size();
    std::vector<double> prefix(m + 1, 0.0);
    for (size_t i = 0; i < m; ++i) prefix[i + 1] = prefix[i] + local[i];
    size_t split = 0;
    double best = -1;
    for (size_t k = 1; k < m; ++k) {
        const double w0 = static_cast<double>(k), w1 = static_cast<double>(m - k);
        const double d = prefix[k] / w0 - (prefix[m] - prefix[k]) / w1;
        const double between = w0 * w1 * d * d;
        if (between > best) best = between, split = k;
    }
    const size_t least = std::max(kMinGroupLevels, static_cast<size_t>(kMinGroupShare * m));
    if (split < least || m - split < least) return sig;
    sig.parked = std::exp(local[split / 2]);
    sig.driving = std::exp(local[split + (m - split) / 2]);
    if (sig.driving < kSloshFactor * sig.parked) return sig;
    sig.threshold = std::sqrt(sig.parked * sig.driving);
    sig.found = true;
    return sig;
}

// Minutes on either side of a sloshing level over which its swing is taken.
constexpr double kSwingMinutes = 10.0;
// The swing of white sloshing, each record on its own, against its driving signature: where the
// swing is larger than this, the sloshing is slow and the swing tells how far it strays.
constexpr double kWhiteSwing = 1.15;

void LearnSwing(std::span<const float> levels, std::span<const DateTime> times,
                const std::vector<std::optional<double>>& spikes, LevelSignatures& sig) {
    std::vector<double> swings;
    const double reach = kSwingMinutes / kMinutesPerDay;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (!spikes[i] || *spikes[i] <= sig.threshold) continue;
        // The spread of the levels about their straight line: a trip's fall is no sloshing.
        double n = 0, st = 0, sl = 0, stt = 0, stl = 0, sll = 0;
        bool whole = true;
        size_t first = i;
        while (first > 0 && times[i] - times[first - 1] <= reach) --first;
        for (size_t j = first; j < levels.size() && times[j] - times[i] <= reach && whole; ++j) {
            whole = HasLevel(levels[j]);
            const double t = (times[j] - times[i]) * kMinutesPerDay, l = levels[j];
            n += 1, st += t, sl += l, stt += t * t, stl += t * l, sll += l * l;
        }
        if (n < 5) continue;
        const double vt = stt - st * st / n;
        if (!whole || vt <= 1e-9) continue;
        const double cov = stl - st * sl / n;
        const double residual = sll - sl * sl / n - cov * cov / vt;
        swings.push_back(std::sqrt(std::max(0.0, residual) / (n - 2)));
    }
    if (swings.empty()) return;
    const auto mid = swings.begin() + static_cast<std::ptrdiff_t>(swings.size() / 2);
    std::nth_element(swings.begin(), mid, swings.end());
    sig.swing = *mid;
}

LevelSignatures LearnAll(std::span<const float> levels, std::span<const DateTime> times,
                         const std::vector<std::optional<double>>& spikes) {
    LevelSignatures sig = Learn(levels, spikes);
    if (!sig.found) return sig;
    LearnSwing(levels, times, spikes, sig);
    sig.reach = std::max(sig.driving, sig.swing / kWhiteSwing);
    return sig;
}

}  // namespace

LevelSignatures LearnSignatures(std::span<const float> levels, std::span<const DateTime> times) {
    const size_t n = std::min(levels.size(), times.size());
    return LearnAll(levels.first(n), times.first(n),
                    Spikes(levels.first(n), times.first(n), StepsAcrossHoles(times.first(n))));
}

std::vector<uint8_t> InferMovement(std::span<const float> levels, std::span<const DateTime> times) {
    const size_t n = std::min(levels.size(), times.size());
    levels = levels.first(n);
    times = times.first(n);
    const std::vector<bool> acrossHole = StepsAcrossHoles(times);
    const std::vector<std::optional<double>> spikes = Spikes(levels, times, acrossHole);
    const LevelSignatures sig = LearnAll(levels, times, spikes);
    if (!sig.found) return {};
    std::vector<Costs> costs(n, Costs{0.0, 0.0});
    for (size_t i = 1; i + 1 < n; ++i) {
        const auto& r = spikes[i];
        if (!r) continue;
        // A sloshing level turns back at a crest or a trough, about as far as it came; a pump or
        // a thief, however unsteady its flow, moves the level one way only, and where it pauses
        // the level stands.
        const StepsAround steps(levels, i);
        const double rise = std::abs(steps.in);
        const double fall = std::abs(steps.out);
        const bool turns = steps.turns();
        // On a steady ramp the level goes on as it came: fuel running in or out at a pump's or
        // a thief's rate, while two sloshing steps one way are seldom alike.
        const double hours = (times[i + 1] - times[i - 1]) * 12.0;  // of one step, on average
        const double step = std::min(rise, fall);
        const bool ramp = !turns && step > std::max({sig.reach, kEngineLitresPerHour * hours}) &&
                          *r < kRampBend * step;
        // Two steps one way, faster than an engine burns, that carry the level well away from
        // where it sloshed before and leave it quiet there: a thief or a pump right after
        // arrival, while the trip's sloshing is still dying away.
        const bool settles =
            steps.oneWay() && std::abs(steps.went) > 2 * kEngineLitresPerHour * hours &&
            std::abs(levels[i + 1] - MedianBefore(levels, i)) > kSettledSteps * sig.reach &&
            SettlesAfter(levels, times, spikes, i, sig.quiet());
        // A large step counts only where the two steps together went faster than an engine
        // burns: a lorry's steady fall on a calm road is no theft.
        const bool large = std::max(rise, fall) > kEventSteps * sig.reach &&
                           std::abs(steps.went) > 2 * kEngineLitresPerHour * hours;
        const bool event =
            !turns && (large || ramp || settles) && !ComesBack(levels, times, i, sig.threshold);
        // A parked tank's level lies flat; one that moves steadily, on its neighbours' line, is
        // fuel running in or out if it goes on until it lies flat, else a tank held off its
        // level by the road.
        const bool flat = rise <= sig.threshold && fall <= sig.threshold;
        if (event || (*r < sig.quiet() && flat))
            costs[i] = kStill;
        else if (*r < sig.quiet())
            costs[i] = steps.oneWay() && GoesOnUntilFlat(levels, times, acrossHole, i, sig.threshold)
                           ? kStill
                           : kUnsteady;
        else if (*r <= sig.threshold)
            costs[i] = kUnclear;
        else
            costs[i] = turns ? kSloshing : kUnsteady;
    }
    std::vector<uint8_t> movement = CheapestPath(costs);
    StandWhereTheLevelMovedAndLiesStill(levels, times, sig, movement);
    for (size_t i = 0; i < n;) {
        if (movement[i] != kMoving) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && movement[end] == kMoving) ++end;
        if (end - i > kTrimStart + kTrimEnd) {
            std::fill(movement.begin() + static_cast<std::ptrdiff_t>(i),
                      movement.begin() + static_cast<std::ptrdiff_t>(i + kTrimStart), kStanding);
            std::fill(movement.begin() + static_cast<std::ptrdiff_t>(end - kTrimEnd),
                      movement.begin() + static_cast<std::ptrdiff_t>(end), kStanding);
        }
        i = end;
    }
    return movement;
}

}  // namespace tv::analysis
