#pragma once
// The chart under the report tabs, drawn with QPainter from the chart view model's series. The
// full series stay in the report; every drawing takes only the min/max-per-pixel-column thinning
// of the visible range, so that a year of minute samples zooms and scrolls at once. The widget
// knows only the chart view model: the mouse becomes its commands (wheel, drag, double click, a
// legend check), and what concerns more than the chart is asked of the window by a signal.
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/chart_series.h"
#include "window/chart_thinning.h"
#include "window/chart_view_model.h"

class QFrame;
class QLabel;
class QMenu;
class QAction;

namespace tv::ui {

using window::Range;
using window::ThinnedSeries;

class ChartWidget : public QWidget {
    Q_OBJECT
  public:
    explicit ChartWidget(window::ChartViewModel& chart, QWidget* parent = nullptr);

    // New series or new ranges: drawn afresh.
    void seriesChanged();
    void hideHint();
    bool hintVisible() const;
    QString hintText() const;

    // Where the plot is and how its pixels map to chart values.
    QRectF plotRect() const;
    double timeAt(double x) const;
    double valueAt(double y) const;
    QPointF pixelOf(double t, double v) const;
    // The legend's left edge while it is shown.
    std::optional<double> legendLeft() const;
    // The pixel rectangle of the legend's check box of data series k (0-based); empty while the
    // row is scrolled out of the legend.
    QRectF legendBox(size_t k) const;
    // The legend rows that fit, and the first one shown.
    size_t legendRowsShown() const;
    size_t legendFirst() const;

    // The thinned points drawn for data series k at the last drawing.
    const ThinnedSeries& drawn(size_t k) const;
    // How long the last drawing took, for the benchmark's log line.
    double lastPaintMs() const { return lastPaintMs_; }

  signals:
    // A legend check box changed the active state of a series.
    void legendToggled();
    void toggleLegendRequested();
    void togglePointsRequested();
    void takeMomentRequested(bool asStart);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void enterEvent(QEnterEvent*) override;

  private:
    void thin();
    void drawAxes(QPainter& p, const QRectF& plot);
    void drawSeries(QPainter& p, const QRectF& plot);
    // The pixel of point i of a series, on the axis the series uses.
    QPointF pointOf(const analysis::ChartSeriesSpec& s, const ThinnedSeries& d, size_t i,
                    const QRectF& plot) const;
    void drawBand(QPainter& p, const QRectF& plot, const analysis::ChartSeriesSpec& s,
                  const ThinnedSeries& d, int lane);
    void drawLine(QPainter& p, const QRectF& plot, const analysis::ChartSeriesSpec& s,
                  const ThinnedSeries& d);
    void drawMarks(QPainter& p, const QRectF& plot, const analysis::ChartSeriesSpec& s,
                   const ThinnedSeries& d);
    void drawMarker(QPainter& p);
    void drawLegend(QPainter& p);
    double legendWidth() const;
    void showHint(const QString& text, QPoint at);

    window::ChartViewModel& chart_;
    QFrame* hint_;
    QLabel* hintLabel_;
    QMenu* menu_;
    QAction* legendAction_;
    QAction* pointsAction_;
    QAction* startAction_;
    QAction* endAction_;
    QAction* wholeAction_;

    std::vector<ThinnedSeries> thinned_;
    bool thinnedValid_ = false;
    double thinnedFrom_ = 0, thinnedTo_ = 0;
    int thinnedColumns_ = 0;

    // Where the plot and the legend are, for the current size, legend and series.
    struct PlotLayout {
        bool valid = false;
        QSize size;
        bool legend = false;
        bool right = false;
        uint64_t generation = 0;
        QRectF plot;
        double legendWidth = 0;
    };
    void layOut() const;
    mutable PlotLayout layout_;
    uint64_t generation_ = 0;

    std::optional<QPointF> dragFrom_;
    double lastPaintMs_ = 0;
    size_t legendFirst_ = 0;  // the first legend row shown, as the wheel left it
};

}  // namespace tv::ui
