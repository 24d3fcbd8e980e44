// The real main window, offscreen, on a program folder with the demo fleet and the simulated
// reader on a pseudo-terminal: start, select, period, read, stop, zoom, close.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/journal.h"
#include "exchange/workbook.h"
#include "report/new_drains.h"
#include "support/scripted_prompt.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/chart_widget.h"
#include "ui/demo_folder.h"
#include "ui/fleet_window.h"
#include "ui/grid_delegates.h"
#include "ui/main_actions.h"
#include "ui/print_dialog.h"
#include "ui/qt_convert.h"
#include "window/report_export.h"

namespace tv::ui {

using namespace tv::window;
namespace {

QApplication& Application() {
    return test::TestApplication();
}

void SendMouse(QWidget* to, QEvent::Type type, QPointF at) {
    QMouseEvent e(type, at, to->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

using test::WaitFor;

struct DemoWindow {
    // files: what the file dialogs answer.
    explicit DemoWindow(decltype(EditorFiles::choose) files = {})
        : fleet(sim::DemoFleet()), sim(fleet, core::Now()) {
        Application();
        test::AddFleetObjects(dir.path(), fleet);
        EXPECT_TRUE(sim.ready()) << sim.error();
        const std::string port = sim.path();
        // A week on show covers the fleet's three days of records.
        core::SettingsFile(dir / "Config.ini").writeInt("Options", "Period", kPeriodWeek);
        MainWindowOptions options{dir.path(), [port] { return std::vector<std::string>{port}; },
                                  &prompt};
        options.files = std::move(files);
        window = std::make_unique<MainWindow>(std::move(options));
    }
    ~DemoWindow() { window.reset(); }

    // Starts and shows the window and waits for the simulated reader to be found.
    bool start(QSize size, bool legend = false) {
        if (legend) core::SettingsFile(dir / "Config.ini").writeBool("Legend", "Visible", true);
        if (!window->startWork()) return false;
        window->resize(size);
        window->show();
        return WaitFor([&] { return window->model().reading().progress().readerPresent(); });
    }
    // Reads and waits for the reading to end.
    bool read(bool all) {
        window->readPressed(all);
        if (!window->readingRunning()) return false;
        return WaitFor([&] { return !window->readingRunning(); }, 120000);
    }
    std::string status(int row) const {
        return window->objectGrid()->item(row, 3)->text().toStdString();
    }

    test::TempDir dir;
    sim::Fleet fleet;
    test::SimPort sim;
    test::ScriptedPrompt prompt;
    std::unique_ptr<MainWindow> window;
};

TEST(MainWindowOnTheDemoFleet, StartsSelectsReadsStopsZoomsAndCloses) {
    DemoWindow w;
    MainWindow& win = *w.window;
    ASSERT_TRUE(win.startWork());
    win.show();
    // Started: four objects, the first one shown with its sensors, the week chosen.
    ASSERT_EQ(win.objectGrid()->rowCount(), 4);
    EXPECT_EQ(win.model().objectList().selected(), 0);
    EXPECT_EQ(win.sensorGrid()->rowCount(), 3);
    EXPECT_EQ(win.periodChoice()->currentIndex(), kPeriodWeek);
    EXPECT_FALSE(win.startPicker()->isEnabled());
    EXPECT_TRUE(win.deleteAction()->isEnabled());
    // The list's pop-up menu: every item says what it does; "Удалить" shows its Delete key.
    for (const QAction* a : win.objectGrid()->actions()) {
        EXPECT_FALSE(a->text().isEmpty()) << a->shortcut().toString().toStdString();
        if (a->text() == QStringLiteral("Удалить")) {
            EXPECT_EQ(a->shortcut(), QKeySequence(QKeySequence::Delete));
        }
    }

    // The reader is found on the pseudo-terminal: the label turns into a link, reading is on.
    ASSERT_TRUE(WaitFor([&] { return win.model().reading().progress().readerPresent(); }));
    EXPECT_NE(win.readerLabel()->text().toStdString().find("Радиосчитыватель № "),
              std::string::npos);
    EXPECT_TRUE(win.readOneAction()->isEnabled());
    // At the least width both labels stay on the toolbar, cut if need be, never behind its "»".
    const QSize before = win.size();
    win.actions().nextReadingLabel->setText(
        QStringLiteral("Следующее считывание 14.12.2026 02:30:00 (через 7 ч 59 мин)"));
    win.resize(win.minimumWidth(), win.height());
    QApplication::processEvents();
    EXPECT_TRUE(win.readerLabel()->isVisible());
    EXPECT_TRUE(win.actions().nextReadingLabel->isVisible());
    EXPECT_GT(win.actions().nextReadingLabel->width(), 0);
    // The time of the next reading is what the user looks for: its label stays whole, the
    // reader's label gives up its width first.
    win.actions().nextReadingLabel->setText(
        QStringLiteral("Следующее считывание 14.12.2026 02:30:00"));
    win.actions().fitLabels();
    QApplication::processEvents();
    EXPECT_TRUE(win.actions().nextReadingLabel->whole());
    EXPECT_FALSE(win.readerLabel()->isHidden());
    win.resize(before);

    // Another object, another period.
    win.objectGrid()->setCurrentCell(1, 0);
    EXPECT_EQ(win.model().objectList().selected(), 1);
    EXPECT_EQ(win.sensorGrid()->item(0, 0)->text(), QStringLiteral("200201"));
    emit win.periodChoice()->activated(kPeriodTwoWeeks);
    EXPECT_EQ(win.model().period().choice(), kPeriodTwoWeeks);

    // Reading the selected object fills its report and chart.
    ASSERT_TRUE(w.read(false));
    EXPECT_EQ(w.status(1), "Данные считаны");
    EXPECT_NE(win.objectGrid()->item(1, 2)->text(), QStringLiteral("н/д"));
    int visibleTabs = 0;
    for (int t = 0; t < win.reportTabs()->count(); ++t)
        visibleTabs += win.reportTabs()->isTabVisible(t);
    EXPECT_GT(visibleTabs, 0);
    ASSERT_FALSE(win.model().shownReport().report().chart.series.empty());
    EXPECT_TRUE(win.readOneAction()->isEnabled());

    // The chart zooms in under the wheel and goes back to the whole period.
    win.resize(1200, 900);
    QApplication::processEvents();
    ChartWidget* chart = win.chart();
    const Range whole = win.model().shownReport().chart().time();
    const QPointF centre = chart->plotRect().center();
    auto centreTime = [&] { return chart->timeAt(centre.x()); };
    for (int i = 0; i < 5; ++i) {
        QWheelEvent wheel(centre, chart->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
    }
    EXPECT_LT(Width(win.model().shownReport().chart().time()), Width(whole));
    EXPECT_EQ(win.model().report().chartView(1).time, win.model().shownReport().chart().time());
    chart->repaint();
    EXPECT_FALSE(chart->drawn(0).x.empty());
    // Dragged to the right the view goes back in time, and stops at the period's start.
    const Range zoomed = win.model().shownReport().chart().time();
    SendMouse(chart, QEvent::MouseButtonPress, centre);
    SendMouse(chart, QEvent::MouseMove, centre + QPointF(40, 0));
    EXPECT_LT(win.model().shownReport().chart().time().min, zoomed.min);
    EXPECT_NEAR(Width(win.model().shownReport().chart().time()), Width(zoomed), 1e-9);
    for (int i = 1; i < 200; ++i)
        SendMouse(chart, QEvent::MouseMove, centre + QPointF(40 + 20 * i, 0));
    SendMouse(chart, QEvent::MouseButtonRelease, centre);
    EXPECT_DOUBLE_EQ(win.model().shownReport().chart().time().min,
                     win.model().shownReport().chart().period().min);
    // Zoomed in on the values without end, the chart still draws.
    for (int i = 0; i < 3000; ++i)
        win.model().shownReport().chart().wheel(1, centreTime(), 50, true);
    chart->repaint();
    win.model().shownReport().chart().showWholeRange();
    EXPECT_EQ(win.model().shownReport().chart().time(), win.model().shownReport().chart().period());
    EXPECT_DOUBLE_EQ(win.model().shownReport().chart().period().max, win.model().period().end());

    // A reading of all objects stopped at once: every object is "Отменено".
    win.readPressed(true);
    ASSERT_TRUE(win.readingRunning());
    EXPECT_FALSE(win.readOneAction()->isEnabled());
    win.readPressed(true);
    ASSERT_TRUE(WaitFor([&] { return !win.readingRunning(); }, 60000));
    for (int row = 0; row < 4; ++row) EXPECT_EQ(w.status(row), "Отменено") << row;
    EXPECT_TRUE(win.readAllAction()->isEnabled());

    // Closing asks; No keeps the program running.
    test::ScriptedPrompt& prompt = w.prompt;
    prompt = test::ScriptedPrompt({core::PromptAnswer::kNo, core::PromptAnswer::kYes});
    EXPECT_FALSE(win.close());
    EXPECT_TRUE(win.isVisible());
    EXPECT_TRUE(win.close());
    EXPECT_EQ(prompt.lines(),
              (std::vector<std::string>{"?Внимание|Вы действительно хотите выйти из программы?",
                                        "?Внимание|Вы действительно хотите выйти из программы?"}));
    const auto queued = core::ProcessJournal().queued();
    ASSERT_FALSE(queued.empty());
    EXPECT_NE(queued.back().find("Выход из программы"), std::string::npos);
    // What the window keeps for the next run.
    core::SettingsFile settings(w.dir / "Config.ini");
    EXPECT_EQ(settings.read(core::keys::kPeriod), kPeriodTwoWeeks);
    EXPECT_EQ(settings.readRaw("MainForm", "State"), "wsNormal");
    EXPECT_EQ(settings.read(core::keys::kMainWidth), 1200);
}

TEST(MainWindowOnTheDemoFleet, LegendChecksStayAndDoubleClicksReadValues) {
    DemoWindow w;
    MainWindow& win = *w.window;
    ASSERT_TRUE(w.start({1200, 900}, true));
    ASSERT_TRUE(w.read(false));
    ChartWidget* chart = win.chart();
    chart->repaint();
    const auto& series = win.model().shownReport().report().chart.series;
    ASSERT_GE(series.size(), 2u);
    ASSERT_TRUE(chart->legendLeft());

    // Unticking the first line hides it, fits the value axis to the others and is remembered.
    const std::string title = series[0].title;
    const QPointF box = chart->legendBox(0).center();
    SendMouse(chart, QEvent::MouseButtonPress, box);
    EXPECT_FALSE(series[0].active);
    EXPECT_FALSE(win.model().shownReport().report().chart.infos[0].visible);
    win.model().objectList().setForceReload();
    win.model().selectObject(1);
    ASSERT_EQ(win.model().shownReport().report().chart.series[0].title, title);
    EXPECT_FALSE(win.model().shownReport().report().chart.series[0].active);

    // A double click in the plot reads the visible lines at that moment and offers the moment as
    // a period end; the legend's area ignores it.
    chart->repaint();
    const QRectF plot = chart->plotRect();
    const QPointF at(plot.left() + 0.8 * plot.width(), plot.center().y());
    SendMouse(chart, QEvent::MouseButtonDblClick, at);
    ASSERT_TRUE(chart->hintVisible());
    const std::string hint = chart->hintText().toStdString();
    EXPECT_EQ(hint.rfind("Дата: ", 0), 0u) << hint;
    EXPECT_EQ(hint.find(title), std::string::npos) << hint;  // hidden: no line
    EXPECT_TRUE(win.model().shownReport().chart().momentActionsEnabled());
    const double moment = win.model().shownReport().chart().clickedMoment();
    emit chart->takeMomentRequested(true);
    EXPECT_DOUBLE_EQ(win.model().period().start(), moment);
    EXPECT_EQ(win.startPicker()->dateTime().toString("dd.MM.yyyy HH:mm:ss").toStdString(),
              core::FormatDateTime(moment));

    const QPointF overLegend(*chart->legendLeft() + 5, plot.center().y());
    SendMouse(chart, QEvent::MouseButtonDblClick, overLegend);
    EXPECT_FALSE(chart->hintVisible());

    w.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
    win.close();
}

TEST(MainWindowOnTheDemoFleet, ExportsAndPrintsTheShownReport) {
    test::TempDir out;
    std::vector<std::string> offered;
    DemoWindow w([&](QWidget*, const QString& title, const QString& start, const QString& filter,
                     bool save) {
        offered.push_back(title.toStdString() + "|" +
                          std::filesystem::path(start.toStdString()).filename().string() + "|" +
                          filter.toStdString() + (save ? "" : "|open"));
        return out / "неделя";
    });
    MainWindow& win = *w.window;
    ASSERT_TRUE(w.start({1200, 900}));
    // Nothing read yet: nothing to export, and no dialog.
    win.actions().exportExcel->trigger();
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"Ошибка|Нет данных для экспорта"}));

    ASSERT_TRUE(w.read(false));
    w.prompt = test::ScriptedPrompt({core::PromptAnswer::kNo, core::PromptAnswer::kNo});
    win.actions().exportExcel->trigger();
    win.actions().exportCalc->trigger();
    EXPECT_TRUE(win.isEnabled());
    const std::string name = exchange::SuggestedExportName(window::ShownReportHeading(win.model()));
    EXPECT_EQ(offered, (std::vector<std::string>{
                           "Экспорт отчета|" + name + ".xlsx|.xlsx (*.xlsx);;Все файлы (*)",
                           "Экспорт отчета|" + name + ".ods|.ods (*.ods);;Все файлы (*)"}));
    for (const char* file : {"неделя.xlsx", "неделя.ods"})
        EXPECT_EQ(test::ReadFileBytes(out / file).substr(0, 2), "PK") << file;
    EXPECT_EQ(w.prompt.lines(),
              (std::vector<std::string>{"?Готово|Экспорт завершён. Открыть папку назначения?",
                                        "?Готово|Экспорт завершён. Открыть папку назначения?"}));

    // The print dialog previews the report's first page; closed, it keeps its place.
    QString label;
    QTimer::singleShot(0, &win, [&] {
        auto* dialog = qobject_cast<PrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        label = dialog->pageLabel()->text();
        dialog->move(30, 40);
        dialog->reject();
    });
    win.printPressed();
    EXPECT_TRUE(label.startsWith(QStringLiteral("Страница 1/"))) << label.toStdString();
    EXPECT_NE(label, QStringLiteral("Страница 1/0"));
    EXPECT_EQ(core::SettingsFile(w.dir / "Config.ini").readInt("PrintForm", "Top", 0), 40);
    w.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
    win.close();
}

TEST(MainWindowOnTheDemoFleet, ASensorThatDoesNotAnswerIsShownInItsRow) {
    DemoWindow w;
    MainWindow& win = *w.window;
    ASSERT_TRUE(w.start({1000, 700}));
    ASSERT_TRUE(w.read(false));
    ASSERT_FALSE(win.model().shownReport().report().chart.series.empty());
    // The bus's passenger sensor falls silent before the next reading.
    ASSERT_TRUE(w.sim.reader().setSilent(100102, true));
    ASSERT_TRUE(w.read(false));
    EXPECT_EQ(w.status(0), "Ошибка");
    EXPECT_EQ(win.objectGrid()->item(0, 3)->data(kStatusRole).toInt(), 3);
    // Each sensor row keeps the outcome of the search on its bar until the caption is clicked.
    QTableWidget* sensors = win.sensorGrid();
    ASSERT_EQ(sensors->rowCount(), 3);
    EXPECT_EQ(sensors->item(0, 1)->data(kBarRole).toString(), QStringLiteral("Датчик найден"));
    EXPECT_EQ(sensors->item(1, 1)->data(kBarRole).toString(), QStringLiteral("Датчик не найден"));
    EXPECT_EQ(sensors->item(1, 1)->data(kBarColourRole).value<QColor>(), QColor(255, 128, 128));
    // The report that the reading emptied is shown again.
    EXPECT_FALSE(win.model().shownReport().report().chart.series.empty());
    int shownRows = 0;
    for (int t = 0; t < win.reportTabs()->count(); ++t)
        if (win.reportTabs()->isTabVisible(t))
            shownRows += static_cast<QTableWidget*>(win.reportTabs()->widget(t))->rowCount();
    EXPECT_GT(shownRows, 0);
    w.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
    win.close();
    // The journal has the reason.
    bool journaled = false;
    for (const auto& line : core::ProcessJournal().queued())
        journaled |= line.find("100102") != std::string::npos &&
                     line.find("Датчик не найден") != std::string::npos;
    EXPECT_TRUE(journaled);
}

TEST(MainWindowOnTheDemoFleet, AStartPastTheEndIsRefusedWithAWord) {
    DemoWindow w;
    MainWindow& win = *w.window;
    ASSERT_TRUE(w.start({800, 600}));
    emit win.periodChoice()->activated(kPeriodFree);
    ASSERT_TRUE(win.startPicker()->isEnabled());
    const QDateTime end = win.endPicker()->dateTime();
    const std::string refused = "Внимание|Начальная дата должна быть меньше конечной";
    // Typed: the report follows once the typing rests.
    win.startPicker()->setDateTime(end.addDays(1));
    ASSERT_TRUE(WaitFor([&] { return !w.prompt.shown.empty(); }, 5000));
    EXPECT_EQ(w.prompt.lines(), std::vector<std::string>{refused});
    EXPECT_LT(win.startPicker()->dateTime(), end);
    // Taken in the calendar: the date goes to the model before the calendar's closing puts the
    // pickers back, so it is refused aloud too.
    w.prompt.shown.clear();
    win.startPicker()->setDateTime(end.addDays(2));
    QWidget* calendar = win.startPicker()->calendarWidget()->window();
    calendar->show();
    calendar->hide();
    EXPECT_EQ(w.prompt.lines(), std::vector<std::string>{refused});
    EXPECT_LT(win.startPicker()->dateTime(), end);
    w.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
    win.close();
}

TEST(MainWindowStart, OnlyTheTrayWhenBothTraySettingsAreOn) {
    Application();
    struct Case {
        bool useTray, minOnStart, shown;
    } cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    for (const Case& c : cases) {
        test::TempDir dir;
        test::AddFleetObjects(dir.path(), sim::DemoFleet());
        core::SettingsFile ini(dir / "Config.ini");
        ini.writeBool("Tray", "UseTray", c.useTray);
        ini.writeBool("Tray", "MinOnStart", c.minOnStart);
        test::ScriptedPrompt prompt;
        MainWindow win({dir.path(), [] { return std::vector<std::string>{}; }, &prompt});
        EXPECT_EQ(win.startWork(), c.shown);
        // Started either way: the objects are there and the first one is shown.
        EXPECT_EQ(win.objectGrid()->rowCount(), 4);
        EXPECT_EQ(win.model().objectList().selected(), 0);
        win.closeFromTray();  // no question
        EXPECT_TRUE(prompt.shown.empty());
    }
}

// The drains a night's reading found wait in a panel at the next start, without a box, until
// "Скрыть"; then they are gone for good.
TEST(MainWindowStart, TheDrainsNotDismissedWaitInAPanel) {
    Application();
    test::TempDir dir;
    test::AddFleetObjects(dir.path(), sim::DemoFleet());
    report::NewDrain drain;
    drain.objectId = 1;
    drain.objectName = "Самосвал";
    drain.sensor = "Бак";
    drain.serialText = "100101";
    drain.start = *core::EncodeDateTime({2024, 5, 15, 2, 0, 0, 0});
    drain.end = drain.start + 10.0 / 1440;
    drain.litres = 42;
    ASSERT_FALSE(report::SaveAnnouncedDrains(store::DataPaths{dir.path()}, {drain}));
    for (const bool dismissed : {false, true}) {
        test::ScriptedPrompt prompt;
        MainWindow win({dir.path(), [] { return std::vector<std::string>{}; }, &prompt});
        EXPECT_TRUE(win.startWork());
        auto* panel = win.findChild<QWidget*>("drainsPanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->isHidden(), dismissed);
        if (!dismissed) {
            const auto* list = panel->findChild<QListWidget*>();
            ASSERT_EQ(list->count(), 1);
            EXPECT_EQ(list->item(0)->text(), Q(report::DrainText(drain)));
            panel->findChild<QPushButton*>("dismissDrains")->click();
            EXPECT_TRUE(panel->isHidden());
        }
        win.closeFromTray();
        EXPECT_TRUE(prompt.shown.empty());
    }
}

// At the smallest size and on a laptop's screen, after a reading of the fleet: every report tab
// can be reached, every caption and picker shows its whole text. Pictures of the window are kept
// in the build folder for a person to look at.
TEST(MainWindowOnTheDemoFleet, EverythingIsReadableAtTheSmallestSizeAndLarger) {
    for (const QSize size : {QSize(800, 600), QSize(1366, 900)}) {
        SCOPED_TRACE(size.width());
        DemoWindow w;
        MainWindow& win = *w.window;
        ASSERT_TRUE(w.start(size, true));
        ASSERT_TRUE(w.read(true));
        win.objectGrid()->setCurrentCell(1, 0);
        ASSERT_TRUE(WaitFor([&] { return win.model().objectList().selected() == 1; }));
        // Wait for the start-up timer that lets the layout follow its ratios.
        WaitFor([] { return false; }, 500);
        EXPECT_EQ(win.size(), size);

        // Only the tabs with something to show are in the bar, and each can be chosen from the
        // keyboard and is then in sight: whole wherever the bar beside its scroll arrows is as
        // wide as the tab. At 800 pixels the widest report names can be longer than the rest
        // of the bar: such a tab is in sight as far as the bar shows it, and in the list of
        // every report beside the bar.
        QTabWidget* tabs = win.reportTabs();
        const auto shown = win.model().shownReport().report().tabs.visibleTabs();
        ASSERT_EQ(tabs->count(), static_cast<int>(shown.size()));
        ASSERT_GT(tabs->count(), 5);
        auto* allTabs = qobject_cast<QToolButton*>(tabs->cornerWidget());
        ASSERT_NE(allTabs, nullptr);
        emit allTabs->menu()->aboutToShow();
        const QList<QAction*> listed = allTabs->menu()->actions();
        ASSERT_EQ(listed.size(), tabs->count());
        int arrows = 0;
        for (const QToolButton* b : tabs->tabBar()->findChildren<QToolButton*>())
            if (b->isVisible()) arrows += b->width();
        tabs->setCurrentIndex(0);
        for (int i = 1; i < tabs->count(); ++i) {
            QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
            QApplication::sendEvent(tabs, &next);
            QApplication::processEvents();
            ASSERT_EQ(tabs->currentIndex(), i);
            const QRect tab = tabs->tabBar()->tabRect(i);
            const QRect seen = tabs->tabBar()->rect().adjusted(0, 0, -arrows, 0);
            if (tab.width() <= seen.width()) {
                EXPECT_TRUE(tabs->tabBar()->rect().contains(tab)) << i;
            } else {
                EXPECT_EQ(size.width(), 800) << i;
                EXPECT_GT(seen.intersected(tab).width(), seen.width() / 2) << i;
            }
            EXPECT_EQ(listed[i]->text(), tabs->tabText(i));
            EXPECT_EQ(tabs->tabText(i),
                      Q(analysis::TabLayout(shown[static_cast<size_t>(i)]).caption));
        }

        // The period choice and the pickers show their whole text.
        const QFontMetrics fm(win.periodChoice()->font());
        EXPECT_GE(win.periodChoice()->width(),
                  fm.horizontalAdvance(win.periodChoice()->currentText()) + 20);
        for (QDateTimeEdit* p : {win.startPicker(), win.endPicker()})
            EXPECT_GE(p->width(), p->sizeHint().width());
        // Every shown column of the lists is in sight, its header as tall as its words need.
        for (QTableWidget* grid : {win.objectGrid(), win.sensorGrid()}) {
            int right = 0;
            for (int c = 0; c < grid->columnCount(); ++c) {
                if (grid->isColumnHidden(c)) continue;
                right = grid->columnViewportPosition(c) + grid->columnWidth(c);
                int lines = 0;
                for (const QString& word : grid->horizontalHeaderItem(c)->text().split(' ')) {
                    const int w = fm.horizontalAdvance(word);
                    lines += (w + grid->columnWidth(c) - 1) / std::max(1, grid->columnWidth(c));
                }
                EXPECT_GE(grid->horizontalHeader()->height(), lines * fm.height()) << c;
            }
            EXPECT_LE(right, grid->viewport()->width() + 1);
        }

        tabs->setCurrentIndex(0);
        const auto folder = std::filesystem::path(TANKVIEW_ARTIFACT_DIR);
        std::filesystem::create_directories(folder);
        const std::string suffix =
            std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png";
        EXPECT_TRUE(
            win.grab().save(QString::fromStdString((folder / ("main-window-" + suffix)).string())));
        // The sensor list as a reading draws it, bars and texts over them.
        auto& reading = win.model().reading().readingObserver();
        reading.onSensorBar(0, {"Архив 1", 500, 120, reading::kBarGreen});
        reading.onSignalLevel(0, 87);
        reading.onSensorBar(1, {"Неверный пароль или запрет считывания", 1, 1, reading::kBarRed});
        reading.onSensorBar(2, {"Сохранение данных", 1, 1, reading::kBarGreen});
        reading.onSensorBar(3, {"Отмена", 1, 1, reading::kBarYellow});
        EXPECT_FALSE(win.sensorGrid()->item(1, 1)->toolTip().isEmpty());  // the whole text
        EXPECT_TRUE(win.sensorGrid()->parentWidget()->grab().save(
            QString::fromStdString((folder / ("sensor-bars-" + suffix)).string())));
        w.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
        win.close();
    }
}

// Where the sensor list's columns would leave the report one tab in sight, the sensor list goes
// under the object list and the report has more than half of the smallest window; a laptop's
// screen keeps the three panels side by side. Either way no splitter is touched.
TEST(MainWindowOnTheDemoFleet, TheReportHasRoomForItsTabsAtTheSmallestSize) {
    for (const QSize size : {QSize(800, 600), QSize(1366, 900)}) {
        SCOPED_TRACE(size.width());
        DemoWindow w;
        MainWindow& win = *w.window;
        ASSERT_TRUE(w.start(size));
        ASSERT_TRUE(w.read(true));
        win.objectGrid()->setCurrentCell(1, 0);
        ASSERT_TRUE(WaitFor([&] { return win.model().objectList().selected() == 1; }));
        WaitFor([] { return false; }, 500);

        QTabWidget* tabs = win.reportTabs();
        ASSERT_TRUE(tabs->isVisible());
        ASSERT_GT(tabs->count(), 3);
        tabs->setCurrentIndex(0);
        QApplication::processEvents();
        int whole = 0;
        for (int i = 0; i < tabs->count(); ++i)
            whole += tabs->tabBar()->rect().contains(tabs->tabBar()->tabRect(i));
        EXPECT_GE(whole, 2);

        const QRect objects(win.objectGrid()->mapTo(&win, QPoint()), win.objectGrid()->size());
        const QRect sensors(win.sensorGrid()->mapTo(&win, QPoint()), win.sensorGrid()->size());
        const QRect report(tabs->mapTo(&win, QPoint()), tabs->size());
        EXPECT_GE(report.left(), std::max(objects.right(), sensors.right()));
        if (size.width() == 800) {
            EXPECT_GE(report.width(), size.width() / 2);
            EXPECT_GE(sensors.top(), objects.bottom());
            EXPECT_GT(sensors.height(), 0);
        } else {
            EXPECT_GE(sensors.left(), objects.right());
        }
        w.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
        win.close();
    }
}

// The overview's "Экспорт…" and "Печать…" are offered once it is built; the export writes the file
// the user names, the print dialog previews the overview's pages.
TEST(MainWindowOnTheDemoFleet, FleetOverviewIsExportedAndPrintedFromItsWindow) {
    test::TempDir out;
    std::vector<std::string> offered;
    DemoWindow w([&](QWidget*, const QString& title, const QString& start, const QString&, bool) {
        offered.push_back(title.toStdString() + "|" +
                          std::filesystem::path(start.toStdString()).filename().string());
        return out / "сводка";
    });
    MainWindow& win = *w.window;
    ASSERT_TRUE(w.start({1000, 700}));
    win.actions().fleet->trigger();
    auto* fleet = win.fleetWindow();
    ASSERT_NE(fleet, nullptr);
    EXPECT_FALSE(fleet->exportButton->isEnabled());
    EXPECT_FALSE(fleet->printButton->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !fleet->model().building(); }, 60000));
    EXPECT_TRUE(fleet->exportButton->isEnabled());
    EXPECT_TRUE(fleet->printButton->isEnabled());

