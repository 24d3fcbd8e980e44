#pragma once
// The time chart of an object: one series per chosen parameter, every line multiplied by a whole
// scale so that values of very different size share the left axis, on/off states drawn as bands
// above and below the data, the temperature of the fuel sensors on a right axis of its own; and
// the ranges of the axes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "analysis/sensor_series.h"
#include "analysis/trips.h"
#include "analysis/virtual_sensors.h"
#include "core/datetime.h"

namespace tv::analysis {

// A parameter of a real sensor on the chart.
struct ChartParameter {
    std::string title;  // alias, a blank and the sensor's name
    std::string alias;
    int parameter = 0;  // parameter number within the sensor's kind
    uint32_t colour = 0;
    size_t sensor = 0;  // index in the sensor list
    bool visible = true;
    int sensorCode = 0;  // data code of the sensor
};

// How a series is drawn, and on which value axis; beside each its name in the report's output.
enum class SeriesKind : uint8_t {
    kLine,
    kBand,    // an area drawn as steps, 70 % transparent, without outline
    kPoints,  // marks only
};
inline constexpr std::array<std::string_view, 3> kSeriesKindNames = {"line", "band", "points"};

enum class SeriesAxis : uint8_t { kLeft, kRight };
inline constexpr std::array<std::string_view, 2> kSeriesAxisNames = {"left", "right"};

// A sample is drawn this much after its time (57.2 seconds).
inline constexpr double kPointShift = 0.000662;
// Size of the circles at every point of a line when the chart shows points.
inline constexpr int kLinePointSize = 3;
// Size of the container unload marks.
inline constexpr int kContainerMarkSize = 10;

// The times of a series' points (sample time + kPointShift). A year of samples on ten lines would
// otherwise hold ten copies of one sensor's times: a series with a point at every sample of its
// sensor refers to the sensor's times, which their owner keeps alive, and adds the shift when a
// time is read; any other series holds its own times.
class PointTimes {
  public:
    PointTimes() = default;
    PointTimes(std::initializer_list<double> times) : own_(times) {}
    explicit PointTimes(std::vector<double> times) : own_(std::move(times)) {}
    // The sample times `times`, held by `owner`, shifted.
    PointTimes(std::shared_ptr<const void> owner, std::span<const double> times)
        : owner_(std::move(owner)), samples_(times) {}
    PointTimes& operator=(std::initializer_list<double> times) {
        *this = PointTimes(times);
        return *this;
    }

    size_t size() const { return owner_ ? samples_.size() : own_.size(); }
    bool empty() const { return size() == 0; }
    double operator[](size_t i) const { return owner_ ? samples_[i] + kPointShift : own_[i]; }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[size() - 1]; }
    // Calls fn with a reader of the times, double(size_t), without a test per time.
    template <class Fn>
    void visit(Fn&& fn) const {
        if (owner_) {
            fn([t = samples_](size_t i) { return t[i] + kPointShift; });
        } else {
            fn([t = std::span<const double>(own_)](size_t i) { return t[i]; });
        }
    }

  private:
    std::vector<double> own_;
    std::shared_ptr<const void> owner_;  // set when the times are the samples' own
    std::span<const double> samples_;
};

// The values of a series' points as drawn. A year of samples on ten lines is five million values:
// each series keeps them in the type its sensor sends (a float level, a byte, a 16-bit counter)
// with the scale or the band heights it is drawn with, and gives the drawn value when read:
// raw × scale, or the "on" or "off" height of a band. A line with a point at every sample refers
// to its sensor's own array, which its owner keeps alive, instead of holding a copy. Values set
// as floats are drawn as they are.
class PointValues {
  public:
    PointValues() = default;
    PointValues(std::initializer_list<float> values) : own_(std::vector<float>(values)) {}
    PointValues& operator=(std::initializer_list<float> values) {
        *this = PointValues(values);
        return *this;
    }

    // Starts the values anew, to be drawn as raw × scale (a double product, rounded to float).
    template <class T>
    void startScaled(int scale, size_t capacity) {
        *this = PointValues();
        own_ = std::vector<T>();
        std::get<std::vector<T>>(own_).reserve(capacity);
        scale_ = scale;
    }
    // Starts the values anew as a band's steps, drawn at `on` or `off`.
    void startBand(float on, float off, size_t capacity) {
        startScaled<uint8_t>(1, capacity);
        setBand(on, off, 0xFF);
    }
    template <class T>
    void push(T raw) {
        std::get<std::vector<T>>(own_).push_back(raw);
    }
    void pushStep(bool on) { push<uint8_t>(on ? 1 : 0); }

