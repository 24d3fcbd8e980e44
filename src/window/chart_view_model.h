#pragma once
// The rules of the chart under the report tabs, without the widget: the axis ranges and how the
// wheel, dragging, the legend's check boxes and the menu items change them, the marker line, and
// the value readout of a double click. The widget turns mouse positions into chart values and
// draws what this model holds.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/chart_series.h"
#include "core/datetime.h"
#include "exchange/print_layout.h"

namespace tv::window {

// ---- the axes ----

// The axes' steps and labels are the chart's own (analysis/chart_series.h).
using analysis::TimeAxisLabels;
using analysis::TimeAxisStep;
using analysis::TimeLabel;
using analysis::ValueAxisStep;

// ---- the legend ----

// The first legend row shown when only `visibleRows` of `rows` fit: moved by `step` rows (a wheel
// step over the legend, positive downwards) and kept so that the last row stays reachable and no
// empty rows are shown below it.
size_t ScrollLegendRows(size_t first, int step, size_t rows, size_t visibleRows);

// The axis ranges and the remembered view are the chart builder's own types.
using Range = analysis::AxisRange;
using ChartViewSlot = analysis::ChartView;

inline double Width(const Range& r) {
    return r.max - r.min;
}

// A sample is drawn this much after its time (57.2 seconds); a moment taken from a report cell is
// moved the same way so that the marker meets the drawn point.
inline constexpr double kMomentShift = 0.000662;

// What the readout needs of one data series.
struct ReadoutSeries {
    std::string title;
    int sensorKind = 0;  // data code of the sensor
    int parameter = 0;   // parameter number within the kind
    int scale = 1;
    bool visible = true;
    analysis::TimesView x;
    analysis::ValuesView y;
    std::string unit;  // as the catalogue names it; said after a value
};

// The point of a series that stands for moment t: 0 outside the series, else the point at t or
// the last one before it.
size_t ReadoutIndex(std::span<const double> x, double t);
// The same over the first n points of a series' times.
size_t ReadoutIndex(const analysis::TimesView& x, size_t n, double t);

// The line a series adds to the readout ("\nТопливо: 41.5"), empty when its kind shows none.
std::string ReadoutLine(const ReadoutSeries& s, double t);

// "Дата: dd.mm.yyyy hh:nn:ss" and the line of every visible series with two points or more.
std::string ReadoutText(std::span<const ReadoutSeries> series, double t);

// The vertical marker line: two points at t spanning the value axis and a little more.
struct Marker {
    double t = 0;
    double top = 0;
    double bottom = 0;
};

// A series as the legend rules see it: its scaled maximum and minimum and the legend's check.
struct LegendSeries {
    int maximum = 0;
    int minimum = 0;
    int scale = 1;
    bool active = true;
};

// The legend's title of a series: its title, with the sensor's name written once where the
// parameter's name is the sensor's name too ("Бак Бак (x1)" is shown as "Бак (x1)").
std::string LegendTitle(const analysis::SeriesInfo& info);

// The value range a reset goes back to, for the series as they are drawn: the assembly takes its
// minimum from the channels' minima before scaling, so a line scaled ×193 whose values reach −1
// would be drawn far below it. The minimum goes down to the lowest scaled value drawn on the
// left axis (plus a tenth, as the assembly leaves), and the "off" steps of the bands, which stand
// just below the minimum, follow it down so that they stay out of sight.
Range FitDrawnValues(analysis::ChartSeriesSet& set, Range assembled);

class ChartViewModel {
  public:
    // --- what is drawn ---
    // After the report assembly: the series (owned by the report; null for none), the ranges it
    // set, and the period the pickers show. The default value range fits the drawn values.
    void show(analysis::ChartSeriesSet* set, const analysis::ChartAxes& axes, Range period);
    // ClearChart: no marker, no clicked moment (the series are emptied by their owner).
    void clear();

