// What the main window model ties together: showing an object with its report and sensors,
// deleting, a restore, the changes every operation reports.
#include "window/main_window_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "exchange/backup.h"
#include "store/backup.h"
#include "store/main_db.h"
#include "window/main_window_fixture.h"

namespace tv::window {
namespace {

using core::PromptAnswer;
using namespace test_window;

TEST(MainWindowModel, AnEmptyListLeavesEverythingOff) {
    Window w({});
    w.start();
    w.model.reading().setReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
    EXPECT_EQ(w.selected(), -1);
    EXPECT_FALSE(w.model.reading().readingButtons().oneEnabled);
    EXPECT_FALSE(w.model.reading().readingButtons().allEnabled);
    EXPECT_EQ(w.report().rebuildCount(), 0u);
    // Where the report would be, what to do first.
    EXPECT_EQ(w.model.report().reportNote().rfind("Объектов пока нет.", 0), 0u);
    EXPECT_NE(w.model.report().reportNote().find("«Добавить объект»"), std::string::npos);
    EXPECT_FALSE(w.model.deleteSelectedObject().any());
    EXPECT_FALSE(w.model.mayPrint(false));
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"Ошибка|Выберите объект для удаления",
                                                          "Внимание|Нет объектов для печати"}));
}

TEST(MainWindowModel, SelectingShowsAnObjectOnce) {
    Window w({"Автобус", "Самосвал"});
    w.start();
    ASSERT_EQ(w.report().rebuildCount(), 1u);
    // At start-up the window is not yet visible: the whole period, not a remembered view.
    EXPECT_TRUE(w.report().lastRebuild()->objectChanged);
    EXPECT_FALSE(w.report().lastRebuild()->restoreView);
    EXPECT_EQ(w.report().lastRebuildResult(), 0);
    // The sensor list comes with the report.
    const auto& sensors = w.model.reading().progress().sensors();
    ASSERT_EQ(sensors.size(), 1u);
    EXPECT_EQ(sensors[0].serialText, "100100");
    EXPECT_EQ(sensors[0].name, "Бак");
    // No records, no points: no view worth remembering, the next showing takes the whole period.
    EXPECT_FALSE(w.model.report().chartView(0).time.set());
    EXPECT_EQ(w.selected(), 0);
    EXPECT_DOUBLE_EQ(w.period().start(), At(2024, 5, 15));
    EXPECT_DOUBLE_EQ(w.period().end(), kNow);

    w.model.selectObject(1);  // the shown row again: nothing
    EXPECT_EQ(w.report().rebuildCount(), 1u);
    w.model.selectObject(2);
    ASSERT_EQ(w.report().rebuildCount(), 2u);
    EXPECT_TRUE(w.report().lastRebuild()->restoreView);
    EXPECT_EQ(w.report().lastRebuild()->object, 1u);
    // After the editor saved the object, its row loads afresh, with the whole period.
    w.model.objectList().setForceReload();
    w.model.selectObject(2);
    ASSERT_EQ(w.report().rebuildCount(), 3u);
    EXPECT_FALSE(w.report().lastRebuild()->restoreView);
    w.model.selectObject(0);
    w.model.selectObject(3);
    EXPECT_EQ(w.report().rebuildCount(), 3u);
}

