/*
 * Tests the main window's model with no widgets. The Window fixture builds a test folder of named
 * objects, a scripted prompt, a RecordingHost and the model with a frozen clock. Each test calls
 * model methods and then checks the model's state, the prompt lines and what the host was asked to
 * do. RecordingHost keeps every journal and rebuild request, so a test can count the rebuilds a
 * call caused and read their flags. ScriptedPassword feeds queued answers to the administrator
 * unlock.
 */
#include "ui/main_window_model.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/settings.h"
#include "store/main_db.h"
#include "support/scripted_prompt.h"
#include "ui/window_fixture.h"

namespace tv::ui {
namespace {

using core::PromptAnswer;

// value() is taken without a check, so only valid dates may be passed.
core::DateTime At(int y, int mo, int d, int h = 0, int mi = 0) {
    return core::EncodeDateTime({y, mo, d, h, mi, 0, 0}).value();
}

// Keeps what the model asked of the window.
struct RecordingHost : MainWindowHost {
    void ShowJournal(const JournalRequest& r) override { journals.push_back(r); }
    // Requests and result codes are pushed together, so rebuilds[i] and results[i] always belong
    // to the same call.
    void ReportRebuilt(const RebuildRequest& r, int result) override {
        rebuilds.push_back(r);
        results.push_back(result);
    }
    void ClearReportView() override { ++clears; }
    std::vector<JournalRequest> journals;
    std::vector<RebuildRequest> rebuilds;
    std::vector<int> results;
    int clears = 0;
};

// Answers are taken from the front of the queue, one per call, and an empty queue answers as a
// cancel (nullopt). Every call also logs "caption|prompt", including calls that get no answer.
struct ScriptedPassword : PasswordInput {
    std::optional<std::string> AskPassword(const std::string& caption,
                                           const std::string& prompt) override {
        asked.push_back(caption + "|" + prompt);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> asked;
};

SensorRow Row(std::string serial, std::string alias, std::string name) {
    SensorRow r;
    r.serialText = std::move(serial);
    r.alias = std::move(alias);
    r.name = std::move(name);
    return r;
}

// Wednesday 15 May 2024, 13:30.
const core::DateTime kNow = At(2024, 5, 15, 13, 30);

// Members are built in declaration order, so folder, prompt and host exist before the model's
// initialiser hands them to it. Moving model above them would pass it unbuilt members.
struct Window {
    explicit Window(std::vector<std::string> names, std::deque<PromptAnswer> answers = {})
        : folder(std::move(names)), prompt(std::move(answers)), model(folder.paths, prompt, host) {
        // The clock is frozen at kNow, so period ends and dates derived from "now" are fixed
        // values the tests can compare.
        model.SetClock([] { return kNow; });
    }
    // As the program starts: objects loaded, the period from the settings, the first row shown.
    void Start(int period = kPeriodDay) {
        EXPECT_TRUE(model.LoadObjectList());
        model.SetInitialPeriodChoice(period, kNow);
        // SelectObject takes 1-based rows, so this shows the first object, which selected()
        // reports as 0. The false stands for a window not yet visible, and the rebuild then has
        // restoreView off.
        model.SelectObject(1, false);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& o : model.objects()) out.push_back(o.Name);
        return out;
    }
    test::WindowFolder folder;
    test::ScriptedPrompt prompt;
    RecordingHost host;
    MainWindowModel model;
};

// With no objects nothing is selected (-1), and even a connected reader leaves both reading
// buttons off. Delete and print each refuse with one message.
TEST(MainWindowModel, AnEmptyListLeavesEverythingOff) {
    Window w({});
    w.Start();
    w.model.SetReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
    EXPECT_EQ(w.model.selected(), -1);
    EXPECT_FALSE(w.model.readingButtons().oneEnabled);
    EXPECT_FALSE(w.model.readingButtons().allEnabled);
    EXPECT_TRUE(w.host.rebuilds.empty());
    EXPECT_FALSE(w.model.DeleteSelectedObject());
    EXPECT_FALSE(w.model.MayPrint(false));
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"Ошибка|Выберите объект для удаления",
                                                          "Внимание|Нет объектов для печати"}));
}

