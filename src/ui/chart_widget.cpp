/*
 * Paints the chart view model's series with QPainter and turns mouse input into the model's
 * commands or into signals for the window. Two caches keep painting cheap. layout_ holds the plot
 * and legend geometry, keyed on size, legend, right axis and generation_. thinned_ holds the
 * per-column thinning, keyed on the time range and the plot width in pixels. seriesChanged bumps
 * generation_ and marks the thinning stale. paintEvent then lays out, thins, and draws the axes,
 * the clipped series and finally the legend over them, while legendFirst_ keeps the legend's
 * scroll position between wheel turns.
 */
#include "ui/chart_widget.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/datetime.h"
#include "ui/qt_convert.h"
#include "window/chart_view_model.h"

namespace tv::ui {

using namespace tv::window;
namespace {

// Vertical pitch of one legend row in pixels; kLegendBox is the side of its check box.
constexpr int kLegendRow = 18;
constexpr int kLegendBox = 11;
// The height of a band's own strip along the bottom of the plot.
constexpr int kBandLane = 5;

// The program's colours are Windows colour values: red in the low byte.
QColor ColourOf(uint32_t c) {
    // For example, 0x0000FF gives pure red and 0xFF0000 pure blue; the top byte is ignored.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

ChartWidget::ChartWidget(window::ChartViewModel& chart, QWidget* parent)
    : QWidget(parent), chart_(chart) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    setMinimumSize(200, 120);

    // The hint is a child frame painted over the plot in the tool-tip palette; it stays hidden
    // until showHint places it.
    hint_ = new QFrame(this);
    hint_->setFrameShape(QFrame::Box);
    hint_->setAutoFillBackground(true);
    QPalette pal = hint_->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    hint_->setPalette(pal);
    hintLabel_ = new QLabel(hint_);
    hintLabel_->setTextFormat(Qt::PlainText);
    hint_->hide();

    menu_ = new QMenu(this);
    legendAction_ = menu_->addAction(QTranslate("Отображать легенду"));
    legendAction_->setCheckable(true);
    pointsAction_ = menu_->addAction(QTranslate("Отображать точки"));
    pointsAction_->setCheckable(true);
    menu_->addSeparator();
    startAction_ = menu_->addAction(QTranslate("Задать как начальную дату"));
    endAction_ = menu_->addAction(QTranslate("Задать как конечную дату"));
    wholeAction_ = menu_->addAction(QTranslate("Весь диапазон данных"));
    connect(legendAction_, &QAction::triggered, this, [this] { emit toggleLegendRequested(); });
    connect(pointsAction_, &QAction::triggered, this, [this] { emit togglePointsRequested(); });
    connect(startAction_, &QAction::triggered, this, [this] { emit takeMomentRequested(true); });
    connect(endAction_, &QAction::triggered, this, [this] { emit takeMomentRequested(false); });
    // The model's ranges change here without seriesChanged, so the thinning is marked stale and
    // the widget repainted by hand.
    connect(wholeAction_, &QAction::triggered, this, [this] {
        chart_.showWholeRange();
        thinnedValid_ = false;
        update();
    });
}

// generation_ forces layOut to measure the legend titles again, and the thinning is dropped
// because the data may differ under an unchanged range.
void ChartWidget::seriesChanged() {
    thinnedValid_ = false;
    ++generation_;
    hideHint();
    update();
}

void ChartWidget::hideHint() {
    hint_->hide();
}
bool ChartWidget::hintVisible() const {
    return hint_->isVisible();
}
QString ChartWidget::hintText() const {
    return hintLabel_->text();
}

// Zero while the legend is hidden.
double ChartWidget::legendWidth() const {
    layOut();
    return layout_.legendWidth;
}

// The legend keeps 2% of the width from the right edge: width 1000 and legend 200 give a left edge
// of 780.
std::optional<double> ChartWidget::legendLeft() const {
    const double w = legendWidth();
    if (w <= 0) return std::nullopt;
    return width() - w - 0.02 * width();
}

QRectF ChartWidget::plotRect() const {
    layOut();
    return layout_.plot;
}

// Cached: recomputed only when the size, the legend flag, the right axis flag or the series
// generation differ from the last run.
void ChartWidget::layOut() const {
    // Every point drawn asks for the plot: it is worked out once per size, legend and series.
    const auto specs = chart_.series();
    const bool legend = chart_.legendShown();
    const bool right = chart_.rightAxisVisible();
    if (layout_.valid && layout_.size == size() && layout_.legend == legend &&
        layout_.right == right && layout_.generation == generation_)
        return;
    const QFontMetrics fm(font());
    double legendWidth = 0;
    // The legend is as wide as its widest title plus the box and 30 pixels of padding, but never
    // more than 40% of the widget.
    if (legend) {
        int widest = 0;
        for (size_t k = 0; k < specs.size(); ++k)
            widest = std::max(widest, fm.horizontalAdvance(Q(chart_.legendTitle(k))));
        legendWidth = std::min<double>(widest + kLegendBox + 30, width() * 0.4);
    }
    // Room for value labels as wide as "-00000"; the bottom margin uses the width of "00.00.0000"
    // because the time labels stand turned a quarter.
    const double left = 0.02 * width() + fm.horizontalAdvance(QStringLiteral("-00000")) + 8;
    // The right axis's labels stand between the plot and the legend, never under it.
    const double rightLabels = right ? fm.horizontalAdvance(QStringLiteral("-000")) + 8 : 0;
    double rightEdge = width() - 0.02 * width() - rightLabels;
    if (legendWidth > 0)
        rightEdge = std::min(rightEdge, width() - legendWidth - 0.02 * width() - 8 - rightLabels);
    const double top = 0.03 * height();
    const double bottom =
        height() - 0.03 * height() - fm.horizontalAdvance(QStringLiteral("00.00.0000")) - 8;
    // The plot is kept at least 10 pixels wide and tall, so the pixel mappings below never divide
    // by zero.
    layout_.plot = QRectF(QPointF(left, top),
                          QPointF(std::max(left + 10, rightEdge), std::max(top + 10, bottom)));
    layout_.legendWidth = legendWidth;
    layout_.size = size();
    layout_.legend = legend;
    layout_.right = right;
    layout_.generation = generation_;
    layout_.valid = true;
}

// Inverse of pixelOf along x: with the plot at left 50 and 500 wide and a time range of 0…1000, x
// = 300 gives 500.
double ChartWidget::timeAt(double x) const {
    const QRectF r = plotRect();
    const Range& t = chart_.time();
    return t.min + (x - r.left()) / r.width() * Width(t);
}

// Pixel y grows downward, so the value is measured up from the plot's bottom edge.
double ChartWidget::valueAt(double y) const {
    const QRectF r = plotRect();
    const Range& v = chart_.value();
    return v.min + (r.bottom() - y) / r.height() * Width(v);
}

// A zero-width range maps every point onto the plot's left or bottom edge rather than dividing by
// zero.
QPointF ChartWidget::pixelOf(double t, double v) const {
    const QRectF r = plotRect();
    const Range& tr = chart_.time();
    const Range& vr = chart_.value();
    const double x = Width(tr) > 0 ? r.left() + (t - tr.min) / Width(tr) * r.width() : r.left();
    const double y =
        Width(vr) > 0 ? r.bottom() - (v - vr.min) / Width(vr) * r.height() : r.bottom();
    return {x, y};
}

// The height less 3% top and bottom and 12 pixels of frame padding, in rows of 18; height 400
// gives 364 / 18, so 20 rows, never fewer than one.
size_t ChartWidget::legendRowsShown() const {
    const double room = height() - 2 * 0.03 * height() - 12;
    return static_cast<size_t>(std::max(1.0, std::floor(room / kLegendRow)));
}

size_t ChartWidget::legendFirst() const {
    // Rows that were removed, or a taller window: the last row stays in its place at the bottom.
    return window::ScrollLegendRows(legendFirst_, 0, chart_.series().size(), legendRowsShown());
}

// Rows start 6 pixels inside the frame, one kLegendRow apart, counted from the first row shown;
// hidden rows get a default rectangle.
QRectF ChartWidget::legendBox(size_t k) const {
    const auto legend = legendLeft();
    const size_t first = legendFirst();
    if (!legend || k < first || k >= first + legendRowsShown()) return {};
    return QRectF(*legend + 6, 0.03 * height() + 6 + static_cast<double>(k - first) * kLegendRow,
                  kLegendBox, kLegendBox);
}

// An index past the thinned series returns a shared empty series, so callers need no bounds check.
const ThinnedSeries& ChartWidget::drawn(size_t k) const {
    static const ThinnedSeries kEmpty;
    return k < thinned_.size() ? thinned_[k] : kEmpty;
}

// One column per plot pixel; the thinning is redone only when the series count, the time range or
// the column count changed or seriesChanged, resizeEvent or the whole-range action marked it
// stale.
void ChartWidget::thin() {
    const auto specs = chart_.series();
    const Range& t = chart_.time();
    const int columns = std::max(1, static_cast<int>(plotRect().width()));
    if (thinnedValid_ && thinned_.size() == specs.size() && thinnedFrom_ == t.min &&
        thinnedTo_ == t.max && thinnedColumns_ == columns)
        return;
    thinned_.resize(specs.size());
    for (size_t k = 0; k < specs.size(); ++k)
        ThinValuesToColumns(specs[k].x, specs[k].y, t.min, t.max, columns, thinned_[k]);
    thinnedFrom_ = t.min;
    thinnedTo_ = t.max;
    thinnedColumns_ = columns;
    thinnedValid_ = true;
}

// plotRect comes first because thin needs the plot width; series are clipped to the plot so lines
// beyond the range stay out of the margins, and the legend is drawn last to lie on top.
void ChartWidget::paintEvent(QPaintEvent*) {
    QElapsedTimer timer;
    timer.start();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRectF plot = plotRect();
    thin();
    drawAxes(p, plot);
    p.save();
    p.setClipRect(plot);
    drawSeries(p, plot);
    p.restore();
    drawLegend(p);
    lastPaintMs_ = static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void ChartWidget::drawAxes(QPainter& p, const QRectF& plot) {
    const Range& t = chart_.time();
    const Range& v = chart_.value();
    const QFontMetrics fm(font());
    p.setPen(QColor(220, 220, 220));
    // Value grid and labels.
    if (Width(v) > 0) {
        // Aims at one value label per 40 pixels of height, at least two; the loop draws no more
        // than 200 lines.
        const double step =
            analysis::ValueAxisStep(Width(v), std::max(2, static_cast<int>(plot.height() / 40)));
        // Counted in steps, not added up: zoomed in far enough, a value plus its step is the
        // value again.
        const double firstStep = std::ceil(v.min / step), lastStep = std::floor(v.max / step);
        for (double n = firstStep; n <= lastStep && n - firstStep < 200; ++n) {
            const double y = n * step;
            const double py = pixelOf(t.min, y).y();
            p.setPen(QColor(225, 225, 225));
            p.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
            p.setPen(Qt::black);
            const QString label = QString::number(y, 'g', 10);
            p.drawText(QRectF(0, py - fm.height() / 2.0, plot.left() - 5, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, label);
        }
    }
    // Time grid and labels turned a quarter and split over two lines.
    if (Width(t) > 0) {
        // Time labels are spaced by 2.4 font heights because each is two lines turned on its side.
        const double step = window::TimeAxisStep(Width(t), plot.width(), 2.4 * fm.height());
        for (const window::TimeLabel& label : window::TimeAxisLabels(t.min, t.max, step)) {
            const double px = pixelOf(label.t, v.min).x();
            p.setPen(QColor(225, 225, 225));
            p.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
            p.save();
            p.setPen(Qt::black);
            // After turning by -90 degrees, the text rectangle ends at the pivot, so right
            // alignment puts each label's end just under the plot and lets it run downward.
            p.translate(px, plot.bottom() + 4);
            p.rotate(-90);
            const double w = height() - plot.bottom() - 4;
            p.drawText(QRectF(-w, -fm.height(), w, 2 * fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, Q(label.text));
            p.restore();
        }
    }
    p.setPen(Qt::black);
    p.drawRect(plot);
    // The temperature axis on the right, −50 … 100 °C, without a grid.
    if (chart_.rightAxisVisible()) {
        const Range right = chart_.rightAxis();
        // Ticks every 25 units; a range of −50…100 gives seven: −50, −25, 0, 25, 50, 75 and 100.
        for (double y = right.min; y <= right.max; y += 25) {
            const double py = plot.bottom() - (y - right.min) / Width(right) * plot.height();
            p.drawLine(QPointF(plot.right(), py), QPointF(plot.right() + 3, py));
            p.drawText(QPointF(plot.right() + 5, py + fm.ascent() / 2.0), QString::number(y));
        }
    }
}

// Right-axis series keep the time position but take y from the right axis range; a zero-width
// right range leaves them on the left axis.
QPointF ChartWidget::pointOf(const analysis::ChartSeriesSpec& s, const ThinnedSeries& d, size_t i,
                             const QRectF& plot) const {
    QPointF pt = pixelOf(d.x[i], d.y[i]);
    const Range right = chart_.rightAxis();
    if (s.axis == analysis::SeriesAxis::kRight && Width(right) > 0)
        pt.setY(plot.bottom() - (d.y[i] - right.min) / Width(right) * plot.height());
    return pt;
}

// Both loops are bounded by specs and thinned_ alike; only active, non-empty bands take a lane
// number, so their strips stack without gaps.
void ChartWidget::drawSeries(QPainter& p, const QRectF& plot) {
    const auto specs = chart_.series();
    // The states first, in the order of the series, so that every line stays on top of them.
    int lane = 0;
    for (size_t k = 0; k < specs.size() && k < thinned_.size(); ++k)
        if (specs[k].kind == analysis::SeriesKind::kBand && specs[k].active &&
            !thinned_[k].x.empty())
            drawBand(p, plot, specs[k], thinned_[k], lane++);
    // Lines and marks follow in series order, so a later series draws over an earlier one; the
    // marker ends up above all of them.
    for (size_t k = 0; k < specs.size() && k < thinned_.size(); ++k) {
        const analysis::ChartSeriesSpec& s = specs[k];
        if (!s.active || thinned_[k].x.empty()) continue;
        if (s.kind == analysis::SeriesKind::kLine) drawLine(p, plot, s, thinned_[k]);
        if (s.kind == analysis::SeriesKind::kPoints) drawMarks(p, plot, s, thinned_[k]);
    }
    drawMarker(p);
}

// Adjacent points with the same value merge into one rectangle running from the first of them to
// the next point with a different value.
void ChartWidget::drawBand(QPainter& p, const QRectF& plot, const analysis::ChartSeriesSpec& s,
                           const ThinnedSeries& d, int lane) {
    // Steps filled down to the bottom of the plot, 70 % transparent, no outline. The steps are
    // filled opaque on a layer of their own and the layer is laid over the plot once: translucent
    // fills, one per step, cost the raster engine tens of milliseconds (a filled path of
    // thousands of steps, hundreds), and a band's own overlapping steps would darken.
    const QColor colour = ColourOf(s.colour);
    const QRect area = plot.toAlignedRect();
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter lp(&layer);
    const int bottom = area.height();
    // Where bands overlap their translucent colours mix; a strip of each band's own colour along
    // the bottom of the plot, one above the other, tells which states are on.
    const int laneTop = bottom - (lane + 1) * kBandLane;
    QVector<QRect> lanes;
    size_t i = 0;
    while (i < d.x.size()) {
        size_t j = i + 1;
        while (j < d.x.size() && d.y[j] == d.y[i]) ++j;
        const QPointF from = pointOf(s, d, i, plot);
        const int left = static_cast<int>(std::lround(from.x())) - area.left();
        // The final run has no later point to end at, so right equals left and nothing is filled
        // for it.
        const int right =
            static_cast<int>(std::lround(j < d.x.size() ? pointOf(s, d, j, plot).x() : from.x())) -
            area.left();
        // Tops above the plot are clamped to its top; a value at or below the bottom gives top ≥
        // bottom and no fill.
        const int top = std::max(static_cast<int>(std::lround(from.y())) - area.top(), 0);
        if (top < bottom && right > left) {
            lp.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), colour);
            // Lane 0 covers rows bottom−5 to bottom−2, four pixels with one left blank; lanes that
            // would start above the plot are dropped, as are steps that do not reach up into the
            // lane.
            if (laneTop > 0 && top < laneTop)
                lanes.push_back(
                    QRect(QPoint(left, laneTop), QPoint(right - 1, laneTop + kBandLane - 2)));
        }
        i = j;
    }
    lp.end();
    p.save();
    p.setOpacity(0.3);
    // The layer is blended once at 30% opacity, then the lane strips go on opaque so their colours
    // stay readable.
    p.drawImage(area.topLeft(), layer);
    p.setOpacity(1.0);
    for (const QRect& r : lanes) p.fillRect(r.translated(area.topLeft()), colour);
    p.restore();
}

void ChartWidget::drawMarks(QPainter& p, const QRectF& plot, const analysis::ChartSeriesSpec& s,
                            const ThinnedSeries& d) {
    const QColor colour = ColourOf(s.colour);
    // Marks default to 6 pixels; the darker pen outlines each one against its own fill.
    const double size = s.markSize > 0 ? s.markSize : 6;
    p.setPen(colour.darker());
    p.setBrush(colour);
    for (size_t i = 0; i < d.x.size(); ++i) {
        const QPointF pt = pointOf(s, d, i, plot);
        // The apex sits at y + size/2, which is below the point because pixel y grows downward.
        if (s.downTriangles) {
            const QPointF tri[3] = {{pt.x() - size / 2, pt.y() - size / 2},
                                    {pt.x() + size / 2, pt.y() - size / 2},
                                    {pt.x(), pt.y() + size / 2}};
            p.drawPolygon(tri, 3);
        } else {
            p.drawRect(QRectF(pt.x() - size / 2, pt.y() - size / 2, size, size));
        }
    }
    p.setBrush(Qt::NoBrush);
}

// For stairs each point is preceded by a corner at its x and the previous y: (0,10),(5,20) becomes
// (0,10),(5,10),(5,20), hence the doubled reservation.
void ChartWidget::drawLine(QPainter& p, const QRectF& plot, const analysis::ChartSeriesSpec& s,
                           const ThinnedSeries& d) {
    const QColor colour = ColourOf(s.colour);
    QVector<QPointF> line;
    line.reserve(static_cast<qsizetype>(d.x.size() * (s.stairs ? 2 : 1)));
    for (size_t i = 0; i < d.x.size(); ++i) {
        const QPointF pt = pointOf(s, d, i, plot);
        if (s.stairs && !line.isEmpty()) line.append(QPointF(pt.x(), line.back().y()));
        line.append(pt);
    }
    p.setPen(QPen(colour, 1));
    p.drawPolyline(line.constData(), static_cast<int>(line.size()));
    if (s.pointsShown) {
        p.setBrush(colour);
        // With stairs the dots fall on the corners as well as on the data points.
        for (const QPointF& pt : line) p.drawEllipse(pt, 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
    }
}

void ChartWidget::drawMarker(QPainter& p) {
    // A black vertical line two pixels wide.
    if (const auto& m = chart_.marker()) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(pixelOf(m->t, m->top), pixelOf(m->t, m->bottom));
    }
}

void ChartWidget::drawLegend(QPainter& p) {
    const auto legend = legendLeft();
    if (!legend) return;
    const auto specs = chart_.series();
    const QFontMetrics fm(font());
    const size_t first = legendFirst();
    // The inner min keeps the subtraction from wrapping when first lies past the series count; the
    // frame then grows 18 pixels per row under 12 pixels of padding.
    const size_t shown = std::min(specs.size() - std::min(first, specs.size()), legendRowsShown());
    const QRectF frame(*legend, 0.03 * height(), legendWidth(),
                       12 + static_cast<double>(shown) * kLegendRow);
    p.setPen(Qt::gray);
    p.setBrush(Qt::white);
    p.drawRect(frame);
    p.setBrush(Qt::NoBrush);
    // Rows above or below the frame: the wheel over the legend brings them in.
    const bool scrolls = first > 0 || first + shown < specs.size();
    const QRectF arrows(frame.right() - 14, frame.top() + 2, 12, frame.height() - 4);
    if (first > 0) p.drawText(arrows, Qt::AlignTop | Qt::AlignHCenter, QStringLiteral("▲"));
    if (first + shown < specs.size())
        p.drawText(arrows, Qt::AlignBottom | Qt::AlignHCenter, QStringLiteral("▼"));
    const double titleRoom = scrolls ? 34 : 20;  // beside the arrows when they are there
    for (size_t k = first; k < first + shown; ++k) {
        const QRectF box = legendBox(k);
        p.setPen(Qt::black);
        p.drawRect(box);
        // Active series get a tick drawn as two strokes inside the box.
        if (specs[k].active) {
            p.drawLine(box.topLeft() + QPointF(2, 5), box.topLeft() + QPointF(4.5, 8.5));
            p.drawLine(box.topLeft() + QPointF(4.5, 8.5), box.topLeft() + QPointF(9, 2));
        }
        p.fillRect(QRectF(box.right() + 4, box.top() + 2, 10, 7), ColourOf(specs[k].colour));
        // Titles are elided to the room left of the frame's right edge, 34 pixels when scroll
        // arrows need space, else 20.
        p.drawText(QPointF(box.right() + 18, box.bottom()),
                   fm.elidedText(Q(chart_.legendTitle(k)), Qt::ElideRight,
                                 static_cast<int>(frame.right() - box.right() - titleRoom)));
    }
}

// layOut notices the new size by itself; only the thinning needs to be marked stale.
void ChartWidget::resizeEvent(QResizeEvent*) {
    thinnedValid_ = false;
}

// The event is always accepted so the wheel never reaches a parent; only the sign of the delta
// counts, one step per event.
void ChartWidget::wheelEvent(QWheelEvent* e) {
    e->accept();
    if (!chart_.interactive()) return;
    hideHint();
    const int delta = e->angleDelta().y();
    if (delta == 0) return;
    const QPointF pos = e->position();
    const bool ctrl = e->modifiers().testFlag(Qt::ControlModifier);
    const auto legend = legendLeft();
    // Without Ctrl, the wheel over the legend scrolls it by one row, up for a positive delta; with
    // Ctrl it goes to the chart even there.
    if (!ctrl && legend && pos.x() >= *legend) {
        const size_t first = legendFirst();
        legendFirst_ = window::ScrollLegendRows(first, delta > 0 ? -1 : 1, chart_.series().size(),
                                                legendRowsShown());
        if (legendFirst_ != first) update();
        return;
    }
    if (chart_.wheel(delta > 0 ? 1 : -1, timeAt(pos.x()), valueAt(pos.y()), ctrl,
                     window::ChartViewModel::overLegend(pos.x(), legendLeft())))
        update();
}

// Legend boxes are tested first with 2 pixels of slack, so a click on a box toggles its series
// instead of starting a drag.
void ChartWidget::mousePressEvent(QMouseEvent* e) {
    hideHint();
    if (e->button() != Qt::LeftButton) return;
    for (size_t k = 0; k < chart_.series().size(); ++k) {
        if (legendBox(k).adjusted(-2, -2, 2, 2).contains(e->position())) {
            chart_.toggleSeries(k);
            emit legendToggled();
            update();
            return;
        }
    }
    if (plotRect().contains(e->position())) {
        dragFrom_ = e->position();
        setCursor(Qt::SizeAllCursor);
    }
}

// dragFrom_ moves with every event, so each step applies only the distance since the last one.
void ChartWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!dragFrom_ || !(e->buttons() & Qt::LeftButton)) return;
    const QRectF r = plotRect();
    const QPointF d = e->position() - *dragFrom_;
    dragFrom_ = e->position();
    Range t = chart_.time();
    Range v = chart_.value();
    // Content follows the mouse: with a 500-pixel plot over 1000 time units, a 50-pixel drag right
    // shifts the range 100 units earlier.
    const double dt = -d.x() / r.width() * Width(t);
    const double dv = d.y() / r.height() * Width(v);
    t.min += dt, t.max += dt;
    v.min += dv, v.max += dv;
    chart_.scrolled(t, v);
    update();
}

void ChartWidget::mouseReleaseEvent(QMouseEvent*) {
    dragFrom_.reset();
    unsetCursor();
}

// The model answers with a text for the clicked time, shown as the hint at the click; clicks over
// the legend are ignored.
void ChartWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    if (window::ChartViewModel::overLegend(pos.x(), legendLeft())) return;
    showHint(Q(chart_.doubleClick(timeAt(pos.x()))), pos.toPoint());
    update();
}

