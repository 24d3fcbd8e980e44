#include "window/report_list_model.h"

#include <gtest/gtest.h>

#include "window/object_editor_fixture.h"

namespace tv::window {
namespace {

// A source feeds one report of a kind: the second report of that kind is offered the others
// only, and a report left without a source goes when the page is left.
TEST(ReportListModel, ASourceFeedsOneReportOfAKind) {
    test::WindowFolder folder;
    Editor e(folder);
    e.sensor("QX-145", "1", "Б1");
    e.sensor("QX-145", "2", "Б2");
    e.model->showPage(EditorPage::kReports);
    ReportListModel& reports = e.model->reportList();
    reports.add("По топливу");
    EXPECT_FALSE(reports.add("По топливу").any());  // the row waiting for its source is the one
    ASSERT_EQ(reports.sources(0).size(), 2u);
    reports.chooseSource(0, reports.sources(0)[0]);
    EXPECT_EQ(reports.rows()[0].source, "000001");
    EXPECT_EQ(reports.rows()[0].report.Serial, 1u);
    reports.add("По топливу");
    const auto left = reports.sources(1);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text, "000002");
    e.model->showPage(EditorPage::kSettings);
    EXPECT_EQ(reports.rows().size(), 1u);
}

}  // namespace
}  // namespace tv::window
