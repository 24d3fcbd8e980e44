#include "ui/main_window.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "core/journal.h"
#include "core/version.h"
#include "store/objects.h"
#include "ui/chart_widget.h"
#include "ui/grid_delegates.h"
#include "ui/report_view.h"

namespace tv::ui {
namespace {

using analysis::ReportTab;

constexpr int kObjectColumns = 8;
constexpr int kStatusColumn = 3;
constexpr int kSensorColumns = 10;
constexpr int kRowHeight = 22;

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QDateTime ToQt(core::DateTime t) {
    const auto f = core::DecodeDateTime(t);
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
}

core::DateTime FromQt(const QDateTime& q) {
    const QDate d = q.date();
    const QTime t = q.time();
    return core::EncodeDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0})
        .value_or(0.0);
}

QColor ToQt(reading::Rgb c) {
    return QColor(c.r, c.g, c.b);
}
QColor ToQt(analysis::Rgb c) {
    return QColor(c.r, c.g, c.b);
}

QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

void SetText(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column)) {
        if (item->text() != text) item->setText(text);
    } else {
        grid->setItem(row, column, Item(text));
    }
}

// The tray's and the window's icon: a fuel drop, drawn rather than shipped.
QIcon ProgramIcon() {
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(30, 110, 200));
    p.setPen(Qt::NoPen);
    QPainterPath drop;
    drop.moveTo(16, 2);
    drop.cubicTo(16, 2, 4, 16, 4, 21);
    drop.arcTo(4, 9, 24, 22, 180, 180);
    drop.cubicTo(28, 16, 16, 2, 16, 2);
    p.drawPath(drop);
    return QIcon(pix);
}

}  // namespace

QString MainWindowCaption() {
    return QStringLiteral("Tankview v.") + QString::fromStdString(core::ProgramVersion());
}

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      boxes_(this),
      prompt_(options_.prompt ? *options_.prompt : boxes_),
      model_(store::DataPaths{options_.programFolder}, prompt_, *this),
      calls_(this) {
    setWindowTitle(MainWindowCaption());
    setWindowIcon(ProgramIcon());
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    resize(800, 600);
    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildPanels();
    BuildTray();

    searchTimer_ = new QTimer(this);
    searchTimer_->setInterval(1000);
    connect(searchTimer_, &QTimer::timeout, this, [this] {
        model_.AdvanceSearchAnimation();
        RefreshSensors();
    });
    radio::ReaderObserver& readerObserver = *this;
    reading::ReadingObserver& readingObserver = *this;
    reading::ReadingHost& readingHost = *this;
    scan_ = std::make_unique<radio::ReaderScan>(link_, readerObserver, options_.ports);
    reading_ = std::make_unique<reading::ReadingController>(link_, readingObserver, readingHost,
                                                            scan_.get());
}

MainWindow::~MainWindow() {
    // However the window ends, no worker may outlive it or wait for it.
    calls_.Close();
    if (scan_) scan_->Stop();
    if (reading_ && reading_->Running()) reading_->StopReading();
    reading_.reset();
    scan_.reset();
}

QLabel* MainWindow::readerLabel() const {
    return readerLabel_;
}
bool MainWindow::readingRunning() const {
    return reading_ && reading_->Running();
}

QTableWidget* MainWindow::reportGrid(ReportTab tab) const {
    return grids_[static_cast<size_t>(tab)];
}

// --- building ---

