/*
 * MainWindowModel keeps the object list with one row state and one remembered chart view per
 * object, the selected object's sensor rows, and the shown period (start_, end_ and the period
 * choice). Selecting an object, changing the period or a legend check all end in Rebuild, which
 * assembles the selected object's report and tells the host through ReportRebuilt. ClearReportView
 * always comes first so the host drops the old tables. Period edits are written back into the
 * selected object's PeriodStart/PeriodEnd and their texts, so each object keeps its own free
 * period. The reading's On* callbacks only change the rows, bars and texts in place; the host
 * redraws them.
 */
#include "ui/main_window_model.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/digest.h"
#include "core/journal.h"
#include "core/program_folder.h"
#include "reading/storage.h"
#include "store/main_db.h"
#include "store/object_commands.h"

namespace tv::ui {
namespace {

using core::PromptIcon;

constexpr const char* kAttention = "Внимание";
constexpr const char* kError = "Ошибка";

}  // namespace

MainWindowModel::MainWindowModel(store::DataPaths paths, core::Prompt& prompt, MainWindowHost& host)
    : paths_(std::move(paths)),
      settings_(paths_.programFolder / "Config.ini"),
      prompt_(prompt),
      host_(host) {}

// --- objects ---

bool MainWindowModel::LoadObjectList() {
    // A failed load leaves an empty list, so rows_ and chartViews_ below are sized for no objects
    // before the error is shown.
    const int rc = store::LoadObjects(paths_, objects_);
    if (rc != 0) objects_.clear();
    rows_.assign(objects_.size(), {});
    // One slot per grid row, the header row's included, so that a slot's index is its row.
    chartViews_.assign(objects_.size() + 1, {});
    // The old selection's index may point at another object or past the end of the new list.
    selected_ = -1;
    if (rc != 0) {
        prompt_.Message(PromptIcon::kError, kError, "Невозможно загрузить базу данных");
        return false;
    }
    return true;
}

void MainWindowModel::SelectObject(int row, bool windowVisible) {
    // Row is the grid row, 1-based because row 0 is the header: with three objects only rows 1 to
    // 3 are taken, as indices 0 to 2.
    if (row < 1 || static_cast<size_t>(row) > objects_.size()) return;
    // Selecting the shown row again does nothing unless ReloadObject has set forceReload_.
    if (row - 1 == selected_ && !forceReload_) return;
    selected_ = row - 1;
    ClearReportView();

    store::AObject& object = objects_[static_cast<size_t>(selected_)];
    // In the free period the object's own stored texts win; a text that does not parse is
    // overwritten with the current start_ or end_, so the object holds a valid period from then
    // on.
    if (periodChoice_ == kPeriodFree) {
        if (const auto t = ParsePeriodText(object.PeriodStartText))
            start_ = *t;
        else
            object.PeriodStartText = core::FormatDateTime(start_);
        if (const auto t = ParsePeriodText(object.PeriodEndText))
            end_ = *t;
        else
            object.PeriodEndText = core::FormatDateTime(end_);
    } else {
        // A preset period is worked out afresh from now rather than taken from the object.
        ApplyPeriodChoiceToPickers(Now());
    }
    // A new object reloads its sensors and drops their bars; the remembered zoom comes back only
    // when the window is visible and no reload was forced.
    Rebuild(true, !forceReload_ && windowVisible, true);
    forceReload_ = false;
}

void MainWindowModel::ClickStatusCell(int row) {
    if (row < 1 || static_cast<size_t>(row) > objects_.size()) return;
    const size_t i = static_cast<size_t>(row - 1);
    JournalRequest request{objects_[i].Name, objects_[i].ID, {}};
    // Status 3 presets the journal's type to "2", status 4 to "3"; other statuses open it without
    // a type.
    if (rows_[i].status == 3) request.typePreset = "2";
    if (rows_[i].status == 4) request.typePreset = "3";
    host_.ShowJournal(request);
    // Opening the journal dismisses the row's status.
    rows_[i] = ObjectRowState{};
}

// --- sensors ---

void MainWindowModel::SetSensors(std::vector<SensorRow> rows) {
    sensors_ = std::move(rows);
    // Rows arriving without a shown alias start out showing their stored alias.
    for (SensorRow& s : sensors_)
        if (s.aliasShown.empty()) s.aliasShown = s.alias;
    // The header's bar belongs to the old sensor set and goes with it.
    headerBar_.reset();
}

void MainWindowModel::RestoreSensorNames() {
    // Drops every bar and puts back the aliases that signal levels replaced.
    for (SensorRow& s : sensors_) {
        s.bar.reset();
        s.aliasShown = s.alias;
    }
    headerBar_.reset();
}

std::string MainWindowModel::SensorHint(size_t sensor, bool textWiderThanCell) const {
    // The hint only repeats a status that the cell cannot show whole; an index past the list gives
    // none.
    if (sensor >= sensors_.size() || !textWiderThanCell) return {};
    return sensors_[sensor].lastStatus;
}

// --- period ---

void MainWindowModel::ApplyPeriodChoiceToPickers(core::DateTime now) {
    // When PresetStart gives no start, start_ and end_ stay as they are; the chart is handed the
    // period either way.
    if (const auto start = PresetStart(periodChoice_, now)) {
        start_ = *start;
        end_ = now;
    }
    chart_.SetPeriod({start_, end_});
}

void MainWindowModel::WritePickersToRow() {
    // Without a selection there is no row to keep the period in.
    if (selected_ < 0) return;
    store::AObject& object = objects_[static_cast<size_t>(selected_)];
    object.PeriodStart = start_;
    object.PeriodEnd = end_;
    object.PeriodStartText = core::FormatDateTime(start_);
    object.PeriodEndText = core::FormatDateTime(end_);
}

void MainWindowModel::SetInitialPeriodChoice(int choice, core::DateTime now) {
    periodChoice_ = ValidPeriodChoice(choice);
    // Both ends at zero means no period was ever set.
    if (start_ == 0 && end_ == 0) {
        // The free period starts as the last seven days until an object brings its own.
        end_ = now;
        start_ = now - 7;
    }
    ApplyPeriodChoiceToPickers(now);
}

void MainWindowModel::ChangePeriodChoice(int choice, core::DateTime now) {
    // The period shown so far is saved into the selected object before the new choice replaces the
    // pickers.
    WritePickersToRow();
    periodChoice_ = ValidPeriodChoice(choice);
    // The choice is stored in Config.ini so the next start opens with it.
    settings_.Write(core::keys::kPeriod, periodChoice_);
    ApplyPeriodChoiceToPickers(now);
    ClearReportView();
    Rebuild(false, false, true);
}

bool MainWindowModel::ChangeStartPicker(core::DateTime value) {
    return PickerChanged(true, value);
}
bool MainWindowModel::ChangeEndPicker(core::DateTime value) {
    return PickerChanged(false, value);
}

bool MainWindowModel::PickerChanged(bool start, core::DateTime value) {
    // Any picker edit makes the period free, and that choice is stored.
    periodChoice_ = kPeriodFree;
    settings_.Write(core::keys::kPeriod, periodChoice_);
    (start ? start_ : end_) = value;
    // The start must be strictly before the end; equal moments are refused.
    bool accepted = start_ < end_;
    if (accepted) {
        ClearReportView();
        Rebuild(false, false, true);
    } else {
        prompt_.Message(PromptIcon::kWarning, kAttention,
                        start ? "Начальная дата должна быть меньше конечной"
                              : "Конечная дата должна быть больше начальной");
        // A refused edit falls back to the object's stored text, else to one unit off the other
        // end: with no object and end_ at 100, a refused start becomes 99.
        std::optional<core::DateTime> remembered;
        if (selected_ >= 0) {
            const auto& object = objects_[static_cast<size_t>(selected_)];
            remembered = ParsePeriodText(start ? object.PeriodStartText : object.PeriodEndText);
        }
        if (start) {
            start_ = remembered.value_or(end_ - 1);
            // The corrected value is kept so PickerCalendarClosed can put it back once the
            // calendar closes.
            startCorrection_ = start_;
        } else {
            end_ = remembered.value_or(start_ + 1);
            endCorrection_ = end_;
        }
    }
    // Written even when refused, so the object holds the corrected value rather than the rejected
    // one.
    if (selected_ >= 0) {
        store::AObject& object = objects_[static_cast<size_t>(selected_)];
        if (start) {
            object.PeriodStart = start_;
            object.PeriodStartText = core::FormatDateTime(start_);
        } else {
            object.PeriodEnd = end_;
            object.PeriodEndText = core::FormatDateTime(end_);
        }
    }
    return accepted;
}

void MainWindowModel::PickerCalendarClosed(bool startPicker) {
    auto& correction = startPicker ? startCorrection_ : endCorrection_;
    // Nothing to do unless a refused edit left a correction behind.
    if (!correction) return;
    (startPicker ? start_ : end_) = *correction;
    correction.reset();
}

void MainWindowModel::ExtendPeriod(size_t object, core::DateTime now) {
    // Only a free period is stretched; a preset one is recomputed from now whenever it is applied.
    if (object >= objects_.size() || periodChoice_ != kPeriodFree) return;
    store::AObject& o = objects_[object];
    // An end already at or after now is kept only when its text also parses; otherwise both are
    // set to now.
    if (o.PeriodEnd >= now && ParsePeriodText(o.PeriodEndText)) return;
    o.PeriodEnd = now;
    o.PeriodEndText = core::FormatDateTime(now);
    // The selected object's end picker follows so the shown period matches the object.
    if (static_cast<int>(object) == selected_) end_ = now;
}

void MainWindowModel::ReloadObject(size_t object) {
    if (object >= objects_.size()) return;
    // For another object, forceReload_ makes SelectObject rebuild without bringing back its
    // remembered zoom.
    if (static_cast<int>(object) != selected_) {
        forceReload_ = true;
        SelectObject(static_cast<int>(object) + 1);
        return;
    }
    // A preset period ends now: the records just read belong to it.
    if (periodChoice_ != kPeriodFree) ApplyPeriodChoiceToPickers(Now());
    ClearReportView();
    // The whole period, so that the records just read are on show; the bars keep the reading's
    // outcome until the user dismisses them.
    Rebuild(true, false, false);
}

void MainWindowModel::ReshowAfterReading() {
    // Only a report that was cleared, with an object still selected, is shown again; a report
    // already on show stays as it is.
    if (!reportCleared_ || selected_ < 0) return;
    Rebuild(false, true, false);
}

void MainWindowModel::ShowObjectForReading(size_t object) {
    if (object >= objects_.size()) return;
    // Selects the object for the reading without building a report: only its stored sensors are
    // loaded.
    selected_ = static_cast<int>(object);
    ClearReportView();
    std::vector<store::ObjectSensor> stored;
    std::vector<SensorRow> rows;
    if (store::LoadObjectSensors(paths_, objects_[object].ID, stored) == 0) {
        for (const auto& s : stored) {
            SensorRow row;
            row.serial = s.serial;
            row.code = s.code;
            // Serials are padded to six digits: 42 shows as "000042".
            row.serialText = fmt::format("{:06}", s.serial);
            row.alias = s.alias;
            rows.push_back(std::move(row));
        }
    }
    // If the sensors cannot be loaded the list is left empty.
    SetSensors(std::move(rows));
}

void MainWindowModel::Rebuild(bool objectChanged, bool restoreView, bool removeBars) {
    // Without a selection there is no object to report on, and the host is not told.
    if (selected_ < 0) return;
    if (removeBars) RestoreSensorNames();
    const size_t index = static_cast<size_t>(selected_);
    analysis::ReportRequest request;
    request.objectId = objects_[index].ID;
    request.period = {start_, end_};
    request.reloadSensors = objectChanged;
    request.keepZoom = restoreView;
    request.showPoints = pointsShown_;
    request.rememberedView = chartView(index);
    const int rc = analysis::AssembleObjectReport(paths_, request, report_);
    // The report counts as shown even when assembly failed, so ReshowAfterReading does not retry
    // it.
    reportCleared_ = false;
    if (objectChanged) {
        std::vector<SensorRow> rows;
        for (const auto& s : report_.sensors) {
            SensorRow row;
            row.serialText = s.serialText;
            row.alias = s.alias;
            row.name = s.name;
            row.code = s.type;
            row.serial = s.serial;
            rows.push_back(std::move(row));
        }
        // A reading's bars stay where the same sensors are shown again.
        if (!removeBars && rows.size() == sensors_.size())
            for (size_t i = 0; i < rows.size(); ++i) {
                rows[i].bar = sensors_[i].bar;
                rows[i].lastStatus = sensors_[i].lastStatus;
            }
        SetSensors(std::move(rows));
    }
    noChartData_ = report_.noChartData;
    const auto& axes = report_.axes;
    chart_.SetAxes(axes.bottom, axes.left, axes.defaultValue, {start_, end_});
    // The view is remembered after the new axes are set, so the slot holds this report's zoom.
    RememberChartView();
    // A failure goes to the journal under the object's id and to a box, and the host is still
    // told, with the code.
    if (rc != 0) {
        core::AddJournalEntry(core::kJournalError,
                              "Ошибка построения отчёта. Код ошибки: " + std::to_string(rc),
                              objects_[index].IdText);
        prompt_.Message(PromptIcon::kError, kError,
                        "Ошибка при построении отчёта.\nКод ошибки: " + std::to_string(rc));
    }
    host_.ReportRebuilt({index, objectChanged, restoreView, removeBars}, rc);
}

void MainWindowModel::ClearReportView() {
    // The flag lets ReshowAfterReading know the report needs building again.
    reportCleared_ = true;
    report_.tabs.clearTables();
    report_.chart = {};
    chart_.Clear();
    host_.ClearReportView();
}

// --- administrator, delete, print, help ---

bool MainWindowModel::RequestAdminUnlock(AdminAction action, PasswordInput& input) {
    // Once the password is accepted it is not asked again for the rest of this model's life.
    if (adminUnlocked_) return true;
    const auto answer = input.AskPassword("Ввод пароля", "Введите пароль");
    // A cancelled or empty answer refuses without a message.
    if (!answer || answer->empty()) return false;
    const bool settings = action == AdminAction::kSettings;
    const std::string digest = core::PasswordDigest(*answer);
    // The settings action reports codes 23 and 24, every other action 25 and 26, so a code shows
    // which check failed for which action.
    if (digest.size() != 32) {
        prompt_.Message(PromptIcon::kError, kError,
                        settings ? "Ошибка при проверке пароля.\nКод ошибки: 23"
                                 : "Ошибка при проверке пароля.\nКод ошибки: 25");
        return false;
    }
    // A negative result means the check itself failed; zero means the password did not match.
    const int match = store::CheckAdminPassword(paths_.mainDatabase(), digest);
    if (match < 0) {
        prompt_.Message(PromptIcon::kError, kError,
                        settings ? "Ошибка при проверке пароля.\nКод ошибки: 24"
                                 : "Ошибка при проверке пароля.\nКод ошибки: 26");
        return false;
    }
    if (match == 0) {
        prompt_.Message(PromptIcon::kInformation, kError, "Неверный пароль");
        return false;
    }
    adminUnlocked_ = true;
    return true;
}

bool MainWindowModel::DeleteSelectedObject() {
    if (selected_ < 0 || static_cast<size_t>(selected_) >= objects_.size()) {
        prompt_.Message(PromptIcon::kError, kError, "Выберите объект для удаления");
        return false;
    }
    const size_t index = static_cast<size_t>(selected_);
    // If RemoveObject reports failure, rows_ and chartViews_ are left untouched.
    if (store::RemoveObject(paths_, objects_, index, prompt_) != 0) return false;
    rows_.erase(rows_.begin() + static_cast<long>(index));
    // The chart slot is one past the object's index, because slot 0 belongs to the header row.
    chartViews_.erase(chartViews_.begin() + static_cast<long>(index) + 1);
    ShowSelectedAfterDelete(index);
    return true;
}

void MainWindowModel::ShowSelectedAfterDelete(size_t deletedIndex) {
    if (objects_.empty()) {
        ClearSelection();
        return;
    }
    // The row above the deleted one; the first row stays the first.
    const int row = objects_.size() == 1 || deletedIndex == 0 ? 1 : static_cast<int>(deletedIndex);
    selected_ = -1;  // shown afresh even where the row number is the deleted one's
    SelectObject(row);
}

void MainWindowModel::ClearSelection() {
    ClearReportView();
    report_.tabs.hideAll();
    report_.sensors.clear();
    SetSensors({});
    selected_ = -1;
    noChartData_ = true;
}

// Both refusals warn the user instead of printing an empty page.
bool MainWindowModel::MayPrint(bool anyReportTabVisible) {
    if (objects_.empty()) {
        prompt_.Message(PromptIcon::kWarning, kAttention, "Нет объектов для печати");
        return false;
    }
    if (!anyReportTabVisible) {
        prompt_.Message(PromptIcon::kWarning, kAttention, "Нет данных для печати");
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> MainWindowModel::HelpFile() const {
    return core::FindHelpFile(paths_.programFolder, core::ExecutablePath(nullptr));
}

// --- report and chart ---

bool MainWindowModel::ToggleLegend() {
    // With nothing to chart there is no legend to show, so the toggle is refused and
    // legendVisible_ stays.
    if (noChartData_) {
        prompt_.Message(PromptIcon::kWarning, kAttention,
                        "Невозможно отобразить легенду, так как не выбраны данные для вывода на "
                        "график");
        return false;
    }
    legendVisible_ = !legendVisible_;
    return true;
}

void MainWindowModel::TogglePoints() {
    pointsShown_ = !pointsShown_;
    ClearReportView();
    Rebuild(false, true, true);
}

void MainWindowModel::LegendChecksChanged() {
    auto& chart = report_.chart;
    std::vector<LegendSeries> legend;
    // Only the series that also have an info entry are walked.
    for (size_t k = 0; k < chart.series.size() && k < chart.infos.size(); ++k) {
        analysis::SeriesInfo& info = chart.infos[k];
        const bool active = chart.series[k].active;
        // Only a changed visibility is stored; when storing fails, info.visible keeps its old
        // value, so the next change of checks tries again.
        if (active != info.visible && selected_ >= 0) {
            // Stored under the parameter's own name: the legend's title also carries the
            // sensor's name and the scale, which no row of the table is called.
            const store::AObject& object = objects_[static_cast<size_t>(selected_)];
            if (store::SetParameterVisible(paths_, object.ID, info.alias, active) == 0)
                info.visible = active;
            else
                core::AddJournalEntry(core::kJournalError,
                                      "Ошибка сохранения видимости параметра " + info.alias,
                                      object.IdText);
        }
        legend.push_back({info.maximum, info.minimum, info.scale, active});
    }
    // The chart is fitted to the checked series only, and that view is remembered.
    chart_.FitActiveSeries(legend);
    RememberChartView();
}

bool MainWindowModel::TakeClickedMoment(bool asStart) {
    // The clicked moment is taken once; without a click there is nothing to set and no rebuild.
    const auto t = asStart ? chart_.TakeClickedAsStart() : chart_.TakeClickedAsEnd();
    if (!t) return false;
    (asStart ? start_ : end_) = *t;
    if (selected_ >= 0) {
        store::AObject& object = objects_[static_cast<size_t>(selected_)];
        (asStart ? object.PeriodStart : object.PeriodEnd) = *t;
        (asStart ? object.PeriodStartText : object.PeriodEndText) = core::FormatDateTime(*t);
    }
    ClearReportView();
    Rebuild(false, false, true);
    return true;
}

ChartViewSlot& MainWindowModel::chartView(size_t object) {
    // The slots grow to one per row, header included, and a too-large index lands on the last
    // slot.
    if (chartViews_.size() < objects_.size() + 1) chartViews_.resize(objects_.size() + 1);
    return chartViews_[std::min(object + 1, chartViews_.size() - 1)];
}

void MainWindowModel::RememberChartView() {
    if (selected_ < 0) return;
    // A view of a chart without points is not worth coming back to: it would hide the records a
    // later reading brings.
    bool anyPoints = false;
    // A single series with points is enough for the view to be kept.
    for (const auto& s : report_.chart.series) anyPoints |= !s.x.empty();
    chartView(static_cast<size_t>(selected_)) =
        anyPoints ? ChartViewSlot{chart_.rememberedTime(), chart_.rememberedValue()}
                  : ChartViewSlot{};
}

// --- reading ---

ReadingButtons MainWindowModel::readingButtons() const {
    ReadingButtons b;
    // While idle, both buttons need a reader, at least one object and no automatic reading
    // waiting.
    if (!reading_) {
        b.oneEnabled = b.allEnabled = readerPresent_ && hasObjects() && !autoReadingPending_;
        return b;
    }
    // While reading, only the running kind of reading turns into a stop button, disabled once stop
    // has been pressed.
    if (readingAll_) {
        b.allIsStop = true;
        b.allEnabled = !stopPressed_;
        b.allHint = "Остановить";
    } else {
        b.oneIsStop = true;
        b.oneEnabled = !stopPressed_;
        b.oneHint = "Остановить";
    }
    return b;
}

void MainWindowModel::SetReadingMode(bool reading, bool allObjects) {
    reading_ = reading;
    readingAll_ = allObjects;
    // A new mode clears any earlier stop press.
    stopPressed_ = false;
}

void MainWindowModel::SetReaderState(bool present, const std::string& text) {
    readerPresent_ = present;
    readerText_ = text;
}

std::vector<reading::ReadingObject> MainWindowModel::ReadingObjects() const {
    std::vector<reading::ReadingObject> out;
    const auto loaded = reading::LoadReadingObjects(paths_.programFolder);
    // If the reading objects cannot be loaded, nothing is read.
    if (!loaded) return out;
    // In the order of the list, so that the notifications' object numbers are its rows.
    for (const store::AObject& o : objects_) {
        // Objects that have no reading entry are left out.
        const auto it = std::find_if(loaded->begin(), loaded->end(),
                                     [&](const auto& r) { return r.id == o.ID; });
        if (it != loaded->end()) out.push_back(*it);
    }
    return out;
}

void MainWindowModel::AdvanceSearchAnimation() {
    // The animation position runs 0 to 16 and wraps: after 16 comes 0.
    searchCounter_ = (searchCounter_ + 1) % 17;
    for (SensorRow& s : sensors_)
        if (s.bar) s.bar->position = searchCounter_;
}

void MainWindowModel::OnReadingStart() {
    for (SensorRow& s : sensors_) s.searchResult.clear();
}

void MainWindowModel::OnAllObjectsWaiting() {
    for (ObjectRowState& r : rows_) r.statusText = "Ожидание";
}

void MainWindowModel::OnAllSensorBars(const reading::SensorBar& bar) {
    // Every sensor gets the same bar, and the animation starts again from position 0.
    searchCounter_ = 0;
    for (SensorRow& s : sensors_) {
        s.bar = bar;
        s.lastStatus = bar.text;
    }
}

void MainWindowModel::OnSearchAnimation(bool running) {
    searchAnimation_ = running;
}

void MainWindowModel::OnObjectStatusText(size_t object, const std::string& text) {
    if (object >= rows_.size()) return;
    rows_[object].statusText = text;
}

void MainWindowModel::OnSearchResults(const std::vector<reading::SearchOutcome>& results) {
    for (const auto& r : results) {
        if (r.sensor >= sensors_.size()) continue;
        SensorRow& s = sensors_[r.sensor];
        // A found sensor gets a green bar, one not found a red one.
        s.bar = reading::SensorBar{r.text, 1, 1, r.found ? reading::kBarGreen : reading::kBarRed};
        s.lastStatus = r.text;
        s.searchResult = r.text;
    }
}

void MainWindowModel::OnSignalLevel(size_t sensor, uint8_t level) {
    if (sensor >= sensors_.size()) return;
    // The signal level replaces the shown alias until OnAliasRestored or RestoreSensorNames puts
    // it back.
    sensors_[sensor].aliasShown = "Уровень сигнала: " + std::to_string(level);
}

void MainWindowModel::OnSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) {
    // A bar without a sensor index belongs to the list's header.
    if (!sensor) {
        headerBar_ = bar;
    } else if (*sensor < sensors_.size()) {
        sensors_[*sensor].bar = bar;
        sensors_[*sensor].lastStatus = bar.text;
    }
}

void MainWindowModel::OnAliasRestored(size_t sensor, const std::string& alias) {
    if (sensor >= sensors_.size()) return;
    sensors_[sensor].aliasShown = alias;
}

void MainWindowModel::OnObjectState(size_t object, uint8_t state) {
    if (object >= rows_.size()) return;
    // The state is kept both in the row, for its status cell, and in the object itself.
    rows_[object].status = state;
    objects_[object].ReadingState = state;
}

void MainWindowModel::OnLastDataTime(size_t object, core::DateTime t) {
    if (object >= objects_.size()) return;
    objects_[object].LastDataText = core::FormatDateTime(t);
}

// --- shutdown ---

void MainWindowModel::SavePeriods() {
    // Called at shutdown: the periods of all objects, not only the selected one, are saved.
    if (store::SaveObjectPeriods(paths_, objects_) != 0)
        prompt_.Message(PromptIcon::kNone, "", "666666");
}

}  // namespace tv::ui
