/*
 * A panel with a clickable caption over a ten-column sensor table, of which only the number,
 * identifier and name columns are visible. refresh() rebuilds every row from the ReadingProgress
 * model and stores the alias and any progress bar in roles of the identifier cell for
 * SensorGridDelegate to read. It then colours the caption from the model's header bar, refits the
 * columns and repaints. neededWidth() reports the width of the visible columns plus the layout
 * margins.
 */
#include "ui/sensor_panel.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

#include "ui/grid_columns.h"
#include "ui/grid_delegates.h"
#include "ui/qt_convert.h"
#include "window/reading_progress.h"

namespace tv::ui {
namespace {

constexpr int kColumns = 10;
constexpr int kRowHeight = 22;
constexpr const char* kCaption = core::TranslateLater("Датчики на объекте");
// The columns shown: the number, the identifier and the name.
constexpr std::array<int, 3> kShown = {0, 1, 6};
// Width shares for the columns in kShown, in the same order, handed together with them to
// FitColumns; they add up to 1.
constexpr std::array<double, 3> kShares = {0.2, 0.4, 0.4};

}  // namespace

SensorPanel::SensorPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    caption_ = new ClickableLabel(QTranslate(kCaption));
    connect(caption_, &ClickableLabel::clicked, this, &SensorPanel::captionClicked);
    layout->addWidget(caption_);
    grid_ = new QTableWidget(0, kColumns);
    WrapHeaders(grid_);
    grid_->setHorizontalHeaderLabels({QTranslate("Номер датчика"),
                                      QTranslate("Идентификатор датчика"),
                                      {},
                                      {},
                                      {},
                                      {},
                                      QTranslate("Отображаемое имя"),
                                      {},
                                      {},
                                      {}});
    // Every column outside kShown is hidden, yet refresh still writes some of these cells, so they
    // hold values without being seen.
    for (int c : {2, 3, 4, 5, 7, 8, 9}) grid_->setColumnHidden(c, true);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Mouse tracking makes the viewport receive move events even when no button is pressed.
    grid_->setItemDelegate(new SensorGridDelegate(grid_));
    grid_->setMouseTracking(true);
    layout->addWidget(grid_);
}

void SensorPanel::refresh(const window::ReadingProgress& model) {
    const auto& sensors = model.sensors();
    // The row count follows the model on each refresh; surplus rows are dropped, and an empty
    // sensor list leaves the table with no rows while the caption is still updated.
    grid_->setRowCount(static_cast<int>(sensors.size()));
    for (size_t i = 0; i < sensors.size(); ++i) {
        const int r = static_cast<int>(i);
        const window::SensorRow& s = sensors[i];
        SetCellText(grid_, r, 0, Q(s.serialText));
        SetCellText(grid_, r, 1, Q(s.alias));
        SetCellText(grid_, r, 2, QString::number(s.code));
        SetCellText(grid_, r, 4, QString::number(s.serial));
        SetCellText(grid_, r, 5, Q(s.lastStatus));
        SetCellText(grid_, r, 6, Q(s.name));
        SetCellText(grid_, r, 9, Q(s.alias));
        // The identifier cell carries what the delegate reads by role: the alias to show and, when
        // the sensor has a bar, its text, range, position and colour.
        QTableWidgetItem* cell = grid_->item(r, 1);
        cell->setData(kAliasRole, Q(s.aliasShown));
        if (s.bar) {
            cell->setData(kBarRole, Q(s.bar->text));
            cell->setData(kBarRangeRole, s.bar->range);
            cell->setData(kBarPositionRole, s.bar->position);
            cell->setData(kBarColourRole, ToQColor(s.bar->colour));
        } else {
            // Only kBarRole is cleared for a sensor without a bar; the range, position and colour
            // of an earlier bar stay in the cell.
            cell->setData(kBarRole, QVariant());
        }
        // The hint shows the last status when it does not fit the cell.
        const bool wider = QFontMetrics(grid_->font()).horizontalAdvance(Q(s.lastStatus)) >
                           grid_->columnWidth(1) - 8;
        // wider compares the status text, measured in the grid's font, with column 1 minus 8
        // pixels; for example, 150 px of text in a 140 px column (limit 132) gives true.
        cell->setToolTip(Q(model.sensorHint(i, wider)));
    }
    // With a header bar, the caption shows its text and is filled with its colour; without one, it
    // shows the plain caption, with no fill and the panel's own window colour.
    const auto header = model.headerBar();
    caption_->setText(header ? Q(core::TranslateFormat("Датчики на объекте — {}", header->text))
                             : QTranslate(kCaption));
    QPalette pal = caption_->palette();
    pal.setColor(QPalette::Window,
                 header ? ToQColor(header->colour) : palette().color(QPalette::Window));
    caption_->setAutoFillBackground(header.has_value());
    caption_->setPalette(pal);
    fitColumns();
    grid_->viewport()->update();
}

void SensorPanel::fitColumns() {
    ui::FitColumns(grid_, kShown, kShares);
}

// The layout margins (2 + 2) are added to what NeededWidth reports for the shown columns.
int SensorPanel::neededWidth() const {
    const QMargins m = layout()->contentsMargins();
    return ui::NeededWidth(grid_, kShown) + m.left() + m.right();
}

}  // namespace tv::ui
