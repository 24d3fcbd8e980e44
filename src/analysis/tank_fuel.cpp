#include "analysis/tank_fuel.h"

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

constexpr double kMinutesPerDay = 24.0 * 60.0;
constexpr double kHoursPerDay = 24.0;

// How far back and ahead of an event the settled level is taken (its median over these minutes).
constexpr double kSettleMinutes = 12.0;
// Events of one direction whose fast steps are at most this far apart are one event: a pump
// stopped for a moment, a thief changing cans.
constexpr double kPauseMinutes = 10.0;
// A fall and a rise back (or a rise and a fall back) within this many minutes, that leave the
// level where it was give or take kWaveShare of their size, are one wave of sloshing: a vehicle
// that drove off and parked again a few minutes later, too briefly to show as a trip (the
// smoothing spreads the few records of such an errand over up to half an hour). A thief takes
// fuel away and a pump brings it; neither gives it back.
constexpr double kWaveMinutes = 30.0;
constexpr double kWaveShare = 0.7;
// A step of the running median smaller than this is level noise however short it took.
constexpr double kNoiseLitres = 0.5;
// How much of a trip's end (or start) its arrival (or departure) level is fitted from: the more,
// the less the sloshing weighs, as long as the fall stays about straight.
constexpr double kArrivalFitMinutes = 90.0;
// A rise at arrival larger than this many times the refuelling threshold is a refuelling, never
// the noise of a vehicle's arrivals.
constexpr double kEventNoiseThresholds = 4.0;
// How long after arrival a tank that sloshed slowly may still be settling.
constexpr double kSloshDiesMinutes = 6.0;
// How many standard errors of the arrival level an event measured from it must exceed.
constexpr double kArrivalSignificance = 2.5;
// How many standard errors of the departure level the level an event left may lie off it before
// the event, ending as its stop does, is taken for the first wave of the next trip.
constexpr double kDepartureDoubt = 2.0;
// The longest stretch of samples the use curve averages into one point.
constexpr double kChunkMinutes = 20.0;
// More than any engine burns: a faster fall at the ends of a series is sloshing, not use.
constexpr double kMaxUsePerHour = 100.0;
// Samples the running median of a stop spans.
constexpr size_t kMedianSamples = 5;

double Median(std::vector<double>& v) {
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    if (v.size() % 2 == 1) return *mid;
    const double upper = *mid;
    const double lower = *std::max_element(v.begin(), mid);
    return (lower + upper) / 2.0;
}

// Every sample in exactly one trip or stop. The cut of the trips report leaves out the samples
// before the first movement value (they join the first stretch) and those after the last closed
// one (they are the state that followed it). Neighbouring stretches share their boundary sample,
// which belongs to the later one.
std::vector<Stretch> CoveringStretches(std::span<const uint8_t> movement,
                                       std::span<const DateTime> times, size_t n) {
    std::vector<Stretch> stretches;
    if (n == 0) return stretches;
    if (!movement.empty()) stretches = CutStretches(movement, times.first(n));
    if (stretches.empty()) return {Stretch{0, n - 1, false}};
    stretches.front().first = 0;
    if (stretches.back().last < n - 1)
        stretches.push_back({stretches.back().last, n - 1, !stretches.back().moving});
    return stretches;
}

// The samples a stretch has of its own: up to the next stretch's first, which is the other state.
size_t OwnEnd(const std::vector<Stretch>& stretches, size_t k) {
    const Stretch& s = stretches[k];
    return k + 1 < stretches.size() ? s.last : s.last + 1;  // one past the last own sample
}

// The level a trip arrived with (or set off with): a straight line fitted to its last (or
// first) minutes of levels, which slosh about the trip's slow fall, read at that edge's sample,
// with the standard error of that reading: on a rough road with a large tank it is litres.
struct EdgeLevel {
    DateTime time = 0;
    double level = 0;
    double fitError = 0;  // the standard error of the reading
    double scatter = 0;   // of the levels about the line
    // How much the scatter of one level weighs in the reading: 1/√n for a mean, more for a
    // line read at its end.
    double leverage = 1;
    // The fall of the line in litres a minute, as the levels alone give it (0 when too few).
    double slope = 0;
    // The minutes of levels the line was fitted to.
    double spanMinutes = 0;
};

