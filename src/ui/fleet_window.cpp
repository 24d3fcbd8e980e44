/*
 * Builds the fleet overview window and keeps it in step with its model. The model's onChanged
 * callback reruns refresh, which re-reads every enabled state, the progress and the status, and
 * refills the whole table. The period editors feed startPressed, header clicks sort inside the
 * model rather than the table, and a double click hands the row's object to openObject. Export and
 * print first ask the model to begin, which may decline, then run the main window's file dialog or
 * the print dialog. The UiCalls member is handed to the model and closed in the destructor.
 */
#include "ui/fleet_window.h"

#include <algorithm>

#include <QApplication>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/datetime.h"
#include "core/translation.h"
#include "ui/dialog_place.h"
#include "ui/print_dialog.h"
#include "ui/qt_convert.h"
#include "window/layout.h"

namespace tv::ui {

namespace {

// Numbers read from the right; the name, the date and the warnings from the left.
Qt::Alignment CellAlignment(size_t column) {
    // The cell's index is read as a FleetColumn, so the model's header order must follow that
    // enum.
    const auto c = static_cast<report::FleetColumn>(column);
    const bool text = c == report::FleetColumn::kName || c == report::FleetColumn::kNewest ||
                      c == report::FleetColumn::kWarnings;
    return Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight);
}

}  // namespace

FleetWindow::FleetWindow(const store::DataPaths& paths, const analysis::ReportPeriod& period,
                         int staleDays, core::Prompt& prompt, EditorFiles files,
                         core::SettingsFile& settings, QWidget* owner)
    // A window of its own, not one kept above the main window: an object opened from a row
    // shows in the main window, which comes to the front over the overview.
    : QDialog(nullptr),
      calls_(this),
      model_(paths, calls_),
      staleDays_(staleDays),
      prompt_(prompt),
      files_(std::move(files)),
      settings_(settings) {
    setWindowTitle(QTranslate("Сводка по автопарку"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The window deletes itself when closed, so nothing may keep a pointer to it past that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    from = new QDateTimeEdit(ToQt(period.from), this);
    to = new QDateTimeEdit(ToQt(period.to), this);
    for (QDateTimeEdit* e : {from, to}) {
        e->setDisplayFormat("dd.MM.yyyy HH:mm:ss");
        e->setCalendarPopup(true);
    }
    build = new QPushButton(QTranslate("Построить"), this);
    stop = new QPushButton(QTranslate("Остановить"), this);
    progress = new QProgressBar(this);
    exportButton = new QPushButton(QTranslate("Экспорт…"), this);
    auto* exportMenu = new QMenu(exportButton);
    exportExcel = exportMenu->addAction(Q(window::ExportMenuName(exchange::ExportTarget::kExcel)));
    exportCalc = exportMenu->addAction(Q(window::ExportMenuName(exchange::ExportTarget::kCalc)));
    exportButton->setMenu(exportMenu);
    printButton = new QPushButton(QTranslate("Печать…"), this);
    bar->addWidget(new QLabel(QTranslate("С"), this));
    bar->addWidget(from);
    bar->addWidget(new QLabel(QTranslate("по"), this));
    bar->addWidget(to);
    bar->addWidget(build);
    bar->addWidget(stop);
    bar->addStretch(1);
    layout->addLayout(bar);
    layout->addWidget(progress);

    table = new QTableWidget(this);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Only the indicator is shown. Sorting is left to the model, and fillTable sets the indicator
    // from it.
    table->horizontalHeader()->setSectionsClickable(true);
    table->horizontalHeader()->setSortIndicatorShown(true);
    layout->addWidget(table, 1);
    // The status and the output's buttons below the table: the period's row stays narrow enough
    // for a small screen, and a long status wraps rather than widening the window.
    auto* bottom = new QHBoxLayout;
    status = new QLabel(this);
    status->setWordWrap(true);
    // An ignored horizontal policy keeps the label's text from setting the window's minimum width.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(status, 1);
    bottom->addWidget(exportButton);
    bottom->addWidget(printButton);
    layout->addLayout(bottom);
    // This must run after the widgets are added, as it uses minimumSizeHint.
    fitToScreen(owner);

    model_.onChanged = [this] { refresh(); };
    connect(build, &QPushButton::clicked, this, [this] { startPressed(); });
    connect(stop, &QPushButton::clicked, this, [this] { model_.stop(); });
    connect(exportExcel, &QAction::triggered, this,
            [this] { exportPressed(exchange::ExportTarget::kExcel); });
    connect(exportCalc, &QAction::triggered, this,
            [this] { exportPressed(exchange::ExportTarget::kCalc); });
    connect(printButton, &QPushButton::clicked, this, [this] { printPressed(); });
    // The model reorders its rows, and the table shows the new order when it is next refilled.
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { model_.sortBy(static_cast<report::FleetColumn>(column)); });
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The table row is used as the model row. objectAt may give no object, and openObject may
        // be unset; either way nothing opens.
        const auto object = model_.objectAt(static_cast<size_t>(row));
        if (object && openObject) openObject(*object, model_.period());
    });
    // Refresh first, so the controls show the model's idle state; then the build starts at once.
    refresh();
    startPressed();
}