    w.prompt = test::ScriptedPrompt({core::PromptAnswer::kNo});
    fleet->exportCalc->trigger();
    EXPECT_EQ(
        offered,
        (std::vector<std::string>{"Экспорт отчета|" +
                                  exchange::SuggestedFleetName(fleet->model().period()) + ".ods"}));
    EXPECT_EQ(test::ReadFileBytes(out / "сводка.ods").substr(0, 2), "PK");
    EXPECT_EQ(w.prompt.lines(),
              (std::vector<std::string>{"?Готово|Экспорт завершён. Открыть папку назначения?"}));

    QString label, title;
    QTimer::singleShot(0, fleet, [&] {
        auto* dialog = qobject_cast<PrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        label = dialog->pageLabel()->text();
        title = dialog->windowTitle();
        dialog->reject();
    });
    fleet->printButton->click();
    EXPECT_EQ(title, QStringLiteral("Параметры печати"));
    EXPECT_TRUE(label.startsWith(QStringLiteral("Страница 1/"))) << label.toStdString();
    EXPECT_NE(label, QStringLiteral("Страница 1/0"));
    fleet->close();
    w.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
    win.close();
}

// On a small screen (the offscreen screen is 800×600) the overview fits in it with its buttons in
// reach, a long status wraps rather than widening it, and maximised it stays the screen's width.
TEST(MainWindowOnTheDemoFleet, FleetOverviewFitsASmallScreen) {
    DemoWindow w;
    MainWindow& win = *w.window;
    ASSERT_TRUE(w.start({800, 600}));
    win.actions().fleet->trigger();
    FleetWindow* fleet = win.fleetWindow();
    ASSERT_NE(fleet, nullptr);
    QApplication::processEvents();
    const QRect screen = fleet->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(fleet->geometry()))
        << fleet->geometry().width() << "×" << fleet->geometry().height();
    for (QWidget* button : std::initializer_list<QWidget*>{fleet->build, fleet->stop,
                                                           fleet->exportButton, fleet->printButton})
        EXPECT_TRUE(fleet->rect().contains(QRect(button->mapTo(fleet, QPoint()), button->size())))
            << button->metaObject()->className();
    ASSERT_TRUE(WaitFor([&] { return !fleet->model().building(); }, 60000));
    std::filesystem::create_directories(TANKVIEW_ARTIFACT_DIR);
    fleet->grab().save(QString::fromStdString(
        (std::filesystem::path(TANKVIEW_ARTIFACT_DIR) / "fleet-overview-800x600.png").string()));
    fleet->status->setText(QString(400, QLatin1Char('x')));
    fleet->showMaximized();
    QApplication::processEvents();
    EXPECT_LE(fleet->minimumSizeHint().width(), screen.width());
    EXPECT_LE(fleet->width(), screen.width());
    fleet->close();
    w.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
    win.close();
}