// How fast this vehicle's level falls while it drives, learnt from its trips: a short trip's
// few sloshing levels say little about its own fall, and a line read at its end is then as
// uncertain as its slope. The engine burns at about the same rate from one trip to the next.
struct DrivingFall {
    double slope = 0;     // litres a minute, negative
    double variance = 0;  // of one trip's slope about it
};
// How far one trip's fall may differ from the vehicle's usual one: loads, roads, traffic.
constexpr double kFallShare = 0.3;
// Trips shorter than this tell nothing of the vehicle's fall.
constexpr double kFallTripMinutes = 30.0;
// Fewer trips than this teach nothing.
constexpr size_t kFallTrips = 5;

// The residuals' most each one can follow the one before: beyond that, a fit says nothing.
constexpr double kMostFollowing = 0.95;

// How many times the error of a line read at a trip's edge grows as the residuals of the levels
// about it follow each other (their correlation ρ from one record to the next): √((1 + ρ)/(1 − ρ)),
// 1 for residuals each on their own.
double Persistence(std::span<const float> levels, std::span<const DateTime> times, size_t first,
                   size_t end, bool arrival, DateTime tEdge, double atEdge, double slope) {
    double sum = 0, lagged = 0;
    std::optional<double> previous;
    for (size_t k = 0; k < end - first; ++k) {
        const size_t i = arrival ? end - 1 - k : first + k;
        const double dt = (times[i] - tEdge) * kMinutesPerDay;
        if (std::abs(dt) > kArrivalFitMinutes) break;
        if (!HasLevel(levels[i])) continue;
        const double r = levels[i] - (atEdge + slope * dt);
        sum += r * r;
        if (previous) lagged += r * *previous;
        previous = r;
    }
    if (!(sum > 0)) return 1.0;
    const double rho = std::clamp(lagged / sum, 0.0, kMostFollowing);
    return std::sqrt((1 + rho) / (1 - rho));
}

std::optional<EdgeLevel> TripEdgeLevel(std::span<const float> levels,
                                       std::span<const DateTime> times, size_t first, size_t end,
                                       bool arrival, const std::optional<DrivingFall>& fall = {}) {
    std::optional<size_t> edge;
    for (size_t k = 0; k < end - first && !edge; ++k) {
        const size_t i = arrival ? end - 1 - k : first + k;
        if (HasLevel(levels[i])) edge = i;
    }
    if (!edge) return std::nullopt;
    const DateTime tEdge = times[*edge];
    double n = 0, st = 0, sl = 0, stt = 0, stl = 0, sll = 0;
    for (size_t k = 0; k < end - first; ++k) {
        const size_t i = arrival ? end - 1 - k : first + k;
        const double dt = (times[i] - tEdge) * kMinutesPerDay;
        if (std::abs(dt) > kArrivalFitMinutes) break;
        if (!HasLevel(levels[i])) continue;
        n += 1;
        st += dt;
        sl += levels[i];
        stt += dt * dt;
        stl += dt * levels[i];
        sll += static_cast<double>(levels[i]) * levels[i];
    }
    const double meanT = st / n, meanL = sl / n;
    const double vt = stt - st * meanT;  // Σ(t − mean)²
    const double vl = sll - sl * meanL;  // Σ(l − mean)²
    const double span = n > 0 ? std::sqrt(std::max(0.0, vt / n) * 12.0) : 0.0;
    if (n < 4 || vt <= 1e-9) {
        // Too few to fit a line: their mean, as uncertain as their spread; moved to the edge
        // along the vehicle's usual fall when it is known.
        const double spread = n > 1 ? std::sqrt(std::max(0.0, vl) / (n - 1)) : 0.0;
        if (!fall || n < 2) return EdgeLevel{tEdge, meanL, spread, spread, 1.0, 0.0, span};
        const double error = std::sqrt(spread * spread / n + meanT * meanT * fall->variance);
        return EdgeLevel{tEdge,  meanL - fall->slope * meanT,       error,
                         spread, spread > 0 ? error / spread : 1.0, 0.0,
                         span};
    }
    const double fitted = (stl - st * meanL) / vt;
    const double scatter = std::sqrt(std::max(0.0, vl - fitted * (stl - st * meanL)) / (n - 2));
    // A record averages its interval, so the slow part of the sloshing holds neighbouring levels
    // off their line together: they are worth fewer independent ones, by as much as their
    // residuals follow each other.
    const double persistence =
        Persistence(levels, times, first, end, arrival, tEdge, meanL - fitted * meanT, fitted);
    // The line's fall: the levels' own, weighed against the vehicle's usual one by how sure
    // each is. Then the line at dt = 0, and how far that may be off.
    const double noise = scatter * scatter * persistence * persistence;
    double slope = fitted, slopeVariance = noise / vt;
    if (fall && fall->variance > 0 && slopeVariance > 0) {
        const double w = fall->variance / (fall->variance + slopeVariance);
        slope = w * fitted + (1 - w) * fall->slope;
        slopeVariance = fall->variance * slopeVariance / (fall->variance + slopeVariance);
    }
    const double error = std::sqrt(noise / n + meanT * meanT * slopeVariance);
    const double leverage =
        scatter > 0 ? error / scatter : std::sqrt(1.0 / n + meanT * meanT / vt) * persistence;
    return EdgeLevel{tEdge, meanL - slope * meanT, error, scatter, leverage, fitted, span};
}

