/*
 * Builds the series of a virtual sensor from its members' series. ResolveMembers turns a VirtList
 * into sensor positions; CombineVirtualParameter picks a builder by the members' kind, and each
 * builder keeps the members with samples (MemberViews) and folds them pairwise in member order.
 * Levels are summed with interpolation by SumLevelSeries, presence and boardings as step series by
 * SumSteps, and temperatures as step series in a 32-bit sum narrowed at the end. VirtualBoardings
 * counts boardings from the presence rises directly.
 */
#include "analysis/virtual_sensors.h"

#include <fmt/format.h>

#include "analysis/fuel_filter.h"
#include "core/catalogue.h"

namespace tv::analysis {
namespace {

using core::DateTime;

bool OnTenMinuteMark(DateTime t) {
    return core::DecodeDateTime(t).minute % 10 == 0;
}

// One sample on, then on to the next ten-minute mark; false when the series runs out.
bool SkipToTenMinuteMark(std::span<const DateTime> times, size_t n, size_t& k) {
    // The increment comes first, so k moves at least one sample even when it already sits on a
    // mark; otherwise the aligning loop of SumLevelSeries could stay on the same pair forever.
    for (++k; k < n; ++k)
        if (OnTenMinuteMark(times[k])) return true;
    return false;
}

float AddLevels(float a, float b) {
    // A gap in either level makes the sum a gap, so the negative absent marker never enters a
    // total.
    if (!HasLevel(a) || !HasLevel(b)) return kLevelGap;
    return a + b;
}

// The level of a series at time t between its samples (t0, v0) and (t1, v1).
float LevelBetween(DateTime t0, float v0, DateTime t1, float v1, DateTime t) {
    if (!HasLevel(v0) || !HasLevel(v1)) return kLevelGap;
    if (!(t1 > t0)) return v1;  // equal or disordered times: nothing to interpolate over
    // Linear interpolation carried out in double and narrowed to float only at the end.
    return static_cast<float>(v0 + (static_cast<double>(v1) - v0) * ((t - t0) / (t1 - t0)));
}

// The walk of the step-series sums. Out is the type the sum is kept in.
template <class Out, class A, class B>
Series<Out> SumSteps(SeriesView<A> a, SeriesView<B> b, bool zeroBeforeFirstValue) {
    Series<Out> out;
    const size_t na = a.size();
    const size_t nb = b.size();
    if (na == 0 && nb == 0) return out;
    // A series whose last time lies before its first is taken as disordered, and the sum is then
    // empty.
    if ((na > 0 && a.times[na - 1] < a.times[0]) || (nb > 0 && b.times[nb - 1] < b.times[0]))
        return out;
    // With zeroBeforeFirstValue a series counts as 0 before its first sample, so output starts at
    // the first sample of either; without it output waits until both have a value.
    bool hasA = zeroBeforeFirstValue;
    bool hasB = zeroBeforeFirstValue;
    Out lastA{};
    Out lastB{};
    size_t j = 0;
    size_t i = 0;
    out.times.reserve(na + nb);
    out.values.reserve(na + nb);
    // The loop stops when either series runs out, so the longer series' later samples are dropped.
    while (j < na && i < nb) {
        DateTime time;
        if (a.times[j] < b.times[i]) {
            lastA = static_cast<Out>(a.values[j]);
            hasA = true;
            time = a.times[j++];
        } else {
            // Equal times consume a sample of both and give one output sample.
            if (a.times[j] == b.times[i]) {
                lastA = static_cast<Out>(a.values[j++]);
                hasA = true;
            }
            lastB = static_cast<Out>(b.values[i]);
            hasB = true;
            time = b.times[i++];
        }
        if (hasA && hasB) {
            out.times.push_back(time);
            // The addition happens in int and is then converted to Out, so a byte sum wraps modulo
            // 256: presence 200 + 100 gives 44.
            out.values.push_back(static_cast<Out>(lastA + lastB));
        }
    }
    return out;
}

// The members that have samples of the kind's values, as series views.
template <class T>
std::vector<SeriesView<T>> MemberViews(const VirtualParameter& p,
                                       std::span<const MemberSeries> sensors,
                                       std::span<const T> MemberSeries::*values) {
    std::vector<SeriesView<T>> views;
    for (const size_t s : p.members) {
        // Positions beyond the sensor list and members without samples are left out, so the mean
        // later counts only members that have samples.
        if (s >= sensors.size()) continue;
        SeriesView<T> v(sensors[s].times, sensors[s].*values);
        if (v.size() > 0) views.push_back(v);
    }
    return views;
}

template <class Out, class T>
Series<Out> Copy(SeriesView<T> v) {
    // Only the first n of both lists are copied, n being the shorter, and the values are converted
    // to Out on the way.
    const size_t n = v.size();
    return Series<Out>{{v.times.begin(), v.times.begin() + n},
                       {v.values.begin(), v.values.begin() + n}};
}

// The first member's series summed with each further member's in turn.
template <class T, class Sum>
Series<T> SumInOrder(const std::vector<SeriesView<T>>& views, Sum sum) {
    if (views.empty()) return {};
    Series<T> result = Copy<T>(views.front());
    // Each step's result is the left operand of the next, so ((m0 + m1) + m2): for levels the
    // running sum's times drive the alignment.
    for (size_t k = 1; k < views.size(); ++k) result = sum(result, views[k]);
    return result;
}

VirtualSeries FuelSeries(const VirtualParameter& p, std::span<const MemberSeries> sensors) {
    const auto views = MemberViews(p, sensors, &MemberSeries::levels);
    LevelSeries sum = SumInOrder(views, SumLevelSeries);
    if (p.operation == kVirtualMean) {
        const auto count = static_cast<float>(views.size());
        // Only present levels are divided, so gaps keep their negative marker; three tanks at 40,
        // 50 and 60 give 150, then 50.
        for (float& v : sum.values)
            if (HasLevel(v)) v /= count;
    }
    VirtualSeries out;
    out.times = std::move(sum.times);
    out.levels = std::move(sum.values);
    return out;
}

VirtualSeries PassengerSeries(const VirtualParameter& p, std::span<const MemberSeries> sensors) {
    VirtualSeries out;
    // Parameter codes other than present and boardings give an empty series.
    if (p.parameter == kVirtualPresent) {
        auto sum = SumInOrder(MemberViews(p, sensors, &MemberSeries::presence), SumPresenceSeries);
        out.times = std::move(sum.times);
        out.presence = std::move(sum.values);
    } else if (p.parameter == kVirtualBoardings) {
        auto sum = SumInOrder(MemberViews(p, sensors, &MemberSeries::boardings), SumCountSeries);
        out.times = std::move(sum.times);
        out.counts = std::move(sum.values);
    }
    return out;
}

VirtualSeries TemperatureSeriesOf(const VirtualParameter& p,
                                  std::span<const MemberSeries> sensors) {
    const auto views = MemberViews(p, sensors, &MemberSeries::temperatures);
    VirtualSeries out;
    if (views.empty()) return out;
    // Summed wide: the byte wrap of a sum then happens once at the end and gives the same bytes as
    // wrapping at every step, while a mean is taken of the true sum.
    Series<int32_t> sum = Copy<int32_t>(views.front());
    for (size_t k = 1; k < views.size(); ++k)
        sum = SumSteps<int32_t>(SeriesView<int32_t>(sum), views[k], true);
    const auto count = static_cast<int32_t>(views.size());
    out.times = std::move(sum.times);
    out.temperatures.reserve(sum.values.size());
    for (const int32_t v : sum.values)
        out.temperatures.push_back(
            static_cast<int8_t>(p.operation == kVirtualMean ? v / count : v));
    return out;
}

}  // namespace

std::vector<size_t> ResolveMembers(std::string_view virtList, std::span<const uint32_t> serials) {
    std::vector<std::string> texts;
    texts.reserve(serials.size());
    // Zero-padded to six digits; a serial of more than six digits gives a longer text that no
    // piece can match.
    for (const uint32_t s : serials) texts.push_back(fmt::format("{:06}", s));
    std::vector<size_t> members;
    constexpr size_t kPiece = 6;
    for (size_t at = 0; at + kPiece <= virtList.size(); at += kPiece) {
        const std::string_view piece = virtList.substr(at, kPiece);
        // std::find takes the first sensor with that text, so duplicate serials resolve to the
        // earliest one; a piece repeated in the list adds that position again.
        const auto found = std::find(texts.begin(), texts.end(), piece);
        if (found == texts.end()) continue;
        members.push_back(static_cast<size_t>(found - texts.begin()));
        if (members.size() == kMaxVirtualMembers) break;
    }
    return members;
}

LevelSeries SumLevelSeries(SeriesView<float> a, SeriesView<float> b) {
    LevelSeries out;
    const size_t na = a.size();
    const size_t nb = b.size();
    // Either series empty gives an empty sum.
    if (na == 0 || nb == 0) return out;
    size_t j = 0;
    size_t i = 0;
    // Example: a at 10:03 and 10:10, b at 10:10; a is behind and skips to 10:10, and the walk
    // starts there with both indices on that time.
    while (a.times[j] != b.times[i]) {
        const bool moved = a.times[j] < b.times[i] ? SkipToTenMinuteMark(a.times, na, j)
                                                   : SkipToTenMinuteMark(b.times, nb, i);
        if (!moved) return out;
    }
    out.times.reserve(na - j + nb - i);
    out.values.reserve(na - j + nb - i);
    // Starting from the aligned samples, even when they are gaps: a series keeps giving gaps, and
    // so gap sums, until it has had a level.
    float lastA = a.values[j];
    float lastB = b.values[i];
    while (j < na && i < nb) {
        // An absent level takes the series' last level.
        const float curA = HasLevel(a.values[j]) ? a.values[j] : lastA;
        const float curB = HasLevel(b.values[i]) ? b.values[i] : lastB;
        // Past the common start, a sample of one series that comes before the other's next sample
        // always has the other's previous sample behind it (index i - 1 or j - 1 exists).
        if (a.times[j] < b.times[i]) {
            const DateTime t = a.times[j];
            out.times.push_back(t);
            out.values.push_back(
                AddLevels(curA, LevelBetween(b.times[i - 1], lastB, b.times[i], curB, t)));
            lastA = curA;
            ++j;
        } else if (a.times[j] > b.times[i]) {
            const DateTime t = b.times[i];
            out.times.push_back(t);
            out.values.push_back(
                AddLevels(curB, LevelBetween(a.times[j - 1], lastA, a.times[j], curA, t)));
            lastB = curB;
            ++i;
        } else {
            out.times.push_back(a.times[j]);
            // A common time adds both current levels with no interpolation.
            out.values.push_back(AddLevels(curA, curB));
            lastA = curA;
            lastB = curB;
            ++j;
            ++i;
        }
    }
    return out;
}

PresenceSeries SumPresenceSeries(SeriesView<uint8_t> a, SeriesView<uint8_t> b) {
    return SumSteps<uint8_t>(a, b, false);
}

CountSeries SumCountSeries(SeriesView<uint32_t> a, SeriesView<uint32_t> b) {
    return SumSteps<uint32_t>(a, b, false);
}

VirtualSeries CombineVirtualParameter(const VirtualParameter& parameter,
                                      std::span<const MemberSeries> sensors) {
    // A parameter neither on the chart nor with a report gets an empty series; so does any member
    // kind other than fuel, passengers and temperature.
    if (!parameter.onChart && !parameter.hasReport) return {};
    switch (core::KindOf(parameter.memberCode)) {
        case core::SensorKind::kFuelLevel:
            return FuelSeries(parameter, sensors);
        case core::SensorKind::kPassenger:
            return PassengerSeries(parameter, sensors);
        case core::SensorKind::kTemperature:
            return TemperatureSeriesOf(parameter, sensors);
        default:
            break;
    }
    return {};
}

uint64_t VirtualBoardings(const VirtualParameter& parameter,
                          std::span<const MemberSeries> sensors) {
    uint64_t total = 0;
    for (const size_t s : parameter.members) {
        if (s >= sensors.size()) continue;
        const auto p = sensors[s].presence;
        if (p.empty()) continue;
        // A non-zero first sample adds one, whatever its value.
        if (p[0] != 0) ++total;
        for (size_t k = 1; k < p.size(); ++k)
            if (p[k] > p[k - 1]) total += p[k] - p[k - 1];
    }
    return total;
}

}  // namespace tv::analysis
