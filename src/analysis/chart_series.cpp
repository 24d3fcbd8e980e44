/*
 * Turns the report's sensor parameters and virtual (combined) parameters into chart series. It
 * first measures every parameter's extent and builds one shared chart range from the largest
 * maximum and the smallest minimum; each line's scale is derived from that range, so the range
 * must exist before any series is written. SeriesWriter then fills one ChartSeriesSpec per
 * parameter, chosen by sensor kind. When a line has a point at every sample and the sensor arrays
 * have an owner, it refers to those arrays; otherwise it copies values, and once a point is not
 * the next sample it writes each point's time. The rest sets the visible axes and picks time and
 * value axis steps and labels.
 */
#include "analysis/chart_series.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>

#include <fmt/format.h>

#include "analysis/driving_events.h"
#include "analysis/fuel_filter.h"
#include "analysis/stretches.h"
#include "core/catalogue.h"

namespace tv::analysis {
namespace {

using core::SensorKind;

// Largest and smallest value a parameter shows; kinds read from maxima leave minimum at 0.
struct Extent {
    int maximum = 0;
    int minimum = 0;
};

// Parameter numbers of the fuel kinds and of the driving-quality kinds.
constexpr int kFuelLevel = 1;
constexpr int kFuelTemperature = 2;
constexpr int kFuelMovement = 3;
constexpr int kFuelFirstCounter = 4;
constexpr int kFuelOverturn = 8;
constexpr int kFuelPitch = 9;
constexpr int kFuelRoll = 10;
constexpr int kRideMovement = 1;
constexpr int kRideFirstCounter = 2;
constexpr int kRideOverturn = 6;
// The value parameter of the kinds with output states, and their first state parameter.
constexpr int kValueParameter = 1;
constexpr int kFirstStateParameter = 2;
constexpr int kLastStateParameter = 5;
// The rotation sensor whose line is drawn in steps.
constexpr int kSteppedRotationCode = 52;

// Index of a counter counted from its first parameter number, e.g. fuel parameter 6 with first 4
// gives counter 2; numbers outside the counter span give none.
std::optional<size_t> CounterOf(int parameter, int first) {
    const int c = parameter - first;
    if (c < 0 || c >= static_cast<int>(kCounterCount)) return std::nullopt;
    return static_cast<size_t>(c);
}

// Uses the sensor's precomputed maxima, not its samples; parameters drawn as bands or marks
// (movement, overturn, states) return an empty extent and so never widen the range.
Extent ParameterExtent(const ChartParameter& p, const SensorSeries& s) {
    const SensorMaxima& m = s.maxima;
    switch (core::KindOf(p.sensorCode)) {
        case SensorKind::kFuelLevel:
            if (p.parameter == kFuelLevel) return {m.level, 0};
            if (p.parameter == kFuelPitch) return {m.pitch, 0};
            if (p.parameter == kFuelRoll) return {m.roll, 0};
            if (const auto c = CounterOf(p.parameter, kFuelFirstCounter))
                return {m.counters[*c], 0};
            return {};
        case SensorKind::kDrivingQuality:
            if (const auto c = CounterOf(p.parameter, kRideFirstCounter))
                return {m.counters[*c], 0};
            return {};
        case SensorKind::kPassenger:
            return p.parameter == kVirtualBoardings ? Extent{m.boardings, 0} : Extent{};
        case SensorKind::kTilt:
        case SensorKind::kExcavator:
            return p.parameter == kValueParameter ? Extent{m.angle, 0} : Extent{};
        case SensorKind::kTemperature:
        case SensorKind::kDiscreteInput:
            return p.parameter == kValueParameter ? Extent{m.temperatureMax, m.temperatureMin}
                                                  : Extent{};
        case SensorKind::kRotation:
            return p.parameter == kValueParameter ? Extent{m.rotationMax, m.rotationMin} : Extent{};
        default:
            return {};
    }
}

// Scans the virtual series itself; both bounds start at 0, so temperatures of 5..20 give {20, 0},
// and fuel levels are truncated to int.
Extent VirtualExtent(const VirtualParameter& p) {
    Extent e;
    const VirtualSeries& s = p.series;
    switch (core::KindOf(p.memberCode)) {
        case SensorKind::kFuelLevel:
            for (float level : s.levels)
                if (HasLevel(level)) e.maximum = std::max(e.maximum, static_cast<int>(level));
            break;
        case SensorKind::kTemperature:
            for (int8_t t : s.temperatures) {
                e.maximum = std::max(e.maximum, static_cast<int>(t));
                e.minimum = std::min(e.minimum, static_cast<int>(t));
            }
            break;
        case SensorKind::kPassenger:
            for (uint8_t v : s.presence) e.maximum = std::max(e.maximum, static_cast<int>(v));
            // The counts are compared in 64 bits, so a count above INT_MAX is not taken as
            // negative there.
            for (uint32_t v : s.counts) e.maximum = std::max<int64_t>(e.maximum, v);
            break;
        default:
            break;
    }
    return e;
}

// Charted and visible are separate: a hidden virtual still gets a series, but adds no extent to
// the range.
bool ChartsVirtual(const VirtualParameter& p) {
    return p.onChart && !p.series.empty();
}

// Writes the points of one parameter into its series: first the kind of values and how many
// points to expect, then the points. As long as the points are the samples in order, one each,
// only their values are written; the times follow at the end, the sensor's own when the points
// turned out to be every sample and the sensor's arrays have an owner.
class SeriesWriter {
  public:
    // With an owner of the sensor's arrays, a line with a point at every sample refers to them.
    SeriesWriter(ChartSeriesSpec& series, const ChartRange& range, std::span<const double> times,
                 std::shared_ptr<const void> owner = {})
        : series_(series), range_(range), times_(times), owner_(std::move(owner)) {}
    // Holds references to the series and range plus partial write state, so copying is disabled.
    SeriesWriter(const SeriesWriter&) = delete;
    SeriesWriter& operator=(const SeriesWriter&) = delete;

