// The year report of the demo bus leaving the program: as an xlsx and an ods workbook and as a
// PDF. The bus is read once from the simulated reader with a year of ten-minute records in its
// sensors' archives (rings made large enough to hold them), then the report is built for the year.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "exchange/workbook.h"
#include "exchange/workbook_export.h"
#include "print/report_painter.h"
#include "reading/controller.h"
#include "reading/storage.h"
#include "reading_waiter.h"
#include "report/report_assembly.h"
#include "sim/fleet.h"
#include "store/main_db.h"
#include "store/object_commands.h"
#include "store/object_document.h"
#include "store/paths.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"

namespace {

using namespace tv;

// Throws instead of returning, so any failed setup step stops the run with the step's name rather
// than timing an empty report.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("bench setup: ") + what);
}

// Shows no messages and answers yes to every question, so adding the object never waits for a
// user.
class QuietPrompt : public core::Prompt {
  public:
    void message(core::PromptIcon, std::string_view, std::string_view) override {}
    core::PromptAnswer ask(core::PromptIcon, std::string_view, std::string_view, bool) override {
        return core::PromptAnswer::kYes;
    }
};

using Waiter = bench::ReadingWaiter;

// Builds everything once, in the constructor's order: the Qt application, the object's database
// entry, a full simulated read into the data folder, then the assembled year report that the
// export benchmarks share.
struct Setup {
    Setup() {
        // Static, because the application keeps using argc and argv after construction.
        static int argc = 1;
        static char name[] = "bench_export";
        static char* argv[] = {name, nullptr};
        // Set before the application is created, so it needs no display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app = std::make_unique<QGuiApplication>(argc, argv);

        sim::Fleet fleet = sim::DemoFleet();
        fleet.objects.resize(1);  // the bus
        fleet.historyDays = 366;
        for (auto& s : fleet.objects[0].sensors) {
            s.intervalMin = 10;
            // A year of ten-minute records is 366 × 144 = 52 704 per archive, which fits in a ring
            // of 65 535.
            for (uint8_t a = 1; a <= 8; ++a) s.capacity[a] = 65535;
        }
        const store::DataPaths paths{dir.path()};
        std::filesystem::create_directories(paths.sensors());
        Check(store::CreateMainDatabase(paths.mainDatabase()) == store::CreateDatabaseResult::kOk,
              "main database");
        store::ObjectList list;
        QuietPrompt prompt;
        auto parsed = store::ParseObjectDocument(sim::ObjectDocumentJson(fleet.objects[0]));
        Check(parsed.draft.has_value(), "object document");
        Check(store::AddObjectFromDraft(paths, list, *parsed.draft, prompt) ==
                  store::CommandResult::kDone,
              "object");

        // One `now` for both the simulated history and the report period, so the 365-day window
        // falls inside the records that were read.
        const core::DateTime now = core::Now();
        test::SimPort sim(fleet, now);
        Check(sim.ready(), "simulated reader");
        auto objects = reading::LoadReadingObjects(dir.path());
        Check(objects.has_value(), "reading objects");
        radio::RadioLink link;
        Waiter w;
        reading::ReadingController c(link, w, w);
        // Reading is asynchronous: wait for the controller's signal, let it finish the step, and
        // repeat while it reports more to do.
        c.startReading(false, *objects, 0, {dir.path(), sim.path(), 1, {}});
        do w.wait();
        while (c.finishReading());

        heading = {list[0].ID, list[0].Name, {now - 365, now}};
        report::ReportRequest request;
        request.objectId = list[0].ID;
        request.period = heading.period;
        Check(report::AssembleObjectReport(paths, request, report) == report::ReportResult::kOk,
              "report");
        // Summed over the visible tabs only, for the rows counter.
        for (auto tab : report.tabs.visibleTabs()) rows += report.tabs.table(tab).rowCount();
    }
    // Declared before the other members, so the folder exists when the constructor body uses its
    // path.
    test::TempDir dir;
    std::unique_ptr<QGuiApplication> app;
    report::ReportHeading heading;
    report::ObjectReport report;
    size_t rows = 0;
};

Setup& Shared() {
    static Setup* s = new Setup;  // kept to the end of the run: Qt outlives the benchmarks
    return *s;
}

// Each iteration overwrites the same file, named by the target's extension, so the bytes counter
// measures the last export.
void Export(benchmark::State& state, exchange::ExportTarget target) {
    Setup& s = Shared();
    const auto file =
        s.dir / (std::string("year.") +
                 std::string(exchange::kExportExtensions[static_cast<size_t>(target)]));
    for (auto _ : state)
        Check(exchange::ExportReport(target, s.heading, s.report.tabs, file) ==
                  exchange::ExportResult::kDone,
              "export");
    // Built again outside the timed loop, only to count the sheets.
    state.counters["sheets"] =
        static_cast<double>(exchange::BuildWorkbook(s.heading, s.report.tabs).sheets.size());
    state.counters["rows"] = static_cast<double>(s.rows);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

void BM_ExportYearXlsx(benchmark::State& state) {
    Export(state, exchange::ExportTarget::kExcel);
}
void BM_ExportYearOds(benchmark::State& state) {
    Export(state, exchange::ExportTarget::kCalc);
}

void BM_PrintYearPdf(benchmark::State& state) {
    Setup& s = Shared();
    int pages = 0;
    // Only the last run's page count is kept and checked.
    for (auto _ : state)
        pages = print::WriteReportPdf(s.dir / "year.pdf", s.heading, s.report.tabs, {});
    Check(pages > 0, "pdf");
    state.counters["pages"] = pages;
    state.counters["rows"] = static_cast<double>(s.rows);
}

// Fixed at three iterations, since each one writes a whole year's report.
BENCHMARK(BM_ExportYearXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportYearOds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintYearPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
