/*
 * Ties the object list, the shown report, the reading, the automatic reading and the settings into
 * the main window's operations. Each operation changes its parts and records what it changed with
 * mark(). take() then gathers pending_ together with the view's and the reading's own changes, and
 * hands them to the window for a single refresh. Calls that arrive from the reading or the
 * automation use flush() instead, which pushes the gathered changes through
 * MainWindowHost::refresh. start() must run first: it loads programSettings_, which automation_
 * and reading_ hold by reference from construction onwards.
 */
#include "window/main_window_model.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "core/journal.h"
#include "core/translation.h"
#include "store/main_db.h"

namespace tv::window {
namespace {

using core::PromptIcon;

// Only marked for translation here; mayPrint translates it each time it is shown.
constexpr const char* kAttention = core::TranslateLater("Внимание");

// What showing another object, or the same one afresh, redraws.
constexpr Changes kObjectShown = Change::kObjects | Change::kSensors | Change::kPeriod |
                                 Change::kReport | Change::kChart | Change::kCommands;

}  // namespace

// The view gets lambdas instead of values, so a clock set later through setClock, the reading's
// progress and this model's take() are reached at call time. reading_ receives this model as its
// ReadingWindow.
MainWindowModel::MainWindowModel(store::DataPaths paths, core::Prompt& prompt, MainWindowHost& host,
                                 WindowThread& thread, radio::ReaderScan::PortLister ports)
    : paths_(std::move(paths)),
      settings_(paths_.programFolder / "Config.ini"),
      prompt_(prompt),
      host_(host),
      thread_(thread),
      view_({paths_, settings_, prompt, objects_, [this] { return now_(); },
             [this]() -> ReadingProgress& { return reading_.progress(); },
             [this] { return take(); }}),
      admin_(paths_.mainDatabase(), prompt),
      help_(paths_.programFolder, prompt),
      automation_(programSettings_, prompt, thread, *this),
      program_(paths_, settings_),
      reading_({paths_, programSettings_, prompt, thread, objects_, automation_, *this},
               std::move(ports)) {}

MainWindowModel::~MainWindowModel() {
    // Stops the scan and any running reading before the members they report to are destroyed.
    stopWorkers();
}

void MainWindowModel::flush() {
    // The host is refreshed only when something actually changed.
    if (const Changes changes = take(); changes.any()) host_.refresh(changes);
}

// --- start and end ---

Changes MainWindowModel::start() {
    // The settings come first, because the automation, the chart options and the period choice
    // below all read them.
    programSettings_ = core::LoadSettings(settings_);
    windowSettings_ = LoadMainWindowSettings(settings_);
    automation_.computeAtStart();
    view_.shownReport().chart().setOptions(windowSettings_.legendVisible,
                                           windowSettings_.showPoints);
    // The initial period choice needs the clock, which is why it is set before any object is
    // selected.
    view_.setInitialPeriodChoice(windowSettings_.period, now());
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    loadObjectList();
    // windowVisible false: no remembered chart view is restored while the window is not yet shown.
    if (objects_.hasObjects()) selectObject(1, false);
    reading_.start();
    core::AddJournalEntry(core::kJournalInfo, kStartEntry);
    // The gathered changes are dropped because kEverything already tells the window to redraw
    // everything.
    take();
    return kEverything;
}

void MainWindowModel::shutDown(const WindowPlacement& placement, const LayoutRatios& ratios) {
    // The reading bars go; the objects' periods are stored.
    reading_.progress().removeBars();
    savePeriods();
    // The window's placement, layout and chart options are stored.
    MainWindowSettings s;
    s.placement = placement;
    s.ratios = ratios;
    s.legendVisible = view_.shownReport().chart().legendVisible();
    s.showPoints = view_.shownReport().chart().pointsShown();
    s.period = view_.period().choice();
    // A failed save is only journaled; the shutdown carries on.
    if (!SaveMainWindowSettings(settings_, s))
        core::AddJournalEntry(core::kJournalError, "Не удалось сохранить настройки окна");
    automation_.stop();
    reading_.shutDown();
    // The journal says the program ended.
    core::AddJournalEntry(core::kJournalInfo, kExitEntry);
    // Dropped: the window is closing and nothing is refreshed.
    take();
}

Changes MainWindowModel::startAutomation() {
    mark(automation_.startScheduler());
    return take();
}

void MainWindowModel::stopWorkers() {
    automation_.stop();
    reading_.stopWorkers();
}

void MainWindowModel::savePeriods() {
    // Any result other than kOk brings up the message.
    if (store::SaveObjectPeriods(paths_, objects_.objects()) != store::SavePeriodsResult::kOk)
        prompt_.message(PromptIcon::kNone, "", "666666");
}

// --- objects ---

bool MainWindowModel::loadObjectList() {
    const store::ObjectsResult rc = objects_.load(paths_);
    // The saved views are resized to the new list, so each row keeps one view.
    view_.shownReport().resetViews(objects_.objects().size());
    view_.shownReport().chart().setInteractive(objects_.hasObjects());
    // Marked even on failure, so the window redraws whatever list the load left behind.
    mark(kObjectShown);
    if (rc != store::ObjectsResult::kOk) {
        prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate("Невозможно загрузить базу данных"));
        return false;
    }
    return true;
}

