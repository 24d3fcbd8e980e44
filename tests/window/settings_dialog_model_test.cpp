// The settings dialog's rules: what it shows, what can be edited, what is saved at once, and the
// steps of "OK" with their failures, against a real Config.ini and main database and a fake of
// the system's autostart and scheduler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "core/digest.h"
#include "core/journal.h"
#include "store/main_db.h"
#include "support/fake_crontab.h"
#include "support/scripted_prompt.h"
#include "window/settings_dialog_model.h"
#include "window_fixture.h"

namespace tv::window {
namespace {

using core::PromptAnswer;

// Stands in for the system's autostart and scheduler. It records each call as a line, in order,
// and returns the result the test set, so tests can check the order of steps and make any step
// fail.
struct FakeAutomation : platform::SystemAutomation {
    bool setAutostart(bool on) override {
        calls.push_back(on ? "autostart on" : "autostart off");
        return autostartOk;
    }
    int deleteSchedulerTask() override {
        calls.push_back("delete");
        return deleteCode;
    }
    platform::SchedulerOutcome addSchedulerTask(const core::Settings& s) override {
        // The task is recorded with its time as FormatTimeOfDay writes it, so 23:15 reads "add
        // 23:15:00".
        calls.push_back("add " + core::FormatTimeOfDay(s.time));
        return {addCode, {}};
    }
    // Restoring always succeeds here, and no test expects it in the calls.
    int restoreSchedulerTask() override {
        calls.push_back("restore");
        return 0;
    }
    // By default every step succeeds.
    bool autostartOk = true;
    int deleteCode = 0, addCode = 0;
    std::vector<std::string> calls;
};

// Records the dialog's notifications to its host in the order they come.
struct FakeHost : SettingsDialogHost {
    void stopScheduler() override { calls.push_back("stop"); }
    void scheduleChanged() override { calls.push_back("schedule"); }
    void autoUpdateChanged(bool on) override { calls.push_back(on ? "update on" : "update off"); }
    std::vector<std::string> calls;
};

// A real Config.ini and main database in a temporary folder, a shared Settings object, scripted
// prompt answers and the two fakes.
class SettingsDialogTest : public ::testing::Test {
  protected:
    // Each call destroys any earlier model and opens a new one on the same file, settings and
    // fakes, which is how the tests reopen the dialog.
    SettingsDialogModel& open() {
        model.emplace(file, settings, folder.paths.mainDatabase(), prompt, automation, host);
        model->open();
        return *model;
    }

