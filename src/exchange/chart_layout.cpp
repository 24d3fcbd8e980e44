#include "exchange/chart_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tv::exchange {
namespace {

using analysis::AxisRange;
using analysis::SeriesAxis;
using analysis::SeriesKind;

constexpr analysis::Rgb kGrid{210, 210, 210};
constexpr analysis::Rgb kInk{0, 0, 0};
constexpr analysis::Rgb kPaper{255, 255, 255};
// The temperature axis's labels, °C.
constexpr double kRightStep = 25;
// The widest text a time label has on one of its lines.
constexpr std::string_view kWidestTimeText = "00.00.0000";

double Width(const AxisRange& r) {
    return r.max - r.min;
}

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

// A value of the value axis as its label says it: no "-0", no digits of rounding.
std::string ValueText(double v, double step) {
    if (std::abs(v) < step * 1e-9) v = 0;
    return fmt::format("{:.10g}", v);
}

std::vector<double> ValueTicks(const AxisRange& range, double step) {
    std::vector<double> ticks;
    if (!(Width(range) > 0) || !(step > 0)) return ticks;
    // Counted in steps, not added up: a value plus a small step can be the value again.
    const double first = std::ceil(range.min / step - 1e-9),
                 last = std::floor(range.max / step + 1e-9);
    for (double n = first; n <= last && n - first < 200; ++n) ticks.push_back(n * step);
    return ticks;
}

// Chart values to the pixels of the plot. A value far outside its axis is held a few plot
// heights away: its line still leaves the plot at the right slope's side, and no pixel overflows.
class Mapping {
  public:
    Mapping(const PrintRect& plot, AxisRange time, AxisRange value, std::optional<AxisRange> right)
        : plot_(plot), time_(time), value_(value), right_(right) {}

    bool valid() const { return Width(time_) > 0 && Width(value_) > 0; }
    int x(double t) const {
        const double px = plot_.left + (t - time_.min) / Width(time_) * plot_.width();
        return Round(
            std::clamp(px, plot_.left - 4.0 * plot_.width(), plot_.right + 4.0 * plot_.width()));
    }
    int y(double v, SeriesAxis axis = SeriesAxis::kLeft) const {
        const AxisRange& r =
            axis == SeriesAxis::kRight && right_ && Width(*right_) > 0 ? *right_ : value_;
        const double py = plot_.bottom - (v - r.min) / Width(r) * plot_.height();
        return Round(
            std::clamp(py, plot_.top - 4.0 * plot_.height(), plot_.bottom + 4.0 * plot_.height()));
    }

  private:
    PrintRect plot_;
    AxisRange time_, value_;
    std::optional<AxisRange> right_;
};

PrintLine Segment(PrintPoint from, PrintPoint to, analysis::Rgb colour, const PrintRect& clip) {
    return {{from, to}, colour, 1, clip};
}

void AddLine(const PrintSeries& s, const Mapping& map, const PrintRect& plot, int width,
             PrintPage& page) {
    PrintLine line{{}, s.colour, width, plot};
    const size_t n = std::min(s.x.size(), s.y.size());
    for (size_t i = 0; i < n; ++i) {
        const PrintPoint p{map.x(s.x[i]), map.y(s.y[i], s.axis)};
        // A step holds its value until the next point's time.
        if (s.stairs && !line.points.empty()) line.points.push_back({p.x, line.points.back().y});
        line.points.push_back(p);
    }
    if (line.points.size() >= 2) page.lines.push_back(std::move(line));
}

void AddMarks(const PrintSeries& s, const Mapping& map, const PrintRect& plot, int size,
              PrintPage& page) {
    const size_t n = std::min(s.x.size(), s.y.size());
    for (size_t i = 0; i < n; ++i) {
        const PrintPoint p{map.x(s.x[i]), map.y(s.y[i], s.axis)};
        if (p.x < plot.left || p.x > plot.right || p.y < plot.top || p.y > plot.bottom) continue;
        page.boxes.push_back(
            {{p.x - size / 2, p.y - size / 2, p.x - size / 2 + size, p.y - size / 2 + size},
             s.colour});
    }
}

// A band's steps filled from their height down to the bottom of the plot, each run of one
// height a box. Where bands overlap, the later covers the earlier: a strip of each band's own
// colour along the bottom of the plot, the `lane`th from below, tells which states are on.
void AddBand(const PrintSeries& s, const Mapping& map, const PrintRect& plot, int lane,
             int laneHeight, PrintPage& page, std::vector<PrintBox>& strips) {
    const size_t n = std::min(s.x.size(), s.y.size());
    const analysis::Rgb fill = BandColour(s.colour);
    const int laneBottom = plot.bottom - 1 - lane * laneHeight;
    size_t i = 0;
    while (i < n) {
        size_t j = i + 1;
        while (j < n && s.y[j] == s.y[i]) ++j;
        const int left = std::max(map.x(s.x[i]), plot.left + 1);
        const int right = std::min(j < n ? map.x(s.x[j]) : map.x(s.x[i]), plot.right - 1);
        const int top = std::max(map.y(s.y[i], s.axis), plot.top + 1);
        if (right > left && top < plot.bottom - 1) {
            page.boxes.push_back({{left, top, right, plot.bottom - 1}, fill, false});
            if (laneBottom - laneHeight > top)
                strips.push_back(
                    {{left, laneBottom - laneHeight, right, laneBottom}, s.colour, false});
        }
        i = j;
    }
}

}  // namespace

analysis::Rgb BandColour(analysis::Rgb c) {
    const auto mix = [](uint8_t ink, uint8_t paper) {
        return static_cast<uint8_t>(std::lround(0.3 * ink + 0.7 * paper));
    };
    return {mix(c.r, kPaper.r), mix(c.g, kPaper.g), mix(c.b, kPaper.b)};
}

