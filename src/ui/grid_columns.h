#pragma once
// Cells, headers and column widths of the window's grids: headers word-wrapped and as tall as
// their text needs, columns sized to the panel by their shares but never narrower than what
// they hold.
#include <QString>

#include <span>

class QTableWidget;

namespace tv::ui {

// Sets a cell's text, creating a plain, read-only item where there is none.
void SetCellText(QTableWidget* grid, int row, int column, const QString& text);

// Centred header labels wrapped between their words, never inside one.
void WrapHeaders(QTableWidget* grid);

// The shown columns `columns` take their `shares` of the grid's width (the last one the rest),
// none narrower than its widest cell (its longest word where the cells must wrap to fit) or the
// longest word of its header; then the header grows to the height its wrapped labels need, at
// least `minHeaderHeight`. Where the columns need more than the grid has, it scrolls.
void FitColumns(QTableWidget* grid, std::span<const int> columns, std::span<const double> shares,
                int minHeaderHeight = 0);

// The width the grid needs to show the columns `columns` whole, their cells wrapped at their
// blanks: their least widths, its frame and a vertical scroll bar.
int NeededWidth(const QTableWidget* grid, std::span<const int> columns);

}  // namespace tv::ui
