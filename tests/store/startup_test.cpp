#include "store/startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>

#include "object_fixture.h"
#include "store/backup.h"
#include "store/header_vfs.h"
#include "store/main_db.h"
#include "store/objects.h"
#include "store/paths.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"
#include "support/in_english.h"

namespace tv::store {
namespace {

namespace fs = std::filesystem;
using core::PromptAnswer;
using Answers = std::deque<PromptAnswer>;
constexpr PromptAnswer kYes = PromptAnswer::kYes;
constexpr PromptAnswer kNo = PromptAnswer::kNo;

// Every regular file below the folder with its bytes; the lock file of the running copy aside.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.path().filename() == core::InstanceLock::kFileName) continue;
        files[fs::relative(e.path(), folder).string()] = test::ReadFileBytes(e.path());
    }
    return files;
}

// The messages of the queued journal lines; every start-up entry is information for no object.
std::vector<std::string> JournalMessages(const core::Journal& journal) {
    std::vector<std::string> out;
    const std::regex line(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d;5;0;0;([^]*))");
    for (const std::string& l : journal.queued()) {
        std::smatch m;
        if (std::regex_match(l, m, line))
            out.push_back(m[1]);
        else
            out.push_back("unexpected line: " + l);
    }
    return out;
}

void Exec(const fs::path& base, const std::string& sql) {
    Connection db;
    ASSERT_EQ(db.open(base, OpenMode::kExisting), SQLITE_OK);
    ASSERT_EQ(db.exec(sql), SQLITE_OK) << sql;
}

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        home = dir.path() / "home";
        paths.programFolder = home;
        options = {home, dir.path() / "tankview"};
    }

    // A main database of the current schema that says it is of `version` (each upgrade step
    // looks before it changes anything, so a current schema upgrades cleanly from any version).
    void writeDatabase(int version) {
        fs::create_directories(paths.data());
        ASSERT_EQ(CreateMainDatabase(paths.mainDatabase()), store::CreateDatabaseResult::kOk);
        if (version == 0)
            Exec(paths.mainDatabase(), "DELETE FROM BaseInfo;");
        else
            Exec(paths.mainDatabase(),
                 "UPDATE BaseInfo SET Version=" + std::to_string(version) + ";");
    }

    StartupResult run(test::ScriptedPrompt& prompt) {
        return StartUp(options, prompt, journal, lock);
    }

    test::TempDir dir;
    fs::path home;
    DataPaths paths;
    StartupOptions options;
    core::Journal journal;
    core::InstanceLock lock;
};

TEST_F(Startup, FreshFolderGetsItsFoldersAndACurrentDatabaseWithoutAWord) {
    test::ScriptedPrompt prompt;
    ASSERT_EQ(run(prompt), StartupResult::kReady);
    for (const char* folder : {"Data", "Data/Backup", "Help", "Tmp", "Data/Sensors", "Logs"})
        EXPECT_TRUE(fs::is_directory(home / folder)) << folder;
    EXPECT_EQ(ReadDatabaseVersion(paths.mainDatabase()), kDatabaseVersion);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_TRUE(journal.queued().empty());
    EXPECT_EQ(lock.state(), core::InstanceLock::State::kAcquired);
}

TEST_F(Startup, TmpIsEmptiedButKeptAndTheUpdateLeftoverGoes) {
    fs::create_directories(home / "Tmp" / "nested" / "deeper");
    test::WriteFileBytes(home / "Tmp" / "restart.sh", "#!/bin/sh\n");
    test::WriteFileBytes(home / "Tmp" / "nested" / "deeper" / "update.bin", "x");
    test::WriteFileBytes(options.executable.string() + ".bak", "old program");
    test::WriteFileBytes(home / "Config.ini", "[Options]\nPeriod=2\n");
    test::ScriptedPrompt prompt;
    ASSERT_EQ(run(prompt), StartupResult::kReady);
    EXPECT_TRUE(fs::is_directory(home / "Tmp"));
    EXPECT_TRUE(fs::is_empty(home / "Tmp"));
    EXPECT_FALSE(fs::exists(options.executable.string() + ".bak"));
    EXPECT_EQ(test::ReadFileBytes(home / "Config.ini"), "[Options]\nPeriod=2\n");
}

