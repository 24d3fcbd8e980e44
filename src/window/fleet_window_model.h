#pragma once
// "Сводка по автопарку": the fleet overview of a period, built on a worker thread with its
// progress and a stop, shown as a sortable table with a totals row. A double click opens the
// object's own report for the same period in the main window; the overview is exported to a
// workbook and printed as tankview-cli's export --fleet writes it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/prompt.h"
#include "exchange/table_document.h"
#include "exchange/workbook_export.h"
#include "report/fleet_overview.h"
#include "store/paths.h"
#include "window/print_dialog_model.h"
#include "window/report_export.h"
#include "window/window_thread.h"

namespace tv::window {

class FleetWindowModel {
  public:
    FleetWindowModel(store::DataPaths paths, WindowThread& thread);
    // Stops a build under way and waits for it.
    ~FleetWindowModel();
    FleetWindowModel(const FleetWindowModel&) = delete;
    FleetWindowModel& operator=(const FleetWindowModel&) = delete;

    // Called on the window's thread whenever the table, the progress or the state changed.
    std::function<void()> onChanged;

    // Builds the overview of every object for the period; `staleDays` is the setting. Nothing
    // happens while a build runs.
    void start(const analysis::ReportPeriod& period, core::DateTime now, int staleDays);
    // The build ends after the objects under way; the rows built are shown.
    void stop();

    bool building() const { return building_; }
    bool stopEnabled() const { return building_ && !stopAsked_; }
    bool startEnabled() const { return !building_; }
    // Objects done and in all, for the progress bar.
    size_t done() const { return done_; }
    size_t total() const { return total_; }
    // What the status line says: the progress, that it was stopped, or why it failed.
    std::string statusText() const;

    const analysis::ReportPeriod& period() const { return overview_.period; }
    std::vector<std::string> headers() const;
    // Data rows in the shown order, without the totals row.
    size_t rowCount() const { return overview_.rows.size(); }
    std::vector<std::string> rowTexts(size_t row) const;
    bool rowFailed(size_t row) const { return overview_.rows.at(row).failed; }
    bool rowWarned(size_t row) const { return !overview_.rows.at(row).warnings.empty(); }
    // Shown below the rows once a build has rows.
    std::vector<std::string> totalTexts() const;

    // A click on a column header: sorted by it, the same column again turns the order round.
    void sortBy(report::FleetColumn column);
    report::FleetColumn sortColumn() const { return sortColumn_; }
    bool sortDescending() const { return descending_; }

    // The object of a data row (double click), nullopt for the totals row.
    std::optional<int64_t> objectAt(size_t row) const;

    // "Экспорт…" and "Печать…": offered once a build has ended with every object's row (a
    // stopped build's rows would pass for the whole fleet's).
    bool outputEnabled() const { return state_ == State::kDone && !overview_.rows.empty(); }
    // The rows in the shown order and the totals row, as the files and the pages hold them.
    exchange::TableDocument document() const;
    // A target chosen: the save dialog, or nullopt after "Нет данных для экспорта".
    std::optional<ExportDialog> startExport(exchange::ExportTarget target,
                                            core::Prompt& prompt) const;
    // The overview written to the file the user chose, and the result told as a report's export
    // tells it.
    ExportOutcome exportTo(exchange::ExportTarget target, const std::filesystem::path& chosen,
                           core::Prompt& prompt) const;
    // "Печать…": what the print dialog prints, or nullopt after "Нет данных для печати".
    std::optional<PrintedDocument> startPrint(core::Prompt& prompt) const;

  private:
    enum class State { kEmpty, kBuilding, kDone, kStopped, kFailed };
    void finished(report::FleetResult result, report::FleetOverview overview);
    void changed() const;

    store::DataPaths paths_;
    WindowThread& thread_;
    report::FleetOverview overview_;
    report::FleetColumn sortColumn_ = report::kDefaultSortColumn;
    bool descending_ = report::kDefaultSortDescending;
    State state_ = State::kEmpty;
    bool building_ = false;
    bool stopAsked_ = false;
    size_t done_ = 0;
    size_t total_ = 0;
    std::atomic<bool> stopFlag_{false};
    // Calls posted by the worker run only while the model lives.
    std::shared_ptr<FleetWindowModel*> alive_;
    std::jthread worker_;
};

}  // namespace tv::window