// The vehicle's usual fall while driving: the median of its longer trips' own, nullopt with too
// few of them.
std::optional<DrivingFall> LearnDrivingFall(const std::vector<std::optional<EdgeLevel>>& edges) {
    std::vector<double> slopes;
    for (const auto& e : edges)
        if (e && e->spanMinutes >= kFallTripMinutes && e->slope < 0) slopes.push_back(e->slope);
    if (slopes.size() < kFallTrips) return std::nullopt;
    const double slope = Median(slopes);
    return DrivingFall{slope, std::pow(kFallShare * slope, 2)};
}

// The median of a stop's levels over its first (or last) kSettleMinutes once the sloshing of the
// trip before has settled (or before the next trip's shows): from its third own sample on (up to
// its third last); nullopt for a stop too short for that.
std::optional<double> SettledEdgeLevel(std::span<const float> levels,
                                       std::span<const DateTime> times, size_t first, size_t end,
                                       bool atStart) {
    std::vector<double> v;
    DateTime edge = 0;
    size_t seen = 0;
    for (size_t k = 0; k < end - first; ++k) {
        const size_t i = atStart ? first + k : end - 1 - k;
        if (!HasLevel(levels[i]) || ++seen <= 2) continue;
        if (edge == 0) edge = times[i];
        if (std::abs(times[i] - edge) * kMinutesPerDay > kSettleMinutes) break;
        v.push_back(levels[i]);
    }
    if (v.empty()) return std::nullopt;
    return Median(v);
}

// The spread of a sample that a few outliers (the stops where something did happen) do not move:
// the median absolute deviation, scaled to a normal distribution's standard deviation. 0 for
// fewer than five values, too few to tell.
double RobustSpread(std::vector<double> v) {
    if (v.size() < 5) return 0.0;
    const double m = Median(v);
    for (double& x : v) x = std::abs(x - m);
    return 1.4826 * Median(v);
}

// One stop's own valid samples, as the event search sees them: the running median of the level,
// preceded by the arrival level of the trip before it when there is one.
struct StopSamples {
    std::vector<size_t> index;   // sample index; kArrival for the arrival point
    std::vector<DateTime> time;  // of each point
    std::vector<double> median;  // running median of the level at each point
    // The arrival level measured on the levels that volumes are taken from; the standard error of
    // its fit, and that or the vehicle's arrival noise, whichever is more.
    double arrivalLevel = 0;
    double arrivalFitError = 0;
    double arrivalError = 0;
    // The level the next trip set off with, when one follows.
    std::optional<EdgeLevel> departure;
    // How far the loss from arrival to departure strays, at this vehicle's stops, from what its
    // parked levels lost: what the two trip edges' sloshing leaves in it.
    double proofNoise = 0;
};
constexpr size_t kArrival = static_cast<size_t>(-1);

