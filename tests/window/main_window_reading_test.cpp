// The reading as the main window holds it: what a reading does to the shown object (its period,
// its report built again after any end), and the reader window over the reader the scan found.
#include "window/main_window_reading.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "window/main_window_fixture.h"

namespace tv::window {
namespace {

using namespace test_window;

TEST(MainWindowReading, AReadingMovesTheFreePeriodEndAndShowsTheNewData) {
    Window w({"А", "Б"});
    w.start(kPeriodFree);
    for (auto& o : w.objects()) {
        o.PeriodEnd = At(2024, 5, 1);
        o.PeriodEndText = "01.05.2024 00:00:00";
    }
    w.model.reading().readingHost().extendPeriod(1, kNow);
    EXPECT_EQ(w.objects()[1].PeriodEndText, "15.05.2024 13:30:00");
    w.model.reading().readingHost().extendPeriod(0, kNow);
    EXPECT_DOUBLE_EQ(w.period().end(), kNow);
    // The reloaded object keeps the bars with the reading's outcome.
    w.model.reading().readingHost().reloadObject(0);
    EXPECT_FALSE(w.report().lastRebuild()->removeBars);
    EXPECT_FALSE(w.report().lastRebuild()->restoreView);
    w.model.reading().readingHost().reloadObject(1);
    EXPECT_EQ(w.selected(), 1);
}

// What the reading controller does to the window when an object's reading fails: the object's
// status, the report emptied, the reading mode off, the end. No reload follows a failure.
void FailReading(MainWindowModel& model, size_t object) {
    model.reading().progress().onObjectStatusText(object, "Ошибка");
    model.reading().progress().onObjectState(object, reading::kObjectError);
    model.reading().readingHost().clearReports();
    model.reading().readingHost().setReadingMode(false, false);
    model.reading().readingHost().readingFinished(reading::ReadingResult::kFailed);
}

TEST(MainWindowReading, AfterAnyReadingTheShownObjectIsBuiltAgain) {
    {
        SCOPED_TRACE("a failed reading of the shown object: its report again, with a word");
        Window w({"А", "Б"});
        w.start();
        w.model.reading().readingHost().setReadingMode(true, false);
        const size_t rebuilds = w.report().rebuildCount();
        FailReading(w.model, 0);
        ASSERT_EQ(w.report().rebuildCount(), rebuilds + 1);
        EXPECT_FALSE(w.report().lastRebuild()->removeBars);  // the bars tell what failed
        EXPECT_EQ(w.model.report().reportNote(), kReadingFailedNoData);
        // Built once: a second end changes nothing.
        w.model.reading().readingHost().readingFinished(reading::ReadingResult::kFailed);
        EXPECT_EQ(w.report().rebuildCount(), rebuilds + 1);
    }
    {
        SCOPED_TRACE("a reading of all objects that fails on the last: that object, whole");
        Window w({"А", "Б"});
        w.start();
        w.model.reading().readingHost().setReadingMode(true, true);
        w.model.reading().readingHost().selectReadObject(size_t{0});
        w.model.reading().readingHost().selectReadObject(size_t{1});
        EXPECT_EQ(w.model.report().reportNote(), kReadingInProgress);
        // The sensor list of the object being read keeps its display names.
        ASSERT_EQ(w.model.reading().progress().sensors().size(), 1u);
        EXPECT_EQ(w.model.reading().progress().sensors()[0].name, "Бак");
        FailReading(w.model, 1);
        EXPECT_EQ(w.selected(), 1);
        EXPECT_TRUE(w.report().lastRebuild()->objectChanged);
        EXPECT_FALSE(w.report().lastRebuild()->restoreView);  // the other object's view is not its
        ASSERT_EQ(w.report().report().sensors.size(), 1u);
        EXPECT_EQ(w.report().report().sensors[0].serial, 100101u);
        EXPECT_EQ(w.model.reading().progress().sensors()[0].serialText, "100101");
    }
    {
        SCOPED_TRACE("a report that cannot be built says so where the tabs were");
        Window w({"А"});
        w.start();
        // Never read yet: how its report comes is said under the word.
        EXPECT_EQ(w.model.report().reportNote(), std::string(kNoReportData) + "\n\n" + kNotReadYet);
        w.model.reading().readingHost().setReadingMode(true, false);
        std::filesystem::remove(w.folder.paths.mainDatabase());
        FailReading(w.model, 0);
        ASSERT_NE(w.report().lastRebuildResult(), 0);
        EXPECT_EQ(w.model.report().reportNote(), ReportFailureText(w.report().lastRebuildResult()));
        EXPECT_EQ(
            w.model.report().reportNote().rfind("Ошибка при построении отчёта.\nКод ошибки: ", 0),
            0u);
    }
}

// A click on the reader label opens the reader window only over a reader the scan found.
TEST(MainWindowReading, TheReaderWindowOpensOnlyOverAReader) {
    Window w({"Автобус"});
    w.start();
    EXPECT_EQ(w.model.reading().openReaderWindow(), nullptr);
    w.model.reading().setReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
    EXPECT_NE(w.model.reading().openReaderWindow(), nullptr);
    w.model.reading().setReaderState(false, "Радиосчитыватель не подключен");
    EXPECT_EQ(w.model.reading().openReaderWindow(), nullptr);
}

}  // namespace
}  // namespace tv::window
