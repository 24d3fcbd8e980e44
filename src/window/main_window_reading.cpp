// The reading part of the main window model: the reader scan's state, the reading buttons, and
// the reading's notifications and requests as the window shows them.
#include <algorithm>

#include <fmt/format.h>

#include "reading/storage.h"
#include "window/main_window_model.h"

namespace tv::window {

ReadingButtons MainWindowModel::readingButtons() const {
    ReadingButtons b;
    if (!reading_) {
        b.oneEnabled = b.allEnabled = readerPresent_ && hasObjects() && !autoReadingPending();
        return b;
    }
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

bool MainWindowModel::readingRunning() const {
    return controller_ && controller_->Running();
}

Changes MainWindowModel::ReadPressed(bool allObjects) {
    if (!controller_) return Take();
    // While a reading runs, the pressed button is its stop button.
    if (reading_ || controller_->Running()) {
        stopPressed_ = true;
        controller_->StopReading();
        Mark(Change::kCommands);
        return Take();
    }
    RemoveBars();
    reading::ReadingOptions options;
    options.home = paths_.programFolder;
    options.portName = scan_->PortName();
    options.searchTries = std::max<int>(1, programSettings_.searchTryNum);
    const size_t selected = selected_ >= 0 ? static_cast<size_t>(selected_) : objects_.size();
    controller_->StartReading(allObjects, ReadingObjects(), selected, options);
    Mark(Change::kCommands);
    return Take();
}

Changes MainWindowModel::SetReaderState(bool present, const std::string& text) {
    readerPresent_ = present;
    automation_.SetReaderPresent(present);
    readerText_ = text;
    Mark(Change::kReader | Change::kCommands);
    return Take();
}

void MainWindowModel::OnReaderState(bool present, const std::string& statusText) {
    // Posted, not waited for: the window may be waiting for the scan to pause.
    thread_.Post(
        [this, present, statusText] { host_.Refresh(SetReaderState(present, statusText)); });
}

std::vector<reading::ReadingObject> MainWindowModel::ReadingObjects() const {
    std::vector<reading::ReadingObject> out;
    const auto loaded = reading::LoadReadingObjects(paths_.programFolder);
    if (!loaded) return out;
    // In the order of the list, so that the notifications' object numbers are its rows.
    for (const store::ObjectEntry& o : objects_) {
        const auto it = std::find_if(loaded->begin(), loaded->end(),
                                     [&](const auto& r) { return r.id == o.ID; });
        if (it != loaded->end()) out.push_back(*it);
    }
    return out;
}

Changes MainWindowModel::AdvanceSearchAnimation() {
    searchCounter_ = (searchCounter_ + 1) % 17;
    for (SensorRow& s : sensors_)
        if (s.bar) s.bar->position = searchCounter_;
    Mark(Change::kSensors);
    return Take();
}

// --- the reading's notifications ---

void MainWindowModel::OnReadingStart() {
    for (SensorRow& s : sensors_) s.searchResult.clear();
    Mark(Change::kSensors);
}

void MainWindowModel::OnAllObjectsWaiting() {
    for (ObjectRowState& r : rows_) r.statusText = "Ожидание";
    Mark(Change::kObjects);
}

void MainWindowModel::OnAllSensorBars(const reading::SensorBar& bar) {
    searchCounter_ = 0;
    for (SensorRow& s : sensors_) {
        s.bar = bar;
        s.lastStatus = bar.text;
    }
    Mark(Change::kSensors);
}

void MainWindowModel::OnSearchAnimation(bool running) {
    searchAnimation_ = running;
    Mark(Change::kSearchAnimation);
}

void MainWindowModel::OnObjectStatusText(size_t object, const std::string& text) {
    if (object >= rows_.size()) return;
    rows_[object].statusText = text;
    Mark(Change::kObjects);
}

void MainWindowModel::OnSearchResults(const std::vector<reading::SearchOutcome>& results) {
    for (const auto& r : results) {
        if (r.sensor >= sensors_.size()) continue;
        SensorRow& s = sensors_[r.sensor];
        s.bar = reading::SensorBar{r.text, 1, 1, r.found ? reading::kBarGreen : reading::kBarRed};
        s.lastStatus = r.text;
        s.searchResult = r.text;
    }
    Mark(Change::kSensors);
}

void MainWindowModel::OnSignalLevel(size_t sensor, uint8_t level) {
    if (sensor >= sensors_.size()) return;
    sensors_[sensor].aliasShown = "Уровень сигнала: " + std::to_string(level);
    Mark(Change::kSensors);
}

void MainWindowModel::OnSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) {
    if (!sensor) {
        headerBar_ = bar;
    } else if (*sensor < sensors_.size()) {
        sensors_[*sensor].bar = bar;
        sensors_[*sensor].lastStatus = bar.text;
    } else {
        return;
    }
    Mark(Change::kSensors);
}

void MainWindowModel::OnAliasRestored(size_t sensor, const std::string& alias) {
    if (sensor >= sensors_.size()) return;
    // A sensor never identified has no stored alias: its row keeps the name it was shown with.
    sensors_[sensor].aliasShown = alias.empty() ? sensors_[sensor].alias : alias;
    Mark(Change::kSensors);
}

void MainWindowModel::OnObjectState(size_t object, uint8_t state) {
    if (object >= rows_.size()) return;
    rows_[object].status = state;
    objects_[object].ReadingState = state;
    Mark(Change::kObjects);
}

void MainWindowModel::OnLastDataTime(size_t object, core::DateTime t) {
    if (object >= objects_.size()) return;
    objects_[object].LastDataText = core::FormatDateTime(t);
    Mark(Change::kObjects);
}

// --- what the reading asks of the window ---

void MainWindowModel::OnReadingThreadEnded() {
    // Not waited for: FinishReading joins the thread that sends this.
    thread_.Post([this] {
        if (controller_) controller_->FinishReading();
        Flush();
    });
}

void MainWindowModel::ShowMessage(const std::string& caption, const std::string& text, bool error) {
    // A box that waits for a click would hold an unattended reading's end, and with it the
    // close countdown and the next reading of the schedule.
    if (automation_.Unattended(caption, text, error, reading_)) return;
    // The warnings separate their lines with carriage returns; a message box wants line feeds.
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    prompt_.message(error ? core::PromptIcon::kError : core::PromptIcon::kWarning, caption, shown);
}

void MainWindowModel::SetReadingMode(bool reading, bool allObjects) {
    reading_ = reading;
    readingAll_ = allObjects;
    stopPressed_ = false;
    Mark(Change::kCommands | Change::kPeriod | Change::kReport);
}

void MainWindowModel::SelectObject(size_t object) {
    if (object >= objects_.size()) return;
    SaveShownView();
    selected_ = static_cast<int>(object);
    ClearReport();
    PeriodFromObject(objects_[object]);
    std::vector<store::ObjectSensor> stored;
    std::vector<SensorRow> rows;
    if (store::LoadObjectSensors(paths_, objects_[object].ID, stored) ==
        store::ObjectsResult::kOk) {
        for (const auto& s : stored) {
            SensorRow row;
            row.serial = s.serial;
            row.code = s.code;
            row.serialText = fmt::format("{:06}", s.serial);
            row.alias = s.alias;
            rows.push_back(std::move(row));
        }
    }
    PutSensors(std::move(rows));
    Mark(Change::kObjects);
}

void MainWindowModel::ExtendPeriod(size_t object, core::DateTime now) {
    if (object >= objects_.size() || periodChoice_ != kPeriodFree) return;
    store::ObjectEntry& o = objects_[object];
    if (o.PeriodEnd >= now && ParsePeriodText(o.PeriodEndText)) return;
    o.PeriodEnd = now;
    o.PeriodEndText = core::FormatDateTime(now);
    if (static_cast<int>(object) == selected_) end_ = now;
    Mark(Change::kObjects | Change::kPeriod);
}

void MainWindowModel::ClearReports() {
    ClearReport();
}

void MainWindowModel::ReloadObject(size_t object) {
    if (object >= objects_.size()) return;
    // The whole period, so that the records just read are on show (a preset period ends now);
    // the shown object's bars keep the reading's outcome until the user dismisses them.
    const bool shown = static_cast<int>(object) == selected_;
    ShowObject(object, false, !shown);
}

bool MainWindowModel::StartAllObjectsReading() {
    if (reading_ || !controller_ || controller_->Running()) return false;
    host_.Refresh(ReadPressed(true));
    return controller_->Running();
}

void MainWindowModel::AutomationChanged(Changes changes) {
    Mark(changes);
    Flush();
}

void MainWindowModel::ReadingFinished(reading::ReadingResult) {
    Mark(Change::kCommands | Change::kReport);
    Mark(automation_.ReadingFinished());
    if (selected_ < 0) return;
    // Whatever the reading did to the report (emptied it, showed another object's sensors), the
    // shown object's report and chart are built again; a failure says so where they were.
    if (reportObject_ == selected_ && !reportCleared_) return;
    ShowObject(static_cast<size_t>(selected_), reportObject_ == selected_, false);
}

}  // namespace tv::window