StopSamples CollectStop(std::span<const float> levels, std::span<const DateTime> times,
                        size_t first, size_t end, const std::optional<EdgeLevel>& arrival,
                        const std::optional<EdgeLevel>& measuredArrival, double arrivalNoise) {
    StopSamples s;
    if (arrival && measuredArrival) {
        s.index.push_back(kArrival);
        s.time.push_back(arrival->time);
        s.median.push_back(arrival->level);
        s.arrivalLevel = measuredArrival->level;
        s.arrivalFitError = measuredArrival->fitError;
        s.arrivalError = std::max(measuredArrival->fitError, arrivalNoise);
    }
    const size_t skip = s.index.size();
    for (size_t i = first; i < end; ++i) {
        if (!HasLevel(levels[i])) continue;
        s.index.push_back(i);
        s.time.push_back(times[i]);
    }
    const size_t m = s.index.size() - skip;
    constexpr size_t half = kMedianSamples / 2;
    std::array<double, kMedianSamples> window{};
    for (size_t k = 0; k < m; ++k) {
        const size_t lo = k >= half ? k - half : 0;
        const size_t hi = std::min(m, k + half + 1);
        size_t count = 0;
        for (size_t j = lo; j < hi; ++j) window[count++] = levels[s.index[skip + j]];
        std::sort(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(count));
        s.median.push_back(count % 2 == 1 ? window[count / 2]
                                          : (window[count / 2 - 1] + window[count / 2]) / 2.0);
    }
    return s;
}

// A run of fast steps of one direction: from point `from` (the last one before it) to point `to`.
struct Run {
    size_t from = 0;
    size_t to = 0;
    bool rising = false;
};

// Steps of the running median faster than `rdown`, and steps across a hole in the records
// however slow: the vehicle stood on both sides, so what the level did meanwhile is no engine's
// doing, and a thief who cuts the sensor's supply first takes his time.
std::vector<Run> FastRuns(const StopSamples& s, double rdown, std::span<const RecordHole> holes) {
    std::vector<Run> runs;
    for (size_t q = 1; q < s.time.size(); ++q) {
        const double d = s.median[q] - s.median[q - 1];
        const double hours = (s.time[q] - s.time[q - 1]) * kHoursPerDay;
        const bool acrossHole = HoleBetween(holes, s.time[q - 1], s.time[q]) != nullptr;
        if (!(std::abs(d) >= kNoiseLitres && (std::abs(d) > rdown * hours || acrossHole))) continue;
        const bool rising = d > 0;
        if (!runs.empty() && runs.back().rising == rising) {
            const double pause = (s.time[q - 1] - s.time[runs.back().to]) * kMinutesPerDay;
            // The step from the arrival level into the stop holds the parking place's tilt: it
            // belongs to an event only when the event goes straight on from it.
            const bool fromArrival = s.index[runs.back().from] == kArrival;
            if (runs.back().to == q - 1 || (pause <= kPauseMinutes && !fromArrival)) {
                runs.back().to = q;
                continue;
            }
        }
        runs.push_back({q - 1, q, rising});
    }
    return runs;
}

// The settled level on one side of an event: the median of the levels within kSettleMinutes of
// its edge, not reaching into the neighbouring events.
double SettledLevel(const StopSamples& s, std::span<const float> levels, size_t edge, size_t limit,
                    bool before) {
    std::vector<double> v;
    const DateTime t0 = s.time[edge];
    for (size_t q = edge;; before ? --q : ++q) {
        if (std::abs(s.time[q] - t0) * kMinutesPerDay > kSettleMinutes) break;
        v.push_back(s.index[q] == kArrival ? s.arrivalLevel : levels[s.index[q]]);
        if (q == limit) break;
    }
    return Median(v);
}

// Whether run r and the next make a wave of sloshing (see kWaveMinutes): opposite ways, one
// right after the other, the level back about where it was.
bool IsWave(const StopSamples& s, const std::vector<Run>& runs, size_t r) {
    if (r + 1 >= runs.size()) return false;
    const Run& a = runs[r];
    const Run& b = runs[r + 1];
    if (a.rising == b.rising || (s.time[b.to] - s.time[a.from]) * kMinutesPerDay > kWaveMinutes)
        return false;
    const double there = std::abs(s.median[a.to] - s.median[a.from]);
    const double back = std::abs(s.median[b.to] - s.median[b.from]);
    const double left = std::abs(s.median[b.to] - s.median[a.from]);
    return left <= kWaveShare * std::min(there, back);
}

// The hole a run of points spans, if any: the event was found across it.
const RecordHole* HoleIn(const StopSamples& s, const Run& run, std::span<const RecordHole> holes) {
    for (size_t q = run.from + 1; q <= run.to; ++q)
        if (const RecordHole* h = HoleBetween(holes, s.time[q - 1], s.time[q])) return h;
    return nullptr;
}

