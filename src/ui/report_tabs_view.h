#pragma once
// The report tabs of the shown object. Only the tabs that have something to show are in the tab
// bar, so that its scroll arrows, the keyboard and the wheel only ever reach tabs that are there;
// a button beside the tabs lists them all. Where there is nothing to show, a note takes their
// place: a failed rebuild, a failed reading, or no data for the period.
#include <QStackedWidget>

#include <array>
#include <vector>

#include "analysis/report_tabs.h"
#include "window/shown_report.h"

class QLabel;
class QMenu;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace tv::ui {

class ReportTabsView : public QStackedWidget {
    Q_OBJECT
  public:
    explicit ReportTabsView(QWidget* parent = nullptr);

    // objectShown: an object is selected; note: what to say instead of the tabs (empty: the tabs).
    void refresh(const report::ObjectReport& report, bool objectShown, const QString& note);
    void fitColumns();

    QTabWidget* tabs() const { return tabs_; }
    QTableWidget* grid(analysis::ReportTab tab) const { return grids_[static_cast<size_t>(tab)]; }
    const std::vector<analysis::ReportTab>& shownTabs() const { return shown_; }
    QString noteText() const;
    bool noteShown() const;

  signals:
    // The user chose another tab.
    void tabChosen(analysis::ReportTab tab);
    // A double click on a cell that names a moment.
    void momentDoubleClicked(const QString& text);

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void showTabs(const std::vector<analysis::ReportTab>& tabs);
    void fill(analysis::ReportTab tab, const analysis::ReportTable& table);

    QTabWidget* tabs_;
    QToolButton* allTabs_;
    QMenu* allTabsMenu_;
    QLabel* note_;
    std::array<QTableWidget*, analysis::kReportTabCount> grids_{};
    std::vector<analysis::ReportTab> shown_;
};

}  // namespace tv::ui
