#include "ui/grid_columns.h"

#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "window/layout.h"

namespace tv::ui {
namespace {

// A header label is never allowed more than this many letters on a line before it breaks.
constexpr int kLongestHeaderWord = 7;

QTextOption HeaderTextOption() {
    QTextOption o(Qt::AlignCenter);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

// The height of `text` wrapped as a header wraps it in `width` pixels.
int WrappedHeight(const QFont& font, const QString& text, qreal width) {
    QTextLayout layout(text, font);
    layout.setTextOption(HeaderTextOption());
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height));
}

// A horizontal header whose labels wrap at blanks and, where a word is wider than its column,
// inside the word, so that no label is ever cut.
class WrappingHeader : public QHeaderView {
  public:
    using QHeaderView::QHeaderView;

  protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logical;
        opt.text.clear();
        // The style leaves its own pen and clip behind.
        p->save();
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
        p->restore();
        const QString text = model()->headerData(logical, orientation()).toString();
        p->save();
        p->setPen(palette().color(QPalette::ButtonText));
        p->drawText(QRectF(rect).adjusted(2, 2, -2, -2), text, HeaderTextOption());
        p->restore();
    }
};

// What a cell and a header section need beside their text.
constexpr int kCellPadding = 8;
constexpr int kHeaderPadding = 6;

// How hard a column is squeezed: its cells on one line; its cells wrapped at their blanks; and
// also its header's words broken where they are longer than a few letters.
enum class Squeeze { kNone, kWrapCells, kBreakHeaderWords };

// What column `c` needs when squeezed so far.
int ContentWidth(const QTableWidget* grid, int c, Squeeze squeeze) {
    const bool wrapCells = squeeze != Squeeze::kNone;
    const QFontMetrics cells(grid->font());
    const QFontMetrics header(grid->horizontalHeader()->font());
    int width = 0;
    const int longestWord = squeeze == Squeeze::kBreakHeaderWords
                                ? header.averageCharWidth() * kLongestHeaderWord
                                : std::numeric_limits<int>::max();
    if (const QTableWidgetItem* h = grid->horizontalHeaderItem(c))
        for (const QString& word : h->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            width = std::max(
                width, std::min(header.horizontalAdvance(word), longestWord) + kHeaderPadding);
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->columnSpan(r, c) > 1) continue;  // a section title across the whole row
        // A control in the cell (a list to choose from, a button) needs its whole width.
        if (const QWidget* control = grid->cellWidget(r, c))
            width = std::max(width, control->sizeHint().width());
        const QTableWidgetItem* item = grid->item(r, c);
        if (!item) continue;
        for (const QString& part :
             item->text().split(wrapCells ? QRegularExpression(QStringLiteral("\\s+"))
                                          : QRegularExpression(QStringLiteral("\n")),
                                Qt::SkipEmptyParts))
            width = std::max(width, cells.horizontalAdvance(part) + kCellPadding);
    }
    return width;
}

int HeaderHeight(const QTableWidget* grid, std::span<const int> columns) {
    const QFont font = grid->horizontalHeader()->font();
    int height = QFontMetrics(font).height() + kHeaderPadding;
    for (int c : columns) {
        const QTableWidgetItem* h = grid->horizontalHeaderItem(c);
        if (!h) continue;
        const qreal w = std::max(10, grid->columnWidth(c) - 4);
        height = std::max(height, WrappedHeight(font, h->text(), w) + kHeaderPadding);
    }
    return height;
}

}  // namespace

void SetCellText(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column)) {
        if (item->text() != text) item->setText(text);
        return;
    }
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, column, item);
}

void WrapHeaders(QTableWidget* grid) {
    auto* header = new WrappingHeader(Qt::Horizontal, grid);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    grid->setHorizontalHeader(header);
}

void FitColumns(QTableWidget* grid, std::span<const int> columns, std::span<const double> shares,
                int minHeaderHeight) {
    // The viewport's width without a vertical scroll bar that may come and go with the rows.
    int available = grid->viewport()->width();
    if (!grid->verticalScrollBar()->isVisible())
        available -= grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    available = std::max(available, 50);
    // Every cell on one line where that fits; else the cells wrap at their blanks and the rows
    // grow to hold them; else the headers' long words break too.
    auto minimumsAt = [&](Squeeze s) {
        std::vector<int> m;
        for (int c : columns) m.push_back(ContentWidth(grid, c, s));
        return m;
    };
    auto sum = [](const std::vector<int>& m) {
        long total = 0;
        for (int v : m) total += v;
        return total;
    };
    std::vector<int> minimums = minimumsAt(Squeeze::kNone);
    const bool wrap = sum(minimums) > available;
    if (wrap) {
        minimums = minimumsAt(Squeeze::kWrapCells);
        if (sum(minimums) > available)
            minimums = window::SqueezeMinimums(available, minimums,
                                               minimumsAt(Squeeze::kBreakHeaderWords));
    }
    const std::vector<int> widths = window::ColumnWidths(available, shares, minimums);
    // Where everything fits, the last column also takes the room of a scroll bar that is not
    // there; where it does not, the grid scrolls rather than cut a column.
    long total = 0;
    for (int w : widths) total += w;
    grid->horizontalHeader()->setStretchLastSection(total <= available);
    grid->horizontalHeader()->setMinimumSectionSize(10);
    for (size_t i = 0; i < columns.size(); ++i) grid->setColumnWidth(columns[i], widths[i]);
    grid->horizontalHeader()->setFixedHeight(
        std::max(minHeaderHeight, HeaderHeight(grid, columns)));
    if (wrap || grid->property("rowsWrapped").toBool()) {
        grid->verticalHeader()->setMinimumSectionSize(grid->verticalHeader()->defaultSectionSize());
        grid->resizeRowsToContents();
    }
    grid->setProperty("rowsWrapped", wrap);
}

}  // namespace tv::ui