void FindStopEvents(const StopSamples& s, std::span<const float> levels,
                    const FuelSettings& settings, std::span<const RecordHole> holes,
                    TankFuel& out) {
    struct Candidate {
        FuelEvent event;
        bool rising = false;
        bool fromArrival = false;
        double before = 0;  // the settled level before it
    };
    std::vector<Candidate> found;
    const std::vector<Run> runs = FastRuns(s, settings.rdown, holes);
    for (size_t r = 0; r < runs.size(); ++r) {
        Run run = runs[r];
        const size_t lowLimit = r > 0 ? runs[r - 1].to : 0;
        if (IsWave(s, runs, r)) {
            // What is left of the wave is the level's change across both: taken as one run.
            run.to = runs[++r].to;
            run.rising = s.median[run.to] > s.median[run.from];
        }
        const size_t highLimit = r + 1 < runs.size() ? runs[r + 1].from : s.time.size() - 1;
        // The arrival point stands for the level before the stop: it is the settled level there.
        // So does a run from the stop's first level, which may still slosh as the trip did.
        const bool fromArrival =
            s.index[run.from] == kArrival || (run.from == 1 && s.index[0] == kArrival);
        const double before =
            fromArrival ? s.arrivalLevel : SettledLevel(s, levels, run.from, lowLimit, true);
        const double after = SettledLevel(s, levels, run.to, highLimit, false);
        const double volume = run.rising ? after - before : before - after;
        // A tank that sloshed slowly settles over the stop's first minutes, as steadily as a
        // thief drains: a change that begins then must stand out of the vehicle's arrival noise
        // as one measured from the arrival level does.
        const bool settling = !fromArrival && s.index[0] == kArrival &&
                              (s.time[run.from] - s.time[1]) * kMinutesPerDay <= kSloshDiesMinutes;
        if (settling && volume <= kArrivalSignificance * s.arrivalError) continue;
        if (volume > (run.rising ? settings.up : settings.down)) {
            FuelEvent e{s.time[run.from], s.time[run.to], volume};
            if (const RecordHole* h = HoleIn(s, run, holes))
                e.holeStart = h->start, e.holeEnd = h->end;
            found.push_back({e, run.rising, fromArrival, before});
        }
    }
    // An event measured from the arrival level must stand out of that level's uncertainty: a
    // trip that sloshed hard arrives with a level known to some litres only, and the parking
    // place's tilt comes on top of it.
    if (!found.empty() && found.front().fromArrival) {
        const Candidate& c = found.front();
        const double least = c.rising ? settings.up : settings.down;
        bool stands = c.event.volume > kArrivalSignificance * s.arrivalError;
        // The level the next trip set off with is free of the place's tilt, as the arrival level
        // is: what the stop lost between them, less its other events, must itself be an event's
        // worth, and more than the two levels' own error. A tilted place that merely reads lower
        // gives its litres back at departure, and a vehicle with many short stops arrives off by
        // more than two errors often enough that only the two edges agreeing tell a theft from
        // the sloshing of an arrival. Where
        // that loss, free of the tilt, stands out of the two levels' own uncertainty, it proves
        // the event however much the vehicle's parking places tilt.
        if (s.departure) {
            double lost = s.arrivalLevel - s.departure->level;
            for (size_t i = 1; i < found.size(); ++i)
                lost -= found[i].rising ? -found[i].event.volume : found[i].event.volume;
            const double balance = c.rising ? -lost : lost;
            const double error = std::hypot(s.arrivalFitError, s.departure->fitError);
            if (balance < least || balance < error) stands = false;
            if (balance > least && balance > kArrivalSignificance * std::max(error, s.proofNoise))
                stands = true;
        }
        if (!stands) found.erase(found.begin());
    }
    // An event that ends as the stop does has no settled level after it but the level the next
    // trip set off with: a vehicle that starts to drive sloshes before it shows as moving, and
    // the first wave is no theft. The trip must set off with what the event left.
    if (!found.empty() && !found.back().fromArrival && s.departure &&
        (s.time.back() - found.back().event.end) * kMinutesPerDay < kSettleMinutes) {
        const Candidate& c = found.back();
        const double change = s.departure->level - c.before;
        const double balance = c.rising ? change : -change;
        if (balance + kDepartureDoubt * s.departure->fitError <
            (c.rising ? settings.up : settings.down))
            found.pop_back();
    }
    for (const Candidate& c : found) (c.rising ? out.refuels : out.drains).push_back(c.event);
}

