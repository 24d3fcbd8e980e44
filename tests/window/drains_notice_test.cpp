#include "window/drains_notice.h"

#include <gtest/gtest.h>

#include "main_window_fixture.h"

namespace tv::window {
namespace {

using test_window::At;
using test_window::Window;

report::NewDrain Drain(int hour, double litres) {
    report::NewDrain d;
    d.objectId = 1;
    d.objectName = "А";
    d.sensor = "Бак";
    d.serialText = "100100";
    d.start = At(2024, 5, 15, hour, 0);
    d.end = At(2024, 5, 15, hour, 10);
    d.litres = litres;
    return d;
}

// As the reading thread leaves the record once it announced the drains.
void Announce(const store::DataPaths& paths, const std::vector<report::NewDrain>& drains) {
    std::vector<report::NewDrain> record = report::LoadAnnouncedDrains(paths);
    record.insert(record.end(), drains.begin(), drains.end());
    ASSERT_FALSE(report::SaveAnnouncedDrains(paths, record));
}

TEST(DrainsNotice, TheReadingsDrainsWaitInThePanelUntilDismissedAndTheBalloonTellsTheNewOnes) {
    test::WindowFolder folder({"А"});
    DrainsNotice notice(folder.paths);
    EXPECT_FALSE(notice.load());
    EXPECT_FALSE(notice.shown());

    Announce(folder.paths, {Drain(1, 30)});
    EXPECT_TRUE(notice.readingFinished());
    EXPECT_TRUE(notice.shown());
    EXPECT_EQ(notice.lines(), std::vector<std::string>{report::DrainText(Drain(1, 30))});
    const auto first = notice.takeBalloon();
    ASSERT_TRUE(first.has_value());
    EXPECT_NE(first->find(report::DrainText(Drain(1, 30))), std::string::npos) << *first;
    EXPECT_EQ(notice.takeBalloon(), std::nullopt);

    // A reading that found nothing new: no balloon, the panel as it was.
    EXPECT_FALSE(notice.readingFinished());
    EXPECT_EQ(notice.takeBalloon(), std::nullopt);

    // The next reading's drains join the list; its balloon is about them alone.
    Announce(folder.paths, {Drain(3, 12), Drain(4, 8)});
    EXPECT_TRUE(notice.readingFinished());
    EXPECT_EQ(notice.lines().size(), 3u);
    EXPECT_EQ(notice.title(), "Новые сливы: 3");
    const auto second = notice.takeBalloon();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->find("Найдены новые сливы: 2"), std::string::npos) << *second;
    EXPECT_EQ(second->find(report::DrainText(Drain(1, 30))), std::string::npos) << *second;

    // Not dismissed: the next start lists them again.
    DrainsNotice nextStart(folder.paths);
    EXPECT_TRUE(nextStart.load());
    EXPECT_EQ(nextStart.lines(), notice.lines());
    EXPECT_EQ(nextStart.takeBalloon(), std::nullopt);

    EXPECT_EQ(nextStart.dismiss(), std::nullopt);
    EXPECT_FALSE(nextStart.shown());
    DrainsNotice afterDismiss(folder.paths);
    EXPECT_FALSE(afterDismiss.load());
    EXPECT_FALSE(afterDismiss.shown());
}

// A drain found across missing records is listed with the hole, in the panel after a start and
// in the reading's balloon.
TEST(DrainsNotice, ADrainAcrossMissingRecordsSaysSo) {
    test::WindowFolder folder({"А"});
    DrainsNotice notice(folder.paths);
    report::NewDrain across = Drain(1, 45);
    across.holeStart = At(2024, 5, 15, 1, 2);
    across.holeEnd = At(2024, 5, 15, 1, 8);
    Announce(folder.paths, {across});
    EXPECT_TRUE(notice.readingFinished());
    const std::string hole = "(нет данных с 15.05.2024 01:02:00 по 15.05.2024 01:08:00)";
    const auto balloon = notice.takeBalloon();
    ASSERT_TRUE(balloon.has_value());
    EXPECT_NE(balloon->find(hole), std::string::npos) << *balloon;
    DrainsNotice nextStart(folder.paths);
    EXPECT_TRUE(nextStart.load());
    ASSERT_EQ(nextStart.lines().size(), 1u);
    EXPECT_NE(nextStart.lines()[0].find("слив 45.0 л"), std::string::npos) << nextStart.lines()[0];
    EXPECT_NE(nextStart.lines()[0].find(hole), std::string::npos) << nextStart.lines()[0];
}

TEST(MainWindowModel, ANewDrainNeverHoldsUpTheEndOfAnUnattendedReading) {
    Window w({"А", "Б"});
    w.start();
    w.model.reading().readingHost().setReadingMode(true, true);
    Announce(w.folder.paths, {Drain(1, 30)});
    w.model.reading().readingHost().setReadingMode(false, true);
    w.model.reading().readingHost().readingFinished(reading::ReadingResult::kAllRead);
    // No box waits for a click: the panel and the balloon tell the drain.
    EXPECT_TRUE(w.prompt.shown.empty()) << w.prompt.lines().front();
    const Changes changes = w.model.takeChanges();
    EXPECT_TRUE(changes.has(Change::kDrains));
    EXPECT_TRUE(w.model.reading().drains().shown());
    EXPECT_TRUE(w.model.reading().drains().takeBalloon().has_value());
    // The schedule goes on as after any reading.
    EXPECT_TRUE(changes.has(Change::kAutomation));

    w.model.reading().dismissDrains();
    EXPECT_FALSE(w.model.reading().drains().shown());
    EXPECT_TRUE(w.prompt.shown.empty());
}

}  // namespace
}  // namespace tv::window
