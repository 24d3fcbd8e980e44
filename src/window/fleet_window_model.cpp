/*
 * Drives a fleet overview build for its window. start runs report::BuildFleetOverview on a
 * jthread, and each progress report and the final result are posted back through WindowThread, so
 * done_, total_, state_ and overview_ are written on the window's thread. The posted calls hold a
 * weak_ptr to alive_ and reach the model only while it exists. stop raises the atomic flag that is
 * passed to the builder. finished sorts the rows by the current column and sets the final state,
 * and each change ends in changed(), which calls onChanged.
 */
#include "window/fleet_window_model.h"

#include "core/translation.h"
#include "exchange/workbook.h"
#include "report/fleet_output.h"

namespace tv::window {

FleetWindowModel::FleetWindowModel(store::DataPaths paths, WindowThread& thread)
    : paths_(std::move(paths)),
      thread_(thread),
      alive_(std::make_shared<FleetWindowModel*>(this)) {}

FleetWindowModel::~FleetWindowModel() {
    // The flag is raised before the join so that a running build can end early instead of the
    // destructor waiting for every object.
    stopFlag_ = true;
    if (worker_.joinable()) worker_.join();
}

void FleetWindowModel::start(const analysis::ReportPeriod& period, core::DateTime now,
                             int staleDays) {
    if (building_) return;
    // When building_ is false the previous worker has already posted its result, but its thread
    // may still be returning, so it is joined before worker_ takes the new one.
    if (worker_.joinable()) worker_.join();
    building_ = true;
    stopAsked_ = false;
    stopFlag_ = false;
    state_ = State::kBuilding;
    done_ = 0;
    total_ = 0;
    // The overview is cleared but keeps period and now, so the table has no rows while the build
    // runs, yet period() already answers for the new build.
    overview_ = {};
    overview_.period = period;
    overview_.now = now;
    report::FleetRequest request;
    request.period = period;
    request.now = now;
    request.staleDays = staleDays;
    const std::weak_ptr<FleetWindowModel*> alive = alive_;
    // The worker captures this only to reach paths_, stopFlag_ and thread_, which stay valid
    // because the destructor joins it. Fields the window shows are changed only inside the posted
    // calls that are guarded by alive.
    worker_ = std::jthread([this, request, alive] {
        report::FleetOverview built;
        const report::FleetResult result = report::BuildFleetOverview(
            paths_, request, stopFlag_,
            [this, alive](size_t done, size_t total) {
                thread_.post([alive, done, total] {
                    if (const auto model = alive.lock()) {
                        (*model)->done_ = done;
                        (*model)->total_ = total;
                        (*model)->changed();
                    }
                });
            },
            built);
        // built is moved into the posted call, so the rows reach the window's thread by value. If
        // the model is gone by then, lock() fails and the rows are dropped.
        thread_.post([alive, result, built = std::move(built)]() mutable {
            if (const auto model = alive.lock()) (*model)->finished(result, std::move(built));
        });
    });
    changed();
}

void FleetWindowModel::stop() {
    if (!building_) return;
    stopAsked_ = true;
    // stopAsked_ switches the status text and disables the stop button. building_ stays true until
    // finished() arrives.
    stopFlag_ = true;
    changed();
}

void FleetWindowModel::finished(report::FleetResult result, report::FleetOverview overview) {
    building_ = false;
    switch (result) {
        case report::FleetResult::kOk:
            state_ = State::kDone;
            break;
        case report::FleetResult::kStopped:
            state_ = State::kStopped;
            break;
        case report::FleetResult::kObjectListFailed:
            state_ = State::kFailed;
            break;
    }
    overview_ = std::move(overview);
    // The rows are sorted by the model's current column, so an order the user chose before or
    // during the build is kept.
    report::SortFleetRows(overview_.rows, sortColumn_, descending_, overview_.now);
    changed();
}

void FleetWindowModel::changed() const {
    if (onChanged) onChanged();
}

std::string FleetWindowModel::statusText() const {
    switch (state_) {
        case State::kEmpty:
            return {};
        case State::kBuilding:
            if (stopAsked_) return core::Translate("Остановка…");
            // done_ and total_ hold the last posted progress and are both 0 until the first report
            // arrives.
            return core::TranslateFormat("Объектов обработано: {} из {}", done_, total_);
        case State::kDone:
            return core::TranslateFormat("Объектов: {}", overview_.rows.size());
        case State::kStopped:
            return core::TranslateFormat("Остановлено: обработано объектов {}",
                                         overview_.rows.size());
        case State::kFailed:
            return core::Translate("Невозможно загрузить базу данных");
    }
    return {};
}

std::vector<std::string> FleetWindowModel::headers() const {
    std::vector<std::string> titles;
    for (size_t c = 0; c < report::kFleetColumnCount; ++c)
        titles.push_back(report::ColumnTitle(static_cast<report::FleetColumn>(c)));
    return titles;
}

std::vector<std::string> FleetWindowModel::rowTexts(size_t row) const {
    return report::RowTexts(overview_.rows.at(row), overview_.now);
}

std::vector<std::string> FleetWindowModel::totalTexts() const {
    // With no rows there is no totals row. Otherwise the totals are taken from the rows and their
    // count.
    if (overview_.rows.empty()) return {};
    return report::TotalTexts(report::TotalOf(overview_.rows), overview_.rows.size());
}

void FleetWindowModel::sortBy(report::FleetColumn column) {
    // Clicking the current column turns the order round. A new column starts descending unless it
    // is the name column.
    if (column == sortColumn_) {
        descending_ = !descending_;
    } else {
        sortColumn_ = column;
        // Names read from A down; figures from the largest.
        descending_ = column != report::FleetColumn::kName;
    }
    report::SortFleetRows(overview_.rows, sortColumn_, descending_, overview_.now);
    changed();
}

std::optional<int64_t> FleetWindowModel::objectAt(size_t row) const {
    // Any index past the data rows, such as the totals row shown below them, gives nullopt.
    if (row >= overview_.rows.size()) return std::nullopt;
    return overview_.rows[row].objectId;
}

exchange::TableDocument FleetWindowModel::document() const {
    return exchange::FleetDocument(overview_);
}

std::optional<ExportDialog> FleetWindowModel::startExport(exchange::ExportTarget target,
                                                          core::Prompt& prompt) const {
    if (!outputEnabled()) {
        TellExportResult(target, exchange::ExportResult::kNoData, prompt);
        return std::nullopt;
    }
    return ExportDialogOf(target, exchange::SuggestedFleetName(overview_.period));
}

ExportOutcome FleetWindowModel::exportTo(exchange::ExportTarget target,
                                         const std::filesystem::path& chosen,
                                         core::Prompt& prompt) const {
    // The chosen path gets the target's extension before the write, and outcome carries that path
    // back for opening its folder.
    ExportOutcome outcome{WithExportExtension(chosen, target)};
    exchange::FileError error;
    // The check is made again, so a call that did not go through startExport writes nothing unless
    // a complete build has rows.
    const exchange::ExportResult result =
        outputEnabled() ? exchange::ExportFleet(target, overview_, outcome.file, &error)
                        : exchange::ExportResult::kNoData;
    outcome.openFolder = TellExportResult(target, result, prompt, error);
    return outcome;
}

std::optional<PrintedDocument> FleetWindowModel::startPrint(core::Prompt& prompt) const {
    if (!outputEnabled()) {
        prompt.message(core::PromptIcon::kWarning, core::Translate("Внимание"),
                       core::Translate("Нет данных для печати"));
        return std::nullopt;
    }
    return PrintedDocument{document(), report::FleetTitle(overview_.period),
                           exchange::SuggestedFleetName(overview_.period) + ".pdf"};
}

}  // namespace tv::window