// The main database is removed before loading, so LoadObjectList fails; the model keeps an empty
// list and reports one error.
TEST(MainWindowModel, ABrokenDatabaseStartsWithAnEmptyList) {
    Window w({"Автобус"});
    std::filesystem::remove(w.folder.paths.mainDatabase());
    EXPECT_FALSE(w.model.LoadObjectList());
    EXPECT_TRUE(w.model.objects().empty());
    EXPECT_EQ(w.prompt.lines(),
              (std::vector<std::string>{"Ошибка|Невозможно загрузить базу данных"}));
}

TEST(MainWindowModel, SelectingShowsAnObjectOnce) {
    Window w({"Автобус", "Самосвал"});
    w.Start();
    ASSERT_EQ(w.host.rebuilds.size(), 1u);
    // At start-up the window is not yet visible: the whole period, not a remembered view.
    EXPECT_TRUE(w.host.rebuilds[0].objectChanged);
    EXPECT_FALSE(w.host.rebuilds[0].restoreView);
    EXPECT_EQ(w.host.results[0], 0);
    // The sensor list comes with the report.
    ASSERT_EQ(w.model.sensors().size(), 1u);
    EXPECT_EQ(w.model.sensors()[0].serialText, "100100");
    EXPECT_EQ(w.model.sensors()[0].name, "Бак");
    // No records, no points: no view worth remembering, the next showing takes the whole period.
    EXPECT_FALSE(w.model.chartView(0).time.set());
    EXPECT_EQ(w.model.selected(), 0);
    EXPECT_DOUBLE_EQ(w.model.periodStart(), At(2024, 5, 15));
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), kNow);

    w.model.SelectObject(1);  // the shown row again: nothing
    EXPECT_EQ(w.host.rebuilds.size(), 1u);
    w.model.SelectObject(2);
    ASSERT_EQ(w.host.rebuilds.size(), 2u);
    EXPECT_TRUE(w.host.rebuilds[1].restoreView);
    // The request's object is the 0-based index, so row 2 is object 1. Switching objects restores
    // the remembered view.
    EXPECT_EQ(w.host.rebuilds[1].object, 1u);
    // After the editor saved the object, its row loads afresh, with the whole period.
    w.model.SetForceReload();
    w.model.SelectObject(2);
    ASSERT_EQ(w.host.rebuilds.size(), 3u);
    EXPECT_FALSE(w.host.rebuilds[2].restoreView);
    // Rows 0 and 3 lie outside 1..2, so both are ignored and no rebuild follows.
    w.model.SelectObject(0);
    w.model.SelectObject(3);
    EXPECT_EQ(w.host.rebuilds.size(), 3u);
}

// In the free period the range is read from each object's PeriodStartText and PeriodEndText. The
// second object's start, 31.02.2024, is not a date, so the picker keeps the value it held,
// 01.05.2024, and the object's text is overwritten with it; its end, 11.05 12:00, still applies.
TEST(MainWindowModel, TheFreePeriodComesFromTheObjectsOwnColumns) {
    Window w({"Автобус", "Самосвал"});
    ASSERT_TRUE(w.model.LoadObjectList());
    w.model.objects()[0].PeriodStartText = "01.05.2024 00:00:00";
    w.model.objects()[0].PeriodEndText = "10.05.2024 12:00:00";
    w.model.objects()[1].PeriodStartText = "31.02.2024 00:00:00";  // refused: the picker's value
    w.model.objects()[1].PeriodEndText = "11.05.2024 12:00:00";
    w.model.SetInitialPeriodChoice(kPeriodFree, kNow);
    EXPECT_TRUE(w.model.pickersEnabled());
    w.model.SelectObject(1, false);
    EXPECT_DOUBLE_EQ(w.model.periodStart(), At(2024, 5, 1));
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), At(2024, 5, 10, 12));
    w.model.SelectObject(2);
    EXPECT_DOUBLE_EQ(w.model.periodStart(), At(2024, 5, 1));
    EXPECT_EQ(w.model.objects()[1].PeriodStartText, "01.05.2024 00:00:00");
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), At(2024, 5, 11, 12));
}