void MainWindow::BuildActions() {
    QStyle* s = style();
    auto make = [this](const QIcon& icon, const char* text) {
        auto* a = new QAction(icon, QString::fromUtf8(text), this);
        a->setToolTip(QString::fromUtf8(text));
        return a;
    };
    add_ = make(s->standardIcon(QStyle::SP_FileDialogNewFolder), "Добавить объект");
    delete_ = make(s->standardIcon(QStyle::SP_TrashIcon), "Удалить объект");
    edit_ = make(s->standardIcon(QStyle::SP_FileDialogDetailedView), "Редактировать объект");
    settings_ = make(s->standardIcon(QStyle::SP_ComputerIcon), "Общие настройки");
    readOne_ = make(s->standardIcon(QStyle::SP_ArrowDown), "Считать с выбранного объекта");
    readAll_ = make(s->standardIcon(QStyle::SP_BrowserReload), "Считать со всех объектов");
    exit_ = make(s->standardIcon(QStyle::SP_DialogCloseButton), "Выход");

    connect(add_, &QAction::triggered, this, [this] {
        model_.RestoreSensorNames();
        RefreshSensors();
        AdminThenNotYet(AdminAction::kObjects, "Добавление объекта");
    });
    connect(edit_, &QAction::triggered, this, [this] {
        model_.RestoreSensorNames();
        RefreshSensors();
        AdminThenNotYet(AdminAction::kObjects, "Редактирование объекта");
    });
    connect(delete_, &QAction::triggered, this, &MainWindow::DeletePressed);
    connect(settings_, &QAction::triggered, this, [this] {
        model_.RestoreSensorNames();
        RefreshSensors();
        AdminThenNotYet(AdminAction::kSettings, "Общие настройки");
    });
    connect(readOne_, &QAction::triggered, this, [this] { ReadPressed(false); });
    connect(readAll_, &QAction::triggered, this, [this] { ReadPressed(true); });
    connect(exit_, &QAction::triggered, this, &QWidget::close);

    exportExcel_ = make({}, "MicrosoftOffice Excel");
    exportCalc_ = make({}, "OpenOffice Calc");
    print_ = make({}, "Печать отчёта      Ctrl+P");
    print_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    journal_ = make({}, "Журнал");
    import_ = make({}, "Импорт данных");
    backup_ = make({}, "Резервное копирование");
    legendMenu_ = make({}, "Отображать легенду");
    legendMenu_->setCheckable(true);
    pointsMenu_ = make({}, "Отображать точки");
    pointsMenu_->setCheckable(true);
    help_ = make({}, "Помощь                                    F1");
    help_->setShortcut(QKeySequence(Qt::Key_F1));
    about_ = make({}, "О программе");
    update_ = make({}, "Проверить обновления");
    connect(exportExcel_, &QAction::triggered, this,
            [this] { NotYetAvailable("Экспорт отчетов"); });
    connect(exportCalc_, &QAction::triggered, this, [this] { NotYetAvailable("Экспорт отчетов"); });
    connect(print_, &QAction::triggered, this, &MainWindow::PrintPressed);
    connect(journal_, &QAction::triggered, this, [this] { NotYetAvailable("Журнал"); });
    connect(import_, &QAction::triggered, this, [this] { NotYetAvailable("Импорт данных"); });
    connect(backup_, &QAction::triggered, this,
            [this] { NotYetAvailable("Резервное копирование"); });
    connect(legendMenu_, &QAction::triggered, this, &MainWindow::ToggleLegend);
    connect(pointsMenu_, &QAction::triggered, this, &MainWindow::TogglePoints);
    connect(help_, &QAction::triggered, this, [this] {
        if (const auto file = model_.HelpFile())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file->string())));
    });
    connect(about_, &QAction::triggered, this, &MainWindow::ShowAbout);
    connect(update_, &QAction::triggered, this, [this] { NotYetAvailable("Проверка обновлений"); });

    objectAdd_ = make({}, "Добавить");
    objectDelete_ = make({}, "Удалить");
    objectEdit_ = make({}, "Редактировать");
    connect(objectAdd_, &QAction::triggered, add_, &QAction::trigger);
    connect(objectDelete_, &QAction::triggered, delete_, &QAction::trigger);
    connect(objectEdit_, &QAction::triggered, edit_, &QAction::trigger);
}

void MainWindow::BuildMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("Файл"));
    QMenu* exportMenu = fileMenu_->addMenu(QStringLiteral("Экспорт отчетов"));
    exportMenu->addAction(exportExcel_);
    exportMenu->addAction(exportCalc_);
    fileMenu_->addAction(print_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(exit_);
    toolsMenu_ = menuBar()->addMenu(QStringLiteral("Инструменты"));
    QAction* settingsItem = toolsMenu_->addAction(QStringLiteral("Настройки"));
    connect(settingsItem, &QAction::triggered, settings_, &QAction::trigger);
    toolsMenu_->addAction(journal_);
    toolsMenu_->addAction(import_);
    toolsMenu_->addAction(backup_);
    chartMenu_ = menuBar()->addMenu(QStringLiteral("График"));
    chartMenu_->addAction(legendMenu_);
    chartMenu_->addAction(pointsMenu_);
    helpMenu_ = menuBar()->addMenu(QStringLiteral("Справка"));
    helpMenu_->addAction(help_);
    helpMenu_->addAction(about_);
    helpMenu_->addAction(update_);
}

void MainWindow::BuildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Панель"));
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 30));
    bar->addAction(add_);
    bar->addAction(delete_);
    bar->addAction(edit_);
    bar->addSeparator();
    bar->addAction(settings_);
    bar->addSeparator();
    bar->addAction(readOne_);
    bar->addAction(readAll_);
    bar->addSeparator();
    bar->addAction(exit_);
    readerLabel_ = new ClickableLabel(bar);
    readerLabel_->setText(Q(model_.readerLabel()));
    connect(readerLabel_, &ClickableLabel::clicked, this, [this] {
        if (model_.readerPresent()) NotYetAvailable("Обновление прошивки радиосчитывателя");
    });
    bar->addWidget(readerLabel_);
    nextReadingLabel_ = new QLabel(bar);
    bar->addWidget(nextReadingLabel_);
}