bool MainWindowModel::reloadObjects() {
    if (!loadObjectList()) return false;
    // The whole list was replaced, so everything is redrawn.
    mark(kEverything);
    if (objects_.hasObjects()) selectObject(1);
    return true;
}

Changes MainWindowModel::objectStored(size_t index, bool added) {
    // An index past the list changes nothing beyond what is already pending.
    if (index >= objects_.objects().size()) return take();
    if (added) {
        objects_.added(index, now_());
        view_.shownReport().growViews(objects_.objects().size());
        view_.shownReport().chart().setInteractive(true);
    }
    // Forces selectObject to rebuild even when this row is already the selected one.
    objects_.setForceReload();
    mark(kObjectShown | Change::kCommands);
    // Converts to the 1-based grid row: index 0 is row 1.
    return selectObject(static_cast<int>(index) + 1);
}

Changes MainWindowModel::selectObject(int row, bool windowVisible) {
    // Row 0 is the header. Rows past the list are ignored.
    if (row < 1 || static_cast<size_t>(row) > objects_.objects().size()) return take();
    const bool force = objects_.forceReload();
    // Clicking the row that is already shown does nothing unless a reload was forced.
    if (row - 1 == selected() && !force) return take();
    // A forced reload, or a call during start-up, shows the report without restoring the
    // remembered chart view.
    showObject(static_cast<size_t>(row - 1), !force && windowVisible, true);
    objects_.reloaded();
    return take();
}

void MainWindowModel::showObject(size_t index, bool restoreView, bool removeBars) {
    // Must run before select(): it stores the view of the object that was shown until now.
    view_.shownReport().saveShownView(selected());
    objects_.select(static_cast<int>(index));
    view_.clearReport();
    view_.periodFromObject(objects_.objects()[index]);
    view_.rebuild(true, restoreView, removeBars);
    mark(kObjectShown);
}

Changes MainWindowModel::showObjectForPeriod(int64_t objectId,
                                             const analysis::ReportPeriod& period) {
    const store::ObjectList& list = objects_.objects();
    const auto it = std::find_if(list.begin(), list.end(), [objectId](const auto& o) {
        return static_cast<int64_t>(o.ID) == objectId;
    });
    // An unknown ID, or a period whose start is not before its end, changes nothing.
    if (it == list.end() || !(period.from < period.to)) return take();
    // The period the shown object had stays its own, as a change of the choice keeps it.
    if (store::ObjectEntry* shown = objects_.shown()) view_.period().writeToObject(*shown);
    view_.period().setChoice(kPeriodFree, now());
    settings_.write(core::keys::kPeriod, view_.period().choice());
    const size_t index = static_cast<size_t>(it - list.begin());
    store::ObjectEntry& object = objects_.objects()[index];
    object.PeriodStart = period.from;
    object.PeriodEnd = period.to;
    object.PeriodStartText = core::FormatDateTime(period.from);
    object.PeriodEndText = core::FormatDateTime(period.to);
    // No view is restored, so the chart starts from the new period.
    showObject(index, false, true);
    mark(Change::kPeriod | Change::kObjects);
    return take();
}

Changes MainWindowModel::clickStatusCell(int row) {
    const auto request = objects_.journalRequest(row);
    // Rows that have no journal request are ignored.
    if (!request) return take();
    host_.showJournal(*request);
    // Uses the 1-based row, so one is subtracted before resetting it.
    objects_.resetRow(static_cast<size_t>(row - 1));
    mark(Change::kObjects);
    return take();
}

Changes MainWindowModel::deleteSelectedObject() {
    if (!objects_.shown()) {
        prompt_.message(PromptIcon::kError, core::Translate("Ошибка"),
                        core::Translate("Выберите объект для удаления"));
        return take();
    }
    const size_t index = static_cast<size_t>(selected());
    // When the removal is not done (refused or failed), nothing else changes.
    if (objects_.remove(paths_, index, prompt_) != store::CommandResult::kDone) return take();
    // The view is erased before the new selection, so the indices of the remaining views line up
    // again.
    view_.shownReport().eraseView(index);
    showSelectedAfterDelete(index);
    view_.shownReport().chart().setInteractive(objects_.hasObjects());
    mark(kObjectShown);
    return take();
}

