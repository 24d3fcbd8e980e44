#include "window/report_list_model.h"

#include <gtest/gtest.h>

#include "window/object_editor_fixture.h"

namespace tv::window {
namespace {

// A new sensor comes with its kind's reports, named by the sensor they are drawn from. A source
// feeds one report of a kind: a second report of that kind is offered the others only, and a
// report left without a source goes when the page is left.
TEST(ReportListModel, ASourceFeedsOneReportOfAKind) {
    test::WindowFolder folder;
    Editor e(folder);
    e.sensor("QX-145", "1", "Б1");
    e.sensor("QX-145", "2", "Б2");
    e.model->showPage(EditorPage::kReports);
    ReportListModel& reports = e.model->reportList();
    ASSERT_EQ(reports.rows().size(), 4u);  // the route and the fuel report of each
    EXPECT_EQ(reports.rows()[1].name, "По топливу");
    EXPECT_EQ(reports.rows()[1].source, "000001");
    EXPECT_EQ(reports.sourceText(1), "Б1 (000001)");
    reports.add("По топливу");
    EXPECT_FALSE(reports.add("По топливу").any());  // the row waiting for its source is the one
    EXPECT_TRUE(reports.sources(4).empty());        // both tanks feed one already

    e.prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
    reports.remove(1);
    const auto left = reports.sources(3);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text, "Б1 (000001)");
    reports.chooseSource(3, left[0]);
    EXPECT_EQ(reports.rows()[3].source, "000001");
    EXPECT_EQ(reports.rows()[3].report.Serial, 1u);
    EXPECT_EQ(reports.sourceText(3), "Б1 (000001)");
    reports.add("По маршруту");
    e.model->showPage(EditorPage::kSettings);
    EXPECT_EQ(reports.rows().size(), 4u);
}

}  // namespace
}  // namespace tv::window
