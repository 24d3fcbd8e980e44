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
// sensor shares one copy of them with the sensor's other such series; any other holds its own.
class PointTimes {
  public:
    PointTimes() = default;
    PointTimes(std::initializer_list<double> times) : own_(times) {}
    explicit PointTimes(std::vector<double> times) : own_(std::move(times)) {}
    explicit PointTimes(std::shared_ptr<const std::vector<double>> shared)
        : shared_(std::move(shared)) {}
    PointTimes& operator=(std::initializer_list<double> times) {
        shared_.reset();
        own_ = times;
        return *this;
    }

    std::span<const double> span() const {
        return shared_ ? std::span<const double>(*shared_) : std::span<const double>(own_);
    }
    operator std::span<const double>() const { return span(); }  // NOLINT: implicit, a view
    size_t size() const { return span().size(); }
    bool empty() const { return size() == 0; }
    double operator[](size_t i) const { return span()[i]; }
    double front() const { return span().front(); }
    double back() const { return span().back(); }
    const double* begin() const { return span().data(); }
    const double* end() const { return span().data() + size(); }
    bool shared() const { return shared_ != nullptr; }
    friend bool operator==(const PointTimes& a, const PointTimes& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    std::shared_ptr<const std::vector<double>> shared_;
    std::vector<double> own_;
};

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
    std::vector<float> y;             // the value as drawn (scaled, or a band height)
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
// series is not empty. `sensors` is indexed like the sensor list.
ChartSeriesSet BuildChartSeries(std::span<const ChartParameter> parameters,
                                std::span<const VirtualParameter> virtuals,
                                std::span<const SensorSeries> sensors, bool showPoints);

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

}  // namespace tv::analysis