    // The values are `values`, held by `owner`, drawn as raw × scale.
    template <class T>
    void refer(std::shared_ptr<const void> owner, std::span<const T> values, int scale) {
        *this = PointValues();
        owner_ = std::move(owner);
        referred_ = values;
        scale_ = scale;
    }
    // The values are the steps of a band: "on" where raw & mask is not 0.
    void referBand(std::shared_ptr<const void> owner, std::span<const uint8_t> values, float on,
                   float off, uint8_t mask) {
        refer(std::move(owner), values, 1);
        setBand(on, off, mask);
    }

    size_t size() const {
        return withData<size_t>([](auto v) { return v.size(); });
    }
    bool empty() const { return size() == 0; }
    float operator[](size_t i) const {
        return withData<float>([&](auto v) { return drawn(v[i]); });
    }
    // Calls fn with a reader of the drawn values: float(size_t), of the storage's own type, so
    // that a walk over every point pays no dispatch per point.
    template <class Fn>
    void visit(Fn&& fn) const {
        withData<void>([&](auto v) { fn([this, v](size_t i) { return drawn(v[i]); }); });
    }
    // Every point drawn at `from` is drawn at `to` from now on.
    void replace(float from, float to);

    friend bool operator==(const PointValues& a, const std::vector<float>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < b.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

  private:
    template <class R, class Fn>
    R withData(Fn&& fn) const {
        if (owner_) return std::visit([&](auto v) -> R { return fn(v); }, referred_);
        return std::visit([&](const auto& v) -> R { return fn(std::span(v)); }, own_);
    }
    template <class T>
    float drawn(T raw) const {
        if constexpr (std::is_integral_v<T>) {
            if (band_) return (static_cast<uint32_t>(raw) & mask_) != 0 ? on_ : off_;
        }
        return static_cast<float>(static_cast<double>(raw) * scale_);
    }
    void setBand(float on, float off, uint8_t mask) {
        band_ = true;
        on_ = on;
        off_ = off;
        mask_ = mask;
    }

    std::variant<std::vector<float>, std::vector<int8_t>, std::vector<uint8_t>,
                 std::vector<uint16_t>, std::vector<int16_t>, std::vector<uint32_t>>
        own_;
    std::shared_ptr<const void> owner_;  // set when the values are referred to
    std::variant<std::span<const float>, std::span<const int8_t>, std::span<const uint8_t>,
                 std::span<const uint16_t>, std::span<const int16_t>, std::span<const uint32_t>>
        referred_;
    int scale_ = 1;
    bool band_ = false;
    uint8_t mask_ = 0xFF;
    float on_ = 0;
    float off_ = 0;
};

// A read-only look at the times or values of points, held as a plain array or as a series'
// PointTimes or PointValues.
template <class T, class Points>
class PointsView {
  public:
    PointsView(std::span<const T> plain) : plain_(plain) {}     // NOLINT: implicit
    PointsView(const std::vector<T>& plain) : plain_(plain) {}  // NOLINT: implicit
    PointsView(const Points& points) : points_(&points) {}      // NOLINT: implicit
    size_t size() const { return points_ ? points_->size() : plain_.size(); }
    T operator[](size_t i) const { return points_ ? (*points_)[i] : plain_[i]; }

