// The scheduler task's crontab line and the autostart entry: the text rules as tables, then the
// real `crontab` protocol against the fake one on PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/datetime.h"
#include "core/translation.h"
#include "platform/automation.h"
#include "platform/autostart.h"
#include "platform/crontab.h"
#include "support/cron_emulator.h"
#include "support/fake_crontab.h"
#include "support/temp_dir.h"

namespace tv::platform {
namespace {

// The user's own table, kept byte for byte by every test below: a comment line holding the bare
// tag, a blank line, and commands with '%' and trailing comments that no operation may touch.
const std::string kUserLines =
    "# m h dom mon dow command\n"
    "MAILTO=\"\"\n"
    "*/5 * * * * /home/u/bin/backup.sh  # mine, not TankviewAutomation's\n"
    "\n"
    "# TankviewAutomation\n"
    "0 3 * * 1 echo '50%' >/dev/null\n";
// The program folder whose line the tests add, find and remove.
const std::filesystem::path kFolder = "/srv/fleet";
// The current form of our line: the command, then the tag followed by the single-quoted folder,
// which is how FindTaskLine tells one folder's line from another's.
const std::string kOurs = "59 9 * * * /opt/tankview --scheduled # TankviewAutomation '/srv/fleet'";
// The line of another program folder, and one that an earlier version wrote for each folder.
const std::string kOther =
    "0 2 * * * /opt/tankview --scheduled # TankviewAutomation '/srv/fleet 2'\n";
// The older form names the folder only through --home and carries a bare tag, yet FindTaskLine
// still takes it as kFolder's line (checked below).
const std::string kOldOurs =
    "58 9 * * * '/opt/tankview' --home '/srv/fleet' --scheduled # TankviewAutomation\n";
// Its folder '/srv/fleet/b' starts with kFolder, so the match must cover the whole quoted folder,
// not a prefix of it.
const std::string kOldOther =
    "58 9 * * * '/opt/tankview' --home '/srv/fleet/b' --scheduled # TankviewAutomation\n";

// Each case is a round trip: WithTaskLine edits the text, then FindTaskLine on the result must
// give back exactly the line put in, or nullopt once removed.
TEST(CrontabText, TheFoldersLineIsAddedReplacedAndRemovedAndNothingElseMoves) {
    struct Case {
        const char* name;
        std::string before;
        // A value installs this line; nullopt removes the folder's line.
        std::optional<std::string> line;
        std::string after;
    };
    // As the expected texts show, a replaced line is dropped from wherever it stood and the new
    // one is appended at the end; duplicates collapse to one, and a last line without a line feed
    // gets one before ours.
    const Case cases[] = {
        {"added to nothing", "", kOurs, kOurs + "\n"},
        {"added beside the user's", kUserLines, kOurs, kUserLines + kOurs + "\n"},
        {"replaces the old one in place of it",
         "1 1 * * * a\n58 9 * * * old # TankviewAutomation '/srv/fleet'\n2 2 * * * b\n", kOurs,
         "1 1 * * * a\n2 2 * * * b\n" + kOurs + "\n"},
        {"two old ones leave one",
         "x # TankviewAutomation '/srv/fleet'\n" + kUserLines +
             "y # TankviewAutomation '/srv/fleet'\n",
         kOurs, kUserLines + kOurs + "\n"},
        {"removed, the user's lines as they were", kUserLines + kOurs + "\n", std::nullopt,
         kUserLines},
        {"removed from between", "a\n" + kOurs + "\nb\n", std::nullopt, "a\nb\n"},
        {"a last line without a line feed", "1 1 * * * a", kOurs, "1 1 * * * a\n" + kOurs + "\n"},
        {"nothing to remove", kUserLines, std::nullopt, kUserLines},
        {"another folder's line stays", kOther, kOurs, kOther + kOurs + "\n"},
        {"another folder's line stays when ours goes", kOther + kOurs + "\n", std::nullopt, kOther},
        {"an earlier version's line of this folder is replaced", kOldOurs + kOldOther, kOurs,
         kOldOther + kOurs + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is the whole new table, each line ended by '\n'.
        EXPECT_EQ(WithTaskLine(c.before, kFolder, c.line), c.after);
        EXPECT_EQ(FindTaskLine(c.after, kFolder), c.line);
    }
    // Comments that name the tag are the user's; other folders' lines are not ours.
    EXPECT_EQ(FindTaskLine("# 1 2 * * * x # TankviewAutomation '/srv/fleet'\n", kFolder),
              std::nullopt);
    // Neither another folder's current line nor an older line with a different --home belongs to
    // kFolder.
    EXPECT_EQ(FindTaskLine(kOther + kOldOther, kFolder), std::nullopt);
    // The found line comes back without its trailing '\n'.
    EXPECT_EQ(FindTaskLine(kOldOurs, kFolder), kOldOurs.substr(0, kOldOurs.size() - 1));
    // A folder whose quoted name ends like another's is still another.
    EXPECT_EQ(FindTaskLine("1 1 * * * x" + TaskTag("/a '/srv/fleet") + "\n", kFolder),
              std::nullopt);
}

// TaskLine subtracts lead minutes from the set time and writes cron's five fields; for example
// 10:00 with lead 1 gives 9:59, so "59 9 * * *".
TEST(CrontabText, TaskLineSaysTheScheduleInCronFields) {
    // The cases use cycle 0 as daily, 1 as weekly (ofWeek 1 to 7) and 2 as monthly (day of month),
    // as the expected fields show.
    auto schedule = [](uint8_t cycle, uint8_t day, uint8_t ofWeek, const char* time) {
        core::Settings s;
        s.cycle = cycle, s.day = day, s.ofWeek = ofWeek;
        s.time = core::ParseTimeOfDay(time).value();
        return s;
    };
    struct Case {
        core::Settings s;
        // Minutes to start before the scheduled time.
        int lead;
        const char* fields;
    };
    // Weekday 7 becomes cron's 0; a monthly 00:00 on day 1 moved back a minute lands on the last
    // day of the previous month, whose date varies, so the line runs every day at 23:59.
    const Case cases[] = {
        {schedule(0, 0, 0, "10:00"), 1, "59 9 * * *"},
        {schedule(0, 0, 0, "10:00"), 0, "0 10 * * *"},
        {schedule(0, 0, 0, "00:00"), 1, "59 23 * * *"},
        {schedule(1, 0, 1, "10:30"), 1, "29 10 * * 1"},
        {schedule(1, 0, 7, "10:30"), 1, "29 10 * * 0"},
        // Monday at midnight starts on Sunday evening.
        {schedule(1, 0, 1, "00:00"), 1, "59 23 * * 0"},
        {schedule(2, 15, 0, "08:05"), 1, "4 8 15 * *"},
        // Days that not every month has: every possible last day, and the program checks.
        {schedule(2, 29, 0, "08:05"), 1, "4 8 28-31 * *"},
        {schedule(2, 31, 0, "08:05"), 0, "5 8 28-31 * *"},
        {schedule(2, 1, 0, "00:00"), 1, "59 23 * * *"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        const CronLine line = TaskLine(c.s, c.lead, "run", kFolder);
        EXPECT_EQ(line.line, std::string(c.fields) + " run # TankviewAutomation '/srv/fleet'");
        // An empty refusal means the line was accepted.
        EXPECT_EQ(line.refused, "");
    }
    // Daily at 10:00 with no lead, so the fields stay "0 10 * * *" and only the command part
    // varies.
    const core::Settings daily = schedule(0, 0, 0, "10:00");
    // cron would cut a command at a %; the tag's % as well.
    EXPECT_EQ(TaskLine(daily, 0, "date +%d", "/srv/100%").line,
              "0 10 * * * date +\\%d # TankviewAutomation '/srv/100\\%'");
    // What cron cannot carry is refused, and no line is made.
    for (const std::string& command :
         {std::string("a\n* * * * * b"), std::string("a\rb"), std::string("printf \\%d"),
          std::string("x \\\\\\%"), std::string(kCronCommandMax, 'x')}) {
        // Refused: a line feed, a carriage return, a backslash before '%' in the forms shown, and
        // a command of kCronCommandMax characters.
        SCOPED_TRACE(command);
        const CronLine line = TaskLine(daily, 0, command, kFolder);
        EXPECT_EQ(line.line, "");
        EXPECT_NE(line.refused, "");
    }
    // The doubled backslash before '%' is accepted, unlike the single one just refused.
    EXPECT_EQ(TaskLine(daily, 0, "printf \\\\%d", kFolder).refused, "");
    // CrontabRefusal gets (name, value) pairs and reports the first value holding a line break;
    // the space in the first value is no reason to refuse.
    EXPECT_EQ(CrontabRefusal({{"путь к программе", "/opt/a b"},
                              {"путь к папке программы", "/srv/a\n* * * * * rm -rf ~"}}),
              "путь к папке программы содержит перевод строки, а строка crontab не может его "
              "содержать");
    // A carriage return gets its own wording.
    EXPECT_EQ(CrontabRefusal({{"переменная TANKVIEW_PORTS", "/dev/pts/3\r"}}),
              "переменная TANKVIEW_PORTS содержит возврат каретки, а строка crontab не может его "
              "содержать");
    // Quotes, '$', backticks, backslashes, '%' and tabs are not refused here; they are quoted or
    // escaped when the line is built.
    EXPECT_EQ(CrontabRefusal({{"путь", "/srv/'$`\\%\t"}}), "");
}

// Checks the test's cron emulator: backslashes pair off left to right, so "\\" stays as two and
// "\%" becomes '%'; the first unescaped '%' ends the command, and each further one turns into a
// line feed in standard input, e.g. "cat %a\%b\c" gives command "cat " and input "a%b\c".
TEST(CronEmulator, FollowsCronsPercentRules) {
    struct Case {
        const char* field;
        const char* command;
        const char* input;
    };
    const Case cases[] = {
        {"echo a", "echo a", ""},
        {"echo 100\\%", "echo 100%", ""},
        {"cat %one%two", "cat ", "one\ntwo"},
        {"echo a\\\\%b", "echo a\\\\", "b"},
        {"echo a\\\\\\%b", "echo a\\\\%b", ""},
        {"echo \\n", "echo \\n", ""},
        {"cat %a\\%b\\c", "cat ", "a%b\\c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const test::CronCommand split = test::CronSplit(c.field);
        EXPECT_EQ(split.command, c.command);
        EXPECT_EQ(split.input, c.input);
    }
    // The five time fields may be split by tabs and spaces; a '#' after them is part of the
    // command.
    EXPECT_EQ(test::CronCommandField("0 10 * * 1\t echo a # x"), "echo a # x");
}

// Variables come first as NAME='value'; paths are single-quoted, and a quote inside becomes '\''
// (close, escaped quote, reopen).
TEST(DesktopTask, CarriesTheSessionsDisplayQuotedForTheShell) {
    EXPECT_EQ(DesktopTaskCommand("/opt/tv app/tankview", "/home/o'neil/fleet",
                                 {{"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}),
              "DISPLAY=':0' XDG_RUNTIME_DIR='/run/user/1000' '/opt/tv app/tankview' --home "
              "'/home/o'\\''neil/fleet' --scheduled");
}

// Exit code 127, the shell's code for a command not found, names the missing crontab command and
// its package; another code gives the generic text; code 0 with a reason shows the reason and no
// code.
TEST(SchedulerMessages, SayWhatIsMissingBeforeTheCode) {
    EXPECT_EQ(SchedulerFailureText(SchedulerStep::kDelete, {127, {}}),
              "Невозможно удалить задание из планировщика: в системе нет команды crontab (её "
              "устанавливает пакет cron). Код ошибки: 127");
    EXPECT_EQ(SchedulerFailureText(SchedulerStep::kAdd, {1, {}}),
              "Невозможно добавить задание в планировщик (команда crontab). Код ошибки: 1");
    EXPECT_EQ(SchedulerFailureText(SchedulerStep::kAdd, {0, "причина"}),
              "Невозможно добавить задание в планировщик: причина");
}

TEST(SchedulerMessages, InEnglish) {
    // The English catalogue must load, or the expected texts below cannot match.
    ASSERT_TRUE(core::UseLanguage(core::Language::kEnglish, {TANKVIEW_CATALOGUES}));
    EXPECT_EQ(SchedulerFailureText(SchedulerStep::kDelete, {127, {}}),
              "Cannot delete the task from the scheduler: the system has no crontab command (the "
              "package cron installs it). Error code: 127");
    EXPECT_EQ(SchedulerFailureText(SchedulerStep::kAdd, {1, {}}),
              "Cannot add the task to the scheduler (the crontab command). Error code: 1");
    // The value's name is passed in by the caller, so it stays Russian while the rest of the
    // message is translated.
    EXPECT_EQ(CrontabRefusal({{"путь к программе", "a\nb"}}),
              "путь к программе contains a line break, and a crontab line cannot hold one");
    // Switches back to Russian so later tests see the default language.
    core::UseLanguage(core::Language::kRussian, {});
}

// Each test gets a fresh fake table, which the real Crontab reaches by running the crontab
// command.
class CrontabCommand : public ::testing::Test {
  protected:
    test::FakeCrontab fake;
    Crontab crontab;
};

// setTaskLine returns the command's exit code; its optional third argument receives the whole
// table as it was before the write.
TEST_F(CrontabCommand, InstallTwiceKeepsOneLineAndRemovingGivesTheUsersBytesBack) {
    fake.set(kUserLines);
    ASSERT_EQ(crontab.setTaskLine(kFolder, kOurs), 0);
    const std::string other = "0 10 * * * other # TankviewAutomation '/srv/fleet'";
    std::optional<std::string> replaced;
    ASSERT_EQ(crontab.setTaskLine(kFolder, other, &replaced), 0);
    EXPECT_EQ(replaced, kUserLines + kOurs + "\n");
    EXPECT_EQ(fake.text(), kUserLines + other + "\n");
    ASSERT_EQ(crontab.setTaskLine(kFolder, std::nullopt), 0);
    // Removing our line gives back exactly the user's bytes.
    EXPECT_EQ(fake.text(), kUserLines);
}

// With no crontab, read succeeds and clears the text it was given.
TEST_F(CrontabCommand, AUserWithoutACrontabHasNoneAgainAfterRemoval) {
    std::string text = "x";
    EXPECT_EQ(crontab.read(text), 0);
    EXPECT_EQ(text, "");
    ASSERT_EQ(crontab.setTaskLine(kFolder, kOurs), 0);
    EXPECT_EQ(fake.text(), kOurs + "\n");
    ASSERT_EQ(crontab.setTaskLine(kFolder, std::nullopt), 0);
    // A table left empty is deleted, not written as an empty file.
    EXPECT_FALSE(fake.exists());
    // Removing what is not there writes nothing.
    std::optional<std::string> replaced;
    // Nothing to remove means no write, and replaced stays nullopt.
    EXPECT_EQ(crontab.setTaskLine(kFolder, std::nullopt, &replaced), 0);
    EXPECT_EQ(replaced, std::nullopt);
}

// A failed write returns the command's code and leaves the table; a failed read stops both adding
// and removing before any write; with no command on PATH the code is 127.
TEST_F(CrontabCommand, FailuresGiveTheCommandsCodeAndLeaveTheTableAsItWas) {
    fake.set(kUserLines);
    fake.failWrites(5);
    EXPECT_EQ(crontab.setTaskLine(kFolder, kOurs), 5);
    EXPECT_EQ(fake.text(), kUserLines);
    fake.failReads(2);
    EXPECT_EQ(crontab.setTaskLine(kFolder, kOurs), 2);
    EXPECT_EQ(crontab.setTaskLine(kFolder, std::nullopt), 2);
    EXPECT_EQ(fake.text(), kUserLines);
    fake.unplug();
    EXPECT_EQ(crontab.setTaskLine(kFolder, kOurs), 127);
    EXPECT_EQ(fake.text(), kUserLines);
}

// Paths a user may well have: each is a folder of the program and the folder of its executable.
const char* const kOddNames[] = {
    "with space",
    "o'neil",
    "dollar $HOME and `id`",
    "back\\slash",
    "100%",
    "a\\%b",
    "ends with\\",
    "два %% процента ₽",
    "quote \" mark",
    "'\\'' \\\\%",
    "tab\there",
    "semi; rm -rf x",
    "%",
    "\\",
    "*",
};

// The desktop program's line for odd folders, run the way cron runs it: the program gets exactly
// its arguments and variables, and nothing on its standard input.
TEST_F(CrontabCommand, TheLineRunByCronGivesTheProgramExactlyItsArgumentsAndVariables) {
    // Each odd name becomes both the executable's folder and the program folder, so quoting is
    // tested in both places at once.
    fake.set(kUserLines);
    test::TempDir dir;
    const std::string dump = (dir / "dump").string();
    core::Settings s;
    s.time = core::ParseTimeOfDay("10:00:00").value();
    std::vector<std::filesystem::path> folders;
    // Copies the name into a std::string so it can be joined to paths and values.
    for (const std::string name : kOddNames) {
        SCOPED_TRACE(name);
        // A program that writes what it was given, each value ended by a NUL.
        const auto exe = dir / name / "tank view";
        std::filesystem::create_directories(exe.parent_path());
        // The script writes its arguments and the two variables, each ended by NUL, then its
        // standard input, so a '%' leaked into cron's input would show after "stdin=".
        test::WriteFileBytes(exe,
                             "#!/bin/sh\n"
                             "{ printf '%s\\0' \"$@\" \"DISPLAY=$DISPLAY\" "
                             "\"XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\"; "
                             "printf 'stdin=%s\\0' \"$(cat)\"; } > \"$DUMP\"\n");
        ::chmod(exe.c_str(), 0755);
        const std::filesystem::path folder = "/srv/" + name;
        DesktopAutomation desktop(exe, folder, Crontab(), dir / "autostart",
                                  {{"DISPLAY", ":0 " + name}, {"XDG_RUNTIME_DIR", name}});
        // Clears any line left for this folder before adding, the same delete-then-add order the
        // other tests use.
        ASSERT_EQ(desktop.deleteSchedulerTask(), 0);
        const SchedulerOutcome added = desktop.addSchedulerTask(s);
        ASSERT_TRUE(added.ok()) << added.refused << added.code;
        folders.push_back(folder);

        const std::optional<std::string> line = FindTaskLine(fake.text(), folder);
        ASSERT_TRUE(line);
        // Removes the previous run's dump so a stale file cannot pass for this one.
        std::filesystem::remove(dump);
        const CommandResult ran = test::RunAsCron(*line, {"DUMP=" + dump});
        EXPECT_EQ(ran.code, 0) << ran.err << "\n" << *line;
        const std::string want = std::string("--home") + '\0' + folder.string() + '\0' +
                                 "--scheduled" + '\0' + "DISPLAY=:0 " + name + '\0' +
                                 "XDG_RUNTIME_DIR=" + name + '\0' + "stdin=" + '\0';
        // A dump that was never written compares as empty, so the failure shows the line that did
        // not run.
        EXPECT_EQ(std::filesystem::exists(dump) ? test::ReadFileBytes(dump) : "", want) << *line;
    }
    // Every folder kept its own line beside the user's.
    const std::string table = fake.text();
    // The user's lines stay at the front of the table.
    EXPECT_EQ(table.rfind(kUserLines, 0), 0u);
    // One line per odd name beyond the user's: no folder's line replaced another's, even for names
    // such as "*", "%" or "\".
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'),
              std::count(kUserLines.begin(), kUserLines.end(), '\n') + std::size(kOddNames));
    for (const auto& folder : folders) EXPECT_TRUE(FindTaskLine(table, folder)) << folder;
}

// Each case puts a line break into one value: the folder, the executable or a variable.
TEST_F(CrontabCommand, ALineBreakInAnyValueIsRefusedAndTheCrontabStaysAsItWas) {
    fake.set(kUserLines + kOurs + "\n");
    core::Settings s;
    const std::string injected = "\n* * * * * touch /tmp/injected #";
    struct Case {
        std::filesystem::path executable, folder;
        SessionEnvironment env;
        const char* named;
    };
    const Case cases[] = {
        {"/opt/tankview", "/srv/fleet" + injected, {}, "путь к папке программы"},
        {"/opt/tank\rview", "/srv/fleet", {}, "путь к программе"},
        {"/opt/tankview", "/srv/fleet", {{"DISPLAY", ":0" + injected}}, "переменная DISPLAY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // The autostart folder is never used by the scheduler calls here.
        DesktopAutomation desktop(c.executable, c.folder, Crontab(), "/nonexistent", c.env);
        const SchedulerOutcome added = desktop.addSchedulerTask(s);
        EXPECT_FALSE(added.ok());
        // The refusal starts with the name of the offending value, and the table is not written.
        EXPECT_EQ(added.refused.rfind(c.named, 0), 0u) << added.refused;
        EXPECT_EQ(fake.text(), kUserLines + kOurs + "\n");
    }
}

// Two programs over one table: each touches only its own folder's line.
TEST_F(CrontabCommand, TwoFoldersKeepTheirOwnLinesAndARestoreUndoesTheChange) {
    fake.set(kUserLines);
    core::Settings s;
    s.time = core::ParseTimeOfDay("10:00:00").value();
    DesktopAutomation a("/opt/tankview", "/srv/a", Crontab(), "/nonexistent", {});
    DesktopAutomation b("/opt/tankview", "/srv/b", Crontab(), "/nonexistent", {});
    ASSERT_EQ(a.deleteSchedulerTask(), 0);
    ASSERT_TRUE(a.addSchedulerTask(s).ok());
    ASSERT_EQ(b.deleteSchedulerTask(), 0);
    ASSERT_TRUE(b.addSchedulerTask(s).ok());
    const std::string both = fake.text();
    const auto lineA = FindTaskLine(both, "/srv/a"), lineB = FindTaskLine(both, "/srv/b");
    ASSERT_TRUE(lineA && lineB);
    // The lines differ by folder, both in --home and in the tag.
    EXPECT_NE(lineA, lineB);
    EXPECT_NE(lineB->find("--home '/srv/b'"), std::string::npos);

    // A new time for a, then undone: the crontab is byte for byte what it was.
    s.time = core::ParseTimeOfDay("11:00:00").value();
    ASSERT_EQ(a.deleteSchedulerTask(), 0);
    ASSERT_TRUE(a.addSchedulerTask(s).ok());
    EXPECT_NE(fake.text(), both);
    // restoreSchedulerTask puts back the table as it was before a's latest delete and add.
    ASSERT_EQ(a.restoreSchedulerTask(), 0);
    EXPECT_EQ(fake.text(), both);
    // b's line goes, a's stays.
    ASSERT_EQ(b.deleteSchedulerTask(), 0);
    // After b's removal only the user's lines and a's original line remain.
    EXPECT_EQ(fake.text(), kUserLines + *lineA + "\n");
}

// AutostartFolder uses the config home when it is absolute; an empty or relative one falls back to
// home/.config/autostart, as the XDG base-directory rules require.
TEST(Autostart, TheEntryIsWrittenInTheXdgFolderAndRemovedAgain) {
    test::TempDir dir;
    EXPECT_EQ(AutostartFolder((dir.path() / "cfg").c_str(), "/home/u"),
              dir.path() / "cfg" / "autostart");
    EXPECT_EQ(AutostartFolder("", "/home/u"), std::filesystem::path("/home/u/.config/autostart"));
    EXPECT_EQ(AutostartFolder("relative", "/home/u"),
              std::filesystem::path("/home/u/.config/autostart"));

    const auto folder = dir.path() / "cfg" / "autostart";
    // Enabling writes tankview.desktop, with the executable and folder double-quoted in Exec.
    ASSERT_TRUE(SetAutostart(folder, true, "/opt/tankview/tankview", "/srv/fleet 1"));
    const std::string entry = test::ReadFileBytes(folder / "tankview.desktop");
    EXPECT_NE(entry.find("Exec=\"/opt/tankview/tankview\" --home \"/srv/fleet 1\"\n"),
              std::string::npos);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    ASSERT_TRUE(SetAutostart(folder, false, "/opt/tankview/tankview", "/srv/fleet 1"));
    EXPECT_FALSE(std::filesystem::exists(folder / "tankview.desktop"));
    // Disabling when there is no entry still succeeds.
    EXPECT_TRUE(SetAutostart(folder, false, "x", "y"));  // nothing to remove
}

TEST(Autostart, AFolderThatCannotBeWrittenIsAFailure) {
    test::TempDir dir;
    // A file where the folder should be.
    test::WriteFileBytes(dir.path() / "autostart", "not a folder");
    // A file in the folder's place makes enabling fail, and the file is left untouched.
    EXPECT_FALSE(SetAutostart(dir.path() / "autostart", true, "/opt/tankview", "/srv"));
    EXPECT_EQ(test::ReadFileBytes(dir.path() / "autostart"), "not a folder");
    // An empty folder path is a failure too.
    EXPECT_FALSE(SetAutostart({}, true, "/opt/tankview", "/srv"));
    // A line break in a folder's name would give the entry keys of the name's choosing.
    const auto folder = dir.path() / "cfg";
    // A line feed, carriage return or tab in the folder is refused, as is a line feed in the
    // executable (below), and no entry is written.
    for (const char* home : {"/srv/x\nHidden=true", "/srv/x\rHidden=true", "/srv/\tx"})
        EXPECT_FALSE(SetAutostart(folder, true, "/opt/tankview", home)) << home;
    EXPECT_FALSE(SetAutostart(folder, true, "/opt/tank\nview", "/srv"));
    EXPECT_FALSE(std::filesystem::exists(folder / "tankview.desktop"));
}

TEST(Autostart, SpecialCharactersOfTheExecKeyAreEscaped) {
    // Per the desktop entry rules, '"' and '$' inside a quoted argument take a backslash, which is
    // itself doubled in the key's value, giving \\" and \\$; '%' is doubled to "%%".
    const std::string entry = AutostartEntry("/opt/a\"b$c", "/srv/100%");
    EXPECT_NE(entry.find("Exec=\"/opt/a\\\\\"b\\\\$c\" --home \"/srv/100%%\"\n"), std::string::npos)
        << entry;
}

}  // namespace
}  // namespace tv::platform
