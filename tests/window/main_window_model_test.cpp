#include "window/main_window_model.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/digest.h"
#include "core/settings.h"
#include "exchange/backup.h"
#include "store/backup.h"
#include "store/main_db.h"
#include "support/scripted_prompt.h"
#include "window/window_fixture.h"

namespace tv::window {

// For the messages of failed expectations.
void PrintTo(Changes c, std::ostream* os) {
    *os << "changes 0x" << std::hex << c.bits();
}

namespace {

using core::PromptAnswer;

core::DateTime At(int y, int mo, int d, int h = 0, int mi = 0) {
    return core::EncodeDateTime({y, mo, d, h, mi, 0, 0}).value();
}

// Keeps what the model asked of the window.
struct RecordingHost : MainWindowHost {
    void ShowJournal(const JournalRequest& r) override { journals.push_back(r); }
    void Refresh(Changes c) override { refreshed.push_back(c); }
    std::vector<JournalRequest> journals;
    std::vector<Changes> refreshed;
};

// The window's thread is the test's: calls run where they are made, posted ones when the test
// says so.
struct TestThread : WindowThread {
    bool RunAndWait(std::function<void()> call) override {
        call();
        return true;
    }
    void Post(std::function<void()> call) override { posted.push_back(std::move(call)); }
    void RunPosted() {
        auto calls = std::move(posted);
        posted.clear();
        for (auto& c : calls) c();
    }
    std::vector<std::function<void()>> posted;
};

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

struct Window {
    explicit Window(std::vector<std::string> names, std::deque<PromptAnswer> answers = {})
        : folder(std::move(names)),
          prompt(std::move(answers)),
          model(folder.paths, prompt, host, thread, [] { return std::vector<std::string>{}; }) {
        model.SetClock([] { return kNow; });
    }
    // As the program starts: objects loaded, the period from the settings, the first row shown.
    void Start(int period = kPeriodDay) {
        EXPECT_TRUE(model.LoadObjectList());
        model.SetInitialPeriodChoice(period, kNow);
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
    TestThread thread;
    MainWindowModel model;
};

TEST(MainWindowModel, AnEmptyListLeavesEverythingOff) {
    Window w({});
    w.Start();
    w.model.SetReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
    EXPECT_EQ(w.model.selected(), -1);
    EXPECT_FALSE(w.model.readingButtons().oneEnabled);
    EXPECT_FALSE(w.model.readingButtons().allEnabled);
    EXPECT_EQ(w.model.rebuildCount(), 0u);
    EXPECT_FALSE(w.model.DeleteSelectedObject().any());
    EXPECT_FALSE(w.model.MayPrint(false));
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"Ошибка|Выберите объект для удаления",
                                                          "Внимание|Нет объектов для печати"}));
}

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
    ASSERT_EQ(w.model.rebuildCount(), 1u);
    // At start-up the window is not yet visible: the whole period, not a remembered view.
    EXPECT_TRUE(w.model.lastRebuild()->objectChanged);
    EXPECT_FALSE(w.model.lastRebuild()->restoreView);
    EXPECT_EQ(w.model.lastRebuildResult(), 0);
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
    EXPECT_EQ(w.model.rebuildCount(), 1u);
    w.model.SelectObject(2);
    ASSERT_EQ(w.model.rebuildCount(), 2u);
    EXPECT_TRUE(w.model.lastRebuild()->restoreView);
    EXPECT_EQ(w.model.lastRebuild()->object, 1u);
    // After the editor saved the object, its row loads afresh, with the whole period.
    w.model.SetForceReload();
    w.model.SelectObject(2);
    ASSERT_EQ(w.model.rebuildCount(), 3u);
    EXPECT_FALSE(w.model.lastRebuild()->restoreView);
    w.model.SelectObject(0);
    w.model.SelectObject(3);
    EXPECT_EQ(w.model.rebuildCount(), 3u);
}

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
    EXPECT_DOUBLE_EQ(w.model.periodStart(), At(2024, 5, 13));
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), kNow);
    EXPECT_FALSE(w.model.pickersEnabled());
    // The object keeps the free period it had; the choice is a setting.
    EXPECT_EQ(w.model.objects()[0].PeriodStartText, "02.05.2024 08:00:00");
    EXPECT_EQ(w.model.settings().read(core::keys::kPeriod), kPeriodWeek);
    const RebuildRequest last = w.model.lastRebuild().value();
    EXPECT_FALSE(last.objectChanged);
    EXPECT_FALSE(last.restoreView);
    EXPECT_TRUE(last.removeBars);
    (void)start;
}