TEST(MainWindowModel, ChangingThePeriodChoiceKeepsTheObjectsPeriodAndRebuilds) {
    Window w({"Автобус"});
    w.Start(kPeriodFree);
    const std::string start = w.model.objects()[0].PeriodStartText;
    w.model.ChangeStartPicker(At(2024, 5, 2, 8));
    EXPECT_EQ(w.model.objects()[0].PeriodStartText, "02.05.2024 08:00:00");
    w.model.ChangePeriodChoice(kPeriodWeek, kNow);
    // The week runs from Monday 13 May 00:00 to kNow, Wednesday 15 May 13:30.
    EXPECT_DOUBLE_EQ(w.model.periodStart(), At(2024, 5, 13));
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), kNow);
    EXPECT_FALSE(w.model.pickersEnabled());
    // The object keeps the free period it had; the choice is a setting.
    EXPECT_EQ(w.model.objects()[0].PeriodStartText, "02.05.2024 08:00:00");
    EXPECT_EQ(w.model.settings().read(core::keys::kPeriod), kPeriodWeek);
    const RebuildRequest last = w.host.rebuilds.back();
    EXPECT_FALSE(last.objectChanged);
    EXPECT_FALSE(last.restoreView);
    // A new period choice removes the bars but keeps the object, and it does not restore the view.
    EXPECT_TRUE(last.removeBars);
    (void)start;
}

TEST(MainWindowModel, APickerPastTheOtherIsPutBack) {
    Window w({"Автобус"});
    w.Start(kPeriodFree);
    w.model.objects()[0].PeriodStartText = "01.05.2024 00:00:00";
    const size_t rebuilds = w.host.rebuilds.size();
    // A start one past the end is refused with no rebuild, and the start returns to the object's
    // remembered start.
    EXPECT_FALSE(w.model.ChangeStartPicker(w.model.periodEnd() + 1));
    EXPECT_EQ(w.host.rebuilds.size(), rebuilds);
    // Back to the object's remembered start.
    EXPECT_DOUBLE_EQ(w.model.periodStart(), At(2024, 5, 1));
    EXPECT_EQ(w.prompt.lines().back(), "Внимание|Начальная дата должна быть меньше конечной");
    // Without a readable remembered end, the end goes to a day after the start.
    w.model.objects()[0].PeriodEndText = "н/д";
    EXPECT_FALSE(w.model.ChangeEndPicker(At(2024, 4, 1)));
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), At(2024, 5, 2));
    EXPECT_EQ(w.model.objects()[0].PeriodEndText, "02.05.2024 00:00:00");
    EXPECT_EQ(w.prompt.lines().back(), "Внимание|Конечная дата должна быть больше начальной");
    // The calendar closing sets its own value again; the correction is made once more, once.
    w.model.PickerCalendarClosed(false);
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), At(2024, 5, 2));
    // A preset choice becomes the free one as soon as a picker is touched.
    w.model.ChangePeriodChoice(kPeriodMonth, kNow);
    // 10 May lies after the start, so the change is accepted, and the choice switches to free and
    // is stored in the settings.
    EXPECT_TRUE(w.model.ChangeEndPicker(At(2024, 5, 10)));
    EXPECT_EQ(w.model.periodChoice(), kPeriodFree);
    EXPECT_EQ(w.model.settings().read(core::keys::kPeriod), kPeriodFree);
}