    // The times of the points written, once all are.
    void finish() {
        // Three cases: a skipped sample already filled x_; every sample with an owner shares the
        // sensor's times; otherwise the first n sample times are copied with kPointShift added.
        const size_t n = series_.y.size();
        if (!inOrder_) {
            series_.x = PointTimes(std::move(x_));
        } else if (n == times_.size() && n > 0 && owner_) {
            series_.x = PointTimes(owner_, times_);
        } else {
            x_.reserve(n);
            for (size_t i = 0; i < n; ++i) x_.push_back(times_[i] + kPointShift);
            series_.x = PointTimes(std::move(x_));
        }
    }

    // The values a line holds, and how many points it will have at most.
    template <class T>
    void start(int scale, size_t capacity) {
        // The capacity is an upper bound, used only to reserve x_ when the times must be written
        // out.
        series_.y.startScaled<T>(scale, capacity);
        capacity_ = capacity;
    }
    // Band steps are drawn at the range's bandOn and bandOff heights, not at data values.
    void startBand(size_t capacity) {
        series_.y.startBand(static_cast<float>(range_.bandOn), static_cast<float>(range_.bandOff),
                            capacity);
        capacity_ = capacity;
    }

    template <class T>
    void value(size_t i, T raw) {
        // at(i) must run before push, because it compares i with the number of points already
        // written.
        at(i);
        series_.y.push(raw);
    }
    void step(size_t i, bool on) {
        at(i);
        series_.y.pushStep(on);
    }