TEST(MainWindowModel, APickerPastTheOtherIsPutBack) {
    Window w({"Автобус"});
    w.Start(kPeriodFree);
    w.model.objects()[0].PeriodStartText = "01.05.2024 00:00:00";
    const size_t rebuilds = w.model.rebuildCount();
    EXPECT_FALSE(w.model.ChangeStartPicker(w.model.periodEnd() + 1).has(Change::kReport));
    EXPECT_EQ(w.model.rebuildCount(), rebuilds);
    // Back to the object's remembered start.
    EXPECT_DOUBLE_EQ(w.model.periodStart(), At(2024, 5, 1));
    EXPECT_EQ(w.prompt.lines().back(), "Внимание|Начальная дата должна быть меньше конечной");
    // Without a readable remembered end, the end goes to a day after the start.
    w.model.objects()[0].PeriodEndText = "н/д";
    EXPECT_FALSE(w.model.ChangeEndPicker(At(2024, 4, 1)).has(Change::kReport));
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), At(2024, 5, 2));
    EXPECT_EQ(w.model.objects()[0].PeriodEndText, "02.05.2024 00:00:00");
    EXPECT_EQ(w.prompt.lines().back(), "Внимание|Конечная дата должна быть больше начальной");
    // The calendar closing sets its own value again; the correction is made once more, once.
    w.model.PickerCalendarClosed(false);
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), At(2024, 5, 2));
    // A preset choice becomes the free one as soon as a picker is touched.
    w.model.ChangePeriodChoice(kPeriodMonth, kNow);
    EXPECT_TRUE(w.model.ChangeEndPicker(At(2024, 5, 10)).has(Change::kReport));
    EXPECT_EQ(w.model.periodChoice(), kPeriodFree);
    EXPECT_EQ(w.model.settings().read(core::keys::kPeriod), kPeriodFree);
}

TEST(MainWindowModel, AdministratorUnlocksOncePerRun) {
    Window w({"Автобус"});
    ASSERT_EQ(store::ChangeAdminPassword(w.folder.paths.mainDatabase(), "секрет", true),
              store::PasswordChangeResult::kOk);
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

TEST(MainWindowModel, TheFirstPromptChoosesTheAdministratorPassword) {
    Window w({"Автобус"});
    const auto db = w.folder.paths.mainDatabase();
    ScriptedPassword input;
    // Cancelled, then two different texts: the factory digest stays.
    input.answers = {std::nullopt, std::string("один"), std::string("два")};
    EXPECT_FALSE(w.model.RequestAdminUnlock(AdminAction::kObjects, input));
    EXPECT_FALSE(w.model.RequestAdminUnlock(AdminAction::kObjects, input));
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"Внимание|Пароли не совпадают"}));
    EXPECT_EQ(store::FactoryPasswordInPlace(db), 1);
    input.answers = {std::string("секрет"), std::string("секрет")};
    EXPECT_TRUE(w.model.RequestAdminUnlock(AdminAction::kObjects, input));
    EXPECT_EQ(input.asked.back(), "Пароль администратора|Повторите пароль");
    EXPECT_EQ(store::FactoryPasswordInPlace(db), 0);
    EXPECT_EQ(store::CheckAdminPassword(db, core::PasswordDigest("секрет")), 1);
}