    test::WindowFolder folder;
    // The file does not exist until something is written to it; the refusal test relies on that.
    core::SettingsFile file{folder.paths.programFolder / "Config.ini"};
    // The model updates this object in place on OK, as the check that the saved file equals it
    // shows.
    core::Settings settings;
    test::ScriptedPrompt prompt;
    FakeAutomation automation;
    FakeHost host;
    std::optional<SettingsDialogModel> model;
};

// Settings map to control indices: day 31 gives day index 30, search tries 3 give index 2, and
// weekday 0 gives -1, with no weekday chosen.
TEST_F(SettingsDialogTest, OpensWithEveryControlFromItsSetting) {
    settings.autoread = true;
    settings.useWinShedule = true;
    settings.cycle = 2;
    settings.day = 31;
    settings.ofWeek = 0;
    settings.time = core::ParseTimeOfDay("07:05").value();
    settings.baloonTimeOut = 12;
    settings.searchTryNum = 3;
    // The show-password flag is read from the file, not from Settings.
    file.write(core::keys::kPasswordShow, true);
    const SettingsFields& f = open().fields();
    EXPECT_EQ(f.dayIndex, 30);
    EXPECT_EQ(f.weekIndex, -1);  // not chosen yet
    EXPECT_EQ(f.timeText, "07:05");
    EXPECT_EQ(f.durationText, "12");
    EXPECT_EQ(f.searchTryIndex, 2);
    EXPECT_TRUE(f.showPassword);
    EXPECT_TRUE(f.useScheduler);
    EXPECT_TRUE(f.newPassword.empty());
    EXPECT_FALSE(model->passwordEdited());
}

TEST_F(SettingsDialogTest, EnablingFollowsAutomaticReadingCycleTrayAndBalloons) {
    // Each case sets four fields and expects the whole SettingsEnabling, compared as one value.
    struct Case {
        bool autoread;
        int cycle;
        bool tray, balloon;
        SettingsEnabling expected;
    };
    const Case cases[] = {
        {false, 1, true, true, {false, false, false, false, false, true, true, true}},
        {true, 0, false, true, {true, false, false, true, true, false, false, false}},
        {true, 1, true, false, {true, false, true, true, true, true, true, false}},
        {true, 2, true, true, {true, true, false, true, true, true, true, true}},
    };
    open();
    // All cases run on one open dialog; each sets its four fields over what the previous case
    // left.
    for (const Case& c : cases) {
        SettingsFields f = model->fields();
        f.autoread = c.autoread, f.cycle = c.cycle, f.useTray = c.tray, f.showBaloon = c.balloon;
        model->setFields(f);
        EXPECT_EQ(model->enabling(), c.expected) << c.autoread << c.cycle << c.tray << c.balloon;
    }
    // Turning automatic reading off also clears the scheduler check box.
    SettingsFields f = model->fields();
    // setFields alone keeps the scheduler box on; only setAutoread(false) clears it.
    f.autoread = true, f.useScheduler = true;
    model->setFields(f);
    model->setAutoread(false);
    EXPECT_FALSE(model->fields().useScheduler);
}

TEST_F(SettingsDialogTest, ImmediateEffectsAreSavedEvenWhenTheDialogIsCancelled) {
    open();
    // Both options are written to the file and passed to the host at once, and mayClose does not
    // ask because there is nothing left to lose.
    model->setShowPassword(true);
    model->setAutoUpdate(true);
    EXPECT_TRUE(model->mayClose());
    EXPECT_TRUE(file.read(core::keys::kPasswordShow));
    EXPECT_TRUE(file.read(core::keys::kAutoUpdate));
    EXPECT_EQ(host.calls, std::vector<std::string>{"update on"});
    // Duration is kept within 1 to 20 as it is typed: 25 becomes 20, letters become 5, 0 becomes
    // 1, and 7 stays 7.
    for (auto [typed, shown] : {std::pair{"25", "20"}, {"ab", "5"}, {"0", "1"}, {"7", "7"}}) {
        model->editDuration(typed);
        EXPECT_EQ(model->fields().durationText, shown) << typed;
    }
    // Nothing else was written.
    EXPECT_FALSE(file.readRaw("Automat", "Autoread"));
}

TEST_F(SettingsDialogTest, WrongPasswordsOrTimeKeepTheDialogAndChangeNothing) {
    struct Case {
        const char* password;
        const char* confirm;
        const char* time;
        const char* message;
    };
    // An unequal confirmation, a blank masked time, an empty time, hour 25 and minute 61 are each
    // refused with their message.
    const Case cases[] = {
        {"abc", "abd", "10:00", "Внимание|Пароли не совпадают"},
        {"", "", "  :  ", "Внимание|Неверный формат времени"},
        {"", "", "", "Внимание|Неверный формат времени"},
        {"", "", "25:00", "Внимание|Неверный формат времени"},
        {"", "", "10:61", "Внимание|Неверный формат времени"},
    };
    // Every case opens a new model and clears the prompt, so the lines are compared with that
    // case's message alone.
    for (const Case& c : cases) {
        prompt.shown.clear();
        open();
        model->setNewPassword(c.password);
        model->setConfirmPassword(c.confirm);
        SettingsFields f = model->fields();
        f.timeText = c.time;
        // Autostart is turned on so that an OK going past validation would leave a call in the
        // automation fake; the checks after the loop find none.
        f.autostart = true;
        model->setFields(f);
        EXPECT_FALSE(model->ok());
        EXPECT_EQ(prompt.lines(), std::vector<std::string>{c.message});
    }
    // A refused OK touches neither the system nor the host and does not create Config.ini.
    EXPECT_TRUE(automation.calls.empty());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

TEST_F(SettingsDialogTest, OkAppliesAutostartSchedulerSettingsScheduleAndPassword) {
    open();
    model->setNewPassword("секрет");
    model->setConfirmPassword("секрет");
    SettingsFields f = model->fields();
    f.autostart = f.autoclose = f.autoread = true;
    f.cycle = 1;
    f.weekIndex = 6;
    f.timeText = "23:15";
    f.useScheduler = true;
    f.useTray = f.showBaloon = true;
    f.durationText = "9";
    f.searchTryIndex = 4;
    model->setFields(f);
    ASSERT_TRUE(model->ok());
    EXPECT_TRUE(prompt.shown.empty());
    // On the system, autostart comes first, then the old task is deleted, then the new one is
    // added. The host is told to stop the scheduler, then that the schedule changed.
    EXPECT_EQ(automation.calls,
              (std::vector<std::string>{"autostart on", "delete", "add 23:15:00"}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stop", "schedule"}));
    const core::Settings saved = core::LoadSettings(file);
    // The file read back equals the shared Settings, so OK wrote to both the same values.
    EXPECT_EQ(saved, settings);
    EXPECT_TRUE(saved.autostart && saved.autoclose && saved.autoread && saved.useWinShedule);
    EXPECT_EQ(saved.cycle, 1);
    // Indices are stored one higher: weekday index 6 is saved as 7, and search-try index 4 as 5.
    EXPECT_EQ(saved.ofWeek, 7);
    EXPECT_EQ(saved.baloonTimeOut, 9);
    EXPECT_EQ(saved.searchTryNum, 5);
    // The new password is stored in the main database as its digest; the check returns 1 for a
    // match.
    EXPECT_EQ(
        store::CheckAdminPassword(folder.paths.mainDatabase(), core::PasswordDigest("секрет")), 1);
    // Once the password is stored, the dialog no longer counts it as edited.
    EXPECT_FALSE(model->passwordEdited());

    // Saved again unchanged: the task stays as it is; empty password fields keep the password.
    automation.calls.clear();
    // The same settings saved again make no system call at all, not even for autostart, which is
    // already on.
    open();
    ASSERT_TRUE(model->ok());
    EXPECT_TRUE(automation.calls.empty());
    EXPECT_EQ(
        store::CheckAdminPassword(folder.paths.mainDatabase(), core::PasswordDigest("секрет")), 1);
    // Turned off: the task goes.
    open();
    // Turning automatic reading off deletes the task and adds none.
    model->setAutoread(false);
    ASSERT_TRUE(model->ok());
    EXPECT_EQ(automation.calls, std::vector<std::string>{"delete"});
    EXPECT_FALSE(core::LoadSettings(file).useWinShedule);
}

TEST_F(SettingsDialogTest, FailuresOfTheSystemAreSaidAndTheirOptionsKeepTheTruth) {
    // Autostart fails, and adding the task exits with 127.
    automation.autostartOk = false;
    automation.addCode = 127;
    open();
    SettingsFields f = model->fields();
    f.autostart = f.autoread = f.useScheduler = true;
    f.timeText = "10:00";
    f.durationText = "x";
    model->setFields(f);
    // OK still succeeds: each failure is reported in the order of the steps, and the rest of the
    // settings are saved.
    EXPECT_TRUE(model->ok());
    EXPECT_EQ(
        prompt.lines(),
        (std::vector<std::string>{
            "Ошибка|Ошибка 468. Ошибка при добавлении в автозагрузку",
            "Ошибка|Ошибка 470. Неверное значение поля ''Продолжительность''. Установлено "
            "значение по умолчанию",
            "Ошибка|Невозможно добавить задание в планировщик: в системе нет команды crontab (её "
            "устанавливает пакет cron). Код ошибки: 127\nЧтение по расписанию не включено: "
            "флажок «Использовать планировщик задач для запуска приложения» снят."}));
    const core::Settings saved = core::LoadSettings(file);
    // Options the system refused are saved off and the scheduler box is cleared, so the settings
    // match what the system holds; duration "x" is saved as the default 5.
    EXPECT_FALSE(saved.autostart);
    EXPECT_FALSE(saved.useWinShedule);
    EXPECT_FALSE(model->fields().useScheduler);
    EXPECT_TRUE(saved.autoread);  // the rest is saved all the same
    EXPECT_EQ(saved.baloonTimeOut, 5);

    // Adding a task whose crontab cannot even be read is adding that failed, and says so.
    automation.deleteCode = 127;
    automation.addCode = 0;
    prompt.shown.clear();
    open();
    f = model->fields();
    f.autoread = f.useScheduler = true;
    model->setFields(f);
    EXPECT_TRUE(model->ok());
    EXPECT_EQ(prompt.lines(),
              std::vector<std::string>{
                  "Ошибка|Невозможно добавить задание в планировщик: в системе нет команды crontab "
                  "(её устанавливает пакет cron). Код ошибки: 127\nЧтение по расписанию не "
                  "включено: флажок «Использовать планировщик задач для запуска приложения» "
                  "снят."});
    EXPECT_FALSE(model->fields().useScheduler);
    EXPECT_FALSE(core::LoadSettings(file).useWinShedule);

    // A task that cannot be deleted keeps the option on.
    settings.useWinShedule = true;
    automation.deleteCode = 2;
    prompt.shown.clear();
    open();
    model->setAutoread(false);
    EXPECT_TRUE(model->ok());
    EXPECT_EQ(prompt.lines(),
              std::vector<std::string>{
                  "Ошибка|Невозможно удалить задание из планировщика (команда crontab). Код "
                  "ошибки: 2"});
    EXPECT_TRUE(core::LoadSettings(file).useWinShedule);
}

TEST_F(SettingsDialogTest, APasswordThatCannotBeStoredKeepsTheDialogOpen) {
    // Without the main database, the password cannot be stored.
    std::filesystem::remove(folder.paths.mainDatabase());
    open();
    model->setNewPassword("x");
    model->setConfirmPassword("x");
    EXPECT_FALSE(model->ok());
    EXPECT_EQ(prompt.lines(),
              std::vector<std::string>{"Ошибка|Ошибка SQL. Пароль не изменен. Код ошибки: 101"});
    EXPECT_TRUE(std::filesystem::exists(file.path()));  // the settings were saved before
    // OK fails at the password step, after Config.ini was already written, and the typed password
    // still counts as edited.
    EXPECT_TRUE(model->passwordEdited());
}

TEST_F(SettingsDialogTest, ClosingWithATypedPasswordAsksFirst) {
    // The first question is answered No and the second Yes.
    prompt = test::ScriptedPrompt({PromptAnswer::kNo, PromptAnswer::kYes});
    open();
    // With a password typed, the No keeps the dialog open, and the next call asks again and closes
    // on Yes.
    EXPECT_TRUE(model->mayClose());  // nothing typed: no question
    model->setNewPassword("a");
    EXPECT_FALSE(model->mayClose());
    EXPECT_TRUE(model->mayClose());
    EXPECT_EQ(prompt.lines().back(),
              "?Внимание|Некоторые параметры были изменены. Выйти без сохранения?");
}

TEST_F(SettingsDialogTest, SavedTwiceTheCrontabHoldsOneLineAndOffGivesTheUsersLinesBack) {
    test::FakeCrontab crontab;
    // The user's own crontab lines, which every save must leave in place.
    const std::string mine = "MAILTO=me\n# nightly\n0 1 * * * /usr/bin/true\n";
    crontab.set(mine);
    test::TempDir autostart;
    // The real automation, over the fake crontab and a temporary autostart folder, writing DISPLAY
    // before the command.
    platform::DesktopAutomation desktop("/opt/tankview/tankview", folder.paths.programFolder,
                                        platform::Crontab(), autostart.path(), {{"DISPLAY", ":0"}});
    // Opens a new model on the real automation and sets reading, scheduler and autostart together,
    // each on or off, at the given time; OK must succeed.
    auto save = [&](bool on, const char* time) {
        model.emplace(file, settings, folder.paths.mainDatabase(), prompt, desktop, host);
        model->open();
        SettingsFields f = model->fields();
        f.autoread = f.useScheduler = f.autostart = on;
        f.timeText = time;
        model->setFields(f);
        ASSERT_TRUE(model->ok());
    };
    // The second save replaces the first line rather than adding one; the table ends with the
    // user's lines and one task line.
    save(true, "03:00");
    save(true, "04:30");
    // The task runs one minute before the chosen time: 04:30 is written as minute 29 of hour 4. It
    // is tagged with the program folder.
    EXPECT_EQ(crontab.text(), mine + "29 4 * * * DISPLAY=':0' '/opt/tankview/tankview' --home '" +
                                  folder.paths.programFolder.string() +
                                  "' --scheduled # TankviewAutomation '" +
                                  folder.paths.programFolder.string() + "'\n");
    // Autostart is a .desktop file in the autostart folder.
    EXPECT_TRUE(std::filesystem::exists(autostart.path() / "tankview.desktop"));
    // Turning everything off removes the task line and the .desktop file, giving back exactly the
    // user's lines.
    save(false, "04:30");
    EXPECT_EQ(crontab.text(), mine);
    EXPECT_FALSE(std::filesystem::exists(autostart.path() / "tankview.desktop"));
    EXPECT_TRUE(prompt.shown.empty());

    // No crontab command: adding the task failed, with the shell's code, and the option is off.
    crontab.unplug();
    model.emplace(file, settings, folder.paths.mainDatabase(), prompt, desktop, host);
    model->open();
    SettingsFields f = model->fields();
    f.autoread = f.useScheduler = true;
    model->setFields(f);
    EXPECT_TRUE(model->ok());
    EXPECT_EQ(prompt.lines(),
              std::vector<std::string>{
                  "Ошибка|Невозможно добавить задание в планировщик: в системе нет команды "
                  "crontab (её устанавливает пакет cron). Код ошибки: 127\nЧтение по расписанию "
                  "не включено: флажок «Использовать планировщик задач для запуска приложения» "
                  "снят."});
    EXPECT_FALSE(model->fields().useScheduler);
    EXPECT_FALSE(core::LoadSettings(file).useWinShedule);
    EXPECT_EQ(crontab.text(), mine);
}

TEST_F(SettingsDialogTest, SettingsThatCannotBeSavedLeaveTheCrontabAsItWas) {
    test::FakeCrontab crontab;
    // The autostart folder lies inside the program folder, and no environment variables are given.
    platform::DesktopAutomation desktop("/opt/tankview/tankview", folder.paths.programFolder,
                                        platform::Crontab(), folder.paths.programFolder / "auto",
                                        {});
    // Same as the lambda above, but it returns OK's result instead of asserting it.
    auto save = [&](const char* time) {
        model.emplace(file, settings, folder.paths.mainDatabase(), prompt, desktop, host);
        model->open();
        SettingsFields f = model->fields();
        f.autoread = f.useScheduler = true;
        f.timeText = time;
        model->setFields(f);
        return model->ok();
    };
    // After these two saves, the task is set for 04:00, written as minute 59 of hour 3.
    ASSERT_TRUE(save("03:00"));
    ASSERT_TRUE(save("04:00"));
    const std::string table = crontab.text();
    ASSERT_NE(table.find("59 3 * * *"), std::string::npos);
    // Config.ini cannot be written: a folder stands in its place.
    std::filesystem::remove(file.path());
    std::filesystem::create_directory(file.path());
    // A change that leaves the task alone does not undo the earlier, saved one.
    save("04:00");
    EXPECT_EQ(crontab.text(), table);
    // A new time is taken back out.
    save("05:00");
    EXPECT_EQ(crontab.text(), table);
    EXPECT_TRUE(settings.useWinShedule);
    // Each time the user is told which file could not be written and why.
    const std::string told = "Ошибка|Невозможно сохранить настройки в " + file.path().string() +
                             "\nФайл «" + file.path().string() + "»: это папка";
    // Both failed saves name the file and the reason, once each.
    EXPECT_EQ(prompt.lines(), (std::vector<std::string>{told, told}));
}

// "Язык" shows the stored choice and OK stores the new one as the code the program reads at its
// next start; a value the program does not know is kept until another language is chosen.
TEST_F(SettingsDialogTest, LanguageChoiceRoundTripsThroughConfigIni) {
    // Index 0 follows the system; index 1 is "ru" and index 2 is "en", as the cases show.
    struct Case {
        std::optional<std::string> stored;  // nullopt: no key
        int shown;                          // the index the dialog opens with
        int chosen;
        std::optional<std::string> saved;  // nullopt: still no key
    };
    // An unknown or differently cased code shows as index 0 or 1 and is kept while the index
    // stays, for example "RU" chosen as 1. Choosing 0 over "en" writes an empty value, not no key.
    const Case cases[] = {
        {std::nullopt, 0, 0, std::nullopt},
        {std::nullopt, 0, 2, "en"},
        {"", 0, 1, "ru"},
        {"en", 2, 0, ""},
        {"RU", 1, 1, "RU"},
        {"ru", 1, 2, "en"},
        {"fr", 0, 0, "fr"},
        {"fr", 0, 2, "en"},
    };
    // Each case starts without Config.ini, writes the stored key if there is one, and after OK
    // reopens to check the index shown.
    for (const Case& c : cases) {
        std::filesystem::remove(file.path());
        if (c.stored) ASSERT_TRUE(file.write(core::keys::kLanguage, *c.stored));
        SettingsFields f = open().fields();
        EXPECT_EQ(f.languageIndex, c.shown) << c.stored.value_or("(none)");
        f.languageIndex = c.chosen;
        model->setFields(f);
        ASSERT_TRUE(model->ok());
        EXPECT_EQ(file.readRaw("Options", "Language"), c.saved)
            << c.stored.value_or("(none)") << " -> " << c.chosen;
        EXPECT_EQ(open().fields().languageIndex, c.chosen);
    }
    EXPECT_TRUE(prompt.shown.empty());
}

// The note "takes effect at the next start" shows while the choice would start the program in
// another language than the one it speaks now (Russian here); "as in the system" is the
// environment's language.
TEST_F(SettingsDialogTest, LanguageNoteWhileTheChoiceIsNotTheLanguageInUse) {
    // The cases assume the program now speaks Russian.
    ASSERT_EQ(core::CurrentLanguage(), core::Language::kRussian);
    // Puts LANGUAGE back as it was when the test ends, including unsetting it if it was not set.
    struct Environment {
        Environment() {
            if (const char* v = std::getenv("LANGUAGE")) saved = v;
        }
        ~Environment() {
            if (saved)
                setenv("LANGUAGE", saved->c_str(), 1);
            else
                unsetenv("LANGUAGE");
        }
        std::optional<std::string> saved;
    } restore;
    struct Case {
        const char* language;  // LANGUAGE
        int chosen;
        bool note;
    };
    // Choice 0 follows LANGUAGE, so it needs the note only under "en". Choice 1 never does, and
    // choice 2 always does, whatever LANGUAGE says.
    const Case cases[] = {
        {"ru", 0, false}, {"en", 0, true}, {"en", 1, false}, {"ru", 2, true}, {"en", 2, true}};
    open();
    for (const Case& c : cases) {
        // The variable is set before the fields, and the note is checked right after, so it is
        // read at check time.
        setenv("LANGUAGE", c.language, 1);
        SettingsFields f = model->fields();
        f.languageIndex = c.chosen;
        model->setFields(f);
        EXPECT_EQ(model->languageChangesAtNextStart(), c.note) << c.language << " " << c.chosen;
    }
}

}  // namespace
}  // namespace tv::window