TEST(MainWindowOnTheDemoFleet, FleetOverviewOpensAnObjectsReportForItsPeriod) {
    DemoWindow w;
    MainWindow& win = *w.window;
    ASSERT_TRUE(w.start({1000, 700}));
    QAction* open = win.actions().fleet;
    ASSERT_TRUE(open->isEnabled());
    open->trigger();
    auto* fleet = win.fleetWindow();
    ASSERT_NE(fleet, nullptr);
    EXPECT_TRUE(fleet->isVisible());
    EXPECT_FALSE(fleet->isModal());
    // The period the main window shows.
    EXPECT_EQ(fleet->from->dateTime(), win.startPicker()->dateTime());
    ASSERT_TRUE(WaitFor([&] { return !fleet->model().building(); }, 60000));
    EXPECT_FALSE(fleet->stop->isEnabled());
    EXPECT_TRUE(fleet->build->isEnabled());
    EXPECT_FALSE(fleet->progress->isVisible());

    // A row per object and the totals below them.
    QTableWidget* table = fleet->table;
    ASSERT_EQ(table->rowCount(), static_cast<int>(w.fleet.objects.size()) + 1);
    EXPECT_TRUE(table->item(table->rowCount() - 1, 0)->text().startsWith("Итого"));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(),
              static_cast<int>(report::kDefaultSortColumn));
    // A click on the name column sorts by name, A first.
    emit table->horizontalHeader()->sectionClicked(static_cast<int>(report::FleetColumn::kName));
    std::vector<QString> names;
    for (int r = 0; r + 1 < table->rowCount(); ++r) names.push_back(table->item(r, 0)->text());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    // The menu's second call brings the same window forward.
    open->trigger();
    EXPECT_EQ(win.fleetWindow(), fleet);

    // Built again for another period, with the stop on while it builds.
    const QDateTime from = fleet->from->dateTime().addDays(-3);
    fleet->from->setDateTime(from);
    fleet->build->click();
    EXPECT_TRUE(fleet->stop->isEnabled());
    EXPECT_FALSE(fleet->build->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !fleet->model().building(); }, 60000));

    // A double click shows that object in the main window for the overview's period.
    const auto rowOf = [&](const std::string& name) {
        for (int r = 0; r + 1 < table->rowCount(); ++r)
            if (table->item(r, 0)->text().toStdString() == name) return r;
        return -1;
    };
    const int row = rowOf(w.fleet.objects[2].name);
    ASSERT_GE(row, 0);
    fleet->activateWindow();
    QApplication::processEvents();
    emit table->cellDoubleClicked(row, 0);
    QApplication::processEvents();
    // The main window comes to the front over the overview, which is not kept above it.
    EXPECT_EQ(QApplication::activeWindow(), &win);
    EXPECT_EQ(fleet->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(win.model().objectList().selected(), 2);
    EXPECT_EQ(win.model().period().choice(), kPeriodFree);
    EXPECT_EQ(win.startPicker()->dateTime(), from);
    EXPECT_EQ(win.endPicker()->dateTime(), fleet->to->dateTime());
    // The totals row opens nothing.
    emit table->cellDoubleClicked(table->rowCount() - 1, 0);
    EXPECT_EQ(win.model().objectList().selected(), 2);

    // Closed, it goes, and the next call makes a new one.
    fleet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win.fleetWindow(), nullptr);
    w.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
    win.close();
}

}  // namespace
}  // namespace tv::ui
