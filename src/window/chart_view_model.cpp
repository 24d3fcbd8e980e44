/*
 * Holds the chart's axis state (time, value and right-axis ranges), the limits they fall back to
 * (the period and the default value range), and the remembered view. Wheel steps zoom by two
 * percent of an axis around the pointer. Drags are held at the limits. Most commands end in
 * remember(), so rememberedTime_/rememberedValue_ always follow the last change. show() or
 * setAxes() must set the ranges before any command uses them. Free functions build the
 * double-click readout and the legend titles. toPrint() thins each active series over the whole
 * period for printing.
 */
#include "window/chart_view_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include <fmt/format.h>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "core/translation.h"
#include "window/chart_thinning.h"
#include "window/period.h"

namespace tv::window {
namespace {

using core::Readout;

// Zooms `axis` out by q around v, but never past lo … hi.
void ZoomOut(Range& axis, double v, Range limits) {
    const double r = Width(axis);
    const double q = 0.02 * r;
    // Against a limit, the whole step q goes to the free end; with both ends at their limits the
    // axis snaps to the limits.
    const bool atLow = axis.min <= limits.min, atHigh = axis.max >= limits.max;
    if (atLow && atHigh) {
        axis = limits;
    } else if (atLow) {
        axis.min = limits.min;
        axis.max += q;
    } else if (atHigh) {
        axis.max = limits.max;
        axis.min -= q;
    } else {
        // The growth q is split so v keeps its place: axis 0…100, v = 25 gives max +1.5 and min
        // −0.5, so −0.5…101.5.
        axis.max += q * (axis.max - v) / r;
        axis.min -= q * (v - axis.min) / r;
    }
}

// The mirror of ZoomOut with no limit: axis 0…100, v = 25 becomes 0.5…98.5. wheel() has already
// refused a zero width, so r is never 0 here.
void ZoomIn(Range& axis, double v) {
    const double r = Width(axis);
    const double q = 0.02 * r;
    axis.max -= q * (axis.max - v) / r;
    axis.min += q * (v - axis.min) / r;
}

// A drag that reached a limit stops there: the far end goes back to where the view was.
void HoldAtLimits(Range& axis, Range limits, Range& remembered) {
    // Only one end is handled per call. A remembered end of exactly 0 counts as none, and the
    // dragged end is taken instead.
    if (axis.min <= limits.min) {
        if (remembered.max == 0) remembered.max = axis.max;
        axis.max = remembered.max;
        axis.min = limits.min;
    } else if (axis.max >= limits.max) {
        if (remembered.min == 0) remembered.min = axis.min;
        axis.min = remembered.min;
        axis.max = limits.max;
    }
}

}  // namespace

size_t ReadoutIndex(std::span<const double> x, double t) {
    return ReadoutIndex(analysis::TimesView(x), x.size(), t);
}

size_t ReadoutIndex(const analysis::TimesView& x, size_t n, double t) {
    n = std::min(n, x.size());
    // Fewer than two points, or t outside the first and last time, gives 0, the same as the first
    // point. The readout kinds below therefore read index 0 as "off".
    if (n < 2 || t < x[0] || t > x[n - 1]) return 0;
    // The last interval counts too: a moment between the last two points shows the one before it.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (x[i] == t) return i;
        if (x[i + 1] == t) return i + 1;
        if (x[i] <= t && t < x[i + 1]) return i;
    }
    return 0;
}

