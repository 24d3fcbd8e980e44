// The reading part of the main window model: the reader scan's state, the reading buttons, and
// the reading's requests as the window shows them. Its notifications go to ReadingProgress.
#include <algorithm>

#include "window/main_window_model.h"

namespace tv::window {

ReadingButtons MainWindowModel::readingButtons() const {
    return progress_.buttons(objects_.hasObjects() && !autoReadingPending());
}

bool MainWindowModel::readingRunning() const {
    return controller_ && controller_->running();
}

Changes MainWindowModel::readPressed(bool allObjects) {
    if (!controller_) return take();
    // While a reading runs, the pressed button is its stop button.
    if (progress_.reading() || controller_->running()) {
        progress_.pressStop();
        controller_->stopReading();
        mark(Change::kCommands);
        return take();
    }
    progress_.removeBars();
    reading::ReadingOptions options;
    options.home = paths_.programFolder;
    options.portName = scan_->portName();
    options.searchTries = std::max<int>(1, programSettings_.searchTryNum);
    const size_t count = objects_.objects().size();
    const size_t shown = selected() >= 0 ? static_cast<size_t>(selected()) : count;
    controller_->startReading(allObjects, readingObjects(), shown, options);
    mark(Change::kCommands);
    return take();
}

Changes MainWindowModel::setReaderState(bool present, const std::string& text) {
    progress_.setReader(present, text);
    automation_.setReaderPresent(present);
    mark(Change::kReader | Change::kCommands);
    return take();
}

void MainWindowModel::onReaderState(bool present, const std::string& statusText) {
    // Posted, not waited for: the window may be waiting for the scan to pause.
    thread_.post(
        [this, present, statusText] { host_.refresh(setReaderState(present, statusText)); });
}

std::vector<reading::ReadingObject> MainWindowModel::readingObjects() const {
    return objects_.readingObjects(paths_.programFolder);
}

// --- what the reading asks of the window ---

void MainWindowModel::onReadingThreadEnded() {
    // Not waited for: finishReading joins the thread that sends this.
    thread_.post([this] {
        if (controller_) controller_->finishReading();
        flush();
    });
}

void MainWindowModel::showMessage(const std::string& caption, const std::string& text, bool error) {
    // A box that waits for a click would hold an unattended reading's end, and with it the
    // close countdown and the next reading of the schedule.
    if (automation_.unattended(caption, text, error, progress_.reading())) return;
    // The warnings separate their lines with carriage returns; a message box wants line feeds.
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    prompt_.message(error ? core::PromptIcon::kError : core::PromptIcon::kWarning, caption, shown);
}

void MainWindowModel::setReadingMode(bool reading, bool allObjects) {
    progress_.setMode(reading, allObjects);
    mark(Change::kCommands | Change::kPeriod | Change::kReport);
}

void MainWindowModel::selectReadObject(size_t object) {
    if (object >= objects_.objects().size()) return;
    report_.saveShownView(selected());
    objects_.select(static_cast<int>(object));
    clearReport();
    store::ObjectEntry& entry = objects_.objects()[object];
    periodFromObject(entry);
    std::vector<store::ObjectSensor> stored;
    if (store::LoadObjectSensors(paths_, entry.ID, stored) != store::ObjectsResult::kOk)
        stored.clear();
    progress_.putSensors(ReadingProgress::rowsOf(stored));
    mark(Change::kObjects);
}

void MainWindowModel::extendPeriod(size_t object, core::DateTime now) {
    if (object >= objects_.objects().size() || period_.choice() != kPeriodFree) return;
    store::ObjectEntry& o = objects_.objects()[object];
    if (o.PeriodEnd >= now && ParsePeriodText(o.PeriodEndText)) return;
    o.PeriodEnd = now;
    o.PeriodEndText = core::FormatDateTime(now);
    if (static_cast<int>(object) == selected()) period_.setEnd(now);
    mark(Change::kObjects | Change::kPeriod);
}

void MainWindowModel::clearReports() {
    clearReport();
}

void MainWindowModel::reloadObject(size_t object) {
    if (object >= objects_.objects().size()) return;
    // The whole period, so that the records just read are on show (a preset period ends now);
    // the shown object's bars keep the reading's outcome until the user dismisses them.
    const bool shown = static_cast<int>(object) == selected();
    showObject(object, false, !shown);
}

bool MainWindowModel::startAllObjectsReading() {
    if (progress_.reading() || !controller_ || controller_->running()) return false;
    host_.refresh(readPressed(true));
    return controller_->running();
}

void MainWindowModel::automationChanged(Changes changes) {
    mark(changes);
    flush();
}

void MainWindowModel::readingFinished(reading::ReadingResult) {
    mark(Change::kCommands | Change::kReport);
    mark(automation_.readingFinished());
    // The drains the reading found wait in a panel and a balloon: nothing that holds it up.
    if (drains_.readingFinished()) mark(Change::kDrains);
    if (selected() < 0) return;
    // Whatever the reading did to the report (emptied it, showed another object's sensors), the
    // shown object's report and chart are built again; a failure says so where they were.
    if (report_.shows(selected())) return;
    showObject(static_cast<size_t>(selected()), report_.builtFor(selected()), false);
}

}  // namespace tv::window
