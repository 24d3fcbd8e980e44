#pragma once
// The period and the report of the object the main window shows: the period choice and the
// pickers (PeriodModel), the report and the chart (ShownReport), and what builds the report again
// when the period or the chart's options change. Which object is shown is the object list's; the
// sensor list the report fills is the reading's progress.
#include <cstddef>
#include <functional>
#include <string>

#include "analysis/report_tabs.h"
#include "core/datetime.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "store/objects.h"
#include "store/paths.h"
#include "window/changes.h"
#include "window/object_list_model.h"
#include "window/period.h"
#include "window/reading_progress.h"
#include "window/shown_report.h"

namespace tv::window {

class MainWindowReport {
  public:
    struct Context {
        const store::DataPaths& paths;
        // Config.ini: the period choice is kept there as soon as it changes.
        core::SettingsFile& settings;
        core::Prompt& prompt;
        ObjectListModel& objects;
        // The clock of the period presets.
        std::function<core::DateTime()> now;
        // The sensor list a new object's report fills (the reading's progress).
        std::function<ReadingProgress&()> progress;
        // What the window's parts changed, this one's included, taken for one refresh.
        std::function<Changes()> take;
    };
    explicit MainWindowReport(Context context);

    const PeriodModel& period() const { return period_; }
    PeriodModel& period() { return period_; }
    const ShownReport& shownReport() const { return report_; }
    ShownReport& shownReport() { return report_; }
    // What this part changed since it was last asked.
    Changes takeChanges() { return std::exchange(pending_, Changes{}); }

    // --- period ---
    // At start-up, from the settings; nothing is rebuilt.
    void setInitialPeriodChoice(int choice, core::DateTime now);
    Changes changePeriodChoice(int choice, core::DateTime now);
    // The user set a picker. A value past the other picker is refused with a warning and the
    // picker is put back: the changes then hold no report.
    Changes changeStartPicker(core::DateTime value);
    Changes changeEndPicker(core::DateTime value);
    Changes pickerCalendarClosed(bool startPicker);

    // --- report and chart ---
    // What the report area says instead of the tabs; empty while tabs are shown.
    std::string reportNote() const;
    Changes activateReportTab(analysis::ReportTab tab);
    // "Отображать легенду": refused with a message when no data is on the chart.
    Changes toggleLegend();
    Changes togglePoints();
    // The legend's check boxes changed: the shown object stores them, the value axis fits.
    Changes legendChecksChanged();
    // A report cell's moment is shown on the chart.
    Changes showMomentOnChart(const std::string& cellText);
    // "Задать как начальную дату" / "… конечную дату": as if the picker had been set to the
    // clicked moment.
    Changes takeClickedMoment(bool asStart);
    // The view of the chart remembered for the object at 0-based index; the shown object's is
    // the chart's current view.
    ChartViewSlot chartView(size_t object) const;

    // --- for the main window model: they change and mark, its operations take the changes ---
    // The shown object's own period in the pickers and on the chart.
    void periodFromObject(store::ObjectEntry& object);
    // The shown object's report and chart built again for the period; a changed object (or a
    // report built for another) refills the sensor list.
    void rebuild(bool objectChanged, bool restoreView, bool removeBars);
    void clearReport();
    void showPeriodOnChart();

  private:
    void mark(Changes c) { pending_ |= c; }
    void pickerChanged(bool start, core::DateTime value);
    int selected() const { return objects_.selected(); }

    const store::DataPaths& paths_;
    core::SettingsFile& settings_;
    core::Prompt& prompt_;
    ObjectListModel& objects_;
    std::function<core::DateTime()> now_;
    std::function<ReadingProgress&()> progress_;
    std::function<Changes()> take_;
    Changes pending_;
    PeriodModel period_;
    ShownReport report_;
};

}  // namespace tv::window