std::string ReadoutLine(const ReadoutSeries& s, double t) {
    const Readout kind = core::ReadoutOf(s.sensorKind, s.parameter);
    if (kind == Readout::kNone) return {};
    const size_t n = std::min(s.x.size(), s.y.size());
    const size_t i = ReadoutIndex(s.x, n, t);
    // ReadoutText only calls this with two points or more, so index 0 exists.
    double value = s.y[i];
    const int scale = std::max(1, s.scale);
    std::string text;
    switch (kind) {
        case Readout::kFuel:
            // Fuel is interpolated between point i and the next. With x 10, 20 and y 40, 50, t =
            // 15 gives share 0.5 and value 45, before division by the scale.
            if (i + 1 < n && value > 0 && s.x[i + 1] > s.x[i] && t > s.x[i]) {
                const double share = (t - s.x[i]) / (s.x[i + 1] - s.x[i]);
                value += (s.y[i + 1] - value) * share;
            }
            text = core::FormatQuantity(value / scale);
            break;
        case Readout::kInteger:
            // Rounded first, then integer division: 7.6 with scale 2 gives 8 / 2 = 4.
            text = std::to_string(std::lround(value) / scale);
            break;
        case Readout::kMoving:
            text = i == 0 || value <= 0 ? core::Translate("Стоянка") : core::Translate("Движение");
            break;
        case Readout::kPresent:
            text = i == 0 || value <= 0 ? core::Translate("Отсутсвует")
                                        : core::Translate("Присутствует");
            break;
        case Readout::kOnOff:
            text = i == 0 || value <= 0 ? core::Translate("Выключен") : core::Translate("Включен");
            break;
        case Readout::kNone:
            break;
    }
    // Only measured kinds carry a unit. The on/off texts stand alone.
    const bool measured = kind == Readout::kFuel || kind == Readout::kInteger;
    if (measured && !s.unit.empty()) text += " " + core::Translate(s.unit);
    return "\n" + s.title + ": " + text;
}

std::string ReadoutText(std::span<const ReadoutSeries> series, double t) {
    std::string text = core::TranslateFormat("Дата: {}", core::FormatDateTime(t)) + "\n";
    for (const ReadoutSeries& s : series)
        if (s.visible && std::min(s.x.size(), s.y.size()) >= 2) text += ReadoutLine(s, t);
    return text;
}

namespace {

// Alias "Бак", title "Бак Бак (x1)" gives "Бак (x1)". "Бак Бак" gives "Бак". "Бак Бак2" stays as
// it is, because its rest does not start with " (x".
std::string SensorNamedOnce(const analysis::SeriesInfo& info) {
    const std::string& title = info.title;
    if (info.alias.empty()) return title;
    const std::string twice = info.alias + " " + info.alias;
    if (title.rfind(twice, 0) != 0) return title;
    const std::string rest = title.substr(twice.size());
    if (!rest.empty() && rest.rfind(" (x", 0) != 0) return title;
    return info.alias + rest;
}

// A channel keeps the name the editor gave it, the catalogue's name of its parameter with the
// sensor in brackets ("Уровень топлива (000123)", "Сумма уровней топлива (Баки)"): the legend
// shows that name in the user's language. A name the user gave is shown as it is.
std::string CatalogueNameTranslated(const std::string& title, const analysis::SeriesInfo& info) {
    // The candidates are the parameter's catalogue name and every virtual line title. The first
    // one followed by " (" at the title's start is translated, and the bracket part is kept.
    std::vector<std::string> names = {core::ParameterName(info.sensorCode, info.parameter)};
    for (const int kind : core::VirtualMemberKinds())
        for (const core::VirtualLine& line : core::VirtualLines(kind)) names.push_back(line.title);
    for (const std::string& name : names)
        if (!name.empty() && title.rfind(name + " (", 0) == 0)
            return core::Translate(name) + title.substr(name.size());
    return title;
}

}  // namespace

std::string LegendTitle(const analysis::SeriesInfo& info) {
    return CatalogueNameTranslated(SensorNamedOnce(info), info);
}

Range FitDrawnValues(analysis::ChartSeriesSet& set, Range assembled) {
    // Starting at 0 means only negative drawn values can lower the floor. Bands and right-axis
    // lines are skipped.
    double lowest = 0;
    for (const auto& s : set.series) {
        if (s.kind == analysis::SeriesKind::kBand || s.axis != analysis::SeriesAxis::kLeft)
            continue;
        s.y.visit([&](const auto& y) {
            for (size_t i = 0; i < s.y.size(); ++i)
                lowest = std::min(lowest, static_cast<double>(y(i)));
        });
    }
    // Lowest −193 gives floor −212.3. That is returned only if it lies below the assembled
    // minimum.
    const double floor = lowest - 0.1 * std::abs(lowest);
    if (!(floor < assembled.min)) return assembled;
    // The bands' "off" height stood as far below the old minimum as it now stands below the new.
    const float oldOff = static_cast<float>(set.range.bandOff);
    // The new off height is floor − 20%: −212.3 gives −254.76. Band points equal to the old height
    // are moved to it, and the range stores it truncated to int.
    const float newOff = static_cast<float>(floor - 0.2 * std::abs(floor));
    for (auto& s : set.series)
        if (s.kind == analysis::SeriesKind::kBand) s.y.replace(oldOff, newOff);
    set.range.bandOff = static_cast<int>(newOff);
    return {floor, assembled.max};
}