TEST(MainWindowModel, APasswordThatCannotBeCheckedNamesItsAction) {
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
        const size_t rebuilds = w.model.rebuildCount();
        ASSERT_TRUE(w.model.DeleteSelectedObject().any());
        EXPECT_EQ(w.Names(), c.remaining);
        EXPECT_EQ(w.model.selected(), c.shown);
        EXPECT_EQ(w.model.objectRows().size(), 2u);
        // Shown afresh, also where the row number stayed the same.
        ASSERT_EQ(w.model.rebuildCount(), rebuilds + 1);
        EXPECT_TRUE(w.model.lastRebuild()->objectChanged);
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
    w.Start();
    w.model.SetReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
    w.model.SetSensors({Row("100100", "FLS", "Бак")});
    EXPECT_FALSE(w.model.DeleteSelectedObject().any());  // answered No
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"А"}));
    EXPECT_TRUE(w.model.DeleteSelectedObject().any());
    EXPECT_TRUE(w.model.objects().empty());
    EXPECT_EQ(w.model.selected(), -1);
    EXPECT_TRUE(w.model.sensors().empty());
    EXPECT_FALSE(w.model.readingButtons().oneEnabled);
    EXPECT_FALSE(w.model.readingButtons().allEnabled);
    EXPECT_TRUE(std::filesystem::is_empty(w.folder.paths.sensors()));
}