    template <class T>
    void scaledLine(const std::vector<T>& values, int scale, std::optional<T> absent = {}) {
        // With no absent marker, or none present, the points are exactly the samples, so the
        // sensor array is referred to; samples equal to the marker are otherwise skipped, which
        // switches at() to explicit times.
        if (owner_ && (!absent || everySample(values, [&](T v) { return v != *absent; })))
            return series_.y.refer(owner_, std::span<const T>(values.data(), count(values)), scale);
        start<T>(scale, count(values));
        for (size_t i = 0; i < count(values); ++i)
            if (!absent || values[i] != *absent) value(i, values[i]);
    }
    void levelLine(const std::vector<float>& levels, int scale) {
        if (owner_ && everySample(levels, [](float v) { return HasLevel(v); }))
            return series_.y.refer(owner_, std::span<const float>(levels.data(), count(levels)),
                                   scale);
        start<float>(scale, count(levels));
        for (size_t i = 0; i < count(levels); ++i)
            if (HasLevel(levels[i])) value(i, levels[i]);
    }

    // A counter in steps; where it drops back to 0, a black point at the previous sample's place
    // takes the step down there instead of slanting to the reset.
    void counter(const std::vector<uint16_t>& values, int scale) {
        // Only a counter with no absent sample and no drop to 0 (so no black points) equals its
        // samples one for one and can be referred to.
        const size_t points = counterPoints(values);
        if (owner_ && points == count(values) &&
            everySample(values, [](uint16_t v) { return v != kNoCounter; }))
            return series_.y.refer(owner_, std::span<const uint16_t>(values.data(), points), scale);
        start<uint16_t>(scale, points);
        std::optional<size_t> previous;
        for (size_t i = 0; i < count(values); ++i) {
            if (values[i] == kNoCounter) continue;
            // E.g. values 5, 7, 0 at samples 0, 1, 2 give points 5@t0, 7@t1, a black 0@t1 at point
            // index 2, then 0@t2; pushing at sample 1 again ends in-order writing.
            if (values[i] == 0 && previous && values[*previous] != 0) {
                series_.blackPoints.push_back(series_.y.size());
                value(*previous, uint16_t{0});
            }
            value(i, values[i]);
            previous = i;
        }
    }

    void bitBand(const std::vector<uint8_t>& states, int bit) {
        // Bit 2 gives mask 4; every state sample has a step, so referring needs no presence check.
        if (owner_) return referBand(states, static_cast<uint8_t>(1u << bit));
        startBand(count(states));
        for (size_t i = 0; i < count(states); ++i) step(i, ((states[i] >> bit) & 1) != 0);
    }
    void stateBand(const std::vector<uint8_t>& states) {
        if (owner_) return referBand(states, 0xFF);
        startBand(count(states));
        for (size_t i = 0; i < count(states); ++i) step(i, states[i] != 0);
    }
    void movementBand(const std::vector<uint8_t>& movement) {
        // Samples marked kNoMovement have no step, so only a series without them is referred to.
        if (owner_ && everySample(movement, [](uint8_t v) { return v != kNoMovement; }))
            return referBand(movement, 0xFF);
        startBand(count(movement));
        for (size_t i = 0; i < count(movement); ++i)
            if (movement[i] != kNoMovement) step(i, movement[i] != 0);
    }
    // Every emergency is marked on the time axis: an overturn, and the other codes a sensor may
    // send, which the value readout does not name either. Marks are few: nothing is reserved.
    void emergencies(const std::vector<uint8_t>& codes) {
        // Each mark sits at value 0 on the time axis with scale 1; codes 0 and kNoEmergency are no
        // emergency.
        start<uint8_t>(1, 0);
        for (size_t i = 0; i < count(codes); ++i)
            if (codes[i] != 0 && codes[i] != kNoEmergency) value(i, uint8_t{0});
    }
    void unloads(const std::vector<uint8_t>& states) {
        // Each nonzero state is a point at half the chart top in integer division, e.g. top 25
        // gives 12.
        start<float>(1, 0);
        for (size_t i = 0; i < count(states); ++i)
            if (states[i] != 0) value(i, static_cast<float>(range_.top / 2));
    }

