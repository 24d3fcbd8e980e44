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
#include <vector>

#include "window/layout.h"

namespace tv::ui {
namespace {

// A header label wraps between its words only: a word is never broken.
QTextOption HeaderTextOption() {
    QTextOption o(Qt::AlignCenter);
    o.setWrapMode(QTextOption::WordWrap);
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

// A horizontal header whose labels wrap at blanks; its columns are never narrower than the
// longest word of their labels (FitColumns), so that no label is cut or broken inside a word.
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

// The width a header section needs for its longest word on a line of its own.
int HeaderWordsWidth(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        width = std::max(width, metrics.horizontalAdvance(word));
    // The label is drawn 2 pixels in from each side of its section (paintSection); the rest is
    // room for the text layout's rounding.
    return width + kHeaderPadding;
}

// How hard a column is squeezed: its cells on one line, or its cells wrapped at their blanks.
// Its header's words are never broken.
enum class Squeeze { kNone, kWrapCells };

// What column `c` needs when squeezed so far.
int ContentWidth(const QTableWidget* grid, int c, Squeeze squeeze) {
    const bool wrapCells = squeeze != Squeeze::kNone;
    const QFontMetrics cells(grid->font());
    int width = 0;
    if (const QTableWidgetItem* h = grid->horizontalHeaderItem(c))
        width = HeaderWordsWidth(grid->horizontalHeader()->font(), h->text());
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

namespace {

// The viewport's width less a vertical scroll bar that may come and go with the rows.
int ScrollBarRoom(const QTableWidget* grid) {
    return grid->verticalScrollBar()->isVisible()
               ? 0
               : grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

long Sum(const std::vector<int>& widths) {
    long total = 0;
    for (int w : widths) total += w;
    return total;
}

std::vector<int> MinimumsAt(const QTableWidget* grid, std::span<const int> columns, Squeeze s) {
    std::vector<int> m;
    for (int c : columns) m.push_back(ContentWidth(grid, c, s));
    return m;
}

}  // namespace

int NeededWidth(const QTableWidget* grid, std::span<const int> columns) {
    const long columnsWidth = Sum(MinimumsAt(grid, columns, Squeeze::kWrapCells));
    return static_cast<int>(columnsWidth) + 2 * grid->frameWidth() +
           grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void FitColumns(QTableWidget* grid, std::span<const int> columns, std::span<const double> shares,
                int minHeaderHeight) {
    const int available = std::max(grid->viewport()->width() - ScrollBarRoom(grid), 50);
    // Every cell on one line where that fits; else the cells wrap at their blanks and the rows
    // grow to hold them. A column is never narrower than the longest word of its header or of
    // its cells: where even that does not fit, the grid scrolls.
    std::vector<int> minimums = MinimumsAt(grid, columns, Squeeze::kNone);
    const bool wrap = Sum(minimums) > available;
    if (wrap) minimums = MinimumsAt(grid, columns, Squeeze::kWrapCells);
    const std::vector<int> widths = window::ColumnWidths(available, shares, minimums);
    // Where everything fits, the last column also takes the room of a scroll bar that is not
    // there; where it does not, the grid scrolls rather than cut a column.
    const long total = Sum(widths);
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