void MainWindowModel::showSelectedAfterDelete(size_t deletedIndex) {
    // Its view went with its row.
    objects_.select(-1);
    view_.shownReport().forget();
    const size_t count = objects_.objects().size();
    if (count == 0) {
        clearSelection();
        return;
    }
    // The row above the deleted one; the first row stays the first. Shown afresh even where the
    // row number is the deleted one's.
    const size_t row = count == 1 || deletedIndex == 0 ? 0 : deletedIndex - 1;
    showObject(row, true, true);
}

void MainWindowModel::clearSelection() {
    // Runs before select(-1) because clearAll needs the index that was just shown.
    view_.shownReport().clearAll(selected());
    mark(Change::kReport | Change::kChart);
    reading_.progress().putSensors({});
    objects_.select(-1);
}

bool MainWindowModel::mayPrint(bool anyReportTabVisible) {
    if (!objects_.hasObjects()) {
        prompt_.message(PromptIcon::kWarning, core::Translate(kAttention),
                        core::Translate("Нет объектов для печати"));
        return false;
    }
    if (!anyReportTabVisible) {
        prompt_.message(PromptIcon::kWarning, core::Translate(kAttention),
                        core::Translate("Нет данных для печати"));
        return false;
    }
    return true;
}

// --- what a reading does to the shown object ---

void MainWindowModel::selectReadObject(size_t object) {
    if (object >= objects_.objects().size()) return;
    view_.shownReport().saveShownView(selected());
    objects_.select(static_cast<int>(object));
    view_.clearReport();
    store::ObjectEntry& entry = objects_.objects()[object];
    view_.periodFromObject(entry);
    std::vector<store::ObjectSensor> stored;
    // A failed sensor load shows an empty sensor list.
    if (store::LoadObjectSensors(paths_, entry.ID, stored) != store::ObjectsResult::kOk)
        stored.clear();
    reading_.progress().putSensors(ReadingProgress::rowsOf(stored));
    mark(Change::kObjects);
}

void MainWindowModel::extendPeriod(size_t object, core::DateTime now) {
    // Only the free choice is stretched; other choices are left alone here.
    if (object >= objects_.objects().size() || view_.period().choice() != kPeriodFree) return;
    store::ObjectEntry& o = objects_.objects()[object];
    // The end is kept only when it already reaches `now` and its text parses. An unparseable text
    // is rewritten even if the end is later.
    if (o.PeriodEnd >= now && ParsePeriodText(o.PeriodEndText)) return;
    o.PeriodEnd = now;
    o.PeriodEndText = core::FormatDateTime(now);
    // The visible period moves only when this object is the one being shown.
    if (static_cast<int>(object) == selected()) view_.period().setEnd(now);
    mark(Change::kObjects | Change::kPeriod);
}

void MainWindowModel::clearReports() {
    view_.clearReport();
}

void MainWindowModel::reloadObject(size_t object) {
    if (object >= objects_.objects().size()) return;
    // The whole period, so that the records just read are on show (a preset period ends now);
    // the shown object's bars keep the reading's outcome until the user dismisses them.
    const bool shown = static_cast<int>(object) == selected();
    // The shown object keeps its bars, while any other object's bars are removed.
    showObject(object, false, !shown);
}

void MainWindowModel::readingFinished() {
    // With no selection there is nothing to rebuild.
    if (selected() < 0) return;
    // Whatever the reading did to the report (emptied it, showed another object's sensors), the
    // shown object's report and chart are built again; a failure says so where they were.
    if (view_.shownReport().shows(selected())) return;
    // The remembered view is restored only if a report had been built for this object before.
    showObject(static_cast<size_t>(selected()), view_.shownReport().builtFor(selected()), false);
}

bool MainWindowModel::startAllObjectsReading() {
    // A reading, or its stop, is under way: false, and the window is not refreshed.
    if (!reading_.idle()) return false;
    // Refreshed directly, because the automation calls this outside any window operation.
    host_.refresh(reading_.readPressed(true));
    // True only when the controller actually started a reading.
    return reading_.readingRunning();
}

void MainWindowModel::automationChanged(Changes changes) {
    mark(changes);
    // Automation changes arrive outside window operations, so they are sent right away.
    flush();
}

}  // namespace tv::window
