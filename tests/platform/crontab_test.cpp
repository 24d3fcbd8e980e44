// The scheduler task's crontab line and the autostart entry: the text rules as tables, then the
// real `crontab` protocol against the fake one on PATH.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/datetime.h"
#include "platform/automation.h"
#include "platform/autostart.h"
#include "platform/crontab.h"
#include "support/fake_crontab.h"
#include "support/temp_dir.h"

namespace tv::platform {
namespace {

const std::string kUserLines =
    "# m h dom mon dow command\n"
    "MAILTO=\"\"\n"
    "*/5 * * * * /home/u/bin/backup.sh  # mine, not TankviewAutomation's\n"
    "\n"
    "# TankviewAutomation\n"
    "0 3 * * 1 echo '50%' >/dev/null\n";
const std::string kOurs = "59 9 * * * /opt/tankview --scheduled # TankviewAutomation";

TEST(CrontabText, TheTaskLineIsAddedReplacedAndRemovedAndNothingElseMoves) {
    struct Case {
        const char* name;
        std::string before;
        std::optional<std::string> line;
        std::string after;
    };
    const Case cases[] = {
        {"added to nothing", "", kOurs, kOurs + "\n"},
        {"added beside the user's", kUserLines, kOurs, kUserLines + kOurs + "\n"},
        {"replaces the old one in place of it",
         "1 1 * * * a\n58 9 * * * old # TankviewAutomation\n2 2 * * * b\n", kOurs,
         "1 1 * * * a\n2 2 * * * b\n" + kOurs + "\n"},
        {"two old ones leave one",
         "x # TankviewAutomation\n" + kUserLines + "y # TankviewAutomation\n", kOurs,
         kUserLines + kOurs + "\n"},
        {"removed, the user's lines as they were", kUserLines + kOurs + "\n", std::nullopt,
         kUserLines},
        {"removed from between", "a\n" + kOurs + "\nb\n", std::nullopt, "a\nb\n"},
        {"a last line without a line feed", "1 1 * * * a", kOurs, "1 1 * * * a\n" + kOurs + "\n"},
        {"nothing to remove", kUserLines, std::nullopt, kUserLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithTaskLine(c.before, c.line), c.after);
        EXPECT_EQ(FindTaskLine(c.after), c.line);
    }
    // Comments that name the tag are the user's.
    EXPECT_EQ(FindTaskLine("# 1 2 * * * x # TankviewAutomation\n"), std::nullopt);
}

TEST(CrontabText, TaskLineSaysTheScheduleInCronFields) {
    auto schedule = [](uint8_t cycle, uint8_t day, uint8_t ofWeek, const char* time) {
        core::Settings s;
        s.cycle = cycle, s.day = day, s.ofWeek = ofWeek;
        s.time = core::ParseTimeOfDay(time).value();
        return s;
    };
    struct Case {
        core::Settings s;
        int lead;
        const char* fields;
    };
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
        EXPECT_EQ(TaskLine(c.s, c.lead, "run"),
                  std::string(c.fields) + " run # TankviewAutomation");
    }
    // cron would cut a command at a %.
    EXPECT_EQ(TaskLine(schedule(0, 0, 0, "10:00"), 0, "date +%d"),
              "0 10 * * * date +\\%d # TankviewAutomation");
}

TEST(DesktopTask, CarriesTheSessionsDisplayQuotedForTheShell) {
    EXPECT_EQ(DesktopTaskCommand("/opt/tv app/tankview", "/home/o'neil/fleet",
                                 {{"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}),
              "DISPLAY=':0' XDG_RUNTIME_DIR='/run/user/1000' '/opt/tv app/tankview' --home "
              "'/home/o'\\''neil/fleet' --scheduled");
}

class CrontabCommand : public ::testing::Test {
  protected:
    test::FakeCrontab fake;
    Crontab crontab;
};

TEST_F(CrontabCommand, InstallTwiceKeepsOneLineAndRemovingGivesTheUsersBytesBack) {
    fake.Set(kUserLines);
    ASSERT_EQ(crontab.setTaskLine(kOurs), 0);
    ASSERT_EQ(crontab.setTaskLine("0 10 * * * other # TankviewAutomation"), 0);
    EXPECT_EQ(fake.text(), kUserLines + "0 10 * * * other # TankviewAutomation\n");
    ASSERT_EQ(crontab.setTaskLine(std::nullopt), 0);
    EXPECT_EQ(fake.text(), kUserLines);
}

TEST_F(CrontabCommand, AUserWithoutACrontabHasNoneAgainAfterRemoval) {
    std::string text = "x";
    EXPECT_EQ(crontab.read(text), 0);
    EXPECT_EQ(text, "");
    ASSERT_EQ(crontab.setTaskLine(kOurs), 0);
    EXPECT_EQ(fake.text(), kOurs + "\n");
    ASSERT_EQ(crontab.setTaskLine(std::nullopt), 0);
    EXPECT_FALSE(fake.exists());
    // Removing what is not there writes nothing.
    EXPECT_EQ(crontab.setTaskLine(std::nullopt), 0);
}

TEST_F(CrontabCommand, FailuresGiveTheCommandsCodeAndLeaveTheTableAsItWas) {
    fake.Set(kUserLines);
    fake.FailWrites(5);
    EXPECT_EQ(crontab.setTaskLine(kOurs), 5);
    EXPECT_EQ(fake.text(), kUserLines);
    fake.FailReads(2);
    EXPECT_EQ(crontab.setTaskLine(kOurs), 2);
    EXPECT_EQ(crontab.setTaskLine(std::nullopt), 2);
    EXPECT_EQ(fake.text(), kUserLines);
    fake.Unplug();
    EXPECT_EQ(crontab.setTaskLine(kOurs), 127);
    EXPECT_EQ(fake.text(), kUserLines);
}

TEST(Autostart, TheEntryIsWrittenInTheXdgFolderAndRemovedAgain) {
    test::TempDir dir;
    EXPECT_EQ(AutostartFolder((dir.path() / "cfg").c_str(), "/home/u"),
              dir.path() / "cfg" / "autostart");
    EXPECT_EQ(AutostartFolder("", "/home/u"), std::filesystem::path("/home/u/.config/autostart"));
    EXPECT_EQ(AutostartFolder("relative", "/home/u"),
              std::filesystem::path("/home/u/.config/autostart"));

    const auto folder = dir.path() / "cfg" / "autostart";
    ASSERT_TRUE(SetAutostart(folder, true, "/opt/tankview/tankview", "/srv/fleet 1"));
    const std::string entry = test::ReadFileBytes(folder / "tankview.desktop");
    EXPECT_NE(entry.find("Exec=\"/opt/tankview/tankview\" --home \"/srv/fleet 1\"\n"),
              std::string::npos);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\nType=Application\n", 0), 0u);
    ASSERT_TRUE(SetAutostart(folder, false, "/opt/tankview/tankview", "/srv/fleet 1"));
    EXPECT_FALSE(std::filesystem::exists(folder / "tankview.desktop"));
    EXPECT_TRUE(SetAutostart(folder, false, "x", "y"));  // nothing to remove
}

TEST(Autostart, AFolderThatCannotBeWrittenIsAFailure) {
    test::TempDir dir;
    // A file where the folder should be.
    test::WriteFileBytes(dir.path() / "autostart", "not a folder");
    EXPECT_FALSE(SetAutostart(dir.path() / "autostart", true, "/opt/tankview", "/srv"));
    EXPECT_EQ(test::ReadFileBytes(dir.path() / "autostart"), "not a folder");
    EXPECT_FALSE(SetAutostart({}, true, "/opt/tankview", "/srv"));
}

TEST(Autostart, SpecialCharactersOfTheExecKeyAreEscaped) {
    const std::string entry = AutostartEntry("/opt/a\"b$c", "/srv/100%");
    EXPECT_NE(entry.find("Exec=\"/opt/a\\\\\"b\\\\$c\" --home \"/srv/100%%\"\n"), std::string::npos)
        << entry;
}

}  // namespace
}  // namespace tv::platform