TEST(MainWindowModel, DeletingSelectsTheRowAbove) {
    struct Case {
        const char* what;
        int selectRow;
        std::vector<std::string> remaining;
        int shown;  // 0-based
    } cases[] = {
        {"the first of three: the new first row", 1, {"Б", "В"}, 0},
        {"the second of three: the row above", 2, {"А", "В"}, 0},
        {"the last of three: the row above", 3, {"А", "Б"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w({"А", "Б", "В"}, {PromptAnswer::kYes});
        w.start();
        w.model.selectObject(c.selectRow);
        const size_t rebuilds = w.report().rebuildCount();
        ASSERT_TRUE(w.model.deleteSelectedObject().any());
        EXPECT_EQ(w.names(), c.remaining);
        EXPECT_EQ(w.selected(), c.shown);
        EXPECT_EQ(w.model.objectList().rows().size(), 2u);
        // Shown afresh, also where the row number stayed the same.
        ASSERT_EQ(w.report().rebuildCount(), rebuilds + 1);
        EXPECT_TRUE(w.report().lastRebuild()->objectChanged);
        EXPECT_EQ(w.prompt.lines().front(), "?Внимание!|Вы действительно хотите удалить объект ''" +
                                                std::string(c.selectRow == 1   ? "А"
                                                            : c.selectRow == 2 ? "Б"
                                                                               : "В") +
                                                "''?");
        // The store agrees.
        store::ObjectList stored;
        ASSERT_EQ(store::LoadObjects(w.folder.paths, stored), store::ObjectsResult::kOk);
        EXPECT_EQ(stored.size(), 2u);
    }
}

TEST(MainWindowModel, DeletingTheOnlyObjectEmptiesTheWindow) {
    Window w({"А"}, {PromptAnswer::kNo, PromptAnswer::kYes});
    w.start();
    w.model.reading().setReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
    w.model.reading().progress().setSensors({Row("100100", "FLS", "Бак")});
    EXPECT_FALSE(w.model.deleteSelectedObject().any());  // answered No
    EXPECT_EQ(w.names(), (std::vector<std::string>{"А"}));
    EXPECT_TRUE(w.model.deleteSelectedObject().any());
    EXPECT_TRUE(w.objects().empty());
    EXPECT_EQ(w.selected(), -1);
    EXPECT_TRUE(w.model.reading().progress().sensors().empty());
    EXPECT_FALSE(w.model.reading().readingButtons().oneEnabled);
    EXPECT_FALSE(w.model.reading().readingButtons().allEnabled);
    EXPECT_TRUE(std::filesystem::is_empty(w.folder.paths.sensors()));
}

TEST(MainWindowModel, AfterARestoreTheObjectsOfTheBackupAreShown) {
    Window w({"А", "Б"});
    w.start();
    std::filesystem::create_directories(w.folder.paths.backups());
    ASSERT_EQ(store::CreateBackup(w.folder.paths, "b"), store::BackupResult::kOk);
    ASSERT_EQ(store::AddObject(w.folder.paths, w.objects(), test::SmallObject("В", 3, 100300)),
              store::AddObjectResult::kOk);
    ASSERT_EQ(exchange::RestoreBackup(w.folder.paths, "b"), exchange::RestoreResult::kOk);
    ASSERT_TRUE(w.model.reloadObjects());
    ASSERT_EQ(w.objects().size(), 2u);
    EXPECT_EQ(w.model.objectList().rows().size(), 2u);
    EXPECT_EQ(w.selected(), 0);
    EXPECT_EQ(w.model.objectList().names().at(w.objects()[1].IdText), "Б");
}

TEST(MainWindowModel, AnotherWindowShowsAnObjectForItsPeriod) {
    Window w({"А", "Б"});
    w.start(kPeriodWeek);
    const analysis::ReportPeriod week{At(2024, 5, 1), At(2024, 5, 8)};
    const int64_t second = w.objects()[1].ID;
    const size_t builds = w.report().rebuildCount();

    // An object no longer in the list and a period without length leave the window as it is.
    EXPECT_FALSE(w.model.showObjectForPeriod(9999, week).any());
    EXPECT_FALSE(w.model.showObjectForPeriod(second, {week.to, week.from}).any());
    EXPECT_EQ(w.report().rebuildCount(), builds);
    EXPECT_EQ(w.period().choice(), kPeriodWeek);

    const Changes c = w.model.showObjectForPeriod(second, week);
    EXPECT_TRUE(c.has(Change::kPeriod));
    EXPECT_TRUE(c.has(Change::kReport));
    EXPECT_EQ(w.selected(), 1);
    EXPECT_EQ(w.report().rebuildCount(), builds + 1);
    EXPECT_EQ(w.period().choice(), kPeriodFree);
    EXPECT_DOUBLE_EQ(w.period().start(), week.from);
    EXPECT_DOUBLE_EQ(w.period().end(), week.to);
    // The period is the object's own: shown again later, it comes back.
    EXPECT_EQ(w.objects()[1].PeriodStartText, "01.05.2024 00:00:00");
    EXPECT_EQ(w.objects()[1].PeriodEndText, "08.05.2024 00:00:00");
    // The object shown before keeps the period it was shown for.
    EXPECT_EQ(w.objects()[0].PeriodEndText, "15.05.2024 13:30:00");

    // The shown object itself for another period is built again.
    const analysis::ReportPeriod day{At(2024, 5, 2), At(2024, 5, 3)};
    w.model.showObjectForPeriod(second, day);
    EXPECT_EQ(w.report().rebuildCount(), builds + 2);
    EXPECT_DOUBLE_EQ(w.period().start(), day.from);
}

TEST(MainWindowModel, EveryOperationTellsWhatItChanged) {
    Window w({"А", "Б"});
    w.start(kPeriodFree);
    w.model.reading().progress().setSensors({Row("100100", "FLS-1", "Бак")});
    const Changes shown = Change::kObjects | Change::kSensors | Change::kPeriod | Change::kReport |
                          Change::kChart | Change::kCommands;
    EXPECT_EQ(w.model.selectObject(2), shown);
    EXPECT_EQ(w.model.selectObject(2), Changes{});  // the shown row again
    EXPECT_EQ(w.model.reading().setReaderState(true, "Радиосчитыватель № 7"),
              Change::kReader | Change::kCommands);
    // A refused date puts the picker back and builds nothing.
    EXPECT_EQ(w.model.report().changeStartPicker(w.period().end() + 1),
              Change::kPeriod | Change::kObjects);
    const Changes accepted = w.model.report().changeStartPicker(w.period().end() - 2);
    for (Change c : {Change::kPeriod, Change::kObjects, Change::kReport, Change::kChart})
        EXPECT_TRUE(accepted.has(c));
    EXPECT_EQ(w.model.report().toggleLegend(), Changes{});  // refused: nothing on the chart
    EXPECT_EQ(w.model.report().showMomentOnChart("не дата"), Changes{});

    // The reading's notifications reach the window through the relay, each with its own part.
    struct Case {
        std::function<void(reading::ReadingObserver&)> notify;
        Changes changes;
    } cases[] = {
        {[](auto& o) { o.onSignalLevel(0, 87); }, Change::kSensors},
        {[](auto& o) { o.onObjectStatusText(1, "Считывание"); }, Change::kObjects},
        {[](auto& o) { o.onLastDataTime(1, At(2024, 5, 15, 13)); }, Change::kObjects},
        {[](auto& o) { o.onSearchAnimation(true); }, Change::kSearchAnimation},
        {[](auto& o) {
             o.onSensorBar(0, {"Архив 1", 10, 4, reading::kBarGreen});
         },
         Change::kSensors},
    };
    for (const Case& c : cases) {
        w.host.refreshed.clear();
        c.notify(w.model.reading().readingObserver());
        EXPECT_EQ(w.host.refreshed, std::vector<Changes>{c.changes});
    }
    EXPECT_EQ(w.model.reading().progress().sensors()[0].aliasShown, "Уровень сигнала: 87");
    EXPECT_EQ(w.model.objectList().rows()[1].statusText, "Считывание");
    // Out-of-range numbers from a reading of another list change nothing and redraw nothing.
    w.host.refreshed.clear();
    w.model.reading().readingObserver().onSensorBar(7, {"x", 1, 1, reading::kBarRed});
    EXPECT_TRUE(w.host.refreshed.empty());
}

TEST(MainWindowModel, PeriodsSurviveTheRun) {
    Window w({"А", "Б"});
    w.start(kPeriodFree);
    w.model.report().changeStartPicker(At(2024, 5, 3, 6));
    w.model.savePeriods();
    store::ObjectList stored;
    ASSERT_EQ(store::LoadObjects(w.folder.paths, stored), store::ObjectsResult::kOk);
    EXPECT_EQ(stored[0].PeriodStartText, "03.05.2024 06:00:00");
    EXPECT_TRUE(w.prompt.lines().empty());
    std::filesystem::remove(w.folder.paths.mainDatabase());
    w.model.savePeriods();
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"|666666"}));
}

}  // namespace
}  // namespace tv::window