void FleetWindow::fitToScreen(QWidget* owner) {
    // As wide as the columns like, within the screen the main window is on, over its centre.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // Without any screen, a 1000 by 560 area at the origin is used.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1000, 560);
    // Room for the frame the window manager adds.
    constexpr int kFrame = 40;
    // On an 800 by 600 area this gives 760 by 500; on a 1366 by 400 area it gives 1000 by 320.
    const QSize size(std::min(1000, available.width() - kFrame),
                     std::min(500, available.height() - 2 * kFrame));
    // The layout's minimum size wins over that target, and the available size wins over both.
    resize(size.expandedTo(minimumSizeHint()).boundedTo(available.size()));
    QRect place(QPoint(), this->size());
    place.moveCenter(owner ? owner->frameGeometry().center() : available.center());
    // The left edge stays on the screen with half a frame spare on the right. For 760 pixels on an
    // 800-wide area at 0, it lies between 0 and 799 − 760 − 20 = 19. The std::max keeps clamp's
    // lower bound from exceeding the upper one when the window is wider than the room.
    place.moveLeft(
        std::clamp(place.left(), available.left(),
                   std::max(available.left(), available.right() - place.width() - kFrame / 2)));
    // The same is done for the top, leaving a whole frame below.
    place.moveTop(
        std::clamp(place.top(), available.top(),
                   std::max(available.top(), available.bottom() - place.height() - kFrame)));
    move(place.topLeft());
}

FleetWindow::~FleetWindow() {
    // Nothing the worker posts reaches the window from here on; the model ends its worker.
    model_.onChanged = nullptr;
    calls_.close();
}

void FleetWindow::startPressed() {
    const analysis::ReportPeriod period{FromQt(from->dateTime()), FromQt(to->dateTime())};
    // Equal times are refused as well as a reversed period.
    if (!(period.from < period.to)) {
        status->setText(QTranslate("начало периода должно быть раньше его конца"));
        return;
    }
    // The current time is passed along with staleDays for the model to judge stale sensors.
    model_.start(period, core::Now(), staleDays_);
}

void FleetWindow::exportPressed(exchange::ExportTarget target) {
    // No value means the model declined, and nothing more happens.
    const std::optional<window::ExportDialog> d = model_.startExport(target, prompt_);
    if (!d) return;
    // The first export opens in the home folder; later ones open where the last file was written.
    if (exportFolder_.isEmpty()) exportFolder_ = QDir::homePath();
    // The start path joins the folder and the name. A suggested name "fleet" with extension "xlsx"
    // gives "<folder>/fleet.xlsx".
    const std::filesystem::path chosen = files_.choose(
        this, Q(d->title), QDir(exportFolder_).filePath(Q(d->suggestedName + "." + d->extension)),
        Q(d->filter), true);
    if (chosen.empty()) return;
    // The export is finished when exportTo returns, so a wait cursor covers the call and is
    // restored right after.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const window::ExportOutcome done = model_.exportTo(target, chosen, prompt_);
    QApplication::restoreOverrideCursor();
    exportFolder_ = Q(done.file.parent_path().string());
    // When the outcome asks for it, the desktop opens the folder; a failure to open it is reported
    // through the prompt.
    if (done.openFolder && !QDesktopServices::openUrl(QUrl::fromLocalFile(exportFolder_)))
        window::FolderNotOpened(prompt_, done.file.parent_path());
}

void FleetWindow::printPressed() {
    std::optional<window::PrintedDocument> printed = model_.startPrint(prompt_);
    if (!printed) return;
    // A new dialog model is built on each press, reading the settings and the printers present
    // now.
    window::PrintDialogModel dialogModel(settings_, SystemPrinters());
    // The document is moved into the dialog and not kept here.
    PrintDialog dialog(dialogModel, std::move(*printed), files_, prompt_, this);
    KeepDialogPlace(dialog, &settings_, window::places::kPrintDialog);
    // The dialog is modal: the overview waits until it closes.
    dialog.exec();
}

void FleetWindow::refresh() {
    exportButton->setEnabled(model_.outputEnabled());
    printButton->setEnabled(model_.outputEnabled());
    build->setEnabled(model_.startEnabled());
    stop->setEnabled(model_.stopEnabled());
    from->setEnabled(model_.startEnabled());
    to->setEnabled(model_.startEnabled());
    progress->setVisible(model_.building());
    // When total is 0 the range is 0 to 0, which a QProgressBar shows as a busy indicator.
    progress->setRange(0, static_cast<int>(model_.total()));
    progress->setValue(static_cast<int>(model_.done()));
    status->setText(Q(model_.statusText()));
    fillTable();
}

void FleetWindow::fillTable() {
    const std::vector<std::string> headers = model_.headers();
    QStringList titles;
    for (const std::string& h : headers) titles << Q(h);
    const std::vector<std::string> totals = model_.totalTexts();
    const size_t rows = model_.rowCount();
    // Painting is paused while the items are replaced, so the table redraws only once.
    table->setUpdatesEnabled(false);
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(titles);
    // One extra row is added for the totals when the model gives any.
    table->setRowCount(static_cast<int>(rows + (totals.empty() ? 0 : 1)));
    const auto put = [this](size_t row, const std::vector<std::string>& cells, bool bold,
                            const QColor* background) {
        for (size_t c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(Q(cells[c]));
            item->setTextAlignment(CellAlignment(c));
            if (bold) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            if (background) item->setBackground(*background);
            // The table takes ownership of the item and deletes any item it replaces.
            table->setItem(static_cast<int>(row), static_cast<int>(c), item);
        }
    };
    // A row whose report failed in red, one with warnings in yellow.
    const QColor failed(255, 205, 205), warned(255, 240, 200);
    // A failed row is red even when it also has warnings.
    for (size_t r = 0; r < rows; ++r)
        put(r, model_.rowTexts(r), false,
            model_.rowFailed(r) ? &failed : (model_.rowWarned(r) ? &warned : nullptr));
    // The totals go in the row just after the objects, bold and without colour.
    if (!totals.empty()) put(rows, totals, true, nullptr);
    table->horizontalHeader()->setSortIndicator(
        static_cast<int>(model_.sortColumn()),
        model_.sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    table->resizeColumnsToContents();
    table->setUpdatesEnabled(true);
}

}  // namespace tv::ui