// A link named Tmp (anyone who can write into a shared program folder can put one there) leaves
// the folder it names as it was; the start says why Tmp was not emptied.
TEST_F(Startup, ALinkInPlaceOfTmpIsNeverFollowed) {
    const fs::path elsewhere = dir.path() / "someone's files";
    fs::create_directories(elsewhere / "photos");
    test::WriteFileBytes(elsewhere / "thesis.odt", "years of work");
    test::WriteFileBytes(elsewhere / "photos" / "a.jpg", "jpeg");
    fs::create_directories(home);
    fs::create_directory_symlink(elsewhere, home / "Tmp");
    test::ScriptedPrompt prompt;
    ASSERT_EQ(run(prompt), StartupResult::kReady);
    EXPECT_EQ(test::ReadFileBytes(elsewhere / "thesis.odt"), "years of work");
    EXPECT_EQ(test::ReadFileBytes(elsewhere / "photos" / "a.jpg"), "jpeg");
    EXPECT_TRUE(fs::is_symlink(home / "Tmp"));
    const std::vector<std::string> messages = JournalMessages(journal);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find((home / "Tmp").string()), std::string::npos) << messages[0];
}

TEST_F(Startup, ASensorFileLeftSetAsideByAKilledEditGoesBack) {
    writeDatabase(kDatabaseVersion);
    fs::create_directories(paths.sensors());
    const fs::path file = SensorFilePath(paths, 15, 400501);
    ASSERT_EQ(CreateSensorDatabase(file, 15, 400501, {}), store::SensorFileResult::kOk);
    fs::rename(file, file.string() + ".replaced");
    test::ScriptedPrompt prompt;
    ASSERT_EQ(run(prompt), StartupResult::kReady);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + ".replaced"));
}

TEST_F(Startup, ARestoreLeftHalfDoneIsFinishedFromItsBackup) {
    writeDatabase(kDatabaseVersion);
    fs::create_directories(paths.sensors());
    // The backup holds an object; the live data were half replaced when the program was killed:
    // the main database still the old one, the sensor folder emptied but for a stray file.
    const fs::path backup = paths.backups() / "b1";
    fs::create_directories(backup / "Sensors");
    ASSERT_EQ(CreateMainDatabase(backup / "Base.db"), store::CreateDatabaseResult::kOk);
    Exec(backup / "Base.db", "INSERT INTO Objects (ID, Name, Chan) VALUES (1, 'Bus', 1);");
    ASSERT_EQ(CreateSensorDatabase(backup / "Sensors" / "FS100101.db", 15, 100101, {}),
              store::SensorFileResult::kOk);
    test::WriteFileBytes(paths.sensors() / "FS100102.db-journal", "half");
    ASSERT_TRUE(WriteRestoreMarker(paths, "b1"));

    test::ScriptedPrompt prompt;
    ASSERT_EQ(run(prompt), StartupResult::kReady);
    ObjectList list;
    ASSERT_EQ(LoadObjects(paths, list), store::ObjectsResult::kOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, "Bus");
    EXPECT_TRUE(fs::exists(paths.sensors() / "FS100101.db"));
    EXPECT_FALSE(fs::exists(paths.sensors() / "FS100102.db-journal"));
    EXPECT_FALSE(fs::exists(RestoreMarker(paths)));
}