void MainWindow::BuildPanels() {
    // Objects.
    auto* objectsPanel = new QWidget;
    auto* ol = new QVBoxLayout(objectsPanel);
    ol->setContentsMargins(2, 2, 2, 2);
    ol->addWidget(new QLabel(QStringLiteral("Список объектов")));
    objectGrid_ = new QTableWidget(0, kObjectColumns);
    objectGrid_->setHorizontalHeaderLabels({QStringLiteral("Имя объекта"),
                                            {},
                                            QStringLiteral("Актуальная дата считанных данных"),
                                            QStringLiteral("Статус"),
                                            {},
                                            {},
                                            {},
                                            {}});
    for (int c : {1, 4, 5, 6, 7}) objectGrid_->setColumnHidden(c, true);
    objectGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    objectGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    objectGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    objectGrid_->verticalHeader()->hide();
    objectGrid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    objectGrid_->horizontalHeader()->setStretchLastSection(true);
    objectGrid_->setMouseTracking(true);
    objectGrid_->setItemDelegate(new ObjectGridDelegate(
        kStatusColumn, [this] { return hoveredStatusRow_; }, objectGrid_));
    objectGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    objectGrid_->addActions({objectAdd_, objectDelete_, objectEdit_});
    ol->addWidget(objectGrid_);
    objectsPanel->setMinimumWidth(240);
    connect(objectGrid_, &QTableWidget::cellClicked, this, &MainWindow::ObjectCellClicked);
    connect(objectGrid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) {
                // Keyboard moves select too; a click on a status cell is handled by cellClicked.
                if (row >= 0 && column != kStatusColumn && !objectGrid_->signalsBlocked())
                    ObjectCellClicked(row, column);
            });
    connect(objectGrid_, &QTableWidget::cellEntered, this, [this](int row, int column) {
        const int hovered = column == kStatusColumn ? row + 1 : 0;
        objectGrid_->viewport()->setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (hovered == hoveredStatusRow_) return;
        hoveredStatusRow_ = hovered;
        objectGrid_->viewport()->update();
    });
    auto* deleteKey = new QAction(objectGrid_);
    deleteKey->setShortcut(QKeySequence::Delete);
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteKey, &QAction::triggered, delete_, &QAction::trigger);
    objectGrid_->addAction(deleteKey);

    // Sensors.
    auto* sensorsPanel = new QWidget;
    auto* sl = new QVBoxLayout(sensorsPanel);
    sl->setContentsMargins(2, 2, 2, 2);
    sensorCaption_ = new ClickableLabel(QStringLiteral("Датчики на объекте"));
    connect(sensorCaption_, &ClickableLabel::clicked, this, [this] {
        model_.RestoreSensorNames();
        RefreshSensors();
    });
    sl->addWidget(sensorCaption_);
    sensorGrid_ = new QTableWidget(0, kSensorColumns);
    sensorGrid_->setHorizontalHeaderLabels({QStringLiteral("Номер датчика"),
                                            QStringLiteral("Идентификатор датчика"),
                                            {},
                                            {},
                                            {},
                                            {},
                                            QStringLiteral("Отображаемое имя"),
                                            {},
                                            {},
                                            {}});
    for (int c : {2, 3, 4, 5, 7, 8, 9}) sensorGrid_->setColumnHidden(c, true);
    sensorGrid_->verticalHeader()->hide();
    sensorGrid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sensorGrid_->horizontalHeader()->setStretchLastSection(true);
    sensorGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sensorGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sensorGrid_->setItemDelegate(new SensorGridDelegate(sensorGrid_));
    sensorGrid_->setMouseTracking(true);
    sl->addWidget(sensorGrid_);

    // Period and reports.
    periodPanel_ = new QWidget;
    auto* pl = new QVBoxLayout(periodPanel_);
    pl->setContentsMargins(2, 2, 2, 2);
    auto* row = new QWidget;
    row->setFixedHeight(28);
    periodCaption_ = new QLabel(QStringLiteral("Период"), row);
    periodCombo_ = new QComboBox(row);
    for (auto text : kPeriodTexts) periodCombo_->addItem(Q(text));
    fromLabel_ = new QLabel(QStringLiteral("с"), row);
    toLabel_ = new QLabel(QStringLiteral("по"), row);
    startPicker_ = new QDateTimeEdit(row);
    endPicker_ = new QDateTimeEdit(row);
    for (QDateTimeEdit* p : {startPicker_, endPicker_}) {
        p->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        p->setCalendarPopup(true);
        // The calendar may set its own date again as it closes: a correction is made once more.
        p->calendarWidget()->window()->installEventFilter(this);
    }
    pl->addWidget(row);
    tabs_ = new QTabWidget;
    for (ReportTab tab : analysis::AllReportTabs()) {
        const auto& layout = analysis::TabLayout(tab);
        auto* grid = new QTableWidget(0, static_cast<int>(layout.headers.size()));
        QStringList headers;
        for (auto h : layout.headers) headers << Q(h);
        grid->setHorizontalHeaderLabels(headers);
        grid->horizontalHeader()->setMinimumHeight(50);
        grid->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter) |
                                                      Qt::Alignment(Qt::TextWordWrap));
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        auto* delegate = new CentredDelegate(grid);
        // The drains' first row is their section title: it stays as it is when selected.
        delegate->SetUnselectableFirstRow(tab == ReportTab::kDrains);
        grid->setItemDelegate(delegate);
        grid->horizontalHeader()->setStretchLastSection(true);
        connect(grid, &QTableWidget::cellDoubleClicked, this,
                [this, tab](int r, int c) { ReportCellDoubleClicked(tab, r, c); });
        grids_[static_cast<size_t>(tab)] = grid;
        tabs_->addTab(grid, Q(layout.caption));
        tabs_->setTabVisible(tabs_->count() - 1, false);
    }
    pl->addWidget(tabs_);
    connect(periodCombo_, &QComboBox::activated, this, [this](int index) {
        model_.ChangePeriodChoice(index, model_.Now());
        RefreshPeriod();
        RefreshObjects();
    });
    pickerTimer_ = new QTimer(this);
    pickerTimer_->setSingleShot(true);
    // A picker changes with every key; the report follows once the typing rests.
    pickerTimer_->setInterval(400);
    connect(pickerTimer_, &QTimer::timeout, this, [this] {
        if (std::exchange(pickerStartPending_, false)) PickerEdited(true);
        if (std::exchange(pickerEndPending_, false)) PickerEdited(false);
    });
    connect(startPicker_, &QDateTimeEdit::dateTimeChanged, this, [this] {
        pickerStartPending_ = true;
        pickerTimer_->start();
    });
    connect(endPicker_, &QDateTimeEdit::dateTimeChanged, this, [this] {
        pickerEndPending_ = true;
        pickerTimer_->start();
    });

    upperSplitter_ = new QSplitter(Qt::Horizontal);
    upperSplitter_->installEventFilter(this);
    upperSplitter_->addWidget(objectsPanel);
    upperSplitter_->addWidget(sensorsPanel);
    upperSplitter_->addWidget(periodPanel_);
    upperSplitter_->setChildrenCollapsible(false);

    chart_ = new ChartWidget(model_);
    connect(chart_, &ChartWidget::viewChanged, this, [this] { model_.RememberChartView(); });
    connect(chart_, &ChartWidget::legendToggled, this, &MainWindow::LegendToggled);
    connect(chart_, &ChartWidget::toggleLegendRequested, this, &MainWindow::ToggleLegend);
    connect(chart_, &ChartWidget::togglePointsRequested, this, &MainWindow::TogglePoints);
    connect(chart_, &ChartWidget::takeMomentRequested, this, [this](bool asStart) {
        if (model_.TakeClickedMoment(asStart)) {
            RefreshPeriod();
            RefreshObjects();
        }
    });

    mainSplitter_ = new QSplitter(Qt::Vertical);
    mainSplitter_->addWidget(upperSplitter_);
    mainSplitter_->addWidget(chart_);
    mainSplitter_->setChildrenCollapsible(false);
    setCentralWidget(mainSplitter_);
    connect(upperSplitter_, &QSplitter::splitterMoved, this, &MainWindow::SplitterMoved);
    connect(mainSplitter_, &QSplitter::splitterMoved, this, &MainWindow::SplitterMoved);
}