ChartFrame LayOutChart(const PrintChart& chart, const PrintRect& area, int points,
                       TextMeasure& measure, PrintPage& page) {
    const int line = measure.lineHeight(points);
    const int gap = std::max(2, line / 3);

    // The legend: as many columns as its widest title allows, under the plot.
    int widest = 0;
    for (const PrintSeries& s : chart.series)
        widest = std::max(widest, measure.textWidth(s.title, points));
    const int mark = std::max(4, line * 2 / 3);
    const int entry = mark + gap + widest + 2 * gap;
    const int count = static_cast<int>(chart.series.size());
    const int columns = std::clamp(area.width() / std::max(1, entry), 1, std::max(1, count));
    const int rows = (count + columns - 1) / columns;
    const int rowHeight = line + gap / 2;
    const PrintRect legend{area.left, area.bottom - rows * rowHeight, area.right, area.bottom};

    // The plot between the value labels and the temperature axis, over the time labels.
    PrintRect plot;
    plot.top = area.top + (chart.right ? 2 * line : line / 2);
    plot.bottom = std::max(plot.top + 10, legend.top - gap - 2 * line - 2 * gap);
    const double valueStep = analysis::ValueAxisStep(
        Width(chart.value), std::max(2, plot.height() / std::max(1, 2 * line)));
    const std::vector<double> valueTicks = ValueTicks(chart.value, valueStep);
    int valueLabels = 0;
    for (double v : valueTicks)
        valueLabels = std::max(valueLabels, measure.textWidth(ValueText(v, valueStep), points));
    int rightLabels = 0;
    if (chart.right)
        for (double v : ValueTicks(*chart.right, kRightStep))
            rightLabels =
                std::max(rightLabels, measure.textWidth(ValueText(v, kRightStep), points));
    // A time label is centred on its moment: the first and the last stay within the area.
    const int timeText = measure.textWidth(kWidestTimeText, points);
    const int halfLabel = timeText / 2 + gap / 2;
    plot.left = area.left + std::max(valueLabels + gap, halfLabel);
    plot.right = area.right - std::max(chart.right ? rightLabels + 2 * gap : 0, halfLabel);
    plot.right = std::max(plot.left + 10, plot.right);
    page.boxes.push_back({plot, std::nullopt});

    const Mapping map(plot, chart.time, chart.value, chart.right);
    if (map.valid()) {
        // The states first, so that every line stays on top of them.
        // The strips after every fill, so that no later band covers an earlier one's strip.
        std::vector<PrintBox> strips;
        int lane = 0;
        for (const PrintSeries& s : chart.series)
            if (s.kind == SeriesKind::kBand)
                AddBand(s, map, plot, lane++, std::max(2, line / 4), page, strips);
        page.boxes.insert(page.boxes.end(), strips.begin(), strips.end());
        for (double v : valueTicks) {
            const int y = map.y(v);
            page.lines.push_back(Segment({plot.left, y}, {plot.right, y}, kGrid, plot));
            page.texts.push_back({{area.left, y - line / 2, plot.left - gap, y + line / 2 + 1},
                                  ValueText(v, valueStep),
                                  points,
                                  TextPlacement::kRightMiddle});
        }
        const double timeStep =
            analysis::TimeAxisStep(Width(chart.time), plot.width(), timeText + 2 * gap);
        for (const analysis::TimeLabel& label :
             analysis::TimeAxisLabels(chart.time.min, chart.time.max, timeStep)) {
            const int x = map.x(label.t);
            page.lines.push_back(Segment({x, plot.top}, {x, plot.bottom}, kGrid, plot));
            page.texts.push_back(
                {{x - halfLabel, plot.bottom + gap, x + halfLabel, plot.bottom + gap + 2 * line},
                 label.text,
                 points,
                 TextPlacement::kWrapped});
        }
        const int lineWidth = std::max(1, line / 12);
        for (const PrintSeries& s : chart.series) {
            if (s.kind == SeriesKind::kLine) AddLine(s, map, plot, lineWidth, page);
            if (s.kind == SeriesKind::kPoints) AddMarks(s, map, plot, mark, page);
        }
    }
    if (chart.right && Width(*chart.right) > 0) {
        const PrintRect whole{area.left, area.top, area.right, area.bottom};
        for (double v : ValueTicks(*chart.right, kRightStep)) {
            const int y = map.y(v, SeriesAxis::kRight);
            page.lines.push_back(Segment({plot.right, y}, {plot.right + gap, y}, kInk, whole));
            page.texts.push_back(
                {{plot.right + 2 * gap, y - line / 2, area.right, y + line / 2 + 1},
                 ValueText(v, kRightStep),
                 points,
                 TextPlacement::kLeftMiddle});
        }
        page.texts.push_back({{plot.right + 2 * gap, area.top, area.right, area.top + line},
                              "°C",
                              points,
                              TextPlacement::kLeftMiddle});
    }

    // A colour mark before each title, row by row.
    const int columnWidth = area.width() / columns;
    for (int i = 0; i < count; ++i) {
        const PrintSeries& s = chart.series[static_cast<size_t>(i)];
        const int x = legend.left + (i % columns) * columnWidth;
        const int y = legend.top + (i / columns) * rowHeight;
        const int markTop = y + (rowHeight - mark) / 2;
        page.boxes.push_back({{x, markTop, x + mark, markTop + mark}, s.colour});
        page.texts.push_back({{x + mark + gap, y, x + columnWidth, y + rowHeight},
                              s.title,
                              points,
                              TextPlacement::kLeftMiddle});
    }
    return {plot, legend};
}

}  // namespace tv::exchange