  private:
    std::span<const T> plain_;
    const Points* points_ = nullptr;
};
using TimesView = PointsView<double, PointTimes>;
using ValuesView = PointsView<float, PointValues>;

struct ChartSeriesSpec {
    SeriesKind kind = SeriesKind::kLine;
    SeriesAxis axis = SeriesAxis::kLeft;
    std::string title;
    uint32_t colour = 0;
    bool active = true;  // shown; the legend's check box
    bool stairs = false;
    bool pointsShown = false;         // circles of kLinePointSize at every point of a line
    bool downTriangles = false;       // point marks drawn as downward triangles
    int markSize = 0;                 // point marks: 0 = the chart's own size
    PointTimes x;                     // sample time + kPointShift
    PointValues y;                    // the value as drawn (scaled, or a band height)
    std::vector<size_t> blackPoints;  // points drawn in black: a counter's drop to 0
    size_t size() const { return x.size(); }
};

// What the chart view keeps of each series, in creation order.
struct SeriesInfo {
    std::string title;
    std::string alias;
    int parameter =
        0;  // parameter number; for a virtual series 1 fuel and temperature, 2 passengers
    int sensorCode = 0;  // data code of the sensor (of the members for a virtual series)
    int scale = 1;       // a shown value divided by it is the real value
    bool visible = true;
    int maximum = 0;
    int minimum = 0;
    std::string unit;  // as the catalogue names it, untranslated; empty for counts and states
};

struct ChartRange {
    int top = 10;    // the chart maximum f: the largest of all maxima, at least 10
    int bottom = 0;  // the chart minimum m: the smallest minimum, 0 when none is negative
    int axisMinimum = -1;
    int bandOn = 12;         // height of an "on" band, above the data
    int bandOff = -1;        // height of an "off" band, below the data
    bool rightAxis = false;  // a series uses the temperature axis on the right
};

struct ChartSeriesSet {
    std::vector<ChartSeriesSpec> series;
    std::vector<SeriesInfo> infos;  // parallel to series
    ChartRange range;
};

// The maximum f, the minimum m and the heights that follow from them.
ChartRange MakeChartRange(int largestMaximum, int smallestMinimum);

// The whole factor a line of this maximum is drawn with: f / maximum (f / (maximum + 1) for a
// virtual parameter), 1 for a maximum of 0 and for anything below 2.
int LineScale(int chartTop, int maximum, bool isVirtual);

// " (x71)" after the title of a scaled line.
std::string ScaledTitle(const std::string& title, int scale);

// Real parameters first, in their order, then the virtual parameters on the chart whose combined
// series is not empty. `sensors` is indexed like the sensor list. With `sensorsOwner`, which
// keeps `sensors` alive, a line with a point at every sample refers to its sensor's array instead
// of holding a copy of it.
ChartSeriesSet BuildChartSeries(std::span<const ChartParameter> parameters,
                                std::span<const VirtualParameter> virtuals,
                                std::span<const SensorSeries> sensors, bool showPoints,
                                std::shared_ptr<const void> sensorsOwner = {});

struct AxisRange {
    double min = 0;
    double max = 0;
    bool set() const { return min != 0 || max != 0; }
    friend bool operator==(const AxisRange&, const AxisRange&) = default;
};

// The view of an object's chart as the chart view last showed it.
struct ChartView {
    AxisRange time;
    AxisRange value;
};

inline constexpr double kOneMinute = 0.000694444;

struct ChartAxes {
    AxisRange bottom;
    double bottomIncrement = kOneMinute;
    AxisRange left;
    AxisRange right{-50, 100};
    bool rightVisible = false;
    AxisRange defaultValue;  // where the chart view's zoom reset goes back to
};

// The period and the full value range, or with `keepZoom` the object's remembered ranges where it
// has them.
ChartAxes SetChartAxes(const ChartRange& range, const ReportPeriod& period,
                       const ChartView& remembered, bool keepZoom);

// ---- the axes ----

// A step of the time axis (in days) that leaves at least `minPixels` between two labels over
// `pixels` for a range `daysWidth` wide: 1, 2, 5, 10, 15, 30 minutes, 1, 2, 3, 6, 12 hours, 1, 2,
// 3 days, a week, two, 30 days or a year.
double TimeAxisStep(double daysWidth, double pixels, double minPixels);

// One label of the time axis: where, and what it says. The date is said once per day: on the
// first label and on the first of every new day ("13.12.2026\n00:00"); the labels between say only
// the time ("00:15"); with steps of a day or more each label is a date ("13.12.2026").
struct TimeLabel {
    double t = 0;
    std::string text;
};
// At most `maxLabels` labels, at the multiples of `step` within the range.
std::vector<TimeLabel> TimeAxisLabels(double from, double to, double step, int maxLabels = 400);

// A step of the value axis: 1, 2 or 5 times a power of ten, about `count` steps over a range
// `width` wide (1 for an empty range).
double ValueAxisStep(double width, int count);

}  // namespace tv::analysis