// The refuellings and drains that lie before time t, as far as they had got by then (an event's
// volume spread evenly over its span): what the level gained and lost other than by use.
class EventShift {
  public:
    explicit EventShift(const TankFuel& f) : refuels_(f.refuels), drains_(f.drains) {}
    double at(DateTime t) {
        return walk(drains_, drainsDone_, dIndex_, t) - walk(refuels_, refuelsDone_, rIndex_, t);
    }

  private:
    static double walk(const std::vector<FuelEvent>& events, double& done, size_t& index,
                       DateTime t) {
        while (index < events.size() && events[index].end <= t) done += events[index++].volume;
        if (index < events.size() && events[index].start < t) {
            const FuelEvent& e = events[index];
            return done + e.volume * (t - e.start) / (e.end - e.start);
        }
        return done;
    }
    const std::vector<FuelEvent>& refuels_;
    const std::vector<FuelEvent>& drains_;
    double refuelsDone_ = 0, drainsDone_ = 0;
    size_t rIndex_ = 0, dIndex_ = 0;
};

// A chunk of the use curve being summed up, t in minutes from its first sample.
struct UseChunk {
    DateTime start = 0, last = 0;
    double sumT = 0, sumF = 0, sumTT = 0, sumTF = 0, count = 0;

    void add(DateTime time, double f) {
        if (count == 0) start = time;
        const double t = (time - start) * kMinutesPerDay;
        sumT += t;
        sumF += f;
        sumTT += t * t;
        sumTF += t * f;
        count += 1;
        last = time;
    }
    DateTime centre() const { return start + sumT / count / kMinutesPerDay; }
    // How fast it fell, in litres a minute (0 or more): the slope of its least-squares line.
    double fall() const {
        const double var = sumTT - sumT * sumT / count;
        if (count < 3 || var <= 1e-9) return 0.0;
        const double slope = (sumTF - sumT * sumF / count) / var;
        return std::clamp(-slope, 0.0, kMaxUsePerHour / 60.0);
    }
};

// The chunks of a series: what the fit keeps of each, and the first and the last whole.
struct UseChunks {
    struct Point {
        DateTime centre;
        double sumF, count;
    };
    std::vector<Point> points;
    UseChunk head, tail;
};

// The level with the events taken out, averaged over chunks of each trip and stop, so that a
// chunk never mixes a trip's sloshing with a parking place's tilt.
UseChunks ChunkUseLevels(std::span<const float> levels, std::span<const DateTime> times,
                         const std::vector<Stretch>& stretches, const TankFuel& events) {
    UseChunks out;
    EventShift shift(events);
    const auto close = [&](const UseChunk& c) {
        if (c.count == 0) return;
        if (out.points.empty()) out.head = c;
        out.tail = c;
        out.points.push_back({c.centre(), c.sumF, c.count});
    };
    for (size_t k = 0; k < stretches.size(); ++k) {
        const size_t end = OwnEnd(stretches, k);
        UseChunk c;
        for (size_t i = stretches[k].first; i < end; ++i) {
            if (!HasLevel(levels[i])) continue;
            if (c.count > 0 && (times[i] - c.start) * kMinutesPerDay > kChunkMinutes) {
                close(c);
                c = UseChunk{};
            }
            c.add(times[i], levels[i] + shift.at(times[i]));
        }
        close(c);
    }
    return out;
}

// Consecutive chunks pooled into one level.
struct PooledBlock {
    double sumF, count;
    size_t points;
};

// Pools adjacent violators: a block's mean may not exceed the one before it.
std::vector<PooledBlock> PoolRisingChunks(const std::vector<UseChunks::Point>& points) {
    std::vector<PooledBlock> blocks;
    for (const UseChunks::Point& p : points) {
        blocks.push_back({p.sumF, p.count, 1});
        while (blocks.size() > 1) {
            const PooledBlock& b = blocks.back();
            const PooledBlock& a = blocks[blocks.size() - 2];
            if (b.sumF / b.count <= a.sumF / a.count) break;
            const PooledBlock merged{a.sumF + b.sumF, a.count + b.count, a.points + b.points};
            blocks.pop_back();
            blocks.back() = merged;
        }
    }
    return blocks;
}