void ChartWidget::showHint(const QString& text, QPoint at) {
    hintLabel_->setText(text);
    hintLabel_->adjustSize();
    const QSize label = hintLabel_->size();
    // The panel adds 10 pixels around the label and sits 10 pixels right of the click.
    const QSize panel(label.width() + 20, label.height() + 20);
    hintLabel_->move(10, 10);
    int top = at.y();
    // When the panel would fall off the bottom it is lifted to end 10% of its height above the
    // edge: height 300, panel 80, click at 260 give top 212.
    if (top + panel.height() > height())
        top = height() - panel.height() - static_cast<int>(std::lround(0.1 * panel.height()));
    hint_->setGeometry(at.x() + 10, top, panel.width(), panel.height());
    hint_->show();
    hint_->raise();
}

void ChartWidget::contextMenuEvent(QContextMenuEvent* e) {
    hideHint();
    // The menu's states are read from the model on each opening; the legend item shows checked
    // only while there is data.
    legendAction_->setChecked(chart_.legendVisible() && !chart_.noData());
    pointsAction_->setChecked(chart_.pointsShown());
    startAction_->setEnabled(chart_.momentActionsEnabled());
    endAction_->setEnabled(chart_.momentActionsEnabled());
    menu_->popup(e->globalPos());
}

// Hovering gives the chart keyboard focus without a click.
void ChartWidget::enterEvent(QEnterEvent*) {
    setFocus();
}

}  // namespace tv::ui
