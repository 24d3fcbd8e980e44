// tankview-cli backup, restore and import on a demo folder read from the simulated reader.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/datetime.h"
#include "store/paths.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/temp_dir.h"
#include "support/wait_for_path.h"

namespace tv::test {
namespace {

namespace fs = std::filesystem;

// Result of one child run; status stays -1 when the spawn fails or the child ends without a normal
// exit (for instance on a signal), and out and err hold what it wrote to its captured stdout and
// stderr files.
struct Output {
    int status = -1;
    std::string out, err;
};

// Fixture that runs the CLI and simulator binaries as child processes; io holds the capture files,
// work holds the fleet config, the link and the program folders, and TearDown stops a simulator
// started by startSimulator.
class ExchangePrograms : public ::testing::Test {
  protected:
    // Spawns args[0] as a path (posix_spawn does no PATH search) with stdin from /dev/null and
    // stdout/stderr truncated into io/out and io/err, so each Output holds only this run's text;
    // it blocks until the child exits.
    Output run(std::vector<std::string> args) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, (io / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, (io / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        // The argv pointers point into the by-value args, which outlive the spawn call.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        int wstatus = 0;
        if (rc == 0) waitpid(pid, &wstatus, 0);
        // WEXITSTATUS is read only after WIFEXITED, so a child killed by a signal reports -1
        // rather than a meaningless code.
        return {rc == 0 && WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1,
                ReadFileBytes(io / "out"), ReadFileBytes(io / "err")};
    }
    Output cli(const fs::path& home, std::vector<std::string> args) {
        // Puts the CLI binary and --home first so every command acts on the given program folder.
        args.insert(args.begin(), {TANKVIEW_CLI, "--home", home.string()});
        return run(args);
    }
    // A program folder with the simulator's bus.
    void makeFolder(const fs::path& home) {
        ASSERT_EQ(cli(home, {"init"}).status, 0);
        // Adds the first object from the config that the simulator wrote into fleet, so the folder
        // knows the simulator's bus.
        ASSERT_EQ(cli(home, {"object", "add", (fleet / "object-01.json").string()}).status, 0);
    }
    void startSimulator() {
        std::vector<std::string> args = {TANKVIEW_SIM, "--link", link.string()};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // Only stdout is silenced; the simulator's stderr still reaches the test log.
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        // The pid goes into sim so TearDown can stop this child even when a later assertion fails.
        ASSERT_EQ(posix_spawn(&sim, argv[0], &files, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&files);
        // Readers open the link, so the test waits for the simulator to create it before going on.
        ASSERT_TRUE(WaitForPath(link));
    }
    void TearDown() override {
        if (sim > 0) {
            // SIGTERM and then waitpid, so the simulator is reaped and does not outlive the test.
            kill(sim, SIGTERM);
            waitpid(sim, nullptr, 0);
        }
    }
    std::string report(const fs::path& home) {
        const Output r =
            cli(home, {"report", "--object", "1", "--from", from, "--to", to, "--format", "json"});
        // A failed report turns into a "failed: " string with stderr, which never equals a real
        // report and shows the cause in assertion messages.
        return r.status == 0 ? r.out : "failed: " + r.err;
    }
    // Returns -1 when the file cannot be opened as an existing database; otherwise the first
    // column of the last row the query yields.
    static int64_t count(const fs::path& file, const std::string& sql) {
        store::Connection db;
        int64_t n = -1;
        if (db.open(file, store::OpenMode::kExisting) == SQLITE_OK)
            db.forEachRow(sql, [&](const store::Statement& st) { n = st.columnInt(0); });
        return n;
    }

    TempDir io, work;
    fs::path fleet = work / "fleet", link = work / "reader";
    pid_t sim = -1;
    // Computed once per fixture, so every report in a test uses the same window and before/after
    // comparisons are not shifted by the clock.
    const std::string from = core::FormatDateTime(core::Now() - 7);
    const std::string to = core::FormatDateTime(core::Now() + 1);
};

TEST_F(ExchangePrograms, ADemoFolderRestoredFromItsBackupReportsTheSame) {
    ASSERT_EQ(run({TANKVIEW_SIM, "--write-config", fleet.string()}).status, 0);
    const fs::path home = work / "demo";
    makeFolder(home);
    startSimulator();
    ASSERT_EQ(cli(home, {"read", "--object", "1", "--port", link.string()}).status, 0);
    const std::string before = report(home);
    // rfind with position 0 only matches at the start, so this checks that report did not return
    // its "failed" prefix.
    ASSERT_EQ(before.rfind("failed", 0), std::string::npos) << before;

    ASSERT_EQ(cli(home, {"backup", "create", "b1"}).status, 0);
    EXPECT_EQ(cli(home, {"backup", "list"}).out, "b1\n");
    // A second backup under an existing name must be refused with status 1.
    EXPECT_EQ(cli(home, {"backup", "create", "b1"}).status, 1);
    EXPECT_EQ(cli(home, {"backup", "create", "a/b"}).status, 1);
    // A name no line of Restore.pending could hold, and one too long for the hidden folder.
    const Output newline = cli(home, {"backup", "create", "nl\nname"});
    EXPECT_EQ(newline.status, 1);
    EXPECT_NE(newline.err.find("Имя не может содержать управляющих символов"), std::string::npos)
        << newline.err;
    const Output overlong = cli(home, {"backup", "create", std::string(250, 'a')});
    EXPECT_EQ(overlong.status, 1);
    EXPECT_NE(overlong.err.find("Имя слишком длинное"), std::string::npos) << overlong.err;
    EXPECT_EQ(cli(home, {"backup", "list"}).out, "b1\n");
    // Deleting the sensor files must change the report, so the later equality proves that the
    // restore brought the data back.
    for (const auto& e : fs::directory_iterator(store::DataPaths{home}.sensors()))
        fs::remove(e.path());
    EXPECT_NE(report(home), before);

    // --yes is passed because stdin is /dev/null and the command cannot be answered interactively.
    const Output restored = cli(home, {"--yes", "backup", "restore", "b1"});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "Данные восстановлены из резервной копии ''b1''\n");
    EXPECT_EQ(report(home), before);
    EXPECT_EQ(cli(home, {"--yes", "backup", "delete", "b1"}).status, 0);
    EXPECT_EQ(cli(home, {"backup", "list"}).out, "");

    // The journal tells what happened, filtered as the viewer filters it.
    const Output journal = cli(home, {"journal", "--type", "5"});
    EXPECT_EQ(journal.status, 0) << journal.err;
    EXPECT_NE(journal.out.find("Данные восстановлены из резервной копии"), std::string::npos);
}

TEST_F(ExchangePrograms, ImportedRecordsAreNotStoredTwiceByTheNextReading) {
    ASSERT_EQ(run({TANKVIEW_SIM, "--write-config", fleet.string()}).status, 0);
    std::ifstream in(fleet / "object-01.json");
    const auto doc = nlohmann::json::parse(in);
    // The first sensor's data code and serial from the simulator's config locate the same sensor
    // file in both folders.
    const int code = doc["sensors"][0]["data_code"];
    const uint32_t serial = doc["sensors"][0]["serial"];
    const fs::path laptop = work / "laptop", office = work / "office";
    makeFolder(laptop);
    makeFolder(office);
    startSimulator();
    // Read on the laptop; the office imports the laptop's file of the sensor.
    ASSERT_EQ(cli(laptop, {"read", "--object", "1", "--port", link.string()}).status, 0);
    const fs::path copy = work / "copy.db";
    fs::copy_file(store::SensorFilePath(store::DataPaths{laptop}, code, serial), copy);
    const fs::path mine = store::SensorFilePath(store::DataPaths{office}, code, serial);
    // Only the first archive table of this data code is counted and checked.
    const std::string table = std::string(core::ArchiveTableName(core::ArchiveTables(code)[0]));
    const int64_t copied = count(copy, "SELECT COUNT(*) FROM " + table + ";");
    ASSERT_GT(copied, 0);

    Output r = cli(office, {"--yes", "import", "--sensor", std::to_string(serial), copy.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("успешно"), std::string::npos) << r.out;
    EXPECT_EQ(count(mine, "SELECT COUNT(*) FROM " + table + ";"), copied);
    // Importing the same file again must find nothing new.
    r = cli(office, {"--yes", "import", "--sensor", std::to_string(serial), copy.string()});
    EXPECT_NE(r.out.find("Нет данных для импорта."), std::string::npos) << r.out;
    // The laptop's archive state stays behind: nothing ties it to the sensor's ring.
    EXPECT_GT(count(copy, "SELECT COUNT(*) FROM ArcStatus;"), 0);
    EXPECT_EQ(count(mine, "SELECT COUNT(*) FROM ArcStatus;"), 0);

    // The office's reading reads the sensor's rings as a first reading does and stores only what
    // was not imported: no record is there twice and none came before the last imported.
    const std::string last = [&] {
        store::Connection db;
        std::string dati;
        db.open(copy, store::OpenMode::kExisting);
        db.forEachRow("SELECT MAX(Dati) FROM " + table + ";",
                      [&](const store::Statement& st) { dati = st.columnText(0); });
        return dati;
    }();
    ASSERT_EQ(cli(office, {"read", "--object", "1", "--port", link.string()}).status, 0);
    // If the reading stored anything at or before the last imported time, this count would exceed
    // copied.
    EXPECT_EQ(count(mine, "SELECT COUNT(*) FROM " + table + " WHERE Dati <= '" + last + "';"),
              copied);
    // Counts Dati values that occur more than once; any duplicate from import plus reading makes
    // it nonzero.
    EXPECT_EQ(count(mine, "SELECT COUNT(*) FROM (SELECT Dati FROM " + table +
                              " GROUP BY Dati HAVING COUNT(*) > 1);"),
              0);
}

}  // namespace
}  // namespace tv::test