    std::span<const analysis::ChartSeriesSpec> series() const;
    std::string legendTitle(size_t k) const;
    bool rightAxisVisible() const { return rightVisible_; }
    Range rightAxis() const { return right_; }
    bool anyActive() const;
    bool anyPoints() const;

    // The legend and points settings, whether any data is chosen for the chart, and whether
    // there are objects at all (the wheel does nothing without).
    bool legendVisible() const { return legendVisible_; }
    bool legendShown() const { return legendVisible_ && !series().empty(); }
    bool pointsShown() const { return pointsShown_; }
    bool noData() const { return noData_; }
    bool interactive() const { return interactive_; }
    void setOptions(bool legend, bool points) { legendVisible_ = legend, pointsShown_ = points; }
    void setNoData(bool none) { noData_ = none; }
    void setInteractive(bool on) { interactive_ = on; }

    // The ranges alone (the assembly's, or a test's).
    void setAxes(Range time, Range value, Range defaultValue, Range period);
    void setPeriod(Range period) { period_ = period; }

    const Range& time() const { return time_; }
    const Range& value() const { return value_; }
    const Range& defaultValue() const { return defaultValue_; }
    const Range& period() const { return period_; }
    const std::optional<Marker>& marker() const { return marker_; }
    double clickedMoment() const { return clicked_; }
    bool momentActionsEnabled() const { return clicked_ != 0; }
    int verticalSteps() const { return verticalSteps_; }

    // The view every drawing leaves behind; the main window keeps it per object.
    Range rememberedTime() const { return rememberedTime_; }
    Range rememberedValue() const { return rememberedValue_; }
    void remember();

    // --- commands ---
    // One wheel step at the chart position (t, v); step > 0 turned away from the user (zoom in).
    // ctrl: the left Ctrl key is down; overLegend: the pointer is over the legend, where steps
    // of the time axis are ignored. False when the step changed nothing.
    bool wheel(int step, double t, double v, bool ctrl, bool overLegend = false);

    // A drag step moved the axes to these ranges; the limits of the period and the default value
    // range are applied and the view is remembered.
    void scrolled(Range time, Range value);

    // A double click at moment t: marker, clicked moment; returns the hint text. Without series,
    // the shown ones are read.
    std::string doubleClick(double t, std::span<const ReadoutSeries> series);
    std::string doubleClick(double t);

    // A moment from a report cell: centres the time axis on it and marks it. False when nothing
    // is shown or the text is not a moment.
    bool showMoment(std::string_view text, bool anyActiveSeries);

    // A legend check box: series k is shown or hidden. False when there is no such series.
    bool toggleSeries(size_t k);

    // The legend's check boxes changed: the value axis fits the active series again.
    void fitActiveSeries(std::span<const LegendSeries> series);

    // "Весь диапазон данных".
    void showWholeRange();

    // Whether a point at chart x lies over the legend (wheel and double click ignore it there).
    static bool overLegend(double x, std::optional<double> legendLeft);

    // --- printing ---
    // The chart as the printed report shows it: the series ticked in the legend, titled as the
    // legend titles them with their unit, over the whole period and the full value range ("Весь
    // диапазон данных"), thinned to `columns` across. No series when none is ticked or drawn.
    exchange::PrintChart toPrint(int columns = kPrintColumns) const;
    static constexpr int kPrintColumns = 1200;

  private:
    void placeMarker(double t);

    analysis::ChartSeriesSet* set_ = nullptr;
    bool rightVisible_ = false;
    bool legendVisible_ = false;
    bool pointsShown_ = false;
    bool noData_ = true;
    bool interactive_ = true;

    Range time_, value_, right_{-50, 100};
    Range defaultValue_;
    Range period_;
    Range rememberedTime_, rememberedValue_;
    std::optional<Marker> marker_;
    double clicked_ = 0;
    int verticalSteps_ = 0;
};

}  // namespace tv::window