// A restore killed after it had set the live data aside, whose backup can no longer give the data
// back: the start puts the safety copies back (Tmp, which it empties, holds none of them) and says
// so in the journal. A marker whose name holds a newline names no backup, not the one its first
// line names.
TEST_F(Startup, ARestoreThatCannotBeFinishedIsRolledBackFromItsSafetyCopies) {
    const std::string rolledBack =
        "Прерванное восстановление данных не удалось завершить. Данные "
        "возвращены в состояние до восстановления";
    const struct {
        const char* marker;
        std::function<void(const fs::path& backups)> spoil;
    } cases[] = {
        {"gone", [](const fs::path&) {}},
        {"broken",
         [](const fs::path& backups) {
             test::WriteFileBytes(backups / "broken" / "Base.db", "not a database");
         }},
        {"nl\nname", [](const fs::path&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        fs::remove_all(home);
        core::Journal fresh;
        writeDatabase(kDatabaseVersion);
        fs::create_directories(paths.sensors());
        fs::create_directories(home / "Tmp");
        // The safety copies: the data before the restore, an object and one sensor file.
        const fs::path safety = RestoreSafetyFolder(paths);
        fs::create_directories(safety / "Sensors");
        ASSERT_EQ(CreateMainDatabase(safety / "Base.db"), store::CreateDatabaseResult::kOk);
        Exec(safety / "Base.db", "INSERT INTO Objects (ID, Name, Chan) VALUES (1, 'Bus', 1);");
        ASSERT_EQ(CreateSensorDatabase(safety / "Sensors" / "FS100101.db", 15, 100101, {}),
                  store::SensorFileResult::kOk);
        // The backups "broken" and "nl" are whole when the restore starts; the live data are half
        // the backup's when it is killed.
        for (const char* name : {"broken", "nl"}) {
            fs::create_directories(paths.backups() / name / "Sensors");
            ASSERT_EQ(CreateMainDatabase(paths.backups() / name / "Base.db"),
                      store::CreateDatabaseResult::kOk);
            Exec(paths.backups() / name / "Base.db",
                 "INSERT INTO Objects (ID, Name, Chan) VALUES (2, 'Truck', 1);");
        }
        ASSERT_EQ(CreateSensorDatabase(paths.sensors() / "FS100102.db", 15, 100102, {}),
                  store::SensorFileResult::kOk);
        ASSERT_TRUE(WriteRestoreMarker(paths, c.marker));
        c.spoil(paths.backups());

        test::ScriptedPrompt prompt;
        ASSERT_EQ(StartUp(options, prompt, fresh, lock), StartupResult::kReady);
        lock.release();
        ObjectList list;
        ASSERT_EQ(LoadObjects(paths, list), store::ObjectsResult::kOk);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].Name, "Bus");
        EXPECT_TRUE(fs::exists(paths.sensors() / "FS100101.db"));
        EXPECT_FALSE(fs::exists(paths.sensors() / "FS100102.db"));
        EXPECT_FALSE(fs::exists(RestoreMarker(paths)));
        EXPECT_FALSE(fs::exists(safety));
        EXPECT_EQ(JournalMessages(fresh), std::vector<std::string>{rolledBack});
        EXPECT_TRUE(fs::is_empty(home / "Tmp"));
    }
}

// The marker is read whole: a name with a control character is refused, never cut at it.
TEST(RestoreMarkerFile, ANameIsReadWholeOrNotAtAll) {
    test::TempDir dir;
    const DataPaths paths{dir.path()};
    fs::create_directories(paths.data());
    EXPECT_EQ(ReadRestoreMarker(paths), std::nullopt);
    for (const std::string name : {"b1", "Копия 1", "with space "}) {
        ASSERT_TRUE(WriteRestoreMarker(paths, name));
        EXPECT_EQ(ReadRestoreMarker(paths), name);
    }
    for (const std::string& name :
         std::vector<std::string>{"nl\nname", "cr\rname", "nl\n", std::string("nul\0x", 5), ""}) {
        ASSERT_TRUE(WriteRestoreMarker(paths, name));
        EXPECT_EQ(ReadRestoreMarker(paths), std::nullopt) << name;
    }
}