TEST(MainWindowModel, AdministratorUnlocksOncePerRun) {
    Window w({"Автобус"});
    // The answers in order are a cancel, an empty string, a wrong password and the right one.
    // Cancel and empty stay silent, and a wrong password shows one error. The right one unlocks
    // for the run, so the kSettings request succeeds without asking, and only four questions are
    // asked.
    ASSERT_EQ(store::ChangeAdminPassword(w.folder.paths.mainDatabase(), "секрет", true), 0);
    ScriptedPassword input;
    input.answers = {std::nullopt, std::string(), "неверно", "секрет"};
    EXPECT_FALSE(w.model.RequestAdminUnlock(AdminAction::kObjects, input));  // cancelled
    EXPECT_FALSE(w.model.RequestAdminUnlock(AdminAction::kObjects, input));  // empty
    EXPECT_TRUE(w.prompt.lines().empty());
    EXPECT_FALSE(w.model.RequestAdminUnlock(AdminAction::kObjects, input));
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"Ошибка|Неверный пароль"}));
    EXPECT_EQ(w.prompt.shown.back().icon, core::PromptIcon::kInformation);
    EXPECT_TRUE(w.model.RequestAdminUnlock(AdminAction::kObjects, input));
    EXPECT_TRUE(w.model.RequestAdminUnlock(AdminAction::kSettings, input));
    EXPECT_EQ(input.asked.size(), 4u);
    EXPECT_EQ(input.asked[0], "Ввод пароля|Введите пароль");
}

TEST(MainWindowModel, APasswordThatCannotBeCheckedNamesItsAction) {
    // With the main database gone the check cannot run, and the reported error code depends on the
    // action: 26 for objects, 24 for settings. Nothing is unlocked.
    for (const auto& [action, text] :
         {std::pair{AdminAction::kObjects, "Ошибка|Ошибка при проверке пароля.\nКод ошибки: 26"},
          std::pair{AdminAction::kSettings,
                    "Ошибка|Ошибка при проверке пароля.\nКод ошибки: 24"}}) {
        Window w({});
        std::filesystem::remove(w.folder.paths.mainDatabase());
        ScriptedPassword input;
        input.answers = {"секрет"};
        EXPECT_FALSE(w.model.RequestAdminUnlock(action, input));
        EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{text}));
        EXPECT_FALSE(w.model.adminUnlocked());
    }
}

// The selectRow values are 1-based and shown is 0-based. After a delete the row above the deleted
// one is shown, or the new first row when the first was deleted. Each case answers the
// confirmation Yes.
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
        w.Start();
        w.model.SelectObject(c.selectRow);
        const size_t rebuilds = w.host.rebuilds.size();
        ASSERT_TRUE(w.model.DeleteSelectedObject());
        EXPECT_EQ(w.Names(), c.remaining);
        EXPECT_EQ(w.model.selected(), c.shown);
        EXPECT_EQ(w.model.objectRows().size(), 2u);
        // Shown afresh, also where the row number stayed the same.
        ASSERT_EQ(w.host.rebuilds.size(), rebuilds + 1);
        EXPECT_TRUE(w.host.rebuilds.back().objectChanged);
        // The confirmation names the deleted object between doubled single quotes.
        EXPECT_EQ(w.prompt.lines().front(), "?Внимание!|Вы действительно хотите удалить объект ''" +
                                                std::string(c.selectRow == 1   ? "А"
                                                            : c.selectRow == 2 ? "Б"
                                                                               : "В") +
                                                "''?");
        // The store agrees.
        store::ObjectList stored;
        // A fresh load from disk shows the deletion was stored, not only dropped from the model.
        ASSERT_EQ(store::LoadObjects(w.folder.paths, stored), 0);
        EXPECT_EQ(stored.size(), 2u);
    }
}