// The use curve: the chunks' levels fitted to a non-increasing curve by pooling neighbouring
// chunks that rise.
void FitUseCurve(std::span<const float> levels, std::span<const DateTime> times,
                 const std::vector<Stretch>& stretches, TankFuel& out) {
    const UseChunks chunks = ChunkUseLevels(levels, times, stretches, out);
    if (chunks.points.empty()) return;
    const std::vector<PooledBlock> blocks = PoolRisingChunks(chunks.points);
    out.useTimes.reserve(chunks.points.size() + 2);
    out.useLevels.reserve(chunks.points.size() + 2);
    // The curve reaches from the first sample to the last: the first and the last chunk carry it
    // from their centre to the series' ends at the rate they fell themselves.
    const UseChunk& head = chunks.head;
    const UseChunk& tail = chunks.tail;
    out.useTimes.push_back(head.start);
    out.useLevels.push_back(blocks.front().sumF / blocks.front().count +
                            head.fall() * (head.centre() - head.start) * kMinutesPerDay);
    size_t c = 0;
    for (const PooledBlock& b : blocks)
        for (size_t j = 0; j < b.points; ++j, ++c) {
            out.useTimes.push_back(chunks.points[c].centre);
            out.useLevels.push_back(b.sumF / b.count);
        }
    out.useTimes.push_back(tail.last);
    out.useLevels.push_back(out.useLevels.back() -
                            tail.fall() * (tail.last - tail.centre()) * kMinutesPerDay);
}

}  // namespace

double TankFuel::useLevelAt(DateTime t) const {
    if (useTimes.empty()) return 0.0;
    if (t <= useTimes.front()) return useLevels.front();
    if (t >= useTimes.back()) return useLevels.back();
    const size_t k = static_cast<size_t>(std::upper_bound(useTimes.begin(), useTimes.end(), t) -
                                         useTimes.begin());
    const double share = (t - useTimes[k - 1]) / (useTimes[k] - useTimes[k - 1]);
    return useLevels[k - 1] + share * (useLevels[k] - useLevels[k - 1]);
}

double TankFuel::usedBetween(DateTime from, DateTime to) const {
    if (useTimes.empty()) return 0.0;
    return std::max(0.0, useLevelAt(from) - useLevelAt(to));
}

double TankFuel::used() const {
    return useLevels.empty() ? 0.0 : useLevels.front() - useLevels.back();
}

double TankFuel::drained() const {
    double sum = 0;
    for (const FuelEvent& e : drains) sum += e.volume;
    return sum;
}

namespace {

// Events of one direction from several tanks, in time order, those at one time made one.
std::vector<FuelEvent> CombineEvents(std::vector<FuelEvent> events, double divisor) {
    std::sort(events.begin(), events.end(),
              [](const FuelEvent& a, const FuelEvent& b) { return a.start < b.start; });
    std::vector<FuelEvent> out;
    const double pause = kPauseMinutes / kMinutesPerDay;
    for (const FuelEvent& e : events) {
        if (!out.empty() && e.start <= out.back().end + pause) {
            out.back().end = std::max(out.back().end, e.end);
            out.back().volume += e.volume;
            // Found across a hole in one tank's records: so is the event of both.
            if (!out.back().acrossHole() && e.acrossHole())
                out.back().holeStart = e.holeStart, out.back().holeEnd = e.holeEnd;
            continue;
        }
        out.push_back(e);
    }
    for (FuelEvent& e : out) e.volume /= divisor;
    return out;
}

}  // namespace

TankFuel CombineTankFuels(std::span<const TankFuel* const> tanks, double divisor) {
    TankFuel out;
    if (!(divisor > 0)) divisor = 1.0;
    std::vector<FuelEvent> refuels, drains;
    for (const TankFuel* t : tanks) {
        refuels.insert(refuels.end(), t->refuels.begin(), t->refuels.end());
        drains.insert(drains.end(), t->drains.begin(), t->drains.end());
        out.useTimes.insert(out.useTimes.end(), t->useTimes.begin(), t->useTimes.end());
    }
    out.refuels = CombineEvents(std::move(refuels), divisor);
    out.drains = CombineEvents(std::move(drains), divisor);
    // Every tank's curve is flat beyond its own ends, so the curve of the whole, read at every
    // point of each, falls from first to last by what the tanks used together.
    std::sort(out.useTimes.begin(), out.useTimes.end());
    out.useTimes.erase(std::unique(out.useTimes.begin(), out.useTimes.end()), out.useTimes.end());
    out.useLevels.reserve(out.useTimes.size());
    for (const DateTime t : out.useTimes) {
        double level = 0;
        for (const TankFuel* tank : tanks) level += tank->useLevelAt(t);
        out.useLevels.push_back(level / divisor);
    }
    return out;
}