TEST_F(Startup, SecondCopyEndsSilentlyAndDisturbsNothing) {
    writeDatabase(3);  // an old database would otherwise bring a question
    fs::create_directories(home / "Tmp");
    test::WriteFileBytes(home / "Tmp" / "download.part", "half an update");
    test::WriteFileBytes(options.executable.string() + ".bak", "old program");
    core::InstanceLock first;
    ASSERT_EQ(first.acquire(home), core::InstanceLock::State::kAcquired);
    const auto before = FilesBelow(home);

    test::ScriptedPrompt prompt;
    EXPECT_EQ(run(prompt), StartupResult::kSecondCopy);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_TRUE(journal.queued().empty());
    EXPECT_EQ(FilesBelow(home), before);
    EXPECT_TRUE(fs::exists(options.executable.string() + ".bak"));
    EXPECT_FALSE(fs::exists(home / "Logs"));

    // Once the first copy has gone, the next start is the running copy.
    first.release();
    test::ScriptedPrompt later({kNo});
    EXPECT_EQ(run(later), StartupResult::kEnded);
    EXPECT_EQ(lock.state(), core::InstanceLock::State::kAcquired);
}

// A lock that cannot be taken is no lock: the run ends with the reason, and touches nothing of the
// folder (nor of what a link in the lock's place names), as a second copy would not.
TEST_F(Startup, ALockThatCannotBeTakenEndsTheRun) {
    const fs::path outside = dir / "outside";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> put;
        const char* reason;
    } cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "это папка"},
        {"a link", [&](const fs::path& p) { fs::create_symlink(outside, p); },
         "слишком много символических ссылок"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home);
        writeDatabase(kDatabaseVersion);
        test::WriteFileBytes(outside, "someone else's");
        const fs::path lockFile = home / core::InstanceLock::kFileName;
        c.put(lockFile);
        const auto before = FilesBelow(home);
        core::Journal fresh;
        test::ScriptedPrompt prompt;
        EXPECT_EQ(StartUp(options, prompt, fresh, lock), StartupResult::kEnded);
        EXPECT_EQ(lock.state(), core::InstanceLock::State::kNoFile);
        EXPECT_EQ(prompt.lines(), std::vector<std::string>{
                                      "Ошибка|Невозможно занять папку программы " + home.string() +
                                      ": файл блокировки " + lockFile.string() + " недоступен (" +
                                      c.reason + "). Приложение будет закрыто"});
        EXPECT_TRUE(fresh.queued().empty());
        EXPECT_EQ(FilesBelow(home), before);
        EXPECT_FALSE(fs::exists(home / "Logs"));
        EXPECT_EQ(test::ReadFileBytes(outside), "someone else's");
    }
}

constexpr const char* kOldQuestion =
    "?Внимание!|База данных устарела. Будет произведено обновление базы данных.\nРезервная копия "
    "будет создана автоматически.\nПродолжить?";