TEST(MainWindowModel, DeletingTheOnlyObjectEmptiesTheWindow) {
    // The answers are used in order: No to the first delete, Yes to the second.
    Window w({"А"}, {PromptAnswer::kNo, PromptAnswer::kYes});
    w.Start();
    w.model.SetReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
    w.model.SetSensors({Row("100100", "FLS", "Бак")});
    EXPECT_FALSE(w.model.DeleteSelectedObject());  // answered No
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"А"}));
    EXPECT_TRUE(w.model.DeleteSelectedObject());
    EXPECT_TRUE(w.model.objects().empty());
    EXPECT_EQ(w.model.selected(), -1);
    EXPECT_TRUE(w.model.sensors().empty());
    EXPECT_FALSE(w.model.readingButtons().oneEnabled);
    EXPECT_FALSE(w.model.readingButtons().allEnabled);
    // Deleting the last object also clears its sensor files, leaving the sensors folder empty.
    EXPECT_TRUE(std::filesystem::is_empty(w.folder.paths.sensors()));
}

TEST(MainWindowModel, AStatusClickOpensTheJournalWithoutSelecting) {
    Window w({"А", "Б"});
    w.Start();
    w.model.OnObjectState(1, reading::kObjectError);
    w.model.OnObjectStatusText(1, "Ошибка");
    // Clicking row 2's status cell opens that object's journal while the selection stays at index
    // 0. An object in error presets the journal type "2", and its status resets to 0 with the text
    // "Журнал". Row 1, with no error, gets an empty preset.
    w.model.ClickStatusCell(2);
    ASSERT_EQ(w.host.journals.size(), 1u);
    EXPECT_EQ(w.host.journals[0].objectName, "Б");
    EXPECT_EQ(w.host.journals[0].objectId, w.model.objects()[1].ID);
    EXPECT_EQ(w.host.journals[0].typePreset, "2");
    EXPECT_EQ(w.model.selected(), 0);
    EXPECT_EQ(w.model.objectRows()[1].statusText, "Журнал");
    EXPECT_EQ(w.model.objectRows()[1].status, 0);
    w.model.ClickStatusCell(1);
    EXPECT_EQ(w.host.journals[1].typePreset, "");
}

TEST(MainWindowModel, ReadingNotificationsDrawTheRows) {
    Window w({"А", "Б"});
    w.Start();
    w.model.SetSensors({Row("100100", "FLS-1", "Бак"), Row("100101", "FLS-2", "Бак 2")});
    w.model.OnReadingStart();
    w.model.OnAllObjectsWaiting();
    EXPECT_EQ(w.model.objectRows()[1].statusText, "Ожидание");
    w.model.OnObjectStatusText(0, "Считывание");
    w.model.OnAllSensorBars({"Поиск", 16, 0, reading::kBarGreen});
    w.model.OnSearchAnimation(true);
    w.model.AdvanceSearchAnimation();
    w.model.AdvanceSearchAnimation();
    EXPECT_TRUE(w.model.searchAnimation());
    // Two steps of the search animation from position 0 leave each bar at position 2.
    EXPECT_EQ(w.model.sensors()[1].bar->position, 2);
    w.model.OnAllSensorBars({"Ожидание", 1, 1, reading::kBarYellow});
    w.model.OnSignalLevel(0, 87);
    // The signal level replaces the shown alias until OnAliasRestored puts the alias back.
    EXPECT_EQ(w.model.sensors()[0].aliasShown, "Уровень сигнала: 87");
    w.model.OnSensorBar(0, {"Архив 1", 500, 120, reading::kBarGreen});
    w.model.OnAliasRestored(0, "FLS-1");
    w.model.OnSensorBar(0, {"OK", 1, 1, reading::kBarGreen});
    w.model.OnSensorBar(1, {"Ошибка 21", 1, 1, reading::kBarRed});
    // nullopt sends the bar to the header rather than to a sensor row.
    w.model.OnSensorBar(std::nullopt, {"Ошибка связи", 1, 1, reading::kBarRed});
    w.model.OnObjectState(0, reading::kObjectError);
    w.model.OnLastDataTime(0, At(2024, 5, 15, 13, 0));

    const auto& s = w.model.sensors();
    EXPECT_EQ(s[0].aliasShown, "FLS-1");
    EXPECT_EQ(s[0].bar->text, "OK");
    EXPECT_EQ(s[1].bar->colour, reading::kBarRed);
    // The hint is the bar's text only when asked with true; with false it is empty.
    EXPECT_EQ(w.model.SensorHint(1, true), "Ошибка 21");
    EXPECT_EQ(w.model.SensorHint(1, false), "");
    EXPECT_EQ(w.model.headerBar()->text, "Ошибка связи");
    EXPECT_EQ(w.model.objectRows()[0].statusText, "Считывание");
    EXPECT_EQ(w.model.objectRows()[0].status, reading::kObjectError);
    EXPECT_EQ(w.model.objects()[0].LastDataText, "15.05.2024 13:00:00");

    // Out-of-range numbers from a reading of another list change nothing.
    w.model.OnSensorBar(7, {"x", 1, 1, reading::kBarRed});
    w.model.OnObjectStatusText(9, "x");

    // A found sensor's bar turns green, and the not-found text is kept as the sensor's
    // searchResult.
    w.model.OnSearchResults({{0, "Датчик найден", true}, {1, "Датчик не найден", false}});
    EXPECT_EQ(s[0].bar->colour, reading::kBarGreen);
    EXPECT_EQ(s[1].searchResult, "Датчик не найден");
    // Restoring the names drops every bar, the header's too, and keeps the alias.
    w.model.RestoreSensorNames();
    EXPECT_FALSE(s[0].bar);
    EXPECT_FALSE(w.model.headerBar());
    EXPECT_EQ(s[0].aliasShown, "FLS-1");
}