  private:
    template <class T>
    size_t count(const std::vector<T>& values) const {
        // Values beyond the last sample time are dropped, so every index used here stays inside
        // times_.
        return std::min(values.size(), times_.size());
    }

    // Whether every sample of the line has its point.
    template <class T, class Has>
    bool everySample(const std::vector<T>& values, Has has) const {
        const size_t n = count(values);
        for (size_t i = 0; i < n; ++i)
            if (!has(values[i])) return false;
        return true;
    }

    // The sensor's bytes are drawn as a band through the mask: one bit, or 0xFF for any nonzero
    // state.
    void referBand(const std::vector<uint8_t>& states, uint8_t mask) {
        series_.y.referBand(owner_, std::span<const uint8_t>(states.data(), count(states)),
                            static_cast<float>(range_.bandOn), static_cast<float>(range_.bandOff),
                            mask);
    }

    // The points of a counter's line: its present samples and a black point per drop to 0.
    size_t counterPoints(const std::vector<uint16_t>& values) const {
        // Must count exactly what counter() pushes, since the value buffer is reserved with this
        // number.
        size_t points = 0;
        std::optional<uint16_t> previous;
        for (size_t i = 0; i < count(values); ++i) {
            if (values[i] == kNoCounter) continue;
            if (values[i] == 0 && previous && *previous != 0) ++points;
            ++points;
            previous = values[i];
        }
        return points;
    }

    // The time of the next point is that of sample i.
    void at(size_t i) {
        // E.g. points at samples 0, 1, then 3: at(3) sees 2 points written, copies the times of
        // samples 0 and 1, then appends that of sample 3.
        if (inOrder_ && i != series_.y.size()) {
            // The first point that is not the next sample: the times are written out from here.
            inOrder_ = false;
            x_.reserve(capacity_);
            for (size_t k = 0; k < series_.y.size(); ++k) x_.push_back(times_[k] + kPointShift);
        }
        if (!inOrder_) x_.push_back(times_[i] + kPointShift);
    }

