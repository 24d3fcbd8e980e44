/*
 * Shows an object's report as tabs of read-only grids, or a centred note in their place when a
 * note is given. One grid exists for every report tab and is kept for the view's whole life.
 * refresh puts in the tabs that are visible, fills their rows from the tables, selects the
 * report's active tab without emitting tabChosen, and then refits the columns. Column widths
 * follow each tab's shares and are refit on every resize and every tab switch, including for grids
 * that are not on show.
 */
#include "ui/report_tabs_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

#include "ui/grid_columns.h"
#include "ui/grid_delegates.h"
#include "ui/qt_convert.h"
#include "window/report_view.h"

namespace tv::ui {
namespace {

using analysis::ReportTab;

constexpr int kRowHeight = 22;
constexpr int kHeaderHeight = 50;

}  // namespace

ReportTabsView::ReportTabsView(QWidget* parent) : QStackedWidget(parent) {
    tabs_ = new QTabWidget;
    tabs_->setUsesScrollButtons(true);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->tabBar()->setExpanding(false);
    allTabs_ = new QToolButton;
    allTabs_->setText(QStringLiteral("☰"));
    allTabs_->setToolTip(QTranslate("Все отчёты"));
    allTabs_->setPopupMode(QToolButton::InstantPopup);
    allTabsMenu_ = new QMenu(allTabs_);
    allTabs_->setMenu(allTabsMenu_);
    tabs_->setCornerWidget(allTabs_, Qt::TopRightCorner);
    // Rebuilt on each opening, so the menu always lists the current tabs with the shown one
    // checked.
    connect(allTabsMenu_, &QMenu::aboutToShow, this, [this] {
        allTabsMenu_->clear();
        for (int i = 0; i < tabs_->count(); ++i) {
            QAction* a = allTabsMenu_->addAction(tabs_->tabText(i));
            a->setCheckable(true);
            a->setChecked(i == tabs_->currentIndex());
            connect(a, &QAction::triggered, tabs_, [this, i] { tabs_->setCurrentIndex(i); });
        }
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // A page shown for the first time has only now the page's size.
        fitColumns();
        if (index >= 0 && static_cast<size_t>(index) < shown_.size() && !tabs_->signalsBlocked())
            emit tabChosen(shown_[static_cast<size_t>(index)]);
    });
    for (ReportTab tab : analysis::AllReportTabs()) {
        const auto& layout = analysis::TabLayout(tab);
        // Parented to the view, so a grid outlives its removal from the tab widget and is reused
        // when its tab returns.
        auto* grid = new QTableWidget(0, static_cast<int>(layout.headers.size()), this);
        grid->hide();
        WrapHeaders(grid);
        QStringList headers;
        for (auto h : layout.headers) headers << QTranslate(h);
        grid->setHorizontalHeaderLabels(headers);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        auto* delegate = new CentredDelegate(grid);
        // The drains' first row is their section title: it stays as it is when selected.
        delegate->setUnselectableFirstRow(tab == ReportTab::kDrains);
        grid->setItemDelegate(delegate);
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this, tab, grid](int r, int c) {
            // Grid row r is table row r + 1, because the table's row 0 holds the headers. Only
            // moment cells emit, carrying the cell's text.
            if (!window::IsMomentCell(tab, static_cast<size_t>(r) + 1, static_cast<size_t>(c)))
                return;
            if (const QTableWidgetItem* item = grid->item(r, c))
                emit momentDoubleClicked(item->text());
        });
        grids_[static_cast<size_t>(tab)] = grid;
    }
    note_ = new QLabel;
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    note_->setFrameShape(QFrame::StyledPanel);
    addWidget(tabs_);
    addWidget(note_);
}

QString ReportTabsView::noteText() const {
    return note_->text();
}

bool ReportTabsView::noteShown() const {
    return currentWidget() == note_;
}

