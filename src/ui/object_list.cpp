/*
 * A table widget showing the object list. It has eight columns, but only the name, the date of the
 * last data and the status are visible; the hidden columns carry the identifier text, channel,
 * spare value and period texts of each object. refresh rewrites every row from an ObjectListModel,
 * restores its selection and refits the visible columns. Clicks and keyboard moves emit
 * cellChosen, and hovering the status column records the hovered row for the grid delegate.
 */
#include "ui/object_list.h"

#include <QHeaderView>

#include <array>

#include "ui/grid_columns.h"
#include "ui/grid_delegates.h"
#include "ui/qt_convert.h"
#include "window/object_list_model.h"

namespace tv::ui {
namespace {

constexpr int kColumns = 8;
constexpr int kRowHeight = 22;

}  // namespace

ObjectList::ObjectList(QWidget* parent) : QTableWidget(0, kColumns, parent) {
    WrapHeaders(this);
    setHorizontalHeaderLabels({QTranslate("Имя объекта"),
                               {},
                               QTranslate("Актуальная дата считанных данных"),
                               QTranslate("Статус"),
                               {},
                               {},
                               {},
                               {}});
    // Columns 1 and 4 to 7 stay hidden; they only keep their texts in the cells.
    for (int c : {1, 4, 5, 6, 7}) setColumnHidden(c, true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setMouseTracking(true);
    // The delegate reads the hovered status row through this callback: 0 means none, otherwise the
    // row is 1-based.
    setItemDelegate(new ObjectGridDelegate(
        kStatusColumn, [this] { return hoveredStatusRow_; }, this));
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(this, &QTableWidget::cellClicked, this, &ObjectList::cellChosen);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        // Keyboard moves select too; a click on a status cell is handled by cellClicked.
        if (row >= 0 && column != kStatusColumn && !signalsBlocked()) emit cellChosen(row, column);
    });
    connect(this, &QTableWidget::cellEntered, this, [this](int row, int column) {
        // The row is stored plus one so that the first row is told apart from no hover; hovering
        // row 0 stores 1. Any other column stores 0.
        const int hovered = column == kStatusColumn ? row + 1 : 0;
        viewport()->setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Moving within the same status cell, or among non-status cells, repaints nothing.
        if (hovered == hoveredStatusRow_) return;
        hoveredStatusRow_ = hovered;
        viewport()->update();
    });
}

void ObjectList::refresh(const window::ObjectListModel& model) {
    const auto& objects = model.objects();
    const auto& rows = model.rows();
    // Signals stay blocked while rows are rewritten and reselected, so the refill does not emit
    // cellChosen back into the window.
    QSignalBlocker block(this);
    setRowCount(static_cast<int>(objects.size()));
    // rows is indexed with the same index as objects, so it must hold at least as many entries.
    for (size_t i = 0; i < objects.size(); ++i) {
        const int r = static_cast<int>(i);
        const auto& o = objects[i];
        SetCellText(this, r, 0, Q(o.Name));
        SetCellText(this, r, 1, Q(o.IdText));
        SetCellText(this, r, 2, Q(o.LastDataText));
        SetCellText(this, r, kStatusColumn, Q(rows[i].statusText));
        // The numeric status is stored under kStatusRole beside the status text.
        item(r, kStatusColumn)->setData(kStatusRole, rows[i].status);
        SetCellText(this, r, 4, QString::number(o.Channel));
        SetCellText(this, r, 5, Q(o.Spare));
        SetCellText(this, r, 6, Q(o.PeriodStartText));
        SetCellText(this, r, 7, Q(o.PeriodEndText));
    }
    // A negative selection clears the highlight instead of selecting a row.
    if (model.selected() >= 0)
        selectRow(model.selected());
    else
        clearSelection();
    fitColumns();
}

void ObjectList::fitColumns() {
    static constexpr std::array<int, 3> kShown = {0, 2, kStatusColumn};
    // The three visible columns share the width equally, a third each.
    static constexpr std::array<double, 3> kShares = {1.0 / 3, 1.0 / 3, 1.0 / 3};
    ui::FitColumns(this, kShown, kShares);
}

}  // namespace tv::ui