    // The series being filled; its y values decide how many points exist.
    ChartSeriesSpec& series_;
    const ChartRange& range_;
    // Sample times of the sensor, in days; every point's time is one of these plus kPointShift.
    std::span<const double> times_;
    // Empty for virtual series and parameters without a sensor, which disables every refer path.
    std::shared_ptr<const void> owner_;
    size_t capacity_ = 0;
    // True while point k is sample k; x_ stays empty until this turns false or finish() copies
    // times.
    bool inOrder_ = true;
    std::vector<double> x_;
};

// The scale suffix is taken from info.scale at call time, so callers settle the scale first, e.g.
// "Level (x3)".
void Line(ChartSeriesSpec& series, const SeriesInfo& info, bool stairs) {
    series.kind = SeriesKind::kLine;
    series.stairs = stairs;
    series.title = ScaledTitle(info.title, info.scale);
}

void Band(ChartSeriesSpec& series) {
    series.kind = SeriesKind::kBand;
}

void OverturnMarks(ChartSeriesSpec& series) {
    series.kind = SeriesKind::kPoints;
    series.downTriangles = true;
}

void FuelSeries(ChartSeriesSpec& series, SeriesInfo& info, SeriesWriter& w, const SensorSeries& s,
                int parameter) {
    // Kept before the fuel level may reset info.scale, so counters still use the range-derived
    // scale.
    const int scale = info.scale;
    if (parameter == kFuelLevel) {
        // Litres are read off the litres axis as they are: a tank stretched to fill the chart
        // would read as more fuel than it holds. Raw levels keep their scale.
        if (info.unit != core::kRawLevelUnit) info.scale = 1;
        Line(series, info, false);
        w.levelLine(s.levels, info.scale);
    } else if (parameter == kFuelTemperature) {
        // Degrees on their own axis, never scaled.
        info.scale = 1;
        // Line() is not called, so the temperature title gets no scale suffix.
        series.axis = SeriesAxis::kRight;
        w.scaledLine(s.temperatures, 1, std::optional<int8_t>(kNoTemperature));
    } else if (parameter == kFuelMovement) {
        Band(series);
        w.movementBand(s.movement);
    } else if (const auto c = CounterOf(parameter, kFuelFirstCounter)) {
        Line(series, info, true);
        w.counter(s.counters[*c], scale);
    } else if (parameter == kFuelOverturn) {
        OverturnMarks(series);
        w.emergencies(s.emergencies);
    } else if (parameter == kFuelPitch || parameter == kFuelRoll) {
        Line(series, info, false);
        w.scaledLine(parameter == kFuelPitch ? s.pitch : s.roll, scale,
                     std::optional<uint8_t>(kNoAngle));
    }
}

void RideSeries(ChartSeriesSpec& series, SeriesInfo& info, SeriesWriter& w, const SensorSeries& s,
                int parameter) {
    if (parameter == kRideMovement) {
        Band(series);
        w.movementBand(s.movement);
    } else if (const auto c = CounterOf(parameter, kRideFirstCounter)) {
        Line(series, info, true);
        w.counter(s.counters[*c], info.scale);
    } else if (parameter == kRideOverturn) {
        OverturnMarks(series);
        w.emergencies(s.emergencies);
    }
}

// The kinds with a value and output (and input) states: the value as a scaled line, each state
// parameter as the band of its bit.
template <class T>
void ValueAndStates(ChartSeriesSpec& series, SeriesInfo& info, SeriesWriter& w,
                    const std::vector<T>& values, const std::vector<uint8_t>& states, int parameter,
                    bool stairs) {
    // State parameters 2 to 5 become bands of bits 0 to 3.
    if (parameter == kValueParameter) {
        Line(series, info, stairs);
        w.scaledLine(values, info.scale);
    } else if (parameter >= kFirstStateParameter && parameter <= kLastStateParameter) {
        Band(series);
        w.bitBand(states, parameter - kFirstStateParameter);
    }
}

// Chooses how a real parameter is drawn from its sensor's kind; unknown kinds leave the series
// with no points.
void RealSeries(ChartSeriesSpec& series, SeriesInfo& info, SeriesWriter& w, const SensorSeries& s,
                const ChartParameter& p) {
    switch (core::KindOf(p.sensorCode)) {
        case SensorKind::kFuelLevel:
            return FuelSeries(series, info, w, s, p.parameter);
        case SensorKind::kDrivingQuality:
            return RideSeries(series, info, w, s, p.parameter);
        case SensorKind::kPassenger:
            // Boardings are a stepped line; any other passenger parameter is the presence band.
            if (p.parameter == kVirtualBoardings) {
                Line(series, info, true);
                w.scaledLine(s.boardings, info.scale);
            } else {
                Band(series);
                w.stateBand(s.presence);
            }
            return;
        case SensorKind::kTilt:
        case SensorKind::kExcavator:
            return ValueAndStates(series, info, w, s.angles, s.states, p.parameter, false);
        case SensorKind::kTemperature:
        case SensorKind::kDiscreteInput:
            return ValueAndStates(series, info, w, s.temperatures, s.states, p.parameter, false);
        case SensorKind::kRotation:
            return ValueAndStates(series, info, w, s.rotations, s.states, p.parameter,
                                  p.sensorCode == kSteppedRotationCode);
        case SensorKind::kContainer:
            // A container's unloads are marks of kContainerMarkSize, one per sample with a nonzero
            // state.
            series.kind = SeriesKind::kPoints;
            series.markSize = kContainerMarkSize;
            w.unloads(s.states);
            return;
        case SensorKind::kJammerDetector:
        case SensorKind::kEngineHours:
            Band(series);
            w.stateBand(s.states);
            return;
        default:
            return;
    }
}

// A virtual series has its own times and no owner, so its values are always copied; a default
// range serves because no band is drawn here, and temperatures have no absent marker.
void VirtualPoints(ChartSeriesSpec& series, const VirtualParameter& p, int scale) {
    const VirtualSeries& s = p.series;
    const ChartRange noBands;
    SeriesWriter w(series, noBands, s.times);
    switch (core::KindOf(p.memberCode)) {
        case SensorKind::kFuelLevel:
            w.levelLine(s.levels, scale);
            break;
        case SensorKind::kPassenger:
            if (p.parameter == kVirtualBoardings)
                w.scaledLine(s.counts, scale);
            else
                w.scaledLine(s.presence, scale);
            break;
        case SensorKind::kTemperature:
            w.scaledLine(s.temperatures, scale);
            break;
        default:
            break;
    }
    w.finish();
}

ChartSeriesSpec NewSeries(std::string title, uint32_t colour, bool visible) {
    ChartSeriesSpec series;
    series.title = std::move(title);
    series.colour = colour;
    series.active = visible;
    return series;
}

}  // namespace

void PointValues::replace(float from, float to) {
    // A band keeps only its two heights, so only those can match.
    if (band_) {
        if (on_ == from) on_ = to;
        if (off_ == from) off_ = to;
        return;
    }
    auto* floats = owner_ ? nullptr : std::get_if<std::vector<float>>(&own_);
    if (!floats || scale_ != 1) {
        // Values of another kind, or another's: from now on its own floats, as they are drawn.
        std::vector<float> drawnValues;
        drawnValues.reserve(size());
        for (size_t i = 0; i < size(); ++i) drawnValues.push_back((*this)[i]);
        *this = PointValues();
        own_ = std::move(drawnValues);
        floats = std::get_if<std::vector<float>>(&own_);
    }
    // Exact float equality: only values identical to from are replaced.
    for (float& v : *floats)
        if (v == from) v = to;
}

// E.g. largest 50, smallest 0: top 50, bottom 0, axisMinimum -5, bandOn 60, bandOff -6; with
// smallest -30, bottom -30 is below -5, so axisMinimum is -33 and bandOff -39 after truncation.
// top is never under 10.
ChartRange MakeChartRange(int largestMaximum, int smallestMinimum) {
    ChartRange r;
    r.top = std::max(largestMaximum, 10);
    r.bottom = std::min(smallestMinimum, 0);
    const double tenth = 0.1 * r.top;
    r.axisMinimum = r.bottom > -tenth ? static_cast<int>(-tenth)
                                      : static_cast<int>(r.bottom - 0.1 * std::abs(r.bottom));
    r.bandOn = static_cast<int>(1.2 * r.top);
    r.bandOff = static_cast<int>(r.axisMinimum - 0.2 * std::abs(r.axisMinimum));
    return r;
}

// E.g. top 1000 and maximum 90 give 11, a virtual one 1000/91 = 10; results under 2, or a maximum
// of 0 or less, give 1.
int LineScale(int chartTop, int maximum, bool isVirtual) {
    if (maximum <= 0) return 1;
    const int scale = chartTop / (isVirtual ? maximum + 1 : maximum);
    return scale < 2 ? 1 : scale;
}

std::string ScaledTitle(const std::string& title, int scale) {
    return title + " (x" + std::to_string(scale) + ")";
}

namespace {

// The unit a series' values are read in: a fuel level in litres only through a table.
std::string UnitOf(int code, int parameter, bool calibrated) {
    if (core::ReadoutOf(code, parameter) == core::Readout::kFuel && !calibrated)
        return std::string(core::kRawLevelUnit);
    return std::string(core::ParameterUnit(code, parameter));
}

}  // namespace

// The extent vectors are indexed like parameters and virtuals, so real[k] and virt[k] belong to
// the k-th entry.
ChartSeriesSet BuildChartSeries(std::span<const ChartParameter> parameters,
                                std::span<const VirtualParameter> virtuals,
                                std::span<const SensorSeries> sensors, bool showPoints,
                                std::shared_ptr<const void> sensorsOwner) {
    // A parameter whose sensor index is out of range draws from this empty series and gets no
    // owner.
    static const SensorSeries kNoSamples;
    const auto seriesOf = [&](const ChartParameter& p) -> const SensorSeries& {
        return p.sensor < sensors.size() ? sensors[p.sensor] : kNoSamples;
    };

    // The range first: every scale depends on the largest maximum of all parameters.
    std::vector<Extent> real;
    std::vector<Extent> virt;
    int largest = 0;
    int smallest = 0;
    for (const ChartParameter& p : parameters) {
        real.push_back(ParameterExtent(p, seriesOf(p)));
        largest = std::max(largest, real.back().maximum);
        smallest = std::min(smallest, real.back().minimum);
    }
    for (const VirtualParameter& p : virtuals) {
        // A hidden virtual contributes an empty extent, so it cannot raise the top that every
        // scale divides.
        virt.push_back(ChartsVirtual(p) && p.visible ? VirtualExtent(p) : Extent{});
        largest = std::max(largest, virt.back().maximum);
        smallest = std::min(smallest, virt.back().minimum);
    }

    ChartSeriesSet set;
    set.range = MakeChartRange(largest, smallest);
    for (size_t k = 0; k < parameters.size(); ++k) {
        const ChartParameter& p = parameters[k];
        const SensorSeries& s = seriesOf(p);
        SeriesInfo info{p.title,
                        p.alias,
                        p.parameter,
                        p.sensorCode,
                        LineScale(set.range.top, real[k].maximum, false),
                        p.visible,
                        real[k].maximum,
                        real[k].minimum,
                        UnitOf(p.sensorCode, p.parameter, UsablePoints(s.calibration) >= 2)};
        ChartSeriesSpec series = NewSeries(p.title, p.colour, p.visible);
        SeriesWriter writer(series, set.range, s.times,
                            p.sensor < sensors.size() ? sensorsOwner : nullptr);
        RealSeries(series, info, writer, s, p);
        writer.finish();
        // After writing, info.scale is set to 1 for bands, marks and right-axis lines, so the info
        // matches how the values are actually drawn.
        if (series.kind != SeriesKind::kLine || series.axis == SeriesAxis::kRight) info.scale = 1;
        if (series.axis == SeriesAxis::kRight) set.range.rightAxis = true;
        // Picks up any scale suffix that Line() added to the title.
        info.title = series.title;
        series.pointsShown = showPoints && series.kind == SeriesKind::kLine;
        set.series.push_back(std::move(series));
        set.infos.push_back(std::move(info));
    }
    for (size_t k = 0; k < virtuals.size(); ++k) {
        const VirtualParameter& p = virtuals[k];
        if (!ChartsVirtual(p)) continue;
        const bool passengers = core::KindOf(p.memberCode) == SensorKind::kPassenger;
        SeriesInfo info{p.title,
                        p.title,
                        passengers ? 2 : 1,
                        p.memberCode,
                        LineScale(set.range.top, virt[k].maximum, true),
                        p.visible,
                        virt[k].maximum,
                        virt[k].minimum,
                        UnitOf(p.memberCode, passengers ? 2 : 1,
                               std::all_of(p.members.begin(), p.members.end(), [&](size_t m) {
                                   return m < sensors.size() &&
                                          UsablePoints(sensors[m].calibration) >= 2;
                               }))};
        // A sum or a mean of tanks in litres is drawn on the litres axis as it is, as its tanks
        // are.
        if (core::KindOf(p.memberCode) == SensorKind::kFuelLevel &&
            info.unit != core::kRawLevelUnit)
            info.scale = 1;
        // The title is built only after the fuel case may have reset the scale to 1.
        ChartSeriesSpec series = NewSeries(ScaledTitle(p.title, info.scale), p.colour, p.visible);
        series.stairs = passengers;
        series.pointsShown = showPoints;
        info.title = series.title;
        VirtualPoints(series, p, info.scale);
        set.series.push_back(std::move(series));
        set.infos.push_back(std::move(info));
    }
    return set;
}

ChartAxes SetChartAxes(const ChartRange& range, const ReportPeriod& period,
                       const ChartView& remembered, bool keepZoom) {
    ChartAxes axes;
    // Default value span runs from axisMinimum to the top plus a tenth, e.g. top 50 gives -5..55.
    axes.defaultValue = {static_cast<double>(range.axisMinimum), range.top + 0.1 * range.top};
    // A remembered span is reused only when keepZoom is set and that span was recorded.
    axes.bottom =
        keepZoom && remembered.time.set() ? remembered.time : AxisRange{period.from, period.to};
    axes.left = keepZoom && remembered.value.set() ? remembered.value : axes.defaultValue;
    axes.rightVisible = range.rightAxis;
    return axes;
}

// The first step in minutes, up to a year, at which the steps across the width, times minPixels,
// fit the pixels; e.g. one day in 600 pixels at 50 minimum: 60 min needs 1200, 120 min needs 600
// and is chosen. Too wide a span falls back to a year.
double TimeAxisStep(double daysWidth, double pixels, double minPixels) {
    static constexpr double kMinutes[] = {1,   2,   5,    10,   15,   30,    60,    120,   180,
                                          360, 720, 1440, 2880, 4320, 10080, 20160, 43200, 525600};
    for (const double m : kMinutes) {
        const double step = m / 1440.0;
        if (daysWidth / step * minPixels <= pixels) return step;
    }
    return kMinutes[std::size(kMinutes) - 1] / 1440.0;
}

std::vector<TimeLabel> TimeAxisLabels(double from, double to, double step, int maxLabels) {
    std::vector<TimeLabel> labels;
    // A non-positive step or a reversed span gives no labels.
    if (!(step > 0) || !(to >= from)) return labels;
    const bool days = step >= 1.0 - 1e-9;
    int lastDay = -1;
    // The small epsilon keeps a start lying exactly on a multiple of the step from being skipped
    // by rounding.
    const double first = std::ceil(from / step - 1e-9);
    for (double n = first; n * step <= to + 1e-12 && n - first < maxLabels; ++n) {
        const double t = n * step;
        // A label at midnight may come out a hair before it: round to the minute first.
        const auto f = core::DecodeDateTime(std::round(t * 1440.0) / 1440.0);
        // A key that changes with the date, so the date is printed only on the first label of each
        // day.
        const int day = f.year * 400 + f.month * 32 + f.day;
        const std::string date = fmt::format("{:02}.{:02}.{:04}", f.day, f.month, f.year);
        const std::string time = fmt::format("{:02}:{:02}", f.hour, f.minute);
        std::string text;
        // Steps of a day or more show only the date; shorter steps show date and time on the first
        // label of a day, the time alone on the rest, e.g. every 6 hours from 23:00 gives
        // "dd.mm.yyyy\n00:00", then "06:00".
        if (days)
            text = date;
        else if (day != lastDay)
            text = date + "\n" + time;
        else
            text = time;
        lastDay = day;
        labels.push_back({t, std::move(text)});
    }
    return labels;
}

// Rounds width/count up to 1, 2, 5 or 10 times a power of ten: width 730 and count 5 give raw 146,
// power 100, step 200. A count below 1 counts as 1; a non-positive width gives 1.
double ValueAxisStep(double width, int count) {
    if (!(width > 0)) return 1;
    const double raw = width / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * power >= raw) return f * power;
    return 10 * power;
}

}  // namespace tv::analysis