TEST_F(Startup, EveryDatabaseVersionGetsItsAnswer) {
    const std::string v0 =
        "База данных версии 0 не совместима с текущей версией программы.\nУдалите базу данных или "
        "перенесите исполняемый файл программы в другую директорию.\nНовая база данных будет "
        "создана автоматически.";
    const std::string v8 =
        "База данных версии 8 не поддерживается текущей версией программы.\nОбновите программу.";
    struct Case {
        const char* name;
        int version;  // -1: not a database at all
        Answers answers;
        StartupResult result;
        std::vector<std::string> shown;
        std::vector<std::string> journaled;
        int versionAfter;  // -1: the files must be exactly as before
        bool backup;
    } cases[] = {
        {"current", 7, {}, StartupResult::kReady, {}, {}, -1, false},
        {"version 0", 0, {}, StartupResult::kEnded, {"Внимание|" + v0}, {v0}, -1, false},
        {"version 8", 8, {}, StartupResult::kEnded, {"Внимание|" + v8}, {v8}, -1, false},
        {"old, refused", 3, {kNo}, StartupResult::kEnded, {kOldQuestion}, {}, -1, false},
        {"old, upgraded", 3, {kYes}, StartupResult::kReady, {kOldQuestion}, {}, 7, true},
        {"oldest, upgraded", 1, {kYes}, StartupResult::kReady, {kOldQuestion}, {}, 7, true},
        {"not a database",
         -1,
         {},
         StartupResult::kEnded,
         {"Внимание|Невозможно открыть базу данных"},
         {"Невозможно открыть базу данных"},
         -1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home);
        core::Journal fresh;
        if (c.version >= 0) {
            writeDatabase(c.version);
        } else {
            fs::create_directories(paths.data());
            test::WriteFileBytes(paths.mainDatabase(),
                                 "Fleet list, version 2\nКамаз;1;100101\nПАЗ;2;100102\n");
        }
        const auto before = FilesBelow(home);
        test::ScriptedPrompt prompt(c.answers);
        EXPECT_EQ(StartUp(options, prompt, fresh, lock), c.result);
        lock.release();
        EXPECT_EQ(prompt.lines(), c.shown);
        EXPECT_TRUE(prompt.allAnswered());
        EXPECT_EQ(JournalMessages(fresh), c.journaled);
        if (c.versionAfter < 0)
            EXPECT_EQ(FilesBelow(home), before);
        else
            EXPECT_EQ(ReadDatabaseVersion(paths.mainDatabase()), c.versionAfter);

        std::vector<fs::path> backups;
        for (const auto& e : fs::directory_iterator(paths.backups())) backups.push_back(e.path());
        ASSERT_EQ(backups.size(), c.backup ? 1u : 0u);
        if (c.backup) {
            EXPECT_TRUE(std::regex_match(backups[0].filename().string(),
                                         std::regex(R"(Backup_\d\d_\d\d_\d{4}_\d\d_\d\d_\d\d)")));
            // The backup holds the database as it was before the upgrade.
            EXPECT_EQ(ReadDatabaseVersion(backups[0] / "Base.db"), c.version);
        }
    }
}

// A main database of version 7 made before the rules of finding refuellings and drains were a
// choice has no ObjFuelRules. It opens as it is, without a question; its objects have the default
// rules, and the first that takes the earlier ones brings the table along, the version staying 7
// and ObjConfig as it was, so that the Windows program still opens the file.
TEST_F(Startup, AVersionSevenDatabaseWithoutTheRulesTableOpensAndTakesTheRules) {
    writeDatabase(7);
    Exec(paths.mainDatabase(), "DROP TRIGGER ObjFuelRulesOfDeletedObject;");
    Exec(paths.mainDatabase(), "DROP TABLE ObjFuelRules;");
    const std::string before = test::ReadFileBytes(paths.mainDatabase());
    const auto schema = test::Schema(paths.mainDatabase());
    test::ScriptedPrompt prompt;
    ASSERT_EQ(run(prompt), StartupResult::kReady);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(test::ReadFileBytes(paths.mainDatabase()), before);

    ObjectList list;
    ASSERT_EQ(AddObject(paths, list, test::FuelTruck()), store::AddObjectResult::kOk);
    ObjectDraft d;
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
    EXPECT_EQ(d.thresholds.FuelEvents, "");
    EXPECT_EQ(test::Schema(paths.mainDatabase()), schema);

    d.changed = {};
    d.changed.thresholds = true;
    d.thresholds.FuelEvents = "classic";
    ASSERT_EQ(EditObject(paths, list[0], {}, d), store::EditObjectResult::kOk);
    auto now = test::Schema(paths.mainDatabase());
    EXPECT_EQ(now["ObjFuelRules"], "ObjID INT UNSIGNED, Rules VARCHAR(20)");
    now.erase("ObjFuelRules");
    EXPECT_EQ(now, schema);
    EXPECT_EQ(ReadDatabaseVersion(paths.mainDatabase()), 7);
    EXPECT_EQ(test::Rows(paths.mainDatabase(), "SELECT * FROM ObjFuelRules;"), "1|'classic'\n");
    ASSERT_EQ(LoadObjectForEditor(paths, list[0], d), store::ObjectsResult::kOk);
    EXPECT_EQ(d.thresholds.FuelEvents, "classic");

    // The trigger came along: the object's delete takes its row, as the Windows program's would.
    Exec(paths.mainDatabase(), "DELETE FROM Objects;");
    EXPECT_EQ(test::Rows(paths.mainDatabase(), "SELECT * FROM ObjFuelRules;"), "");
}

