#include "window/main_window_model.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "core/digest.h"
#include "core/journal.h"
#include "core/program_folder.h"
#include "store/main_db.h"
#include "store/object_commands.h"

namespace tv::window {
namespace {

using core::PromptIcon;

constexpr const char* kAttention = "Внимание";
constexpr const char* kError = "Ошибка";

// What showing another object, or the same one afresh, redraws.
constexpr Changes kObjectShown = Change::kObjects | Change::kSensors | Change::kPeriod |
                                 Change::kReport | Change::kChart | Change::kCommands;

}  // namespace

std::string ReportFailureText(int result) {
    return "Ошибка при построении отчёта.\nКод ошибки: " + std::to_string(result);
}

MainWindowModel::MainWindowModel(store::DataPaths paths, core::Prompt& prompt, MainWindowHost& host,
                                 WindowThread& thread, radio::ReaderScan::PortLister ports)
    : paths_(std::move(paths)),
      settings_(paths_.programFolder / "Config.ini"),
      prompt_(prompt),
      host_(host),
      thread_(thread),
      automation_(programSettings_, prompt, thread, *this),
      relay_(*this, thread, [this] { Flush(); }) {
    radio::ReaderObserver& readerObserver = *this;
    reading::ReadingHost& readingHost = *this;
    scan_ = std::make_unique<radio::ReaderScan>(link_, readerObserver, std::move(ports));
    controller_ =
        std::make_unique<reading::ReadingController>(link_, relay_, readingHost, scan_.get());
}

MainWindowModel::~MainWindowModel() {
    StopWorkers();
}

void MainWindowModel::Flush() {
    if (pending_.any()) host_.Refresh(Take());
}

// --- start and end ---

Changes MainWindowModel::Start() {
    programSettings_ = core::LoadSettings(settings_);
    windowSettings_ = LoadMainWindowSettings(settings_);
    automation_.ComputeAtStart();
    chart_.SetOptions(windowSettings_.legendVisible, windowSettings_.showPoints);
    SetInitialPeriodChoice(windowSettings_.period, Now());
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    LoadObjectList();
    if (hasObjects()) SelectObject(1, false);
    scan_->Start();
    core::AddJournalEntry(core::kJournalInfo, kStartEntry);
    Take();
    return kEverything;
}

void MainWindowModel::ShutDown(const WindowPlacement& placement, const LayoutRatios& ratios) {
    // 1. The bars go, 2. the periods stay.
    RemoveBars();
    SavePeriods();
    // 3. Placement, layout and chart options.
    MainWindowSettings s;
    s.placement = placement;
    s.ratios = ratios;
    s.legendVisible = chart_.legendVisible();
    s.showPoints = chart_.pointsShown();
    s.period = periodChoice_;
    if (!SaveMainWindowSettings(settings_, s))
        core::AddJournalEntry(core::kJournalError, "Не удалось сохранить настройки окна");
    // 4. The workers are asked to end.
    const bool readerPresent = scan_->ReaderPresent();
    const std::string port = scan_->PortName();
    StopWorkers();
    // 5. The reader is left as the scan last found it.
    if (readerPresent) link_.ReadReaderInfo(port);
    if (link_.IsOpen()) link_.CloseReaderPort();
    // 6.
    core::AddJournalEntry(core::kJournalInfo, kExitEntry);
    Take();
}

Changes MainWindowModel::StartAutomation() {
    Mark(automation_.StartScheduler());
    return Take();
}

void MainWindowModel::StopWorkers() {
    automation_.Stop();
    if (scan_) scan_->Stop();
    if (controller_ && controller_->Running()) controller_->StopReading();
    controller_.reset();
}

// --- objects ---

bool MainWindowModel::LoadObjectList() {
    const bool loaded = store::LoadObjects(paths_, objects_) == store::ObjectsResult::kOk;
    if (!loaded) objects_.clear();
    rows_.assign(objects_.size(), {});
    // One slot per grid row, the header row's included, so that a slot's index is its row.
    chartViews_.assign(objects_.size() + 1, {});
    selected_ = -1;
    chart_.SetInteractive(hasObjects());
    Mark(kObjectShown);
    if (!loaded) {
        prompt_.message(PromptIcon::kError, kError, "Невозможно загрузить базу данных");
        return false;
    }
    return true;
}

std::map<std::string, std::string> MainWindowModel::objectNames() const {
    std::map<std::string, std::string> names;
    for (const store::ObjectEntry& o : objects_) names[o.IdText] = o.Name;
    return names;
}

bool MainWindowModel::ReloadObjects() {
    if (!LoadObjectList()) return false;
    Mark(kEverything);
    if (hasObjects()) SelectObject(1);
    return true;
}

Changes MainWindowModel::ObjectStored(size_t index, bool added) {
    if (index >= objects_.size()) return Take();
    if (added) {
        rows_.resize(objects_.size());
        chartViews_.resize(objects_.size() + 1);
        store::ObjectEntry& o = objects_[index];
        o.PeriodEnd = now_();
        o.PeriodStart = o.PeriodEnd - 10.0;
        o.PeriodStartText = core::FormatDateTime(o.PeriodStart);
        o.PeriodEndText = core::FormatDateTime(o.PeriodEnd);
        chart_.SetInteractive(true);
    }
    forceReload_ = true;
    Mark(kObjectShown | Change::kCommands);
    return SelectObject(static_cast<int>(index) + 1);
}

Changes MainWindowModel::SelectObject(int row, bool windowVisible) {
    if (row < 1 || static_cast<size_t>(row) > objects_.size()) return Take();
    if (row - 1 == selected_ && !forceReload_) return Take();
    ShowObject(static_cast<size_t>(row - 1), !forceReload_ && windowVisible, true);
    forceReload_ = false;
    return Take();
}

void MainWindowModel::ShowObject(size_t index, bool restoreView, bool removeBars) {
    SaveShownView();
    selected_ = static_cast<int>(index);
    ClearReport();
    PeriodFromObject(objects_[index]);
    Rebuild(true, restoreView, removeBars);
    Mark(kObjectShown);
}

void MainWindowModel::PeriodFromObject(store::ObjectEntry& object) {
    if (periodChoice_ != kPeriodFree) {
        ApplyPeriodChoiceToPickers(Now());
        return;
    }
    if (const auto t = ParsePeriodText(object.PeriodStartText))
        start_ = *t;
    else
        object.PeriodStartText = core::FormatDateTime(start_);
    if (const auto t = ParsePeriodText(object.PeriodEndText))
        end_ = *t;
    else
        object.PeriodEndText = core::FormatDateTime(end_);
    chart_.SetPeriod({start_, end_});
}

Changes MainWindowModel::ClickStatusCell(int row) {
    if (row < 1 || static_cast<size_t>(row) > objects_.size()) return Take();
    const size_t i = static_cast<size_t>(row - 1);
    JournalRequest request{objects_[i].Name, objects_[i].ID, {}};
    if (rows_[i].status == 3) request.typePreset = "2";
    if (rows_[i].status == 4) request.typePreset = "3";
    host_.ShowJournal(request);
    rows_[i] = ObjectRowState{};
    Mark(Change::kObjects);
    return Take();
}

// --- sensors ---

Changes MainWindowModel::SetSensors(std::vector<SensorRow> rows) {
    PutSensors(std::move(rows));
    return Take();
}

void MainWindowModel::PutSensors(std::vector<SensorRow> rows) {
    sensors_ = std::move(rows);
    for (SensorRow& s : sensors_)
        if (s.aliasShown.empty()) s.aliasShown = s.alias;
    headerBar_.reset();
    Mark(Change::kSensors);
}

Changes MainWindowModel::RestoreSensorNames() {
    RemoveBars();
    return Take();
}

void MainWindowModel::RemoveBars() {
    for (SensorRow& s : sensors_) {
        s.bar.reset();
        s.aliasShown = s.alias;
    }
    headerBar_.reset();
    Mark(Change::kSensors);
}

std::string MainWindowModel::SensorHint(size_t sensor, bool textWiderThanCell) const {
    if (sensor >= sensors_.size() || !textWiderThanCell) return {};
    return sensors_[sensor].lastStatus;
}

// --- period ---

void MainWindowModel::ApplyPeriodChoiceToPickers(core::DateTime now) {
    if (const auto start = PresetStart(periodChoice_, now)) {
        start_ = *start;
        end_ = now;
    }
    chart_.SetPeriod({start_, end_});
    Mark(Change::kPeriod);
}

void MainWindowModel::WritePickersToRow() {
    if (selected_ < 0) return;
    store::ObjectEntry& object = objects_[static_cast<size_t>(selected_)];
    object.PeriodStart = start_;
    object.PeriodEnd = end_;
    object.PeriodStartText = core::FormatDateTime(start_);
    object.PeriodEndText = core::FormatDateTime(end_);
    Mark(Change::kObjects);
}

void MainWindowModel::SetInitialPeriodChoice(int choice, core::DateTime now) {
    periodChoice_ = ValidPeriodChoice(choice);
    if (start_ == 0 && end_ == 0) {
        // The free period starts as the last seven days until an object brings its own.
        end_ = now;
        start_ = now - 7;
    }
    ApplyPeriodChoiceToPickers(now);
}

Changes MainWindowModel::ChangePeriodChoice(int choice, core::DateTime now) {
    WritePickersToRow();
    periodChoice_ = ValidPeriodChoice(choice);
    settings_.write(core::keys::kPeriod, periodChoice_);
    ApplyPeriodChoiceToPickers(now);
    ClearReport();
    Rebuild(false, false, true);
    return Take();
}

Changes MainWindowModel::ChangeStartPicker(core::DateTime value) {
    PickerChanged(true, value);
    return Take();
}

Changes MainWindowModel::ChangeEndPicker(core::DateTime value) {
    PickerChanged(false, value);
    return Take();
}

void MainWindowModel::PickerChanged(bool start, core::DateTime value) {
    periodChoice_ = kPeriodFree;
    settings_.write(core::keys::kPeriod, periodChoice_);
    (start ? start_ : end_) = value;
    Mark(Change::kPeriod | Change::kObjects);
    if (start_ < end_) {
        chart_.SetPeriod({start_, end_});
        ClearReport();
        Rebuild(false, false, true);
    } else {
        prompt_.message(PromptIcon::kWarning, kAttention,
                        start ? "Начальная дата должна быть меньше конечной"
                              : "Конечная дата должна быть больше начальной");
        std::optional<core::DateTime> remembered;
        if (selected_ >= 0) {
            const auto& object = objects_[static_cast<size_t>(selected_)];
            remembered = ParsePeriodText(start ? object.PeriodStartText : object.PeriodEndText);
        }
        if (start) {
            start_ = remembered.value_or(end_ - 1);
            startCorrection_ = start_;
        } else {
            end_ = remembered.value_or(start_ + 1);
            endCorrection_ = end_;
        }
    }
    if (selected_ >= 0) {
        store::ObjectEntry& object = objects_[static_cast<size_t>(selected_)];
        if (start) {
            object.PeriodStart = start_;
            object.PeriodStartText = core::FormatDateTime(start_);
        } else {
            object.PeriodEnd = end_;
            object.PeriodEndText = core::FormatDateTime(end_);
        }
    }
}

Changes MainWindowModel::PickerCalendarClosed(bool startPicker) {
    auto& correction = startPicker ? startCorrection_ : endCorrection_;
    if (correction) {
        (startPicker ? start_ : end_) = *correction;
        correction.reset();
    }
    // The calendar may have shown another value than the model's: the pickers are shown again.
    Mark(Change::kPeriod);
    return Take();
}

// --- administrator, delete, print, help ---

bool MainWindowModel::RequestAdminUnlock(AdminAction action, PasswordInput& input) {
    if (adminUnlocked_) return true;
    // Nobody knows the factory password: while it is in place, the first prompt lets the user
    // choose the administrator password instead.
    if (store::FactoryPasswordInPlace(paths_.mainDatabase()) == 1) {
        const auto first =
            input.AskPassword("Пароль администратора", "Задайте пароль администратора");
        if (!first || first->empty()) return false;
        const auto again = input.AskPassword("Пароль администратора", "Повторите пароль");
        if (!again) return false;
        if (const std::string fault = store::NewPasswordFault(*first, *again); !fault.empty()) {
            prompt_.message(PromptIcon::kWarning, "Внимание", fault);
            return false;
        }
        const store::PasswordChangeResult rc =
            store::ChangeAdminPassword(paths_.mainDatabase(), *first, true);
        if (rc != store::PasswordChangeResult::kOk) {
            prompt_.message(PromptIcon::kError, kError,
                            rc == store::PasswordChangeResult::kDatabaseFailed
                                ? "Ошибка SQL. Пароль не изменен. Код ошибки: 101"
                                : "Ошибка при изменении пароля. Пароль не изменен. Код ошибки: 21");
            return false;
        }
        adminUnlocked_ = true;
        return true;
    }
    const auto answer = input.AskPassword("Ввод пароля", "Введите пароль");
    if (!answer || answer->empty()) return false;
    const bool settings = action == AdminAction::kSettings;
    const std::string digest = core::PasswordDigest(*answer);
    if (digest.size() != 32) {
        prompt_.message(PromptIcon::kError, kError,
                        settings ? "Ошибка при проверке пароля.\nКод ошибки: 23"
                                 : "Ошибка при проверке пароля.\nКод ошибки: 25");
        return false;
    }
    const int match = store::CheckAdminPassword(paths_.mainDatabase(), digest);
    if (match < 0) {
        prompt_.message(PromptIcon::kError, kError,
                        settings ? "Ошибка при проверке пароля.\nКод ошибки: 24"
                                 : "Ошибка при проверке пароля.\nКод ошибки: 26");
        return false;
    }
    if (match == 0) {
        prompt_.message(PromptIcon::kInformation, kError, "Неверный пароль");
        return false;
    }
    adminUnlocked_ = true;
    return true;
}

Changes MainWindowModel::DeleteSelectedObject() {
    if (selected_ < 0 || static_cast<size_t>(selected_) >= objects_.size()) {
        prompt_.message(PromptIcon::kError, kError, "Выберите объект для удаления");
        return Take();
    }
    const size_t index = static_cast<size_t>(selected_);
    if (store::RemoveObject(paths_, objects_, index, prompt_) != store::CommandResult::kDone)
        return Take();
    rows_.erase(rows_.begin() + static_cast<long>(index));
    chartViews_.erase(chartViews_.begin() + static_cast<long>(index) + 1);
    ShowSelectedAfterDelete(index);
    chart_.SetInteractive(hasObjects());
    Mark(kObjectShown);
    return Take();
}

void MainWindowModel::ShowSelectedAfterDelete(size_t deletedIndex) {
    // Its view went with its row.
    selected_ = -1;
    reportObject_ = -1;
    if (objects_.empty()) {
        ClearSelection();
        return;
    }
    // The row above the deleted one; the first row stays the first. Shown afresh even where the
    // row number is the deleted one's.
    const size_t row = objects_.size() == 1 || deletedIndex == 0 ? 0 : deletedIndex - 1;
    ShowObject(row, true, true);
}

void MainWindowModel::ClearSelection() {
    ClearReport();
    report_.tabs.hideAll();
    report_.sensors.clear();
    PutSensors({});
    selected_ = -1;
    chart_.SetNoData(true);
}

bool MainWindowModel::MayPrint(bool anyReportTabVisible) {
    if (objects_.empty()) {
        prompt_.message(PromptIcon::kWarning, kAttention, "Нет объектов для печати");
        return false;
    }
    if (!anyReportTabVisible) {
        prompt_.message(PromptIcon::kWarning, kAttention, "Нет данных для печати");
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> MainWindowModel::HelpFile() const {
    return core::FindHelpFile(paths_.programFolder, core::ExecutablePath(nullptr));
}

std::optional<std::filesystem::path> MainWindowModel::Help() {
    if (auto file = HelpFile()) return file;
    const auto folder = paths_.programFolder / core::kHelpFolder;
    prompt_.message(PromptIcon::kInformation, kAttention,
                    "Файл справки не найден.\nОжидается Polarmark_rus.chm, Polarmark_rus.exe, "
                    "Polarmark_rus.pdf или Polarmark_rus.html в папке " +
                        folder.string());
    return std::nullopt;
}

void MainWindowModel::HelpNotOpened(const std::filesystem::path& file) {
    prompt_.message(PromptIcon::kInformation, kAttention,
                    "Не удалось открыть справку: в системе нет программы для просмотра этого "
                    "файла.\nОткройте его в браузере: " +
                        file.string() +
                        "\nили установите пакет xdg-utils и программу для просмотра.");
}

// --- report and chart ---

void MainWindowModel::Rebuild(bool objectChanged, bool restoreView, bool removeBars) {
    if (selected_ < 0) return;
    const size_t index = static_cast<size_t>(selected_);
    // A report built for another object holds that object's sensor list.
    if (reportObject_ != selected_) objectChanged = true;
    if (removeBars) RemoveBars();
    report::ReportRequest request;
    request.objectId = objects_[index].ID;
    request.period = {start_, end_};
    request.reloadSensors = objectChanged;
    request.keepZoom = restoreView;
    request.showPoints = chart_.pointsShown();
    request.rememberedView = viewSlot(index);
    const int rc = core::ResultCode(report::AssembleObjectReport(paths_, request, report_));
    reportObject_ = selected_;
    reportCleared_ = false;
    lastRebuild_ = RebuildRequest{index, objectChanged, restoreView, removeBars};
    lastRebuildResult_ = rc;
    ++rebuildCount_;
    if (objectChanged) {
        std::vector<SensorRow> rows;
        for (const auto& s : report_.sensors) {
            SensorRow row;
            row.serialText = s.serialText;
            row.alias = s.alias;
            row.name = s.name;
            row.code = s.type;
            row.serial = s.serial;
            // A reading's bars stay where the same sensor is shown again.
            if (!removeBars) {
                const auto same =
                    std::find_if(sensors_.begin(), sensors_.end(),
                                 [&](const SensorRow& r) { return r.serial == s.serial; });
                if (same != sensors_.end()) {
                    row.bar = same->bar;
                    row.lastStatus = same->lastStatus;
                }
            }
            rows.push_back(std::move(row));
        }
        PutSensors(std::move(rows));
    }
    chart_.SetNoData(report_.noChartData);
    chart_.Show(&report_.chart, report_.axes, {start_, end_});
    SaveShownView();
    if (rc != 0)
        core::AddJournalEntry(core::kJournalError,
                              "Ошибка построения отчёта. Код ошибки: " + std::to_string(rc),
                              objects_[index].IdText);
    Mark(Change::kReport | Change::kChart | Change::kSensors);
}

void MainWindowModel::ClearReport() {
    SaveShownView();
    reportCleared_ = true;
    report_.tabs.clearTables();
    report_.chart = {};
    chart_.Clear();
    Mark(Change::kReport | Change::kChart);
}

Changes MainWindowModel::ClearReportView() {
    ClearReport();
    return Take();
}

Changes MainWindowModel::ActivateReportTab(analysis::ReportTab tab) {
    report_.tabs.activate(tab);
    return Take();
}

std::string MainWindowModel::reportNote() const {
    if (selected_ < 0) return {};
    if (reportObject_ == selected_ && lastRebuildResult_ != 0)
        return ReportFailureText(lastRebuildResult_);
    if (!report_.tabs.visibleTabs().empty() && reportObject_ == selected_) return {};
    if (reading_) return kReadingInProgress;
    if (rows_[static_cast<size_t>(selected_)].status == reading::kObjectError)
        return kReadingFailedNoData;
    return kNoReportData;
}

Changes MainWindowModel::ToggleLegend() {
    if (chart_.noData()) {
        prompt_.message(PromptIcon::kWarning, kAttention,
                        "Невозможно отобразить легенду, так как не выбраны данные для вывода на "
                        "график");
        return Take();
    }
    chart_.SetOptions(!chart_.legendVisible(), chart_.pointsShown());
    Mark(Change::kChartOptions | Change::kChart);
    return Take();
}

Changes MainWindowModel::TogglePoints() {
    chart_.SetOptions(chart_.legendVisible(), !chart_.pointsShown());
    Mark(Change::kChartOptions);
    ClearReport();
    Rebuild(false, true, true);
    return Take();
}

Changes MainWindowModel::LegendChecksChanged() {
    auto& chart = report_.chart;
    std::vector<LegendSeries> legend;
    for (size_t k = 0; k < chart.series.size() && k < chart.infos.size(); ++k) {
        analysis::SeriesInfo& info = chart.infos[k];
        const bool active = chart.series[k].active;
        if (active != info.visible && selected_ >= 0) {
            // Stored under the parameter's own name: the legend's title also carries the
            // sensor's name and the scale, which no row of the table is called.
            const store::ObjectEntry& object = objects_[static_cast<size_t>(selected_)];
            if (store::SetParameterVisible(paths_, object.ID, info.alias, active) ==
                store::ObjectsResult::kOk)
                info.visible = active;
            else
                core::AddJournalEntry(core::kJournalError,
                                      "Ошибка сохранения видимости параметра " + info.alias,
                                      object.IdText);
        }
        legend.push_back({info.maximum, info.minimum, info.scale, active});
    }
    chart_.FitActiveSeries(legend);
    Mark(Change::kChart);
    return Take();
}

Changes MainWindowModel::ShowMomentOnChart(const std::string& cellText) {
    if (chart_.ShowMoment(cellText, chart_.anyActive())) Mark(Change::kChart);
    return Take();
}

Changes MainWindowModel::TakeClickedMoment(bool asStart) {
    const double t = chart_.clickedMoment();
    if (t == 0) return Take();
    PickerChanged(asStart, t);
    return Take();
}

ChartViewSlot& MainWindowModel::viewSlot(size_t object) {
    if (chartViews_.size() < objects_.size() + 1) chartViews_.resize(objects_.size() + 1);
    return chartViews_[std::min(object + 1, chartViews_.size() - 1)];
}

ChartViewSlot MainWindowModel::chartView(size_t object) const {
    if (static_cast<int>(object) == selected_ && reportObject_ == selected_ && !reportCleared_ &&
        chart_.anyPoints())
        return {chart_.rememberedTime(), chart_.rememberedValue()};
    const size_t slot = object + 1;
    return slot < chartViews_.size() ? chartViews_[slot] : ChartViewSlot{};
}

void MainWindowModel::SaveShownView() {
    if (selected_ < 0 || reportObject_ != selected_ || reportCleared_) return;
    // A view of a chart without points is not worth coming back to: it would hide the records a
    // later reading brings.
    viewSlot(static_cast<size_t>(selected_)) =
        chart_.anyPoints() ? ChartViewSlot{chart_.rememberedTime(), chart_.rememberedValue()}
                           : ChartViewSlot{};
}

// --- shutdown ---

void MainWindowModel::SavePeriods() {
    if (store::SaveObjectPeriods(paths_, objects_) != store::SavePeriodsResult::kOk)
        prompt_.message(PromptIcon::kNone, "", "666666");
}

}  // namespace tv::window