void ReportTabsView::refresh(const report::ObjectReport& report, bool objectShown,
                          const QString& note) {
    const auto& tabs = report.tabs;
    showTabs(objectShown ? tabs.visibleTabs() : std::vector<ReportTab>{});
    for (ReportTab tab : shown_) fill(tab, tabs.table(tab));
    if (const auto active = tabs.active()) {
        const auto it = std::find(shown_.begin(), shown_.end(), *active);
        if (it != shown_.end()) {
            // With the tab widget blocked, selecting the active tab emits no tabChosen.
            QSignalBlocker block(tabs_);
            const int index = static_cast<int>(it - shown_.begin());
            // The bar scrolls a tab it brings into sight to the nearer edge; brought back from
            // the far end, the chosen tab stands first with the tabs after it in sight, rather
            // than last behind a cut one.
            QTabBar* bar = tabs_->tabBar();
            {
                QSignalBlocker quiet(bar);
                // Jumping to the last tab first makes the move to index come from the far end,
                // which scrolls the chosen tab into the position described above.
                bar->setCurrentIndex(bar->count() - 1);
            }
            tabs_->setCurrentIndex(index);
            bar->setCurrentIndex(index);
        }
    }
    note_->setText(note);
    // An empty note shows the tabs, and any other note replaces them.
    setCurrentWidget(note.isEmpty() ? static_cast<QWidget*>(tabs_) : note_);
    fitColumns();
}

void ReportTabsView::showTabs(const std::vector<ReportTab>& tabs) {
    // Only a changed list rebuilds the tabs, so refreshing with the same list keeps the bar as it
    // is.
    if (tabs == shown_) return;
    QSignalBlocker block(tabs_);
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        // removeTab leaves the page alive, so it is hidden and stays in grids_.
        page->hide();
    }
    shown_ = tabs;
    for (ReportTab tab : shown_) tabs_->addTab(grid(tab), Q(analysis::TabCaption(tab)));
}

void ReportTabsView::fill(ReportTab tab, const analysis::ReportTable& table) {
    QTableWidget* g = grid(tab);
    // Spans from an earlier fill would otherwise stay on rows that are no longer joined.
    g->clearSpans();
    // Row 0 of the table is the header row. A table with only headers gives 0 grid rows, and an
    // empty one gives −1, which max turns into 0.
    const int rows = static_cast<int>(table.rowCount()) - 1;
    g->setRowCount(std::max(0, rows));
    for (int r = 0; r < rows; ++r) {
        const analysis::ReportRow& row = table.row(static_cast<size_t>(r) + 1);
        const auto bg = analysis::ReportRowBackground(tab, static_cast<size_t>(r) + 1, row.colour);
        for (size_t c = 0; c < row.cells.size(); ++c) {
            SetCellText(g, r, static_cast<int>(c), Q(row.cells[c]));
            // A row without a colour gets an empty brush, which clears a colour left by an earlier
            // fill.
            g->item(r, static_cast<int>(c))->setBackground(bg ? QBrush(ToQColor(*bg)) : QBrush());
        }
        // A joined row becomes one cell spanning all of its columns. A single-cell row needs no
        // span.
        if (row.joined && row.cells.size() > 1)
            g->setSpan(r, 0, 1, static_cast<int>(row.cells.size()));
    }
}

void ReportTabsView::fitColumns() {
    const QWidget* page = tabs_->currentWidget();
    for (ReportTab tab : shown_) {
        QTableWidget* g = grid(tab);
        // Pages not yet laid out take the size of the one on show.
        if (page && g != page) g->resize(page->size());
        std::vector<int> columns(static_cast<size_t>(g->columnCount()));
        for (size_t c = 0; c < columns.size(); ++c) columns[c] = static_cast<int>(c);
        const std::vector<double> shares = analysis::ColumnShares(tab);
        ui::FitColumns(g, columns, shares, kHeaderHeight);
    }
}

void ReportTabsView::resizeEvent(QResizeEvent* e) {
    QStackedWidget::resizeEvent(e);
    fitColumns();
}

}  // namespace tv::ui
