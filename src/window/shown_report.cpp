/*
 * ShownReport holds the assembled report of the object the main window shows and feeds it to the
 * chart model. build assembles the report, records which object it was for and how the assembly
 * went, shows the series and stores the view. clear and clearAll empty it, and each saves the view
 * first. Chart views live in views_ with one slot per grid row, and slot 0 belongs to the header
 * row, so object i's view is at i + 1. note works out the text shown in place of the tabs from
 * object_, the last result and the reading state.
 */
#include "window/shown_report.h"

#include "core/journal.h"
#include "core/result_code.h"
#include "core/translation.h"
#include "reading/controller.h"
#include "store/objects.h"

namespace tv::window {

std::string ReportFailureText(int result) {
    return core::TranslateFormat("Ошибка при построении отчёта.\nКод ошибки: {}", result);
}

int ShownReport::build(const store::DataPaths& paths, const store::ObjectEntry& object,
                       Range period, const RebuildRequest& how) {
    report::ReportRequest request;
    request.objectId = object.ID;
    request.period = {period.min, period.max};
    request.reloadSensors = how.objectChanged;
    request.keepZoom = how.restoreView;
    request.showPoints = chart_.pointsShown();
    // The object's slot is created here when it is missing, so the assembly always gets one.
    request.rememberedView = viewSlot(how.object);
    const report::ReportResult rc = report::AssembleObjectReport(paths, request, report_);
    // These are set whatever the assembly returned. shows(how.object) is therefore true even after
    // a failure, and note then reports that failure.
    object_ = static_cast<int>(how.object);
    cleared_ = false;
    lastRebuild_ = how;
    lastRebuildResult_ = core::ResultCode(rc);
    ++rebuildCount_;
    chart_.setNoData(report_.noChartData);
    // The chart shows the new series before saveShownView runs, so the view stored is the new
    // chart's and not the previous one's.
    chart_.show(&report_.chart, report_.axes, period);
    saveShownView(object_);
    // Only a failure is journalled; the caller gets the same int either way.
    if (rc != report::ReportResult::kOk)
        core::AddJournalEntry(core::kJournalError,
                              core::TranslateFormat("Ошибка построения отчёта. Код ошибки: {}",
                                                    core::ResultCode(rc)),
                              object.IdText);
    return lastRebuildResult_;
}

void ShownReport::clear(int shown) {
    // This must come before cleared_ is set: once cleared_ is true, shows() is false and
    // saveShownView would store nothing.
    saveShownView(shown);
    cleared_ = true;
    report_.tabs.clearTables();
    report_.chart = {};
    chart_.clear();
}

void ShownReport::clearAll(int shown) {
    clear(shown);
    report_.tabs.hideAll();
    report_.sensors.clear();
    // Marking the chart as having no data makes toggleLegend refuse until the next build.
    chart_.setNoData(true);
}

std::string ShownReport::note(int shown, bool reading, uint8_t status) const {
    // The checks run in order, so a failed rebuild of the shown object wins even over visible
    // tabs. For example, shown 2, object_ 2 and a result of 5 give the failure text with code 5.
    // Next, visible tabs for this object give an empty note, and after that come reading, the
    // object's error state and no data.
    if (shown < 0) return {};
    if (object_ == shown && lastRebuildResult_ != 0) return ReportFailureText(lastRebuildResult_);
    if (!report_.tabs.visibleTabs().empty() && object_ == shown) return {};
    if (reading) return core::Translate(kReadingInProgress);
    if (status == reading::kObjectError) return core::Translate(kReadingFailedNoData);
    return core::Translate(kNoReportData);
}

void ShownReport::eraseView(size_t object) {
    // Only an existing slot is erased. The slots of later objects move down by one, as their
    // indices do.
    if (object + 1 < views_.size()) views_.erase(views_.begin() + static_cast<long>(object) + 1);
}

ChartViewSlot& ShownReport::viewSlot(size_t object) {
    // Slot object + 1 must exist: object 3 needs at least 5 slots.
    if (views_.size() < object + 2) views_.resize(object + 2);
    return views_[object + 1];
}

ChartViewSlot ShownReport::chartView(size_t object, int shown) const {
    // The live chart view of the shown object wins over its stored slot, but only while the chart
    // has points.
    if (static_cast<int>(object) == shown && shows(shown) && chart_.anyPoints())
        return {chart_.rememberedTime(), chart_.rememberedValue()};
    const size_t slot = object + 1;
    // An object beyond the slots gets an empty view.
    return slot < views_.size() ? views_[slot] : ChartViewSlot{};
}

void ShownReport::saveShownView(int shown) {
    if (shown < 0 || !shows(shown)) return;
    // A view of a chart without points is not worth coming back to: it would hide the records a
    // later reading brings.
    viewSlot(static_cast<size_t>(shown)) =
        chart_.anyPoints() ? ChartViewSlot{chart_.rememberedTime(), chart_.rememberedValue()}
                           : ChartViewSlot{};
}

bool ShownReport::toggleLegend(core::Prompt& prompt) {
    if (chart_.noData()) {
        prompt.message(core::PromptIcon::kWarning, core::Translate("Внимание"),
                       core::Translate("Невозможно отобразить легенду, так как не выбраны данные "
                                       "для вывода на график"));
        return false;
    }
    // Only the legend flips; the points option is passed back unchanged.
    chart_.setOptions(!chart_.legendVisible(), chart_.pointsShown());
    return true;
}

void ShownReport::legendChecksChanged(const store::DataPaths& paths,
                                      const store::ObjectEntry* shown) {
    auto& chart = report_.chart;
    std::vector<LegendSeries> legend;
    // The walk stops at the shorter of the series and their infos.
    for (size_t k = 0; k < chart.series.size() && k < chart.infos.size(); ++k) {
        analysis::SeriesInfo& info = chart.infos[k];
        const bool active = chart.series[k].active;
        if (active != info.visible && shown) {
            // Stored under the parameter's own name: the legend's title also carries the
            // sensor's name and the scale, which no row of the table is called.
            if (store::SetParameterVisible(paths, shown->ID, info.alias, active) ==
                store::ObjectsResult::kOk)
                info.visible = active;
            else
                core::AddJournalEntry(core::kJournalError,
                                      core::TranslateFormat(
                                          "Ошибка сохранения видимости параметра {}", info.alias),
                                      shown->IdText);
        }
        // Every series joins the legend, whatever the store answered, so the axis fits what is
        // checked now.
        legend.push_back({info.maximum, info.minimum, info.scale, active});
    }
    chart_.fitActiveSeries(legend);
}

bool ShownReport::showMoment(const std::string& cellText) {
    return chart_.showMoment(cellText, chart_.anyActive());
}

}  // namespace tv::window
