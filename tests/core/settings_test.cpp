#include "core/settings.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/codepage.h"
#include "support/small_filesystem.h"
#include "support/temp_dir.h"

namespace tv::core {
namespace {

TEST(Settings, MissingFileGivesDefaultsAndTheFirstWriteCreatesIt) {
    test::TempDir dir;
    SettingsFile ini(dir / "Config.ini");
    EXPECT_EQ(LoadSettings(ini), Settings{});
    EXPECT_EQ(ini.read(keys::kMainWidth), 800);
    EXPECT_EQ(ini.read(keys::kMainHeight), 600);
    EXPECT_EQ(ini.read(keys::kMainState), "0");
    EXPECT_FLOAT_EQ(static_cast<float>(ini.read(keys::kMainPa1p)), 4.26f);
    EXPECT_EQ(ini.read(keys::kBackFormLeft), -1);
    EXPECT_TRUE(ini.read(keys::kPrintPageNumMark));
    EXPECT_FALSE(std::filesystem::exists(ini.path()));
    EXPECT_TRUE(ini.write(keys::kMainState, "wsMaximized"));
    EXPECT_TRUE(std::filesystem::exists(ini.path()));
    EXPECT_EQ(ini.read(keys::kMainState), "wsMaximized");
}

TEST(Settings, RangeRulesApplyToTheLowByte) {
    struct Case {
        const char* key;
        const char* stored;
        int expected;
    };
    const Case cases[] = {
        {"Cycle", "7", 0},  {"Cycle", "258", 2}, {"Cycle", "-1", 0},
        {"Cycle", "1", 1},  {"Day", "40", 1},    {"Day", "31", 31},
        {"Day", "287", 31}, {"OfWeek", "9", 1},  {"OfWeek", "7", 7},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const auto path = dir / "Config.ini";
        test::WriteFileBytes(path, std::string("[Automat]\r\n") + c.key + "=" + c.stored + "\r\n");
        const Settings s = LoadSettings(SettingsFile(path));
        const int got = std::string(c.key) == "Cycle" ? s.cycle
                        : std::string(c.key) == "Day" ? s.day
                                                      : s.ofWeek;
        EXPECT_EQ(got, c.expected) << c.key << "=" << c.stored;
    }
}

TEST(Settings, GarbageValuesGiveTheDefault) {
    test::TempDir dir;
    const auto path = dir / "Config.ini";
    test::WriteFileBytes(path,
                         "[Tray]\nBaloonTimeOut=abc\nUseTray=yes\n[Automat]\nTime=25:99\n"
                         "[MainForm]\nWidth=99999999999\nPa1p=1.2.3\nHeight= 700 \n"
                         "[Options]\nSearchTryNum=$3\n");
    SettingsFile ini(path);
    const Settings s = LoadSettings(ini);
    EXPECT_EQ(s.baloonTimeOut, 5);
    EXPECT_FALSE(s.useTray);
    EXPECT_EQ(s.time, 0.0);
    EXPECT_EQ(s.searchTryNum, 3);  // Windows-style hexadecimal is a number
    EXPECT_EQ(ini.read(keys::kMainWidth), 800);
    EXPECT_DOUBLE_EQ(ini.read(keys::kMainPa1p), 4.26);
    EXPECT_EQ(ini.read(keys::kMainHeight), 700);
}

TEST(Settings, WhatIsWrittenReadsBackUnchanged) {
    test::TempDir dir;
    SettingsFile ini(dir / "Config.ini");
    Settings s;
    s.autostart = s.autoread = s.useTray = s.showBaloon = true;
    s.cycle = 2;
    s.day = 31;
    s.ofWeek = 7;
    s.searchTryNum = 4;
    s.time = (17 * 60 + 45) / 1440.0;
    s.period = 3;
    s.baloonTimeOut = 20;
    ASSERT_TRUE(SaveSettings(ini, s));
    EXPECT_EQ(LoadSettings(ini), s);

    const float pa = 3.1415927f;  // layout ratios are kept in single precision
    ASSERT_TRUE(ini.write(keys::kMainPa2p, pa));
    EXPECT_EQ(static_cast<float>(ini.read(keys::kMainPa2p)), pa);
    ASSERT_TRUE(ini.write(keys::kPrinterName, "Принтер №2; HP"));
    EXPECT_EQ(ini.read(keys::kPrinterName), "Принтер №2; HP");
    // Values are Windows-1251 on disk, so that the file reads back in the Windows program.
    EXPECT_NE(test::ReadFileBytes(ini.path()).find(ToCp1251("Принтер №2")), std::string::npos);
    // Other keys survive a write.
    EXPECT_EQ(LoadSettings(ini), s);
}

TEST(Settings, RealsWrittenWithACommaByTheWindowsProgramStillRead) {
    test::TempDir dir;
    const auto path = dir / "Config.ini";
    test::WriteFileBytes(path, "[MainForm]\r\nPa4p=2,5\r\n[Automat]\r\nTime=8:05:00\r\n");
    SettingsFile ini(path);
    EXPECT_DOUBLE_EQ(ini.read(keys::kMainPa4p), 2.5);
    EXPECT_DOUBLE_EQ(LoadSettings(ini).time, (8 * 60 + 5) / 1440.0);
}

TEST(Settings, ASnapshotReadsAsTheFileDoesFromOneReading) {
    test::TempDir dir;
    const auto path = dir / "Update.ini";
    test::WriteFileBytes(path, ToCp1251("[Inf]\r\nCount= 2 \r\n[1]\r\nMajor=$1F\r\nMinor=x\r\n"
                                        "Changes=Новое окно##Отчёт\r\n"));
    const SettingsFile file(path);
    const SettingsSnapshot snapshot(path);
    ASSERT_TRUE(snapshot.loaded());
    struct Case {
        const char* section;
        const char* key;
    };
    const Case cases[] = {{"Inf", "Count"}, {"1", "Major"},   {"1", "Minor"},
                          {"1", "Changes"}, {"1", "Missing"}, {"9", "Major"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(snapshot.readInt(c.section, c.key, -7), file.readInt(c.section, c.key, -7));
        EXPECT_EQ(snapshot.readText(c.section, c.key, "error"),
                  file.readText(c.section, c.key, "error"));
    }
    EXPECT_EQ(snapshot.readInt("1", "Major", 0), 31);
    EXPECT_EQ(snapshot.readText("1", "Changes", ""), "Новое окно##Отчёт");
    // Read once: what the file says later is not what the snapshot holds.
    test::WriteFileBytes(path, "[Inf]\r\nCount=5\r\n");
    EXPECT_EQ(snapshot.readInt("Inf", "Count", 0), 2);
    EXPECT_FALSE(SettingsSnapshot(dir / "none.ini").loaded());
    EXPECT_EQ(SettingsSnapshot(dir / "none.ini").readText("Inf", "Count", "d"), "d");
}

TEST(Settings, AFailedWriteLeavesTheFileAsItWas) {
    test::TempDir dir;
    const auto path = dir / "sub" / "Config.ini";  // its folder does not exist
    SettingsFile ini(path);
    EXPECT_FALSE(ini.write(keys::kMainWidth, 1024));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A full disk: the settings dialog's block and a single key alike leave the file as it was, and
// the failure says which file and why.
TEST(Settings, AFullDiskLeavesEveryKeyAsItWas) {
    test::SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    SettingsFile ini(disk / "Config.ini");
    Settings before;
    before.autoread = true;
    before.cycle = 1;
    before.ofWeek = 3;
    before.time = 0.25;
    ASSERT_TRUE(SaveSettings(ini, before));
    ASSERT_TRUE(ini.write(keys::kMainWidth, 1024));
    const std::string bytes = test::ReadFileBytes(ini.path());
    disk.fill();

    Settings after = before;
    after.period = 4;
    after.ofWeek = 5;
    EXPECT_FALSE(SaveSettings(ini, after));
    EXPECT_EQ(ini.writeError().error, ENOSPC);
    EXPECT_EQ(FileErrorText(ini.writeError()),
              "Файл «" + ini.path().string() + "»: нет места на устройстве");
    EXPECT_FALSE(ini.write(keys::kMainHeight, 700));
    EXPECT_EQ(ini.writeError().error, ENOSPC);
    EXPECT_EQ(test::ReadFileBytes(ini.path()), bytes);
    EXPECT_EQ(LoadSettings(ini), before);
    EXPECT_EQ(ini.read(keys::kMainWidth), 1024);
}

// A Config.ini that is a symbolic link is no file of ours: the write puts a file in the link's
// place, and the file the link named is neither read nor changed.
TEST(Settings, ALinkInTheFilesPlaceIsReplacedAndWhatItNamedStaysUntouched) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "home");
    const auto outside = dir / "outside.ini";
    const std::string theirs = "[Fuel]\r\nUp=99\r\n";
    test::WriteFileBytes(outside, theirs);
    std::filesystem::create_symlink(outside, dir / "home" / "Config.ini");
    SettingsFile ini(dir / "home" / "Config.ini");
    EXPECT_TRUE(ini.write(keys::kMainWidth, 1024));
    EXPECT_EQ(test::ReadFileBytes(outside), theirs);
    EXPECT_FALSE(std::filesystem::is_symlink(ini.path()));
    EXPECT_EQ(ini.read(keys::kMainWidth), 1024);
    EXPECT_EQ(ini.readInt("Fuel", "Up", 15), 15);
}

// A Config.ini that is a folder, or far too large to be one of ours, is not read (the INI reader
// would ask for a buffer of the folder's size): every key gives its default and nothing is written.
TEST(Settings, WhatIsNoSettingsFileIsNotRead) {
    test::TempDir dir;
    const auto folder = dir / "Config.ini";
    std::filesystem::create_directory(folder);
    SettingsFile ini(folder);
    EXPECT_EQ(ini.read(keys::kMainWidth), 800);
    EXPECT_FALSE(ini.write(keys::kMainWidth, 1024));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    SettingsSnapshot snapshot(folder);
    EXPECT_FALSE(snapshot.loaded());

    const auto huge = dir / "Huge.ini";
    test::WriteFileBytes(huge, "[MainForm]\r\nWidth=1024\r\n");
    ASSERT_EQ(SettingsFile(huge).read(keys::kMainWidth), 1024);
    std::filesystem::resize_file(huge, (16u << 20) + 1);
    EXPECT_EQ(SettingsFile(huge).read(keys::kMainWidth), 800);
}

// Every key read parses the whole file: a settings file of megabytes made each command take
// seconds. Above a settings file's sane size nothing is read, the user is told why, and no write
// rewrites the file from a read cut short: its settings stay as they are on disk.
TEST(Settings, AFileAboveTheBoundIsNeitherReadNorRewrittenAndIsSaidSo) {
    test::TempDir dir;
    const auto file = dir / "Config.ini";
    // Real keys, then a comment that makes the file too large: a read cut at the bound would
    // still find the keys, and a write after it would lose the rest.
    std::string bytes = "[MainForm]\r\nWidth=1024\r\n;" + std::string(kMaxSettingsBytes, 'x') +
                        "\r\n[Print]\r\nLeftIdent=25\r\n";
    test::WriteFileBytes(file, bytes);
    ASSERT_GT(bytes.size(), kMaxSettingsBytes);
    ASSERT_LT(bytes.size(), 1u << 20);
    SettingsFile ini(file);
    EXPECT_EQ(ini.read(keys::kMainWidth), 800);
    EXPECT_EQ(ini.read(keys::kPrintLeftIdent), 10);
    EXPECT_FALSE(ini.write(keys::kMainWidth, 640));
    EXPECT_EQ(ini.writeError().error, EFBIG);
    EXPECT_EQ(test::ReadFileBytes(file), bytes);
    EXPECT_EQ(SettingsFileProblem(file),
              "Файл настроек «" + file.string() +
                  "» слишком велик (257 КБ, допускается не более 256 КБ) и не прочитан: действуют "
                  "настройки по умолчанию, изменения настроек не сохраняются. Уменьшите файл или "
                  "удалите его");

    // A file of a settings file's size is read and written as ever, and nothing is said of it.
    test::WriteFileBytes(file, "[MainForm]\r\nWidth=1024\r\n");
    EXPECT_EQ(SettingsFileProblem(file), "");
    EXPECT_EQ(SettingsFileProblem(dir / "missing.ini"), "");
    EXPECT_EQ(ini.read(keys::kMainWidth), 1024);
    EXPECT_TRUE(ini.write(keys::kMainWidth, 640));
    EXPECT_EQ(ini.read(keys::kMainWidth), 640);
}

// A file just below the bound is read; written again it would come out above it (the writer puts
// blanks around every "=" and ends lines with CR LF) and never be read again: the write is refused
// and the file stays as it was, every key still in force.
TEST(Settings, NothingIsWrittenThatWouldNotBeReadBack) {
    test::TempDir dir;
    const auto file = dir / "Config.ini";
    std::string bytes = "[MainForm]\nWidth=1024\n[Notes]\n";
    for (int i = 0; bytes.size() < kMaxSettingsBytes - 1024; ++i)
        bytes += "n" + std::to_string(i) + "=1\n";
    test::WriteFileBytes(file, bytes);
    SettingsFile ini(file);
    ASSERT_EQ(ini.read(keys::kMainWidth), 1024);
    EXPECT_FALSE(ini.write(keys::kMainWidth, 640));
    EXPECT_EQ(ini.writeError().error, EFBIG);
    EXPECT_EQ(FileErrorText(ini.writeError()), "Файл «" + file.string() + "»: файл слишком велик");
    EXPECT_EQ(test::ReadFileBytes(file), bytes);
    EXPECT_EQ(ini.read(keys::kMainWidth), 1024);
    EXPECT_EQ(SettingsFileProblem(file), "");
}

}  // namespace
}  // namespace tv::core