TEST(MainWindowModel, AStatusClickOpensTheJournalWithoutSelecting) {
    Window w({"А", "Б"});
    w.Start();
    w.model.OnObjectState(1, reading::kObjectError);
    w.model.OnObjectStatusText(1, "Ошибка");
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

TEST(MainWindowModel, AfterARestoreTheObjectsOfTheBackupAreShown) {
    Window w({"А", "Б"});
    w.Start();
    std::filesystem::create_directories(w.folder.paths.backups());
    ASSERT_EQ(store::CreateBackup(w.folder.paths, "b"), store::BackupResult::kOk);
    ASSERT_EQ(
        store::AddObject(w.folder.paths, w.model.objects(), test::SmallObject("В", 3, 100300)),
        store::AddObjectResult::kOk);
    ASSERT_EQ(exchange::RestoreBackup(w.folder.paths, "b"), exchange::RestoreResult::kOk);
    ASSERT_TRUE(w.model.ReloadObjects());
    ASSERT_EQ(w.model.objects().size(), 2u);
    EXPECT_EQ(w.model.objectRows().size(), 2u);
    EXPECT_EQ(w.model.selected(), 0);
    EXPECT_EQ(w.model.objectNames().at(w.model.objects()[1].IdText), "Б");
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
    EXPECT_EQ(w.model.sensors()[1].bar->position, 2);
    w.model.OnAllSensorBars({"Ожидание", 1, 1, reading::kBarYellow});
    w.model.OnSignalLevel(0, 87);
    EXPECT_EQ(w.model.sensors()[0].aliasShown, "Уровень сигнала: 87");
    w.model.OnSensorBar(0, {"Архив 1", 500, 120, reading::kBarGreen});
    w.model.OnAliasRestored(0, "FLS-1");
    w.model.OnSensorBar(0, {"OK", 1, 1, reading::kBarGreen});
    w.model.OnSensorBar(1, {"Ошибка 21", 1, 1, reading::kBarRed});
    w.model.OnSensorBar(std::nullopt, {"Ошибка связи", 1, 1, reading::kBarRed});
    // A sensor without a stored alias keeps the name its row shows.
    w.model.OnSignalLevel(1, 60);
    w.model.OnAliasRestored(1, "");
    EXPECT_EQ(w.model.sensors()[1].aliasShown, "FLS-2");
    w.model.OnObjectState(0, reading::kObjectError);
    w.model.OnLastDataTime(0, At(2024, 5, 15, 13, 0));

    const auto& s = w.model.sensors();
    EXPECT_EQ(s[0].aliasShown, "FLS-1");
    EXPECT_EQ(s[0].bar->text, "OK");
    EXPECT_EQ(s[1].bar->colour, reading::kBarRed);
    EXPECT_EQ(w.model.SensorHint(1, true), "Ошибка 21");
    EXPECT_EQ(w.model.SensorHint(1, false), "");
    EXPECT_EQ(w.model.headerBar()->text, "Ошибка связи");
    EXPECT_EQ(w.model.objectRows()[0].statusText, "Считывание");
    EXPECT_EQ(w.model.objectRows()[0].status, reading::kObjectError);
    EXPECT_EQ(w.model.objects()[0].LastDataText, "15.05.2024 13:00:00");

    // Out-of-range numbers from a reading of another list change nothing.
    w.model.OnSensorBar(7, {"x", 1, 1, reading::kBarRed});
    w.model.OnObjectStatusText(9, "x");

    w.model.OnSearchResults({{0, "Датчик найден", true}, {1, "Датчик не найден", false}});
    EXPECT_EQ(s[0].bar->colour, reading::kBarGreen);
    EXPECT_EQ(s[1].searchResult, "Датчик не найден");
    w.model.RestoreSensorNames();
    EXPECT_FALSE(s[0].bar);
    EXPECT_FALSE(w.model.headerBar());
    EXPECT_EQ(s[0].aliasShown, "FLS-1");
}

TEST(MainWindowModel, ReadingButtonsFollowReaderObjectsAndTheReading) {
    Window w({"А"});
    w.Start();
    EXPECT_FALSE(w.model.readingButtons().oneEnabled);  // no reader
    w.model.SetReaderState(true, "Радиосчитыватель № 7 на /dev/pts/3");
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
    w.model.ReadPressed(true);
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
    w.model.ExtendPeriod(1, kNow);
    EXPECT_EQ(w.model.objects()[1].PeriodEndText, "15.05.2024 13:30:00");
    w.model.ExtendPeriod(0, kNow);
    EXPECT_DOUBLE_EQ(w.model.periodEnd(), kNow);
    // The reloaded object keeps the bars with the reading's outcome.
    w.model.ReloadObject(0);
    EXPECT_FALSE(w.model.lastRebuild()->removeBars);
    EXPECT_FALSE(w.model.lastRebuild()->restoreView);
    w.model.ReloadObject(1);
    EXPECT_EQ(w.model.selected(), 1);
}

// What the reading controller does to the window when an object's reading fails: the object's
// status, the report emptied, the reading mode off, the end. No reload follows a failure.
void FailReading(MainWindowModel& model, size_t object) {
    model.OnObjectStatusText(object, "Ошибка");
    model.OnObjectState(object, reading::kObjectError);
    model.ClearReports();
    model.SetReadingMode(false, false);
    model.ReadingFinished(reading::ReadingResult::kFailed);
}

TEST(MainWindowModel, AfterAnyReadingTheShownObjectIsBuiltAgain) {
    {
        SCOPED_TRACE("a failed reading of the shown object: its report again, with a word");
        Window w({"А", "Б"});
        w.Start();
        w.model.SetReadingMode(true, false);
        const size_t rebuilds = w.model.rebuildCount();
        FailReading(w.model, 0);
        ASSERT_EQ(w.model.rebuildCount(), rebuilds + 1);
        EXPECT_FALSE(w.model.lastRebuild()->removeBars);  // the bars tell what failed
        EXPECT_EQ(w.model.reportNote(), kReadingFailedNoData);
        // Built once: a second end changes nothing.
        w.model.ReadingFinished(reading::ReadingResult::kFailed);
        EXPECT_EQ(w.model.rebuildCount(), rebuilds + 1);
    }
    {
        SCOPED_TRACE("a reading of all objects that fails on the last: that object, whole");
        Window w({"А", "Б"});
        w.Start();
        w.model.SetReadingMode(true, true);
        w.model.SelectObject(size_t{0});
        w.model.SelectObject(size_t{1});
        EXPECT_EQ(w.model.reportNote(), kReadingInProgress);
        FailReading(w.model, 1);
        EXPECT_EQ(w.model.selected(), 1);
        EXPECT_TRUE(w.model.lastRebuild()->objectChanged);
        EXPECT_FALSE(w.model.lastRebuild()->restoreView);  // the other object's view is not its
        ASSERT_EQ(w.model.report().sensors.size(), 1u);
        EXPECT_EQ(w.model.report().sensors[0].serial, 100101u);
        EXPECT_EQ(w.model.sensors()[0].serialText, "100101");
    }
    {
        SCOPED_TRACE("a report that cannot be built says so where the tabs were");
        Window w({"А"});
        w.Start();
        EXPECT_EQ(w.model.reportNote(), kNoReportData);
        w.model.SetReadingMode(true, false);
        std::filesystem::remove(w.folder.paths.mainDatabase());
        FailReading(w.model, 0);
        ASSERT_NE(w.model.lastRebuildResult(), 0);
        EXPECT_EQ(w.model.reportNote(), ReportFailureText(w.model.lastRebuildResult()));
        EXPECT_EQ(w.model.reportNote().rfind("Ошибка при построении отчёта.\nКод ошибки: ", 0), 0u);
    }
}

TEST(MainWindowModel, EveryOperationTellsWhatItChanged) {
    Window w({"А", "Б"});
    w.Start(kPeriodFree);
    w.model.SetSensors({Row("100100", "FLS-1", "Бак")});
    const Changes shown = Change::kObjects | Change::kSensors | Change::kPeriod | Change::kReport |
                          Change::kChart | Change::kCommands;
    EXPECT_EQ(w.model.SelectObject(2), shown);
    EXPECT_EQ(w.model.SelectObject(2), Changes{});  // the shown row again
    EXPECT_EQ(w.model.SetReaderState(true, "Радиосчитыватель № 7"),
              Change::kReader | Change::kCommands);
    // A refused date puts the picker back and builds nothing.
    EXPECT_EQ(w.model.ChangeStartPicker(w.model.periodEnd() + 1),
              Change::kPeriod | Change::kObjects);
    const Changes accepted = w.model.ChangeStartPicker(w.model.periodEnd() - 2);
    for (Change c : {Change::kPeriod, Change::kObjects, Change::kReport, Change::kChart})
        EXPECT_TRUE(accepted.has(c));
    EXPECT_EQ(w.model.ToggleLegend(), Changes{});  // refused: nothing on the chart
    EXPECT_EQ(w.model.ShowMomentOnChart("не дата"), Changes{});

    // The reading's notifications reach the window through the relay, each with its own part.
    struct Case {
        std::function<void(reading::ReadingObserver&)> notify;
        Changes changes;
    } cases[] = {
        {[](auto& o) { o.OnSignalLevel(0, 87); }, Change::kSensors},
        {[](auto& o) { o.OnObjectStatusText(1, "Считывание"); }, Change::kObjects},
        {[](auto& o) { o.OnLastDataTime(1, At(2024, 5, 15, 13)); }, Change::kObjects},
        {[](auto& o) { o.OnSearchAnimation(true); }, Change::kSearchAnimation},
        {[](auto& o) {
             o.OnSensorBar(0, {"Архив 1", 10, 4, reading::kBarGreen});
         },
         Change::kSensors},
    };
    for (const Case& c : cases) {
        w.host.refreshed.clear();
        c.notify(w.model.readingObserver());
        EXPECT_EQ(w.host.refreshed, std::vector<Changes>{c.changes});
    }
    EXPECT_EQ(w.model.sensors()[0].aliasShown, "Уровень сигнала: 87");
    EXPECT_EQ(w.model.objectRows()[1].statusText, "Считывание");
    // Out-of-range numbers from a reading of another list change nothing and redraw nothing.
    w.host.refreshed.clear();
    w.model.readingObserver().OnSensorBar(7, {"x", 1, 1, reading::kBarRed});
    EXPECT_TRUE(w.host.refreshed.empty());
}

TEST(MainWindowModel, PeriodsSurviveTheRun) {
    Window w({"А", "Б"});
    w.Start(kPeriodFree);
    w.model.ChangeStartPicker(At(2024, 5, 3, 6));
    w.model.SavePeriods();
    store::ObjectList stored;
    ASSERT_EQ(store::LoadObjects(w.folder.paths, stored), store::ObjectsResult::kOk);
    EXPECT_EQ(stored[0].PeriodStartText, "03.05.2024 06:00:00");
    EXPECT_TRUE(w.prompt.lines().empty());
    std::filesystem::remove(w.folder.paths.mainDatabase());
    w.model.SavePeriods();
    EXPECT_EQ(w.prompt.lines(), (std::vector<std::string>{"|666666"}));
}

TEST(MainWindowModel, LegendNeedsDataAndPointsRebuildKeepingTheView) {
    Window w({"А"});
    w.Start();
    EXPECT_FALSE(w.model.ToggleLegend().any());
    EXPECT_EQ(w.prompt.lines(),
              (std::vector<std::string>{"Внимание|Невозможно отобразить легенду, так как не "
                                        "выбраны данные для вывода на график"}));
    w.model.SetNoChartData(false);
    EXPECT_TRUE(w.model.ToggleLegend().any());
    EXPECT_TRUE(w.model.legendVisible());
    w.model.TogglePoints();
    EXPECT_TRUE(w.model.pointsShown());
    EXPECT_TRUE(w.model.lastRebuild()->restoreView);
    EXPECT_FALSE(w.model.TakeClickedMoment(true).any());  // no moment clicked
    // A moment past the period's end is no start: refused as the picker refuses it.
    w.model.chart().DoubleClick(kNow + 1, {});
    EXPECT_FALSE(w.model.TakeClickedMoment(true).has(Change::kReport));
    EXPECT_EQ(w.prompt.lines().back(), "Внимание|Начальная дата должна быть меньше конечной");
    w.model.chart().DoubleClick(At(2024, 5, 15, 9), {});
    EXPECT_TRUE(w.model.TakeClickedMoment(true).any());
    EXPECT_EQ(w.model.objects()[0].PeriodStartText, "15.05.2024 09:00:00");
    EXPECT_FALSE(w.model.lastRebuild()->restoreView);
}

TEST(MainWindowModel, HelpOpensTheFirstFileThatExists) {
    Window w({});
    EXPECT_FALSE(w.model.Help());
    ASSERT_EQ(w.prompt.lines().size(), 1u);
    EXPECT_NE(w.prompt.lines()[0].find("Файл справки не найден"), std::string::npos);
    const auto help = w.folder.dir.path() / "Help";
    std::filesystem::create_directories(help);
    test::WriteFileBytes(help / "Polarmark_rus.pdf", "%PDF");
    EXPECT_EQ(w.model.Help(), help / "Polarmark_rus.pdf");
    test::WriteFileBytes(help / "Polarmark_rus.exe", "MZ");
    EXPECT_EQ(w.model.HelpFile(), help / "Polarmark_rus.exe");
    // A desktop without a viewer for it: the user learns where the file is.
    w.model.HelpNotOpened(help / "Polarmark_rus.html");
    ASSERT_EQ(w.prompt.lines().size(), 2u);
    EXPECT_NE(w.prompt.lines()[1].find((help / "Polarmark_rus.html").string()), std::string::npos);
}

}  // namespace
}  // namespace tv::window