TEST_F(Startup, CopyWithTheStandardHeaderIsRepairedAndOpens) {
    writeDatabase(7);
    std::string bytes = test::ReadFileBytes(paths.mainDatabase());
    bytes.replace(0, kSqliteHeader.size(), kSqliteHeader);
    test::WriteFileBytes(paths.mainDatabase(), bytes);
    ASSERT_EQ(ReadDatabaseVersion(paths.mainDatabase()), -1);

    test::ScriptedPrompt prompt;
    EXPECT_EQ(run(prompt), StartupResult::kReady);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(test::ReadFileBytes(paths.mainDatabase()).substr(0, 16), kFileHeader);
}

TEST_F(Startup, FailedBackupAsksWhetherToUpgradeWithoutOne) {
    const std::string backupQuestion =
        "?Внимание!|Произошла ошибка при создании резервной копии.\nПродолжить?";
    for (PromptAnswer answer : {kNo, kYes}) {
        SCOPED_TRACE(answer == kYes ? "yes" : "no");
        fs::remove_all(home);
        writeDatabase(3);
        // A sensor file that another connection holds exclusively cannot be copied.
        fs::create_directories(paths.sensors());
        Connection busy;
        ASSERT_EQ(busy.open(paths.sensors() / "FS000009.db"), SQLITE_OK);
        ASSERT_EQ(busy.exec("CREATE TABLE T (A INT);"), SQLITE_OK);
        ASSERT_EQ(busy.exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
        ASSERT_EQ(busy.exec("INSERT INTO T VALUES (1);"), SQLITE_OK);
        const std::string base = test::ReadFileBytes(paths.mainDatabase());

        core::Journal fresh;
        test::ScriptedPrompt prompt({kYes, answer});
        EXPECT_EQ(StartUp(options, prompt, fresh, lock),
                  answer == kYes ? StartupResult::kReady : StartupResult::kEnded);
        lock.release();
        EXPECT_EQ(prompt.lines(), (std::vector<std::string>{kOldQuestion, backupQuestion}));
        EXPECT_TRUE(JournalMessages(fresh).empty());
        if (answer == kYes)
            EXPECT_EQ(ReadDatabaseVersion(paths.mainDatabase()), 7);
        else
            EXPECT_EQ(test::ReadFileBytes(paths.mainDatabase()), base);
        busy.exec("ROLLBACK;");
    }
}

TEST_F(Startup, FailedUpgradeEndsTheRunWithTheDatabaseAsItWas) {
    writeDatabase(3);
    Exec(paths.mainDatabase(), "INSERT INTO Sensors (Serial, Type, ObjID) VALUES (5, 11, 1);");
    // The upgrade moves the sensor's archives into its file, which cannot be opened.
    fs::create_directories(paths.sensors() / "FS000005.db");
    const std::string base = test::ReadFileBytes(paths.mainDatabase());

    test::ScriptedPrompt prompt({kYes});
    EXPECT_EQ(run(prompt), StartupResult::kEnded);
    const std::string text = "Невозможно обновить базу данных. Приложение будет закрыто";
    EXPECT_EQ(prompt.lines(), (std::vector<std::string>{kOldQuestion, "Внимание|" + text}));
    EXPECT_EQ(JournalMessages(journal), std::vector<std::string>{text});
    EXPECT_EQ(test::ReadFileBytes(paths.mainDatabase()), base);
}

TEST_F(Startup, DatabaseThatCannotBeCreatedEndsTheRun) {
    // SQLite cannot write its rollback journal where a folder of that name stands.
    fs::create_directories(paths.data() / "Base.db-journal");
    test::ScriptedPrompt prompt;
    EXPECT_EQ(run(prompt), StartupResult::kEnded);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].caption, "Ошибка");
    EXPECT_TRUE(std::regex_match(
        prompt.shown[0].text, std::regex("Код ошибки: [1-9][0-9]*\\.\nПриложение будет закрыто")))
        << prompt.shown[0].text;
    EXPECT_EQ(JournalMessages(journal), std::vector<std::string>{prompt.shown[0].text});
    EXPECT_FALSE(fs::exists(paths.mainDatabase()));
}

