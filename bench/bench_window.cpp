// The window with a year of one-minute records: selecting the object (report assembly, grids and
// the first drawing of the chart), and one wheel step or drag step on its chart with the redraw.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTableWidget>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/datetime.h"
#include "core/prompt.h"
#include "store/main_db.h"
#include "store/objects.h"
#include "store/sensor_db.h"
#include "support/temp_dir.h"
#include "ui/chart_widget.h"
#include "ui/main_window.h"

namespace {

using namespace tv;

// kMinutes is one 365-day year of one-minute rows, 525 600.
constexpr int kCode = 15;
constexpr uint32_t kSerial = 700001;
constexpr int kMinutes = 365 * 24 * 60;

// Setup failures throw, because the shared Setup is built where no benchmark state can be skipped.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("bench setup: ") + what);
}

// Answers Yes and keeps quiet: the benchmark is not there to read messages.
class QuietPrompt : public core::Prompt {
  public:
    // %.*s is given each length because a string_view need not end in a null character.
    void message(core::PromptIcon, std::string_view caption, std::string_view text) override {
        std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()),
                     text.data());
    }
    // Every question is answered Yes, so no dialog waits for a user.
    core::PromptAnswer ask(core::PromptIcon, std::string_view, std::string_view, bool) override {
        return core::PromptAnswer::kYes;
    }
};

// One lorry with a fuel sensor: level, temperature and movement on the chart, the fuel reports.
store::ObjectDraft Lorry() {
    store::ObjectDraft d;
    d.Name = "Год минутных данных";
    d.Channel = 1;
    store::DraftSensor s;
    s.DataCode = kCode;
    s.Serial = kSerial;
    s.SerialText = std::to_string(kSerial);
    s.Password = 1;
    s.Name = "Бак";
    // These are four pairs in straight proportion, each second value a tenth of the first.
    s.Calibration = {{0, 0}, {1000, 100}, {2000, 200}, {4000, 400}};
    s.CalibrationModified = true;
    d.sensors = {s};
    for (int p : {1, 2, 3}) {
        store::DraftParameter par;
        par.ID = 0;
        par.Serial = s.Serial;
        par.DataCode = p;
        par.OperCode = store::kRealSensorOperation;
        par.Alias = "P" + std::to_string(p);
        par.Color = p == 1 ? 0xC00000 : p == 2 ? 0x0000C0 : 0x00A000;
        par.VSID = 0;
        par.Visible = true;
        d.parameters.push_back(par);
    }
    for (int r : {1, 2, 3}) d.reports.push_back({r, s.Serial, 0});
    // Every part of the draft is marked as changed before AddObject receives it.
    d.changed = store::DraftChanges::all();
    return d;
}

// Parked at night, driving three times a day, refuelled every morning.
void FillYear(const std::filesystem::path& file, core::DateTime start) {
    store::Connection db;
    Check(db.open(file, store::OpenMode::kExisting) == SQLITE_OK, "open sensor file");
    store::Transaction tx(db);
    Check(tx.begin() == SQLITE_OK, "begin");
    store::Statement fuel = db.prepare(store::ArchiveInsertSql(core::ArchiveTable::kFuel));
    store::Statement ride = db.prepare(store::ArchiveInsertSql(core::ArchiveTable::kRide));
    double litres = 300;
    // By minute of day m: driving runs in three windows (360–539, 600–779, 840–1079), using 0.3
    // per minute. Minutes 550–554 add 30 each, 150 per morning. The clamp keeps the level within
    // 20 to 390.
    for (int i = 0; i < kMinutes; ++i) {
        const int m = i % 1440;
        const bool driving =
            (m >= 360 && m < 540) || (m >= 600 && m < 780) || (m >= 840 && m < 1080);
        if (driving) litres -= 0.3;
        if (m >= 550 && m < 555) litres += 30;
        litres = std::clamp(litres, 20.0, 390.0);
        const std::string dati = core::DatiText(start + i / 1440.0);
        // raw is ten times the litres plus a ripple of ±5, rounded. For example, litres 300 at i =
        // 0 gives 3000.
        const double raw = std::round(litres * 10 + 5 * std::sin(i * 0.7));
        // The second column steps through 20 to 24, changing each hour.
        Check(fuel.bindAll(dati, 20 + (i / 60) % 5, 3, 4, raw) == SQLITE_OK, "bind fuel");
        Check(fuel.run() == SQLITE_OK, "fuel row");
        // The ride row's second column is 1 while driving and 0 otherwise.
        Check(ride.bindAll(dati, driving ? 1 : 0, 0, 0, 0, 0) == SQLITE_OK, "bind ride");
        Check(ride.run() == SQLITE_OK, "ride row");
    }
    Check(tx.commit() == SQLITE_OK, "commit");
}