void MainWindow::BuildTray() {
    tray_ = new QSystemTrayIcon(ProgramIcon(), this);
    tray_->setToolTip(QStringLiteral("Tankview"));
    trayMenu_ = new QMenu(this);
    connect(trayMenu_->addAction(QStringLiteral("Развернуть")), &QAction::triggered, this,
            &MainWindow::RestoreFromTray);
    connect(trayMenu_->addAction(QStringLiteral("Закрыть")), &QAction::triggered, this,
            &MainWindow::CloseFromTray);
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) RestoreFromTray();
    });
}

// --- start and shutdown ---

bool MainWindow::StartWork() {
    if (started_) return isVisible();
    started_ = true;
    setWindowTitle(MainWindowCaption());
    core::SettingsFile& file = model_.settings();
    programSettings_ = core::LoadSettings(file);
    const MainWindowSettings s = LoadMainWindowSettings(file);
    wasMaximized_ = s.placement.maximized;
    if (!s.placement.maximized) {
        resize(std::max(s.placement.width, kMinWindowWidth),
               std::max(s.placement.height, kMinWindowHeight));
        move(s.placement.left, s.placement.top);
    }
    ratios_ = s.ratios;
    model_.SetChartOptions(s.legendVisible, s.showPoints);

    model_.SetInitialPeriodChoice(s.period, model_.Now());
    model_.LoadObjectList();
    if (model_.hasObjects()) model_.SelectObject(1, false);

    scan_->Start();
    core::AddJournalEntry(core::kJournalInfo, kStartEntry);

    RefreshObjects();
    RefreshSensors();
    RefreshPeriod();
    RefreshReport();
    RefreshReader();
    RefreshCommands();
    RefreshChartActions();

    const bool toTray = programSettings_.useTray && programSettings_.minOnStart;
    if (toTray) tray_->show();
    // Resizing follows the ratios only once the window has its first size; the same moment
    // greets the user from the tray.
    QTimer::singleShot(300, this, [this] {
        resizeBlocked_ = false;
        ApplyLayout();
        if (tray_->isVisible())
            tray_->showMessage(QStringLiteral("Tankview"), QStringLiteral("Приложение запущено"));
    });
    if (toTray) return false;
    if (s.placement.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void MainWindow::CloseFromTray() {
    trayClose_ = true;
    close();
    // A hidden window gets no close event of its own from the tray.
    if (!shutDown_) {
        ShutDown();
        QApplication::quit();
    }
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (!shutDown_) {
        const bool signalled = property("closeWithoutQuestion").toBool();
        if (!MayClose({false, false, trayClose_ || signalled}, prompt_)) {
            e->ignore();
            return;
        }
        ShutDown();
    }
    tray_->hide();
    e->accept();
}

void MainWindow::ShutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    // 1. The bars go, 2. the periods stay.
    model_.RestoreSensorNames();
    model_.SavePeriods();
    // 3. Placement, layout and chart options.
    MainWindowSettings s;
    s.placement.maximized = isMaximized() || (isHidden() && wasMaximized_);
    s.placement.width = width();
    s.placement.height = height();
    s.placement.top = y();
    s.placement.left = x();
    s.ratios = ratios_;
    s.legendVisible = model_.legendVisible();
    s.showPoints = model_.pointsShown();
    s.period = model_.periodChoice();
    if (!SaveMainWindowSettings(model_.settings(), s))
        core::AddJournalEntry(core::kJournalError, "Не удалось сохранить настройки окна");
    // 4. The workers are asked to end; none may wait for this window any more.
    calls_.Close();
    searchTimer_->stop();
    scan_->Stop();
    if (reading_->Running()) reading_->StopReading();
    reading_.reset();
    // 5. The reader is left as the scan last found it.
    if (scan_->ReaderPresent()) link_.ReadReaderInfo(scan_->PortName());
    if (link_.IsOpen()) link_.CloseReaderPort();
    // 6.
    core::AddJournalEntry(core::kJournalInfo, kExitEntry);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Hide) {
        for (QDateTimeEdit* p : {startPicker_, endPicker_}) {
            if (watched != p->calendarWidget()->window()) continue;
            model_.PickerCalendarClosed(p == startPicker_);
            RefreshPeriod();
        }
    }
    // The readout's hint goes as soon as the mouse is back over the lists.
    if (watched == upperSplitter_ && e->type() == QEvent::Enter) chart_->HideHint();
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
    chart_->HideHint();
    QMainWindow::mousePressEvent(e);
}