void ChartViewModel::show(analysis::ChartSeriesSet* set, const analysis::ChartAxes& axes,
                          Range period) {
    set_ = set;
    rightVisible_ = axes.rightVisible;
    Range defaultValue = axes.defaultValue;
    Range value = axes.left;
    if (set) {
        defaultValue = FitDrawnValues(*set, axes.defaultValue);
        // The whole range was asked for (no remembered view): the fitted one.
        if (value == axes.defaultValue) value = defaultValue;
    }
    // setAxes resets right_ to −50…100, so the assembly's right axis is set after it.
    setAxes(axes.bottom, value, defaultValue, period);
    right_ = axes.right;
}

std::span<const analysis::ChartSeriesSpec> ChartViewModel::series() const {
    if (!set_) return {};
    return set_->series;
}

std::string ChartViewModel::legendTitle(size_t k) const {
    if (!set_) return {};
    // Series with an info get the rebuilt legend title. Otherwise the series' own title is used.
    if (k < set_->infos.size()) return LegendTitle(set_->infos[k]);
    return k < set_->series.size() ? set_->series[k].title : std::string();
}

bool ChartViewModel::anyActive() const {
    for (const auto& s : series())
        if (s.active) return true;
    return false;
}

bool ChartViewModel::anyPoints() const {
    for (const auto& s : series())
        if (!s.x.empty()) return true;
    return false;
}

bool ChartViewModel::toggleSeries(size_t k) {
    if (!set_ || k >= set_->series.size()) return false;
    set_->series[k].active = !set_->series[k].active;
    return true;
}

std::string ChartViewModel::doubleClick(double t) {
    std::vector<ReadoutSeries> shown;
    if (set_)
        for (size_t k = 0; k < set_->series.size() && k < set_->infos.size(); ++k) {
            const auto& s = set_->series[k];
            const auto& info = set_->infos[k];
            shown.push_back({LegendTitle(info), info.sensorCode, info.parameter, info.scale,
                             info.visible, s.x, s.y, info.unit});
        }
    return doubleClick(t, shown);
}

// The axes and the series pointer are kept.
void ChartViewModel::clear() {
    marker_.reset();
    clicked_ = 0;
    verticalSteps_ = 0;
}

void ChartViewModel::setAxes(Range time, Range value, Range defaultValue, Range period) {
    time_ = time;
    value_ = value;
    defaultValue_ = defaultValue;
    period_ = period;
    right_ = {-50, 100};
    remember();
}

void ChartViewModel::remember() {
    rememberedTime_ = time_;
    rememberedValue_ = value_;
}

bool ChartViewModel::overLegend(double x, std::optional<double> legendLeft) {
    // The legend's edge is moved left by 3.8% of its own position: a left of 1000 makes x > 962
    // count. Without a legend, nothing is over it.
    return legendLeft && x > *legendLeft - 0.038 * *legendLeft;
}

bool ChartViewModel::wheel(int step, double t, double v, bool ctrl, bool overLegend) {
    if (step == 0 || !interactive_) return false;
    const bool vertical = ctrl || verticalSteps_ > 0;
    if (!vertical && overLegend) return false;
    // A Ctrl step with the counter at 0 sets it to 2, so the next two steps without Ctrl stay
    // vertical (2→1, 1→0). The step after those is horizontal again.
    if (vertical) verticalSteps_ = verticalSteps_ == 0 ? 2 : verticalSteps_ - 1;
    Range& axis = vertical ? value_ : time_;
    // A zero or NaN width cannot be zoomed, since the zoom divides by it.
    if (!(Width(axis) > 0)) return false;
    const Range before = axis;
    // Zooming in has no limit. Zooming out is kept within the period for time and within the
    // default value range for values.
    if (step > 0)
        ZoomIn(axis, vertical ? v : t);
    else
        ZoomOut(axis, vertical ? v : t, vertical ? defaultValue_ : period_);
    // Remembered even when nothing moved.
    remember();
    return axis != before;
}