TEST_F(Startup, FolderThatCannotBeCreatedEndsTheRun) {
    struct Case {
        const char* folder;
        bool journaled;  // not when it is the journal's own folder
    } cases[] = {{"Help", true}, {"Data", true}, {"Logs", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::remove_all(home);
        fs::create_directories(home);
        test::WriteFileBytes(home / c.folder, "a file where a folder belongs");
        core::Journal fresh;
        test::ScriptedPrompt prompt;
        EXPECT_EQ(StartUp(options, prompt, fresh, lock), StartupResult::kEnded);
        lock.release();
        const std::string text = "Невозможно создать папку " + (home / c.folder).string() + ".";
        EXPECT_EQ(prompt.lines(), std::vector<std::string>{"Ошибка|" + text});
        EXPECT_EQ(JournalMessages(fresh),
                  c.journaled ? std::vector<std::string>{text} : std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(paths.mainDatabase()));
    }
}

// In English the start-up's boxes are English, and so are the lines it journals.
TEST_F(Startup, InEnglishTheBoxesAndTheJournalSpeakEnglish) {
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    const std::string help = (home / "Help").string();
    struct Case {
        const char* name;
        int version;  // -1: a file stands where the Help folder belongs
        Answers answers;
        std::vector<std::string> shown;
        std::vector<std::string> journaled;
    } cases[] = {
        {"folder",
         -1,
         {},
         {"Error|Cannot create the folder " + help + "."},
         {"Cannot create the folder " + help + "."}},
        {"version 8",
         8,
         {},
         {"Attention|A version 8 database is not supported by this version of the program.\n"
          "Update the program."},
         {"A version 8 database is not supported by this version of the program.\n"
          "Update the program."}},
        {"old, refused",
         3,
         {kNo},
         {"?Attention!|The database is outdated and will be upgraded.\nA backup will be created "
          "automatically.\nContinue?"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home);
        fs::create_directories(home);
        if (c.version < 0)
            test::WriteFileBytes(home / "Help", "a file where a folder belongs");
        else
            writeDatabase(c.version);
        core::Journal fresh;
        test::ScriptedPrompt prompt(c.answers);
        EXPECT_EQ(StartUp(options, prompt, fresh, lock), StartupResult::kEnded);
        lock.release();
        EXPECT_EQ(prompt.lines(), c.shown);
        EXPECT_EQ(JournalMessages(fresh), c.journaled);
    }
}

TEST(UpgradeBackupName, DayMonthYearAndTimeJoinedByUnderscores) {
    const auto t = core::EncodeDateTime({2024, 3, 7, 9, 5, 4, 600});
    ASSERT_TRUE(t);
    EXPECT_EQ(UpgradeBackupName(*t), "Backup_07_03_2024_09_05_04");
}

}  // namespace
}  // namespace tv::store