// --- layout ---

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    ApplyLayout();
}

void MainWindow::ApplyLayout() {
    const int w = width(), h = height();
    if (!resizeBlocked_ && !BelowMinimumSize(w, h)) {
        const PanelSizes p = PanelsFor(w, h, ratios_);
        const int upperWidth = upperSplitter_->width() > 0 ? upperSplitter_->width() : w;
        upperSplitter_->setSizes({p.objectsWidth,
                                  std::max(1, upperWidth - p.objectsWidth - p.periodWidth),
                                  p.periodWidth});
        mainSplitter_->setSizes(
            {p.upperHeight, std::max(1, mainSplitter_->height() - p.upperHeight)});
        const QList<int> top = upperSplitter_->sizes();
        const QList<int> main = mainSplitter_->sizes();
        ratios_ = RatiosOf(w, h, {top[0], top[2], main[0]}, ratios_);
    }
    // Columns: shares of each grid's width. Hidden tabs have no width of their own yet: they
    // take the width of the page they will be shown on.
    auto shares = [](QTableWidget* grid, int width,
                     std::initializer_list<std::pair<int, double>> cols) {
        for (auto [c, share] : cols) grid->setColumnWidth(c, static_cast<int>(share * width));
    };
    shares(objectGrid_, objectGrid_->viewport()->width(), {{0, 1.0 / 3}, {2, 1.0 / 3}});
    shares(sensorGrid_, sensorGrid_->viewport()->width(), {{0, 0.2}, {1, 0.4}});
    const int page = std::max(
        50, tabs_->contentsRect().width() - 6 - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    for (ReportTab tab : analysis::AllReportTabs()) {
        QTableWidget* grid = reportGrid(tab);
        const auto widths = analysis::TabLayout(tab).widths;
        for (size_t c = 0; c < widths.size(); ++c)
            grid->setColumnWidth(static_cast<int>(c), static_cast<int>(widths[c] * page));
    }
    // The period row: pickers from the right edge of the tabs.
    const QFontMetrics fm(font());
    const int panel = periodPanel_->width() - 4;
    const PeriodRow r = PeriodRowFor(panel, fm.horizontalAdvance(periodCaption_->text()) + 4,
                                     fm.horizontalAdvance(toLabel_->text()) + 2,
                                     fm.horizontalAdvance(fromLabel_->text()) + 2);
    periodCaption_->setGeometry(0, 4, r.choiceX, 20);
    periodCombo_->setGeometry(r.choiceX, 2, r.choiceWidth, 24);
    fromLabel_->setGeometry(r.fromLabelX, 4, r.startX - r.fromLabelX, 20);
    startPicker_->setGeometry(r.startX, 2, r.pickerWidth, 24);
    toLabel_->setGeometry(r.toLabelX, 4, r.endX - r.toLabelX, 20);
    endPicker_->setGeometry(r.endX, 2, r.pickerWidth, 24);
    periodPanel_->setMinimumWidth(static_cast<int>(0.25 * w));
    if (!isMinimized()) wasMaximized_ = isMaximized();
}

void MainWindow::SplitterMoved() {
    const QList<int> top = upperSplitter_->sizes();
    const QList<int> main = mainSplitter_->sizes();
    ratios_ = RatiosOf(width(), height(), {top[0], top[2], main[0]}, ratios_);
    ApplyLayout();
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    if (!isMinimized()) {
        wasMaximized_ = isMaximized();
        return;
    }
    if (programSettings_.useTray) {
        QTimer::singleShot(0, this, [this] {
            hide();
            tray_->show();
        });
    }
}

void MainWindow::RestoreFromTray() {
    if (wasMaximized_)
        showMaximized();
    else
        showNormal();
    raise();
    activateWindow();
    tray_->hide();
}

// --- refreshing the controls from the model ---

void MainWindow::RefreshObjects() {
    const auto& objects = model_.objects();
    const auto& rows = model_.objectRows();
    QSignalBlocker block(objectGrid_);
    objectGrid_->setRowCount(static_cast<int>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i) {
        const int r = static_cast<int>(i);
        const auto& o = objects[i];
        SetText(objectGrid_, r, 0, Q(o.Name));
        SetText(objectGrid_, r, 1, Q(o.IdText));
        SetText(objectGrid_, r, 2, Q(o.LastDataText));
        SetText(objectGrid_, r, kStatusColumn, Q(rows[i].statusText));
        objectGrid_->item(r, kStatusColumn)->setData(kStatusRole, rows[i].status);
        SetText(objectGrid_, r, 4, QString::number(o.Channel));
        SetText(objectGrid_, r, 5, Q(o.Spare));
        SetText(objectGrid_, r, 6, Q(o.PeriodStartText));
        SetText(objectGrid_, r, 7, Q(o.PeriodEndText));
    }
    if (model_.selected() >= 0)
        objectGrid_->selectRow(model_.selected());
    else
        objectGrid_->clearSelection();
}

void MainWindow::RefreshSensors() {
    const auto& sensors = model_.sensors();
    sensorGrid_->setRowCount(static_cast<int>(sensors.size()));
    for (size_t i = 0; i < sensors.size(); ++i) {
        const int r = static_cast<int>(i);
        const SensorRow& s = sensors[i];
        SetText(sensorGrid_, r, 0, Q(s.serialText));
        SetText(sensorGrid_, r, 1, Q(s.alias));
        SetText(sensorGrid_, r, 2, QString::number(s.code));
        SetText(sensorGrid_, r, 4, QString::number(s.serial));
        SetText(sensorGrid_, r, 5, Q(s.lastStatus));
        SetText(sensorGrid_, r, 6, Q(s.name));
        SetText(sensorGrid_, r, 9, Q(s.alias));
        QTableWidgetItem* cell = sensorGrid_->item(r, 1);
        cell->setData(kAliasRole, Q(s.aliasShown));
        if (s.bar) {
            cell->setData(kBarRole, Q(s.bar->text));
            cell->setData(kBarRangeRole, s.bar->range);
            cell->setData(kBarPositionRole, s.bar->position);
            cell->setData(kBarColourRole, ToQt(s.bar->colour));
        } else {
            cell->setData(kBarRole, QVariant());
        }
        // The hint shows the last status when it does not fit the cell.
        const bool wider = QFontMetrics(sensorGrid_->font()).horizontalAdvance(Q(s.lastStatus)) >
                           sensorGrid_->columnWidth(1);
        cell->setToolTip(Q(model_.SensorHint(i, wider)));
    }
    // A failure before any sensor answered is shown on the list's caption.
    const auto header = model_.headerBar();
    sensorCaption_->setText(header ? QStringLiteral("Датчики на объекте — ") + Q(header->text)
                                   : QStringLiteral("Датчики на объекте"));
    QPalette pal = sensorCaption_->palette();
    pal.setColor(QPalette::Window,
                 header ? ToQt(header->colour) : palette().color(QPalette::Window));
    sensorCaption_->setAutoFillBackground(header.has_value());
    sensorCaption_->setPalette(pal);
    sensorGrid_->viewport()->update();
}

void MainWindow::RefreshReport() {
    const auto& tabs = model_.report().tabs;
    for (ReportTab tab : analysis::AllReportTabs()) {
        const size_t index = static_cast<size_t>(tab);
        QTableWidget* grid = grids_[index];
        const analysis::ReportTable& table = tabs.table(tab);
        const bool shown = model_.selected() >= 0 && tabs.visible(tab);
        tabs_->setTabVisible(static_cast<int>(index), shown);
        grid->clearSpans();
        const int rows = static_cast<int>(table.rowCount()) - 1;
        grid->setRowCount(std::max(0, rows));
        for (int r = 0; r < rows; ++r) {
            const analysis::ReportRow& row = table.row(static_cast<size_t>(r) + 1);
            const auto bg = ReportRowBackground(tab, static_cast<size_t>(r) + 1, row.colour);
            for (size_t c = 0; c < row.cells.size(); ++c) {
                SetText(grid, r, static_cast<int>(c), Q(row.cells[c]));
                grid->item(r, static_cast<int>(c))
                    ->setBackground(bg ? QBrush(ToQt(*bg)) : QBrush());
            }
            if (row.joined && row.cells.size() > 1)
                grid->setSpan(r, 0, 1, static_cast<int>(row.cells.size()));
        }
    }
    if (const auto active = tabs.active()) tabs_->setCurrentIndex(static_cast<int>(*active));
    chart_->SeriesChanged();
}

void MainWindow::RefreshPeriod() {
    QSignalBlocker a(periodCombo_), b(startPicker_), c(endPicker_);
    periodCombo_->setCurrentIndex(model_.periodChoice());
    startPicker_->setDateTime(ToQt(model_.periodStart()));
    endPicker_->setDateTime(ToQt(model_.periodEnd()));
    startPicker_->setEnabled(model_.pickersEnabled() && !model_.reading());
    endPicker_->setEnabled(model_.pickersEnabled() && !model_.reading());
    periodCombo_->setEnabled(!model_.reading());
}

void MainWindow::RefreshCommands() {
    const bool idle = !model_.reading();
    const bool any = model_.hasObjects();
    for (QAction* a : {add_, settings_}) a->setEnabled(idle);
    for (QAction* a : {delete_, edit_}) a->setEnabled(idle && any);
    objectAdd_->setEnabled(idle);
    objectDelete_->setEnabled(idle && any);
    objectEdit_->setEnabled(idle && any);
    objectGrid_->setEnabled(idle);
    for (QMenu* m : {fileMenu_, chartMenu_, toolsMenu_, helpMenu_}) m->setEnabled(idle);
    exit_->setEnabled(idle);
    const ReadingButtons b = model_.readingButtons();
    readOne_->setEnabled(b.oneEnabled);
    readAll_->setEnabled(b.allEnabled);
    readOne_->setToolTip(Q(b.oneHint));
    readAll_->setToolTip(Q(b.allHint));
    QStyle* s = style();
    readOne_->setIcon(s->standardIcon(b.oneIsStop ? QStyle::SP_BrowserStop : QStyle::SP_ArrowDown));
    readAll_->setIcon(
        s->standardIcon(b.allIsStop ? QStyle::SP_BrowserStop : QStyle::SP_BrowserReload));
    RefreshPeriod();
}

void MainWindow::RefreshReader() {
    readerLabel_->setText(Q(model_.readerLabel()));
    readerLabel_->SetActive(model_.readerPresent());
}

void MainWindow::RefreshChartActions() {
    legendMenu_->setChecked(model_.legendVisible());
    pointsMenu_->setChecked(model_.pointsShown());
}

// --- user actions ---

void MainWindow::ObjectCellClicked(int row, int column) {
    if (column == kStatusColumn) {
        model_.ClickStatusCell(row + 1);
    } else {
        model_.SelectObject(row + 1, isVisible());
        if (!model_.legendVisible()) QTimer::singleShot(10, chart_, [this] { chart_->update(); });
    }
    RefreshObjects();
    RefreshPeriod();
}

void MainWindow::ReportCellDoubleClicked(ReportTab tab, int row, int column) {
    if (!IsMomentCell(tab, static_cast<size_t>(row) + 1, static_cast<size_t>(column))) return;
    const QTableWidgetItem* item = reportGrid(tab)->item(row, column);
    if (!item) return;
    bool anyActive = false;
    for (const auto& s : model_.report().chart.series) anyActive |= s.active;
    if (model_.chart().ShowMoment(item->text().toStdString(), anyActive)) {
        model_.RememberChartView();
        chart_->SeriesChanged();
    }
}

void MainWindow::PickerEdited(bool start) {
    const core::DateTime value = FromQt((start ? startPicker_ : endPicker_)->dateTime());
    if (start)
        model_.ChangeStartPicker(value);
    else
        model_.ChangeEndPicker(value);
    RefreshPeriod();
    RefreshObjects();
}

void MainWindow::ReadPressed(bool allObjects) {
    if (reading_->Running()) {
        model_.StopPressed();
        reading_->StopReading();
        RefreshCommands();
        return;
    }
    model_.RestoreSensorNames();
    RefreshSensors();
    reading::ReadingOptions options;
    options.home = options_.programFolder;
    options.portName = scan_->PortName();
    options.searchTries = std::max<int>(1, programSettings_.searchTryNum);
    const size_t selected =
        model_.selected() >= 0 ? static_cast<size_t>(model_.selected()) : model_.objects().size();
    reading_->StartReading(allObjects, model_.ReadingObjects(), selected, options);
    RefreshCommands();
}

void MainWindow::DeletePressed() {
    if (!model_.RequestAdminUnlock(AdminAction::kObjects, *this)) return;
    model_.DeleteSelectedObject();
    RefreshObjects();
    RefreshSensors();
    RefreshReport();
    RefreshCommands();
}

void MainWindow::PrintPressed() {
    bool anyTab = false;
    for (ReportTab tab : analysis::AllReportTabs())
        anyTab |= tabs_->isTabVisible(static_cast<int>(tab));
    if (model_.MayPrint(anyTab)) NotYetAvailable("Печать отчёта");
}

void MainWindow::LegendToggled() {
    model_.LegendChecksChanged();
    chart_->SeriesChanged();
}

void MainWindow::ToggleLegend() {
    model_.ToggleLegend();
    RefreshChartActions();
    chart_->SeriesChanged();
}

void MainWindow::TogglePoints() {
    model_.TogglePoints();
    RefreshChartActions();
}

void MainWindow::NotYetAvailable(const char* what) {
    prompt_.message(core::PromptIcon::kInformation, "Внимание",
                    std::string("«") + what + "» появится в следующей версии программы.");
}

void MainWindow::AdminThenNotYet(AdminAction action, const char* what) {
    if (model_.RequestAdminUnlock(action, *this)) NotYetAvailable(what);
}

void MainWindow::ShowAbout() {
    QMessageBox box(QMessageBox::Information, QStringLiteral("О программе"),
                    QStringLiteral("Программа считывания и обработки архива\n"
                                   "данных радиодатчиков «Korvell»\n"
                                   "Версия ") +
                        QString::fromStdString(core::ProgramVersion()) +
                        QStringLiteral("\n\nПо вопросам работы программы обращайтесь к "
                                       "поставщику оборудования."),
                    QMessageBox::Ok, this);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// --- MainWindowHost and PasswordInput ---

void MainWindow::ShowJournal(const JournalRequest& request) {
    NotYetAvailable(("Журнал объекта " + request.objectName).c_str());
}

void MainWindow::ReportRebuilt(const RebuildRequest&, int) {
    RefreshSensors();
    RefreshReport();
    RefreshCommands();
}

void MainWindow::ClearReportView() {
    for (QTableWidget* grid : grids_) {
        grid->clearSpans();
        grid->setRowCount(0);
    }
    if (chart_) chart_->SeriesChanged();
}

std::optional<std::string> MainWindow::AskPassword(const std::string& caption,
                                                   const std::string& prompt) {
    if (options_.password) return options_.password->AskPassword(caption, prompt);
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, Q(caption), Q(prompt), QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

// --- the reading's notifications ---

void MainWindow::Notify(std::function<void()> change) {
    calls_.RunAndWait([this, change = std::move(change)] {
        change();
        RefreshObjects();
        RefreshSensors();
    });
}

void MainWindow::OnReadingStart() {
    Notify([this] { model_.OnReadingStart(); });
}
void MainWindow::OnAllObjectsWaiting() {
    Notify([this] { model_.OnAllObjectsWaiting(); });
}
void MainWindow::OnAllSensorBars(const reading::SensorBar& bar) {
    Notify([this, bar] { model_.OnAllSensorBars(bar); });
}
void MainWindow::OnSearchAnimation(bool running) {
    calls_.RunAndWait([this, running] {
        model_.OnSearchAnimation(running);
        if (running)
            searchTimer_->start();
        else
            searchTimer_->stop();
    });
}
void MainWindow::OnObjectStatusText(size_t object, const std::string& text) {
    Notify([this, object, text] { model_.OnObjectStatusText(object, text); });
}
void MainWindow::OnSearchResults(const std::vector<reading::SearchOutcome>& results) {
    Notify([this, results] { model_.OnSearchResults(results); });
}
void MainWindow::OnSignalLevel(size_t sensor, uint8_t level) {
    Notify([this, sensor, level] { model_.OnSignalLevel(sensor, level); });
}
void MainWindow::OnSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) {
    Notify([this, sensor, bar] { model_.OnSensorBar(sensor, bar); });
}
void MainWindow::OnAliasRestored(size_t sensor, const std::string& alias) {
    Notify([this, sensor, alias] { model_.OnAliasRestored(sensor, alias); });
}
void MainWindow::OnObjectState(size_t object, uint8_t state) {
    Notify([this, object, state] { model_.OnObjectState(object, state); });
}
void MainWindow::OnLastDataTime(size_t object, core::DateTime t) {
    Notify([this, object, t] { model_.OnLastDataTime(object, t); });
}

void MainWindow::OnMajorEnded() {
    // Not waited for: FinishReading joins the thread that sends this.
    calls_.Post([this] {
        if (!reading_) return;
        reading_->FinishReading();
        RefreshObjects();
        RefreshSensors();
        RefreshCommands();
    });
}

void MainWindow::ShowMessage(const std::string& caption, const std::string& text, bool error) {
    // The warnings separate their lines with carriage returns; a message box wants line feeds.
    std::string shown = text;
    for (char& c : shown)
        if (c == '\r') c = '\n';
    prompt_.message(error ? core::PromptIcon::kError : core::PromptIcon::kWarning, caption, shown);
}

void MainWindow::SetReadingMode(bool reading, bool allObjects) {
    model_.SetReadingMode(reading, allObjects);
    RefreshCommands();
}

void MainWindow::SelectObject(size_t object) {
    model_.ShowObjectForReading(object);
    RefreshObjects();
    RefreshSensors();
}

void MainWindow::ExtendPeriod(size_t object, core::DateTime now) {
    model_.ExtendPeriod(object, now);
    RefreshPeriod();
}

void MainWindow::ClearReports() {
    model_.ClearReportView();
}

void MainWindow::ReloadObject(size_t object) {
    model_.ReloadObject(object);
    RefreshObjects();
    RefreshPeriod();
}

void MainWindow::ReadingFinished(reading::ReadingResult) {
    model_.ReshowAfterReading();
    RefreshCommands();
}

void MainWindow::OnReaderState(bool present, const std::string& statusText) {
    // Posted, not waited for: the window may be waiting for the scan to pause.
    calls_.Post([this, present, statusText] {
        model_.SetReaderState(present, statusText);
        RefreshReader();
        RefreshCommands();
    });
}

}  // namespace tv::ui