struct Setup {
    Setup() {
        // argc and argv are static because QApplication needs them to stay valid for its whole
        // life.
        static int argc = 1;
        static char name[] = "bench_window";
        static char* argv[] = {name, nullptr};
        // The offscreen platform lets the window be shown and painted without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<QApplication>(argc, argv);
        const store::DataPaths paths{dir.path()};
        std::filesystem::create_directories(paths.sensors());
        Check(store::CreateMainDatabase(paths.mainDatabase()) == store::CreateDatabaseResult::kOk,
              "main database");
        store::ObjectList list;
        Check(store::AddObject(paths, list, Lorry()) == store::AddObjectResult::kOk, "object");
        start = *core::EncodeDateTime({2024, 1, 1, 0, 0, 0, 0});
        FillYear(store::SensorFilePath(paths, kCode, kSerial), start);
        // Period is written to Config.ini before the window is created.
        core::SettingsFile(dir / "Config.ini").writeInt("Options", "Period", 0);
        window = std::make_unique<ui::MainWindow>(
            ui::MainWindowOptions{dir.path(), [] { return std::vector<std::string>{}; }, &prompt});
        window->startWork();
        window->resize(1600, 1000);
        window->show();
        QApplication::processEvents();
        // The report period is set to the year of data: the end goes to start + 366 days first,
        // then the start.
        window->model().report().changeEndPicker(start + 366);
        window->model().report().changeStartPicker(start);
    }
    test::TempDir dir;
    QuietPrompt prompt;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<ui::MainWindow> window;
    core::DateTime start = 0;
};

Setup& Shared() {
    // The object is never deleted, so its QApplication and window are not torn down during static
    // destruction.
    static Setup* s = new Setup;  // kept to the end of the run: Qt outlives the benchmarks
    return *s;
}

void BM_SelectObjectWithAYear(benchmark::State& state) {
    // The first benchmark to call Shared builds the whole setup before its loop, so the setup is
    // not timed.
    Setup& s = Shared();
    ui::MainWindow& w = *s.window;
    for (auto _ : state) {
        // The forced reload is set each iteration, so every click assembles the report again.
        w.model().objectList().setForceReload();
        // Emitting cellClicked on row 0, column 0 stands for a click on the only object.
        emit w.objectGrid()->cellClicked(0, 0);
        // repaint draws at once, so the chart's first drawing falls inside the timed step.
        w.chart()->repaint();
    }
    state.counters["points"] =
        static_cast<double>(w.model().shownReport().report().chart.series.at(0).size());
    state.counters["paint_ms"] = w.chart()->lastPaintMs();
}

void BM_WheelStepOnAYear(benchmark::State& state) {
    Setup& s = Shared();
    ui::ChartWidget* chart = s.window->chart();
    s.window->model().shownReport().chart().showWholeRange();
    const QPointF at = chart->plotRect().center();
    int step = 0;
    for (auto _ : state) {
        // In and out in turn, so that every step draws about a year.
        const int delta = (step++ % 2 == 0) ? 120 : -120;
        QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        chart->repaint();
    }
    state.counters["paint_ms"] = chart->lastPaintMs();
}

void BM_DragStepOnAYear(benchmark::State& state) {
    Setup& s = Shared();
    ui::ChartWidget* chart = s.window->chart();
    auto& model = s.window->model().shownReport().chart();
    model.showWholeRange();
    // Half a year on show, dragged to and fro inside the period.
    for (int i = 0; i < 35; ++i) model.wheel(1, s.start + 183, 0, false);
    QPointF at = chart->plotRect().center();
    // The button is pressed once before the loop, so every move in the loop is a drag.
    QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &press);
    int step = 0;
    for (auto _ : state) {
        // The direction flips every 20 steps: 20 moves of +5 px, then 20 of −5, a swing of 100 px
        // each way.
        at += QPointF((step++ / 20) % 2 == 0 ? 5 : -5, 0);
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        chart->repaint();
    }
    // Releasing ends the drag, so a later benchmark does not start with the button held.
    QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &release);
    state.counters["paint_ms"] = chart->lastPaintMs();
}

// Five iterations are fixed, because each one assembles a year of report.
BENCHMARK(BM_SelectObjectWithAYear)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WheelStepOnAYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepOnAYear)->Unit(benchmark::kMillisecond);

}  // namespace
