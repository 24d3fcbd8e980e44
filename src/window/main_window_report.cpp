// The period and the report of the shown object: a change of either builds the report again.
#include "window/main_window_report.h"

#include "core/translation.h"

namespace tv::window {

// The references from Context must outlive this object. The period model is given the prompt.
MainWindowReport::MainWindowReport(Context context)
    : paths_(context.paths),
      settings_(context.settings),
      prompt_(context.prompt),
      objects_(context.objects),
      now_(std::move(context.now)),
      progress_(std::move(context.progress)),
      take_(std::move(context.take)),
      period_(context.prompt) {}

// --- period ---

void MainWindowReport::showPeriodOnChart() {
    report_.chart().setPeriod({period_.start(), period_.end()});
}

void MainWindowReport::periodFromObject(store::ObjectEntry& object) {
    // The current clock is passed in, so a preset period such as one relative to today is computed
    // now.
    period_.takeFromObject(object, now_());
    if (!period_.pickersEnabled()) mark(Change::kPeriod);
    showPeriodOnChart();
}

void MainWindowReport::setInitialPeriodChoice(int choice, core::DateTime now) {
    period_.setInitialChoice(choice, now);
    showPeriodOnChart();
    mark(Change::kPeriod);
}

Changes MainWindowReport::changePeriodChoice(int choice, core::DateTime now) {
    if (store::ObjectEntry* shown = objects_.shown()) {
        // The shown object's own period is written back before the choice replaces it, so the
        // object list is marked changed too.
        period_.writeToObject(*shown);
        mark(Change::kObjects);
    }
    period_.setChoice(choice, now);
    // The choice is stored in the settings at once, not on exit.
    settings_.write(core::keys::kPeriod, period_.choice());
    showPeriodOnChart();
    mark(Change::kPeriod);
    // The report is cleared before the rebuild. objectChanged is false, so the sensor list is kept
    // unless the report was built for another object.
    clearReport();
    rebuild(false, false, true);
    // take_ gathers the changes of every part, including this one's pending marks.
    return take_();
}

Changes MainWindowReport::changeStartPicker(core::DateTime value) {
    pickerChanged(true, value);
    return take_();
}

Changes MainWindowReport::changeEndPicker(core::DateTime value) {
    pickerChanged(false, value);
    return take_();
}

void MainWindowReport::pickerChanged(bool start, core::DateTime value) {
    // The settings write and marks happen even when the value is refused, so the pickers are
    // redrawn with the value put back.
    const bool accepted = period_.setPicker(start, value, objects_.shown());
    settings_.write(core::keys::kPeriod, period_.choice());
    mark(Change::kPeriod | Change::kObjects);
    // A refused value leaves the chart and the report as they were.
    if (!accepted) return;
    showPeriodOnChart();
    clearReport();
    rebuild(false, false, true);
}

Changes MainWindowReport::pickerCalendarClosed(bool startPicker) {
    period_.calendarClosed(startPicker);
    // The calendar may have shown another value than the model's: the pickers are shown again.
    mark(Change::kPeriod);
    return take_();
}

// --- report and chart ---

void MainWindowReport::rebuild(bool objectChanged, bool restoreView, bool removeBars) {
    // A negative selection means no object is shown, and nothing is built.
    if (selected() < 0) return;
    const size_t index = static_cast<size_t>(selected());
    // A report built for another object holds that object's sensor list.
    if (!report_.builtFor(selected())) objectChanged = true;
    ReadingProgress& progress = progress_();
    // The bars are removed before build, which receives the same flag.
    if (removeBars) progress.removeBars();
    report_.build(paths_, objects_.objects()[index], {period_.start(), period_.end()},
                  RebuildRequest{index, objectChanged, restoreView, removeBars});
    // The rows are built with the opposite of removeBars, so a rebuild that removes bars fills
    // rows without them.
    if (objectChanged) progress.putSensors(progress.rowsOf(report_.report().sensors, !removeBars));
    mark(Change::kReport | Change::kChart | Change::kSensors);
}

void MainWindowReport::clearReport() {
    report_.clear(selected());
    mark(Change::kReport | Change::kChart);
}

Changes MainWindowReport::activateReportTab(analysis::ReportTab tab) {
    report_.activateTab(tab);
    return take_();
}

std::string MainWindowReport::reportNote() const {
    // An empty object list shows the first-steps text whatever the report holds.
    if (objects_.rows().empty()) return core::Translate(kFirstSteps);
    const int shown = selected();
    const uint8_t status =
        shown >= 0 ? objects_.rows()[static_cast<size_t>(shown)].status : reading::kObjectNone;
    std::string note = report_.note(shown, progress_().reading(), status);
    // An object added and never read: the hint of the first start goes on until it is.
    if (shown >= 0 && note == core::Translate(kNoReportData) &&
        !core::ParseDateTime(objects_.objects()[static_cast<size_t>(shown)].LastDataText))
        note += "\n\n" + core::Translate(kNotReadYet);
    return note;
}

Changes MainWindowReport::toggleLegend() {
    // Nothing is marked when the toggle is refused.
    if (report_.toggleLegend(prompt_)) mark(Change::kChartOptions | Change::kChart);
    return take_();
}

Changes MainWindowReport::togglePoints() {
    ChartViewModel& chart = report_.chart();
    // The legend setting is kept and only points are inverted. The rebuild passes restoreView so
    // the chart keeps its view.
    chart.setOptions(chart.legendVisible(), !chart.pointsShown());
    mark(Change::kChartOptions);
    clearReport();
    rebuild(false, true, true);
    return take_();
}

Changes MainWindowReport::legendChecksChanged() {
    report_.legendChecksChanged(paths_, objects_.shown());
    mark(Change::kChart);
    return take_();
}

Changes MainWindowReport::showMomentOnChart(const std::string& cellText) {
    if (report_.showMoment(cellText)) mark(Change::kChart);
    return take_();
}

Changes MainWindowReport::takeClickedMoment(bool asStart) {
    const double t = report_.chart().clickedMoment();
    // A clicked moment of 0 means none was clicked, and the period is left unchanged.
    if (t == 0) return take_();
    pickerChanged(asStart, t);
    return take_();
}

ChartViewSlot MainWindowReport::chartView(size_t object) const {
    // The current selection is passed so the shown object's slot can be told from the others.
    return report_.chartView(object, selected());
}

}  // namespace tv::window