void ChartViewModel::scrolled(Range time, Range value) {
    time_ = time;
    value_ = value;
    // HoldAtLimits reads the view remembered at the previous drag step; only after that is it
    // replaced by the held range.
    HoldAtLimits(time_, period_, rememberedTime_);
    rememberedTime_ = time_;
    HoldAtLimits(value_, defaultValue_, rememberedValue_);
    right_ = {-50, 100};
    rememberedValue_ = value_;
}

void ChartViewModel::placeMarker(double t) {
    // Value axis 0…100 gives a marker from 120 down to 0. A minimum of −50 puts the bottom at −60.
    const double bottom = value_.min - 0.2 * std::abs(std::round(value_.min));
    marker_ = Marker{t, 1.2 * value_.max, bottom};
}

std::string ChartViewModel::doubleClick(double t, std::span<const ReadoutSeries> series) {
    const std::string text = ReadoutText(series, t);
    placeMarker(t);
    clicked_ = t;
    return text;
}

bool ChartViewModel::showMoment(std::string_view text, bool anyActiveSeries) {
    if (!anyActiveSeries) return false;
    const auto moment = ParsePeriodText(text);
    if (!moment) return false;
    // Shifted like the drawn samples. The time axis keeps its width and is centred on t.
    const double t = *moment + kMomentShift;
    const double w = Width(time_);
    time_ = {t - w / 2, t + w / 2};
    placeMarker(t);
    remember();
    return true;
}

void ChartViewModel::fitActiveSeries(std::span<const LegendSeries> series) {
    // Starting at 10 and 0 keeps 0…10 inside the axis. An active maximum of 50 with scale 2 gives
    // 0…110; a minimum of −5 with scale 2 gives −11.
    long long top = 10, bottom = 0;
    for (const LegendSeries& s : series) {
        if (!s.active) continue;
        top = std::max(top, static_cast<long long>(s.maximum) * s.scale);
        bottom = std::min(bottom, static_cast<long long>(s.minimum) * s.scale);
    }
    value_ = {bottom - 0.1 * std::llabs(bottom), top + 0.1 * top};
    marker_.reset();
    remember();
}

void ChartViewModel::showWholeRange() {
    time_ = period_;
    value_ = defaultValue_;
    remember();
}

exchange::PrintChart ChartViewModel::toPrint(int columns) const {
    exchange::PrintChart chart;
    // Printing always uses the whole period and the default value range, not the current zoom.
    chart.time = period_;
    chart.value = defaultValue_;
    if (!set_) return chart;
    // The degrees' axis only beside a degrees' line that is printed.
    const bool rightLine = std::any_of(set_->series.begin(), set_->series.end(), [](const auto& s) {
        return s.active && !s.x.empty() && s.axis == analysis::SeriesAxis::kRight;
    });
    if (rightVisible_ && rightLine) chart.right = right_;
    ThinnedSeries thinned;
    for (size_t k = 0; k < set_->series.size(); ++k) {
        const analysis::ChartSeriesSpec& s = set_->series[k];
        if (!s.active || s.x.empty()) continue;
        std::string title = legendTitle(k);
        if (k < set_->infos.size() && !set_->infos[k].unit.empty())
            title += ", " + core::Translate(set_->infos[k].unit);
        // Each series is thinned over the whole period. Its vectors are moved into the print
        // series, and clear() readies the buffer for the next one.
        ThinValuesToColumns(s.x, s.y, period_.min, period_.max, columns, thinned);
        // The program's colours are Windows colour values: red in the low byte.
        const analysis::Rgb colour{static_cast<uint8_t>(s.colour & 0xFF),
                                   static_cast<uint8_t>((s.colour >> 8) & 0xFF),
                                   static_cast<uint8_t>((s.colour >> 16) & 0xFF)};
        chart.series.push_back({std::move(title), colour, s.kind, s.axis, s.stairs,
                                std::move(thinned.x),
                                std::vector<float>(thinned.y.begin(), thinned.y.end())});
        thinned.clear();
    }
    return chart;
}

size_t ScrollLegendRows(size_t first, int step, size_t rows, size_t visibleRows) {
    // Rows 10 with 4 visible gives last 6. First 5 with step 3 is clamped to 6, and first 1 with
    // step −3 to 0. When all rows fit, the first row is always 0.
    const size_t last = rows > visibleRows ? rows - visibleRows : 0;
    const long long moved = static_cast<long long>(first) + step;
    return static_cast<size_t>(std::clamp<long long>(moved, 0, static_cast<long long>(last)));
}

}  // namespace tv::window
