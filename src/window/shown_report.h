#pragma once
// The report and chart of the object the main window shows: the assembly's tables and series, the
// chart's rules over them, the chart view remembered for each object row, what the report area
// says when it has no tabs, and how the last rebuild went.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/prompt.h"
#include "core/translation.h"
#include "report/report_assembly.h"
#include "store/objects.h"
#include "store/paths.h"
#include "window/chart_view_model.h"

namespace tv::window {

// What the last report rebuild was asked to do.
struct RebuildRequest {
    size_t object = 0;
    bool objectChanged = false;  // refill the sensor list
    bool restoreView = false;    // the object's remembered chart view instead of the whole period
    bool removeBars = false;
};

// Shown where the report tabs were when they have nothing to show.
inline constexpr const char* kNoReportData = core::TranslateLater("Нет данных за выбранный период");
inline constexpr const char* kReadingFailedNoData = core::TranslateLater(
    "Считывание объекта завершилось с ошибкой.\nДанных за выбранный период нет.");
inline constexpr const char* kReadingInProgress = core::TranslateLater("Идёт считывание…");
// Where the report would be while the program has no object yet: what to do first.
inline constexpr const char* kFirstSteps = core::TranslateLater(
    "Объектов пока нет.\n\n1. Нажмите «Добавить объект» и впишите датчики машины: тип, "
    "номер и пароль каждого.\n2. Подключите радиосчитыватель к порту USB.\n3. Нажмите "
    "«Считать с выбранного объекта»: записи датчиков будут загружены, и здесь появится отчёт.");
// Below "no data" while the shown object has never been read: how its report comes.
inline constexpr const char* kNotReadYet = core::TranslateLater(
    "Объект ещё не считан. Подключите радиосчитыватель к порту USB и нажмите «Считать с "
    "выбранного объекта»: записи датчиков будут загружены, и здесь появится отчёт.");
std::string ReportFailureText(int result);

class ShownReport {
  public:
    const report::ObjectReport& report() const { return report_; }
    report::ObjectReport& report() { return report_; }
    ChartViewModel& chart() { return chart_; }
    const ChartViewModel& chart() const { return chart_; }

    // How the last rebuild went: the request and the assembly's result, and how many there were.
    const std::optional<RebuildRequest>& lastRebuild() const { return lastRebuild_; }
    int lastRebuildResult() const { return lastRebuildResult_; }
    size_t rebuildCount() const { return rebuildCount_; }

    // Whether the report was last built for the object at 0-based `object`; whether it still
    // shows it (not emptied since).
    bool builtFor(int object) const { return object_ == object; }
    bool shows(int object) const { return object_ == object && !cleared_; }
    // The object it was built for is gone.
    void forget() { object_ = -1; }

    // Builds the report of `object` (at 0-based `how.object`) over `period`, shows its series on
    // the chart and remembers the view; a failure goes to the journal. The assembly's result.
    int build(const store::DataPaths& paths, const store::ObjectEntry& object, Range period,
              const RebuildRequest& how);
    // Empties the grids and the chart; the view of the shown object is remembered first.
    void clear(int shown);
    // No object is shown: no tabs, no sensors, nothing on the chart.
    void clearAll(int shown);
    // What the report area says instead of the tabs: a failed rebuild, a failed reading, no data;
    // empty while tabs are shown. `status`: the shown object's reading state.
    std::string note(int shown, bool reading, uint8_t status) const;

    // --- the chart views kept per object row ---
    // One slot per grid row, the header row's included, so that a slot's index is its row.
    void resetViews(size_t objects) { views_.assign(objects + 1, {}); }
    void growViews(size_t objects) { views_.resize(objects + 1); }
    void eraseView(size_t object);
    // The view remembered for the object at 0-based index; the shown object's is the chart's
    // current view.
    ChartViewSlot chartView(size_t object, int shown) const;
    void saveShownView(int shown);

    // --- the user's commands ---
    // The user chose a report tab: it stays chosen when the report is built again.
    void activateTab(analysis::ReportTab tab) { report_.tabs.activate(tab); }
    // "Отображать легенду": refused with a message (false) when no data is on the chart.
    bool toggleLegend(core::Prompt& prompt);
    // The legend's check boxes changed: every series whose check differs from its stored
    // visibility stores it for the shown object, and the value axis fits the checked series.
    void legendChecksChanged(const store::DataPaths& paths, const store::ObjectEntry* shown);
    // A report cell's moment is shown on the chart; false when nothing moved.
    bool showMoment(const std::string& cellText);

  private:
    ChartViewSlot& viewSlot(size_t object);

    report::ObjectReport report_;
    ChartViewModel chart_;
    std::vector<ChartViewSlot> views_;  // per object row, the header row's first
    int object_ = -1;                   // the object the report was last built for, -1 when none
    bool cleared_ = false;              // emptied since it was built
    std::optional<RebuildRequest> lastRebuild_;
    int lastRebuildResult_ = 0;
    size_t rebuildCount_ = 0;
};

}  // namespace tv::window