// The buttons need a connected reader and at least one object, and a pending automatic reading
// disables read-all. During a read-all that button becomes Stop and the one-object button is off.
// Once Stop is pressed, read-all stays disabled until the mode changes.
TEST(MainWindowModel, ReadingButtonsFollowReaderObjectsAndTheReading) {
    Window w({"А"});
    w.Start();
    EXPECT_FALSE(w.model.readingButtons().oneEnabled);  // no reader
    w.model.SetReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
    // The label pads the reader text with three spaces before it and two after.
    EXPECT_EQ(w.model.readerLabel(), "   Радиосчитыватель № 7 на /dev/pts/3  ");
    EXPECT_TRUE(w.model.readingButtons().oneEnabled);
    EXPECT_TRUE(w.model.readingButtons().allEnabled);
    w.model.SetAutoReadingPending(true);
    EXPECT_FALSE(w.model.readingButtons().allEnabled);
    w.model.SetAutoReadingPending(false);

    w.model.SetReadingMode(true, true);
    ReadingButtons b = w.model.readingButtons();
    EXPECT_TRUE(b.allIsStop);
    EXPECT_TRUE(b.allEnabled);
    EXPECT_EQ(b.allHint, "Остановить");
    EXPECT_FALSE(b.oneEnabled);
    w.model.StopPressed();
    EXPECT_FALSE(w.model.readingButtons().allEnabled);
    w.model.SetReadingMode(false, true);
    b = w.model.readingButtons();
    EXPECT_TRUE(b.oneEnabled);
    EXPECT_FALSE(b.allIsStop);
    EXPECT_EQ(b.allHint, "Считать со всех объектов");
    w.model.SetReaderState(false, "Радиосчитыватель не подключен");
    EXPECT_FALSE(w.model.readingButtons().oneEnabled);
}