TankFuel AnalyseTank(std::span<const float> levels, std::span<const DateTime> times,
                     std::span<const uint8_t> movement, const FuelSettings& settings,
                     std::span<const float> measured) {
    TankFuel out;
    const size_t n = std::min(levels.size(), times.size());
    if (measured.size() < n) measured = levels;
    const std::vector<Stretch> stretches = CoveringStretches(movement, times, n);
    const std::vector<RecordHole> holes = FindRecordHoles(times.first(n));

    // The level each trip arrived with, and how far it lies from the level its stop settled at
    // first. At most stops nothing happened on arrival, so the spread of these steps is the
    // vehicle's own arrival noise: the parking places' tilt, the sloshing, the fit.
    std::vector<std::optional<EdgeLevel>> arrivals(stretches.size());
    // The level the next trip set off with, for every stop a trip follows.
    std::vector<std::optional<EdgeLevel>> departures(stretches.size());
    const auto fitDepartures = [&](const std::optional<DrivingFall>& fall) {
        for (size_t k = 0; k + 1 < stretches.size(); ++k)
            if (!stretches[k].moving && stretches[k + 1].moving)
                departures[k] = TripEdgeLevel(measured, times, stretches[k + 1].first,
                                              OwnEnd(stretches, k + 1), false, fall);
    };
    // First each on its own, to learn the vehicle's fall; then along it.
    fitDepartures(std::nullopt);
    const std::optional<DrivingFall> fall = LearnDrivingFall(departures);
    if (fall) fitDepartures(fall);
    // The same for the loss from arrival to departure against the loss of the parked levels: the
    // parking place's tilt is in neither, the sloshing at both edges of the stop in the first.
    std::vector<double> steps, scatters, proofs;
    for (size_t k = 1; k < stretches.size(); ++k) {
        if (stretches[k].moving || !stretches[k - 1].moving) continue;
        arrivals[k] = TripEdgeLevel(measured, times, stretches[k - 1].first,
                                    OwnEnd(stretches, k - 1), true, fall);
        const auto first =
            SettledEdgeLevel(measured, times, stretches[k].first, OwnEnd(stretches, k), true);
        if (arrivals[k] && first) steps.push_back(arrivals[k]->level - *first);
        if (arrivals[k]) scatters.push_back(arrivals[k]->scatter);
        if (!arrivals[k] || !first || !departures[k]) continue;
        const auto last =
            SettledEdgeLevel(measured, times, stretches[k].first, OwnEnd(stretches, k), false);
        if (last) proofs.push_back((arrivals[k]->level - departures[k]->level) - (*first - *last));
    }
    const double arrivalNoise = RobustSpread(steps);
    // A vehicle with a small tank and a thirsty engine is refuelled at every other stop, often
    // right on arrival: there the loss from arrival to departure is a refuelling's gain, not
    // noise, and would swamp the median that the departure's proof of such a refuelling must
    // stand out of.
    const double refuelSize = kEventNoiseThresholds * settings.up;
    std::erase_if(proofs, [refuelSize](double x) { return x < -refuelSize; });
    const double proofNoise = RobustSpread(proofs);

    // How far the levels of this vehicle's trips scatter about their fall: a short trip's few
    // levels may happen to lie close together, and its arrival is no surer for it.
    const double scatter = scatters.empty() ? 0.0 : Median(scatters);
    const auto doubt = [scatter](EdgeLevel& e) {
        e.fitError = std::max(e.fitError, scatter * e.leverage);
    };

    for (size_t k = 0; k < stretches.size(); ++k) {
        if (stretches[k].moving) continue;
        std::optional<EdgeLevel> arrival, measuredArrival = arrivals[k];
        if (measuredArrival) {
            doubt(*measuredArrival);
            arrival = TripEdgeLevel(levels, times, stretches[k - 1].first, OwnEnd(stretches, k - 1),
                                    true, fall);
        }
        StopSamples s = CollectStop(levels, times, stretches[k].first, OwnEnd(stretches, k),
                                    arrival, measuredArrival, arrivalNoise);
        s.proofNoise = proofNoise;
        if ((s.departure = departures[k])) doubt(*s.departure);
        if (s.time.size() >= 2) FindStopEvents(s, measured, settings, holes, out);
    }
    FitUseCurve(measured, times, stretches, out);
    return out;
}

}  // namespace tv::analysis