TEST(MainWindowModel, AReadingMovesTheFreePeriodEndAndShowsTheNewData) {
    Window w({"А", "Б"});
    w.Start(kPeriodFree);
    for (auto& o : w.model.objects()) {
        o.PeriodEnd = At(2024, 5, 1);
        o.PeriodEndText = "01.05.2024 00:00:00";
    }
    // ExtendPeriod moves the object's free-period end to the given time. For the shown object,
    // index 0, the displayed period end moves as well.
    w.model.ExtendPeriod(1, kNow);
    EXPECT_EQ(w.model.objects()[1].PeriodEndText, "15.05.2024 13:30:00");
    w.model.ExtendPeriod(0, kNow);
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), kNow);
    // The reloaded object keeps the bars with the reading's outcome.
    w.model.ReloadObject(0);
    EXPECT_FALSE(w.host.rebuilds.back().removeBars);
    EXPECT_FALSE(w.host.rebuilds.back().restoreView);
    w.model.ReloadObject(1);
    // Reloading an object that is not shown also selects it.
    EXPECT_EQ(w.model.selected(), 1);
    // A failed reading empties the report and reloads nothing: it is shown again at the end,
    // with the bars of the reading.
    const size_t rebuilds = w.host.rebuilds.size();
    // The report was not cleared, so showing it again after the reading is skipped. Only after
    // ClearReportView does ReshowAfterReading rebuild, keeping the bars.
    w.model.ReshowAfterReading();
    EXPECT_EQ(w.host.rebuilds.size(), rebuilds);  // nothing was emptied
    w.model.ClearReportView();
    w.model.ReshowAfterReading();
    ASSERT_EQ(w.host.rebuilds.size(), rebuilds + 1);
    EXPECT_FALSE(w.host.rebuilds.back().removeBars);
}

TEST(MainWindowModel, PeriodsSurviveTheRun) {
    Window w({"А", "Б"});
    w.Start(kPeriodFree);
    w.model.ChangeStartPicker(At(2024, 5, 3, 6));
    // SavePeriods writes each object's period texts to the main database. A later save with the
    // database removed raises one prompt with an empty caption and the text 666666.
    w.model.SavePeriods();
    store::ObjectList stored;
    ASSERT_EQ(store::LoadObjects(w.folder.paths, stored), 0);
    EXPECT_EQ(stored[0].PeriodStartText, "03.05.2024 06:00:00");
    EXPECT_TRUE(w.prompt.lines().empty());
    std::filesystem::remove(w.folder.paths.mainDatabase());
    w.model.SavePeriods();
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"|666666"}));
}

TEST(MainWindowModel, LegendNeedsDataAndPointsRebuildKeepingTheView) {
    Window w({"А"});
    w.Start();
    // The legend is refused while the chart has no data; SetNoChartData(false) allows it.
    EXPECT_FALSE(w.model.ToggleLegend());
    EXPECT_EQ(w.prompt.lines(),
              (std::vector<std::string>{"Внимание|Невозможно отобразить легенду, так как не "
                                        "выбраны данные для вывода на график"}));
    w.model.SetNoChartData(false);
    EXPECT_TRUE(w.model.ToggleLegend());
    EXPECT_TRUE(w.model.legendVisible());
    w.model.TogglePoints();
    EXPECT_TRUE(w.model.pointsShown());
    // Toggling the points rebuilds and keeps the current view.
    EXPECT_TRUE(w.host.rebuilds.back().restoreView);
    EXPECT_FALSE(w.model.TakeClickedMoment(true));  // no moment clicked
    w.model.chart().DoubleClick(At(2024, 5, 15, 9), {});
    // The double-clicked moment, 09:00, becomes the object's period start, and the rebuild that
    // follows does not restore the view.
    EXPECT_TRUE(w.model.TakeClickedMoment(true));
    EXPECT_EQ(w.model.objects()[0].PeriodStartText, "15.05.2024 09:00:00");
    EXPECT_FALSE(w.host.rebuilds.back().restoreView);
}

TEST(MainWindowModel, HelpOpensTheFirstFileThatExists) {
    Window w({});
    // With no Help folder there is no file. When both files exist the .exe is returned, so it is
    // checked before the .pdf.
    EXPECT_FALSE(w.model.HelpFile());
    const auto help = w.folder.dir.path() / "Help";
    std::filesystem::create_directories(help);
    test::WriteFileBytes(help / "Polarmark_rus.pdf", "%PDF");
    EXPECT_EQ(w.model.HelpFile(), help / "Polarmark_rus.pdf");
    test::WriteFileBytes(help / "Polarmark_rus.exe", "MZ");
    EXPECT_EQ(w.model.HelpFile(), help / "Polarmark_rus.exe");
}

}  // namespace
}  // namespace tv::ui
