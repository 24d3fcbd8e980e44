// The programs as a user runs them: tankview-cli setting up program folders from documents,
// tankview-sim's fleet becoming a demo folder, and tankview starting and closing without a screen.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/codepage.h"
#include "core/datetime.h"
#include "core/program_folder.h"
#include "core/settings.h"
#include "core/translation.h"
#include "core/version.h"
#include "platform/crontab.h"
#include "store/main_db.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/cron_emulator.h"
#include "support/fake_crontab.h"
#include "support/small_filesystem.h"
#include "support/temp_dir.h"
#include "support/wait_for_path.h"

extern char** environ;

namespace tv::test {
namespace {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;  // exit code; -1 when it did not exit normally
    std::string out, err;
};

// The argument and environment arrays of a program to start: the environment is ours plus `env`,
// whose entries come first and so win.
struct ExecArrays {
    ExecArrays(const std::vector<std::string>& args, const std::vector<std::string>& env)
        : environment(env) {
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (char** e = environ; *e; ++e) environment.push_back(*e);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    std::vector<std::string> environment;
    std::vector<char*> argv, envp;
};

// Starts a program with its standard streams on files of `dir`, the environment plus `env`.
// Its standard output goes to `output` instead when one is given (/dev/full: a full disk).
pid_t Spawn(const std::vector<std::string>& args, const fs::path& dir, const std::string& input,
            const std::vector<std::string>& env = {}, const fs::path& output = {}) {
    WriteFileBytes(dir / "stdin", input);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, (dir / "stdin").c_str(), O_RDONLY, 0);
    const std::string out = (output.empty() ? dir / "stdout" : output).string();
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (dir / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ExecArrays exec(args, env);
    pid_t pid = -1;
    const int rc =
        posix_spawn(&pid, exec.argv[0], &files, nullptr, exec.argv.data(), exec.envp.data());
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : -1;
}

int ExitCode(int wstatus) {
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Exit codes of the child of RunAsOrdinaryUser when it could not become the program.
constexpr int kCannotDropRights = 120, kCannotExecute = 121;

class Programs : public ::testing::Test {
  protected:
    // Runs a program to its end.
    Finished run(const std::vector<std::string>& args, const std::string& input = "",
                 const std::vector<std::string>& env = {}, const fs::path& output = {}) {
        const pid_t pid = Spawn(args, io.path(), input, env, output);
        EXPECT_GT(pid, 0) << args[0];
        int wstatus = 0;
        if (pid > 0) waitpid(pid, &wstatus, 0);
        return {pid > 0 ? ExitCode(wstatus) : -1, ReadFileBytes(io / "stdout"),
                ReadFileBytes(io / "stderr")};
    }
    // Runs a program as a user without special rights: root opens any file whatever its mode, so
    // as root the program runs as "nobody" (`io` and the folders it writes must let it in).
    // The reason as the error text, with status -2, when that cannot be done on this machine.
    Finished runAsOrdinaryUser(const std::vector<std::string>& args,
                               const std::vector<std::string>& env = {}) {
        if (::geteuid() != 0) return run(args, "", env);
        // Everything the child needs is made before the fork.
        const std::string out = (io / "stdout").string(), err = (io / "stderr").string();
        ExecArrays exec(args, env);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const gid_t nogroup = 65534;
            if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(kCannotDropRights);
            const int in = ::open("/dev/null", O_RDONLY);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || o < 0 || e < 0) ::_exit(kCannotExecute);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
            ::_exit(kCannotExecute);
        }
        int wstatus = 0;
        if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) return {-2, "", "fork failed"};
        const int code = ExitCode(wstatus);
        if (code == kCannotDropRights) return {-2, "", "root here cannot become nobody"};
        if (code == kCannotExecute)
            return {-2, "", "nobody cannot run " + args[0] + " (a folder on its way is closed)"};
        return {code, ReadFileBytes(io / "stdout"), ReadFileBytes(io / "stderr")};
    }
    Finished cli(const fs::path& home, std::vector<std::string> args,
                 const std::string& input = "") {
        args.insert(args.begin(), {TANKVIEW_CLI, "--home", home.string()});
        return run(args, input);
    }
    fs::path document(const std::string& name, const std::string& json) {
        WriteFileBytes(work / name, json);
        return work / name;
    }
    static size_t filesIn(const fs::path& folder) {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
        return n;
    }
    // `tankview-cli read` with `args` against tankview-sim's demo fleet, started on `link` for it
    // and stopped after; status -1 with the simulator's complaint when it never offered its port.
    Finished readFromSimulator(const fs::path& home, const fs::path& link,
                               std::vector<std::string> args, std::vector<std::string> world = {}) {
        TempDir simIo;
        world.insert(world.begin(), {TANKVIEW_SIM, "--link", link.string()});
        const pid_t sim = Spawn(world, simIo.path(), "");
        if (sim <= 0) return {-1, "", "tankview-sim did not start"};
        Finished r{-1, "", ""};
        if (WaitForPath(link)) {
            args.insert(args.begin(), "read");
            args.insert(args.end(), {"--port", link.string()});
            r = cli(home, args);
        }
        kill(sim, SIGTERM);
        int wstatus = 0;
        waitpid(sim, &wstatus, 0);
        if (r.status == -1 && r.err.empty()) r.err = ReadFileBytes(simIo / "stderr");
        return r;
    }
    // tankview-sim's demo fleet written to `documents` and added to the folder `home` in the
    // order of its files, so that the object IDs are the vehicles' channels. The files; none when
    // a step failed, which the test's messages tell.
    std::vector<fs::path> addDemoFleet(const fs::path& home, const fs::path& documents) {
        const Finished written = run({TANKVIEW_SIM, "--write-config", documents.string()});
        EXPECT_EQ(written.status, 0) << written.err;
        if (written.status != 0) return {};
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(documents)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            const Finished added = cli(home, {"object", "add", f.string()});
            EXPECT_EQ(added.status, 0) << f << added.err;
            if (added.status != 0) return {};
        }
        return files;
    }

    TempDir io, work;
};

constexpr const char* kFuelTruck = R"({
  "name": "Бензовоз 'Ладога'", "channel": 4,
  "sensors": [
    {"data_code": 15, "serial": 300301, "password": 1234, "name": "Бак",
     "calibration": [{"raw": 0, "liter": 0.0}, {"raw": 1000, "liter": 61.5}, {"raw": 4095, "liter": 300.0}]},
    {"data_code": 13, "serial": 300302, "password": 1234, "name": "Бак 2",
     "calibration": [{"raw": 0, "liter": 0.0}, {"raw": 4095, "liter": 200.0}]},
    {"data_code": 51, "serial": 300303, "password": 99, "name": "Цистерна"}],
  "virtual_sensors": [{"id": 1, "name": "Оба бака", "type": 11, "members": [300301, 300302]}],
  "parameters": [
    {"serial": 300301, "parameter": 1, "alias": "Уровень", "color": "#1F77B4"},
    {"serial": 300303, "parameter": 1, "alias": "Температура", "color": "#D62728", "graph": false},
    {"virtual_sensor": 1, "id": 1, "parameter": 1, "operation": 1, "alias": "Сумма уровней топлива",
     "color": "#2CA02C"}],
  "reports": [{"rep_code": 2, "serial": 300301}, {"rep_code": 1, "serial": 300303},
              {"rep_code": 2, "virtual_parameter": 1}],
  "thresholds": {"up": 20, "down": 10, "rdown": 40, "fwindow": 5, "psg_int": 1,
                 "fuel_events": "classic"}
})";

TEST_F(Programs, FuelTruckCopiedFromOneFolderToAnotherIsTheSame) {
    const fs::path a = work / "a", b = work / "b";
    Finished r = cli(a, {"init"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = cli(a, {"object", "add", document("truck.json", kFuelTruck).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Добавлен объект 1: Бензовоз 'Ладога'\n");
    EXPECT_EQ(filesIn(a / "Data" / "Sensors"), 3u);

    const Finished shown = cli(a, {"object", "show", "1", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    ASSERT_EQ(cli(b, {"init"}).status, 0);
    r = cli(b, {"object", "add", document("copy.json", shown.out).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cli(b, {"object", "show", "1", "--json"}).out, shown.out);
    EXPECT_EQ(nlohmann::json::parse(shown.out)["thresholds"]["fuel_events"], "classic");
    r = cli(b, {"object", "show", "1"});
    EXPECT_NE(r.out.find("\n1 виртуальный датчик, 3 параметра графика, 3 отчёта\n"
                         "Заправки и сливы: классические правила"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("3 точки"), std::string::npos) << r.out;  // of the calibration table
    r = cli(b, {"object", "show", "1", "--lang", "en"});
    EXPECT_NE(r.out.find("\n1 virtual sensor, 3 chart parameters, 3 reports\n"
                         "Refuellings and drains: classic rules"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("3 points"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Бензовоз 'Ладога'"), std::string::npos) << r.out;
    // A settings template carries the numbers; the copy keeps the rules it was given.
    ASSERT_EQ(cli(b, {"object", "template", "1", "--save", (work / "t.aft").string()}).status, 0);
    ASSERT_EQ(cli(b, {"object", "template", "1", "--load", (work / "t.aft").string()}).status, 0);
    EXPECT_EQ(nlohmann::json::parse(cli(b, {"object", "show", "1", "--json"}).out)["thresholds"],
              nlohmann::json::parse(shown.out)["thresholds"]);

    r = cli(b, {"objects"});
    EXPECT_EQ(r.out,
              "ID  Канал  Последние данные  Название\n"
              "1   4      н/д               Бензовоз 'Ладога'\n");
    r = cli(b, {"objects", "--lang", "en"});
    EXPECT_EQ(r.out,
              "ID  Channel  Last data  Name\n"
              "1   4        n/a        Бензовоз 'Ладога'\n");
}

// No output the user names takes the place of the program's own data, whether named there
// directly or through a link: the command is refused with the file named, and every later command
// still opens its data.
TEST_F(Programs, NoOutputIsWrittenOverTheProgramsData) {
    const fs::path home = work / "home";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    ASSERT_EQ(cli(home, {"object", "add", document("truck.json", kFuelTruck).string()}).status, 0);
    const fs::path base = home / "Data" / "Base.db";
    const fs::path sensor = store::SensorFilePath(store::DataPaths{home}, 15, 300301);
    fs::create_symlink(base, work / "week.ods");
    const std::string from = core::FormatDateTime(core::Now() - 7);
    const std::string to = core::FormatDateTime(core::Now() + 1);
    const std::string baseBytes = ReadFileBytes(base), sensorBytes = ReadFileBytes(sensor);
    struct Case {
        std::vector<std::string> args;
        fs::path named;
        int status;
    };
    const Case cases[] = {
        {{"export", "--fleet", "--from", from, "--to", to, "--format", "xlsx", "--output",
          base.string()},
         base,
         21},
        {{"export", "--fleet", "--from", from, "--to", to, "--format", "ods", "--output",
          (work / "week.ods").string()},
         work / "week.ods",
         21},
        {{"object", "template", "1", "--save", sensor.string()}, sensor, 1},
        {{"object", "calibration", "1", "300301", "--export", base.string()}, base, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Finished r = cli(home, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("«" + c.named.string() + "»: это файл данных программы"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFileBytes(base), baseBytes);
        EXPECT_EQ(ReadFileBytes(sensor), sensorBytes);
    }
    EXPECT_TRUE(fs::is_symlink(work / "week.ods"));
    const Finished shown = cli(home, {"object", "show", "1"});
    EXPECT_EQ(shown.status, 0) << shown.err;
}

// A fuel sensor's file that is gone or damaged leaves its calibration unknown: neither a
// calibration file nor an object document is made as if the table were empty, and the file is
// named.
TEST_F(Programs, AnUnreadableSensorFileIsNoEmptyCalibration) {
    const fs::path home = work / "home";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    ASSERT_EQ(cli(home, {"object", "add", document("truck.json", kFuelTruck).string()}).status, 0);
    const fs::path sensor = store::SensorFilePath(store::DataPaths{home}, 15, 300301);
    const std::string whole = ReadFileBytes(sensor);
    const std::pair<const char*, std::string> spoilt[] = {
        {"missing", ""},
        {"overwritten", std::string(whole.size(), '\x5a')},
    };
    for (const auto& [what, bytes] : spoilt) {
        SCOPED_TRACE(what);
        if (bytes.empty())
            fs::remove(sensor);
        else
            WriteFileBytes(sensor, bytes);
        const fs::path out = work / "table.tankviewtt";
        Finished r = cli(home, {"object", "calibration", "1", "300301", "--export", out.string()});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_NE(r.err.find(sensor.string()), std::string::npos) << r.err;
        r = cli(home, {"object", "show", "1", "--json"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(sensor.string()), std::string::npos) << r.err;
        // The other sensor's table is still read and written.
        r = cli(home, {"object", "calibration", "1", "300302", "--export", out.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        fs::remove(out);
    }
}

// What a command prints is its result: a standard output on a full disk is a failure said with
// its cause, never an exit code of success over an empty or cut file.
TEST_F(Programs, AStandardOutputThatCannotBeWrittenIsAFailure) {
    const fs::path home = work / "home";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    ASSERT_EQ(cli(home, {"object", "add", document("truck.json", kFuelTruck).string()}).status, 0);
    WriteFileBytes(home / "Logs" / "Log.log", "14.12.2026 10:00:00;5;0;0;entry\n");
    const std::string from = core::FormatDateTime(core::Now() - 7);
    const std::string to = core::FormatDateTime(core::Now() + 1);
    const std::vector<std::string> commands[] = {
        {"objects"},
        {"object", "show", "1", "--json"},
        {"fleet", "--from", from, "--to", to, "--format", "csv"},
        {"fleet", "--from", from, "--to", to, "--format", "json"},
        {"report", "--object", "1", "--from", from, "--to", to, "--format", "json"},
        {"journal"},
    };
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[0]);
        // The same command onto a file works.
        args.insert(args.begin(), {TANKVIEW_CLI, "--home", home.string()});
        const Finished written = run(args);
        ASSERT_EQ(written.status, 0) << written.err;
        // What has nothing to print has nothing to lose.
        if (written.out.empty()) continue;
        const Finished full = run(args, "", {}, "/dev/full");
        EXPECT_EQ(full.status, 1);
        EXPECT_NE(full.err.find("стандартный вывод не записан полностью: нет места на устройстве"),
                  std::string::npos)
            << full.err;
    }
}

// Variables of this process's environment, and so of the programs it starts, unset for a while.
class UnsetEnvironment {
  public:
    explicit UnsetEnvironment(std::vector<std::string> names) {
        for (std::string& name : names) {
            const char* value = std::getenv(name.c_str());
            saved_.emplace_back(std::move(name),
                                value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(saved_.back().first.c_str());
        }
    }
    ~UnsetEnvironment() {
        for (const auto& [name, value] : saved_)
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The number of pages poppler's pdfinfo reads in a PDF; 0 for a file it cannot read.
int PdfPages(const fs::path& pdf) {
    TempDir io;
    const pid_t pid = Spawn({"/usr/bin/pdfinfo", pdf.string()}, io.path(), "");
    int wstatus = 0;
    if (pid <= 0 || waitpid(pid, &wstatus, 0) != pid || ExitCode(wstatus) != 0) return 0;
    const std::string info = ReadFileBytes(io / "stdout");
    const size_t at = info.find("\nPages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 7);
}

// The text of a PDF as poppler's pdftotext reads it, pages ended by form feeds; empty for a file it
// cannot read.
std::string PdfText(const fs::path& pdf) {
    TempDir io;
    const pid_t pid =
        Spawn({"/usr/bin/pdftotext", pdf.string(), (io / "text").string()}, io.path(), "");
    int wstatus = 0;
    if (pid <= 0 || waitpid(pid, &wstatus, 0) != pid || ExitCode(wstatus) != 0) return "";
    return ReadFileBytes(io / "text");
}

// The error stream without the names of the files and of the one product the program's messages
// name ("Ошибка при работе сервера Excel"): what is left must be the program's own Russian text,
// with no letter of a library's English note in it.
std::string LatinLettersOf(std::string text, const std::vector<fs::path>& files) {
    std::vector<std::string> known = {"Excel"};
    for (const fs::path& f : files) known.push_back(f.string());
    for (const std::string& k : known)
        for (size_t at; (at = text.find(k)) != std::string::npos;) text.erase(at, k.size());
    std::string latin;
    for (char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) latin += c;
    return latin;
}

TEST_F(Programs, CliRefusalsPrintTheProgramsMessageAndLeaveNothingBehind) {
    const fs::path home = work / "home";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    ASSERT_EQ(cli(home, {"object", "add", document("truck.json", kFuelTruck).string()}).status, 0);
    const std::string rows = cli(home, {"objects"}).out;

    // Another object with a serial of the truck.
    std::string other = kFuelTruck;
    other.replace(other.find("Ладога"), 12, "Нева");
    Finished r = cli(home, {"object", "add", document("other.json", other).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Внимание: Датчик номер 300301 принадлежит другому объекту\n");
    // A document that names a sensor the object does not have.
    std::string broken = kFuelTruck;
    broken.replace(broken.find("300301, \"parameter\""), 6, "300399");
    r = cli(home, {"object", "add", document("broken.json", broken).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("parameters[0]: 300399 is not a sensor of the object"), std::string::npos)
        << r.err;
    EXPECT_EQ(cli(home, {"objects"}).out, rows);
    EXPECT_EQ(filesIn(home / "Data" / "Sensors"), 3u);

    // Deleting asks; no answer is No.
    r = cli(home, {"object", "delete", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(cli(home, {"objects"}).out, rows);
    r = cli(home, {"object", "delete", "1"}, "да\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesIn(home / "Data" / "Sensors"), 0u);
    EXPECT_EQ(cli(home, {"object", "show", "1"}).err, "tankview-cli: нет объекта с ID 1\n");

    // A folder that was never set up is not made by a mistyped --home.
    r = cli(work / "typo", {"objects"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(work / "typo"));
}

// A document is read only when it is a regular file of a document's size: a named pipe without a
// writer would block for ever with the program folder locked, /dev/zero would fill the memory.
// Run under timeout(1): a program that blocks ends with its code 124 instead of the test hanging.
TEST_F(Programs, ObjectDocumentsAreReadOnlyFromRegularFilesOfADocumentsSize) {
    const fs::path home = work / "home";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    const fs::path pipe = work / "pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string large = kFuelTruck;
    large.insert(large.size() - 1, std::string(5u << 20, ' '));
    const fs::path big = document("big.json", large);
    struct Case {
        fs::path file;
        std::string reason;
    } cases[] = {
        {pipe, "это не обычный файл"},
        {"/dev/zero", "это не обычный файл"},
        {work.path(), "это не обычный файл"},
        {big, "файл слишком велик"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (const char* command : {"add", "edit"}) {
            std::vector<std::string> args = {
                "/usr/bin/timeout", "-s",          "KILL",   "120",  TANKVIEW_CLI,
                "--home",           home.string(), "object", command};
            if (std::string_view(command) == "edit") args.push_back("1");
            args.push_back(c.file.string());
            const Finished r = run(args);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("Файл «" + c.file.string() + "»: " + c.reason), std::string::npos)
                << r.err;
        }
    }
    EXPECT_EQ(cli(home, {"objects", "--json"}).out, "[]\n");
    // What the limit leaves room for is read as before.
    EXPECT_EQ(cli(home, {"object", "add", document("truck.json", kFuelTruck).string()}).status, 0);
}

TEST_F(Programs, CliArgumentMistakesAndABrokenMainDatabaseEndWithOne) {
    struct Case {
        std::vector<std::string> args;
        const char* usage;  // what follows "Использование: tankview-cli [--home DIR] [--yes]"
    };
    const std::vector<Case> cases = {
        {{}, " КОМАНДА"},
        {{"object"}, " object КОМАНДА"},
        {{"object", "add"}, " object add [ПАРАМЕТРЫ]"},
        {{"report", "--object", "1"}, " report [ПАРАМЕТРЫ]"},
        {{"report", "--object", "x", "--from", "a", "--to", "b"}, " report [ПАРАМЕТРЫ]"},
        {{"read", "--port"}, " read [ПАРАМЕТРЫ]"},
        {{"read", "--frobnicate"}, " read [ПАРАМЕТРЫ]"},
        {{"info", "--lang", "de"}, " info [ПАРАМЕТРЫ]"},
    };
    for (const Case& c : cases) {
        const Finished r = cli(work / "home", c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("Использование: tankview-cli [--home DIR] [--yes]") +
                             c.usage + "\n"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(run({TANKVIEW_CLI, "--version"}).status, 0);
    EXPECT_EQ(run({TANKVIEW_CLI, "report", "--help"}).status, 0);

    // A main database that is not one: its message and 1, whatever the command.
    const fs::path home = work / "broken";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    WriteFileBytes(home / "Data" / "Base.db", std::string(3000, 'x'));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"objects"},
          {"report", "--object", "1", "--from", "01.01.2026 00:00", "--to", "02.01.2026 00:00"}}) {
        const Finished r = cli(home, args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("Невозможно открыть базу данных"), std::string::npos) << r.err;
    }
}

// The desktop program takes its language from the Config.ini of the folder it is given, over the
// environment, before Qt reads its options: its --help says so.
// --lang, as tankview-cli takes it, over the folder's setting for one run; the setting over the
// environment.
TEST_F(Programs, TheDesktopProgramSpeaksTheLanguageOfItsOptionOrItsFolderOverTheEnvironment) {
    const fs::path home = work / "home";
    fs::create_directories(home);
    core::SettingsFile ini(home / "Config.ini");
    struct Case {
        const char* setting;
        std::vector<std::string> env, options;
        bool english;
    };
    const Case cases[] = {
        {"", {"LANG=en_US.UTF-8"}, {}, true},
        {"", {"LANG=ru_RU.UTF-8"}, {}, false},
        {"en", {"LANG=ru_RU.UTF-8"}, {}, true},
        {"en", {"LANGUAGE=ru", "LANG=C.UTF-8"}, {}, true},
        {"ru", {"LANG=en_US.UTF-8"}, {}, false},
        {"ru", {"LANG=ru_RU.UTF-8"}, {"--lang", "en"}, true},
        {"", {"LANG=ru_RU.UTF-8"}, {"--lang=en"}, true},
        {"en", {"LANG=en_US.UTF-8"}, {"--lang", "ru"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + ::testing::PrintToString(c.env) +
                     ::testing::PrintToString(c.options));
        ASSERT_TRUE(ini.write(core::keys::kLanguage, c.setting));
        std::vector<std::string> env = c.env;
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<std::string> args = {TANKVIEW_GUI, "--home", home.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("--help");
        const Finished r = run(args, "", env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.english ? "program folder (default: TANKVIEW_HOME"
                                       : "папка программы (по умолчанию: TANKVIEW_HOME"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("--lang <ru|en>"), std::string::npos) << r.out;
    }
    // A language it does not have is refused, in the language it would have spoken, before any
    // window or file.
    ASSERT_TRUE(ini.write(core::keys::kLanguage, "en"));
    const Finished r = run({TANKVIEW_GUI, "--home", home.string(), "--lang", "de"}, "",
                           {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tankview: unknown language “de”: ru or en\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(home / "Data"));
}

TEST_F(Programs, CliSpeaksTheLanguageOfItsOptionOrOfTheEnvironment) {
    const fs::path home = work / "home";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    struct Case {
        std::vector<std::string> options, env;
        bool english;
    };
    const std::vector<Case> cases = {
        {{}, {}, false},
        {{"--lang", "en"}, {}, true},
        {{"--lang=en"}, {}, true},
        {{}, {"LANG=en_US.UTF-8"}, true},
        // LANGUAGE counts even where no English locale is generated (glibc ignores it there).
        {{}, {"LANGUAGE=en", "LANG=C.UTF-8"}, true},
        {{}, {"LC_ALL=C", "LANG=en_US.UTF-8"}, false},
        {{"--lang", "ru"}, {"LANG=en_US.UTF-8"}, false},
    };
    const std::vector<std::string> badPeriod = {
        "report", "--object", "1", "--from", "02.01.2026 00:00", "--to", "01.01.2026 00:00"};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options) + ::testing::PrintToString(c.env));
        const auto runCli = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {TANKVIEW_CLI, "--home", home.string()});
            args.insert(args.end(), c.options.begin(), c.options.end());
            return run(args, "", c.env);
        };
        Finished r = runCli({"--help"});
        EXPECT_EQ(r.status, 0);
        for (const char* text :
             c.english ? std::vector<const char*>{"Usage:", "\nOptions:\n",
                                                  "print this help message", "Exit codes: 0 done"}
                       : std::vector<const char*>{"Использование:", "\nПараметры:\n",
                                                  "показать эту справку", "Коды завершения: 0"})
            EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
        r = runCli(badPeriod);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.english ? "report: the start of the period must be before its end\n"
                                   : "report: начало периода должно быть раньше его конца\n");
        r = runCli({"report", "--frobnicate"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(
            r.err.find(c.english ? "\nUsage: tankview-cli [--home DIR] [--yes] report [OPTIONS]\n"
                                 : "\nИспользование: tankview-cli [--home DIR] [--yes] "
                                   "report [ПАРАМЕТРЫ]\n"),
            std::string::npos)
            << r.err;
        r = runCli({"info"});
        EXPECT_NE(r.out.find(c.english ? "\nProgram folder: " : "\nПапка программы: "),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(c.english ? "\nLanguage: en\n" : "\nЯзык: ru\n"), std::string::npos)
            << r.out;
    }
}

TEST_F(Programs, CliWithoutAUsableCatalogueSaysSoAndSpeaksRussian) {
    // The program alone in a folder: no catalogue beside it, then a damaged one.
    const fs::path lone = work / "lone" / "tankview-cli";
    fs::create_directories(lone.parent_path());
    fs::copy_file(TANKVIEW_CLI, lone);
    const fs::path catalogue = lone.parent_path() / "locale/en/LC_MESSAGES/tankview.mo";
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        if (damaged) {
            fs::create_directories(catalogue.parent_path());
            WriteFileBytes(catalogue, std::string("\xde\x12\x04\x95\0\0\0\0\xff\xff\xff\x0f", 12));
        }
        const Finished r = run({lone.string(), "--home", (work / "home").string(), "info"}, "",
                               {"LANG=en_US.UTF-8"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "tankview-cli: нет исправного каталога сообщений " + catalogue.string() +
                             "; тексты на русском\n");
        EXPECT_NE(r.out.find("\nПапка программы: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nЯзык: ru\n"), std::string::npos) << r.out;
    }
}

TEST_F(Programs, OldDatabaseIsUpgradedOnlyWhenTheUserSaysYes) {
    const fs::path home = work / "home";
    fs::create_directories(home / "Data");
    ASSERT_EQ(store::CreateMainDatabase(home / "Data" / "Base.db"),
              store::CreateDatabaseResult::kOk);
    {
        store::Connection db;
        ASSERT_EQ(db.open(home / "Data" / "Base.db"), SQLITE_OK);
        ASSERT_EQ(db.exec("UPDATE BaseInfo SET Version=5;"), SQLITE_OK);
    }
    Finished r = cli(home, {"init"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(store::ReadDatabaseVersion(home / "Data" / "Base.db"), 5);
    r = cli(home, {"init", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(store::ReadDatabaseVersion(home / "Data" / "Base.db"), 7);
    EXPECT_EQ(filesIn(home / "Data" / "Backup"), 1u);
}

TEST_F(Programs, SimulatorFleetBecomesADemoFolder) {
    const fs::path home = work / "demo", documents = work / "fleet";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    const std::vector<fs::path> files = addDemoFleet(home, documents);
    ASSERT_EQ(files.size(), 4u);
    Finished r;
    // Each object shown is the document it came from.
    for (size_t i = 0; i < files.size(); ++i) {
        r = cli(home, {"object", "show", std::to_string(i + 1), "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(ReadFileBytes(files[i])))
            << files[i];
    }
    r = cli(home, {"objects"});
    EXPECT_NE(r.out.find("1   1      н/д               Автобус"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3   3      н/д               Мусоровоз"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("4   4      н/д               Тягач"), std::string::npos) << r.out;
    // The tractor's two tanks came with their sum.
    const auto tractor = nlohmann::json::parse(cli(home, {"object", "show", "4", "--json"}).out);
    ASSERT_EQ(tractor["virtual_sensors"].size(), 1u);
    EXPECT_EQ(tractor["virtual_sensors"][0]["members"], nlohmann::json::array({400401, 400402}));
}

TEST_F(Programs, CliReadsTheSimulatedFleetAndStopsOnCtrlC) {
    const fs::path home = work / "demo", documents = work / "fleet", link = work / "reader";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    ASSERT_FALSE(addDemoFleet(home, documents).empty());

    TempDir simIo;
    const pid_t sim = Spawn({TANKVIEW_SIM, "--link", link.string()}, simIo.path(), "");
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(WaitForPath(link)) << ReadFileBytes(simIo / "stderr");

    Finished r = cli(home, {"read", "--all", "--port", link.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Радиосчитыватель № "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Объект 3: Данные считаны"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Объект 4: Данные считаны"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Сохранено записей:"), std::string::npos) << r.out;
    // The demo fleet has a sensor with a fast clock and one with a low battery.
    EXPECT_NE(r.out.find("более 5 минут"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("снижен заряд батареи"), std::string::npos) << r.out;
    // The overview warns of them from what the reading learnt, in either language alike.
    std::map<std::string, std::set<std::string>> warned;
    for (const char* language : {"ru", "en"}) {
        const Finished fleet =
            cli(home, {"--lang", language, "fleet", "--from", core::FormatDateTime(core::Now() - 1),
                       "--to", core::FormatDateTime(core::Now() + 1), "--format", "json"});
        ASSERT_EQ(fleet.status, 0) << fleet.err;
        const auto overview = nlohmann::json::parse(fleet.out);
        std::set<std::string> kinds;
        for (const auto& row : overview["objects"])
            for (const auto& w : row["warnings"])
                kinds.insert(std::to_string(row["id"].get<int64_t>()) + " " +
                             w["sensor"].get<std::string>() + " " + w["kind"].get<std::string>());
        warned[language] = kinds;
    }
    EXPECT_EQ(warned["ru"], warned["en"]);
    const auto any = [&](const std::string& kind) {
        return std::any_of(warned["ru"].begin(), warned["ru"].end(),
                           [&](const std::string& w) { return w.ends_with(" " + kind); });
    };
    EXPECT_TRUE(any("lowBattery") && any("clockCorrected")) << testing::PrintToString(warned["ru"]);
    // The summary ends with the drains found in the records read, or says there were none.
    std::vector<std::string> drains;
    if (const size_t at = r.out.find("Новые сливы:\n"); at != std::string::npos) {
        std::istringstream lines(r.out.substr(at));
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("  «")) drains.push_back(line);
        EXPECT_FALSE(drains.empty()) << r.out;
    } else {
        EXPECT_NE(r.out.find("Новых сливов нет"), std::string::npos) << r.out;
    }
    // Every object now shows the time of its newest data instead of "н/д".
    const std::string objects = cli(home, {"objects"}).out;
    EXPECT_EQ(objects.find("н/д"), std::string::npos) << objects;
    // The tractor's report has each tank and their sum.
    const std::string tractor =
        cli(home, {"report", "--object", "4", "--from", core::FormatDateTime(core::Now() - 7),
                   "--to", core::FormatDateTime(core::Now() + 1)})
            .out;
    for (const char* section : {"Бак 1", "Бак 2", "Сумма уровней топлива"})
        EXPECT_NE(tractor.find(section), std::string::npos) << section << "\n" << tractor;

    // Ctrl+C stops a reading the way the stop button does; a reading can go on afterwards.
    const pid_t reading = Spawn(
        {TANKVIEW_CLI, "--home", home.string(), "read", "--object", "2", "--port", link.string()},
        io.path(), "");
    ASSERT_GT(reading, 0);
    // Once it prints its first line it is reading (a fixed wait lost the race on a loaded machine,
    // where the program was still starting and the signal ended it before it could take it).
    for (int i = 0; i < 400 && ReadFileBytes(io / "stdout").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    kill(reading, SIGINT);
    int wstatus = 0;
    ASSERT_EQ(waitpid(reading, &wstatus, 0), reading);
    // Stopped (3), or done already on a fast machine (0).
    const int code = ExitCode(wstatus);
    EXPECT_TRUE(code == 3 || code == 0)
        << code << " signal " << (WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0)
        << ReadFileBytes(io / "stdout") << ReadFileBytes(io / "stderr");
    r = cli(home, {"read", "--object", "2", "--port", link.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // A drain listed once is not listed again.
    for (const std::string& drain : drains)
        EXPECT_EQ(r.out.find(drain), std::string::npos) << drain << "\n" << r.out;

    // No reader on the port: a clear message and a failure code.
    kill(sim, SIGTERM);
    waitpid(sim, &wstatus, 0);
    r = cli(home, {"read", "--all", "--port", link.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Радиосчитыватель не подключен\n");
}

// The figures of one object as its report shows them, read off `report --format json`.
struct ReportFigures {
    double fuelUsed = 0;
    unsigned refuels = 0, drains = 0;
    double refuelLitres = 0, drainLitres = 0;
    std::optional<int64_t> drivingMinutes, parkedMinutes;
};

// "12.5 л" → 12.5; nullopt for a cell that is not litres.
std::optional<double> LitresCell(const std::string& cell) {
    const std::string unit = " л";
    if (cell.size() <= unit.size() || cell.compare(cell.size() - unit.size(), unit.size(), unit))
        return std::nullopt;
    return std::stod(cell.substr(0, cell.size() - unit.size()));
}

// "5 ч 07 мин" or "07 мин" → minutes.
std::optional<int64_t> MinutesCell(const std::string& cell) {
    std::vector<int64_t> numbers;
    for (size_t i = 0; i < cell.size();) {
        if (!std::isdigit(static_cast<unsigned char>(cell[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < cell.size() && std::isdigit(static_cast<unsigned char>(cell[end]))) ++end;
        numbers.push_back(std::stoll(cell.substr(i, end - i)));
        i = end;
    }
    if (numbers.size() == 1) return numbers[0];
    if (numbers.size() == 2) return numbers[0] * 60 + numbers[1];
    return std::nullopt;
}

// The rows of a tab grouped under their section titles (a coloured joined row).
std::map<std::string, std::vector<nlohmann::json>> Sections(const nlohmann::json& report, int tab) {
    std::map<std::string, std::vector<nlohmann::json>> sections;
    std::string title;
    for (const auto& t : report["tabs"]) {
        if (t["number"] != tab) continue;
        for (const auto& row : t["rows"]) {
            if (row["joined"].get<bool>() && !row["colour"].is_null())
                title = row["cells"][0].get<std::string>();
            else
                sections[title].push_back(row);
        }
    }
    return sections;
}

// The fuel figures count the sections of the tanks' sum where the object has one, else each
// tank's; the driving and parked time is the route's.
ReportFigures FiguresOfReport(const nlohmann::json& report, const std::set<std::string>& counted) {
    constexpr int kRoute = 1, kRefuels = 4, kDrains = 5, kConsumption = 6;
    ReportFigures f;
    for (const auto& [title, rows] : Sections(report, kConsumption))
        if (counted.count(title) && !rows.empty() && !rows[0]["joined"].get<bool>())
            f.fuelUsed += LitresCell(rows[0]["cells"][2]).value_or(0);
    for (const auto& [tab, count, litres] : {std::tuple{kRefuels, &f.refuels, &f.refuelLitres},
                                             std::tuple{kDrains, &f.drains, &f.drainLitres}})
        for (const auto& [title, rows] : Sections(report, tab))
            for (const auto& row : rows)
                if (counted.count(title) && !row["joined"].get<bool>())
                    if (const auto v = LitresCell(row["cells"][2])) {
                        ++*count;
                        *litres += *v;
                    }
    for (const auto& [title, rows] : Sections(report, kRoute))
        if (rows.size() > 4 && !f.drivingMinutes) {
            f.drivingMinutes = MinutesCell(rows[1]["cells"][1]);
            f.parkedMinutes = MinutesCell(rows[4]["cells"][1]);
        }
    return f;
}

// One truth: each row of `fleet` is the figures of that object's own `report` for the period.
TEST_F(Programs, FleetOverviewShowsEachObjectsOwnReportFigures) {
    const fs::path home = work / "demo", documents = work / "fleet", link = work / "reader";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    const std::vector<fs::path> files = addDemoFleet(home, documents);
    ASSERT_FALSE(files.empty());
    // Thieves at one stop in three: the rows must have drains to agree on, whatever the hour.
    Finished r = readFromSimulator(home, link, {"--all"}, {"--thefts", "0.3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const std::string from = core::FormatDateTime(core::Now() - 7);
    const std::string to = core::FormatDateTime(core::Now() + 1);
    r = cli(home, {"fleet", "--from", from, "--to", to, "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto fleet = nlohmann::json::parse(r.out);
    ASSERT_EQ(fleet["objects"].size(), files.size());
    unsigned drainsInFleet = 0, drivingShown = 0;
    for (const auto& row : fleet["objects"]) {
        const std::string id = std::to_string(row["id"].get<int64_t>());
        SCOPED_TRACE(row["name"].get<std::string>());
        ASSERT_FALSE(row["failed"].get<bool>());
        const auto object = nlohmann::json::parse(cli(home, {"object", "show", id, "--json"}).out);
        std::set<std::string> tanks, sums;
        for (const auto& s : object["sensors"]) tanks.insert(s["name"].get<std::string>());
        for (const auto& p : object["parameters"])
            if (p.contains("virtual_sensor")) sums.insert(p["alias"].get<std::string>());
        r = cli(home, {"report", "--object", id, "--from", from, "--to", to, "--format", "json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const ReportFigures own =
            FiguresOfReport(nlohmann::json::parse(r.out), sums.empty() ? tanks : sums);
        const auto& f = row["figures"];
        EXPECT_NEAR(f["fuelUsed"].is_null() ? 0.0 : f["fuelUsed"].get<double>(), own.fuelUsed,
                    1e-6);
        EXPECT_EQ(f["refuels"], own.refuels);
        EXPECT_NEAR(f["refuelLitres"].get<double>(), own.refuelLitres, 1e-6);
        EXPECT_EQ(f["drains"], own.drains);
        EXPECT_NEAR(f["drainLitres"].get<double>(), own.drainLitres, 1e-6);
        // A time the route does not show as hours and minutes is shown by neither.
        const auto minutes = [](const std::optional<int64_t>& m) {
            return m ? nlohmann::json(*m) : nlohmann::json(nullptr);
        };
        EXPECT_EQ(f["drivingMinutes"], minutes(own.drivingMinutes));
        EXPECT_EQ(f["parkedMinutes"], minutes(own.parkedMinutes));
        drivingShown += own.drivingMinutes ? 1 : 0;
        drainsInFleet += f["drains"].get<unsigned>();
    }
    // Days of the demo's roads: fuel was bought and some was stolen.
    EXPECT_GT(fleet["total"]["refuels"].get<unsigned>(), 0u);
    EXPECT_GT(drainsInFleet, 0u);
    EXPECT_GT(drivingShown, 0u);
    EXPECT_EQ(fleet["total"]["drains"], drainsInFleet);
}

// export --fleet writes the overview `fleet` prints, as one protected sheet or one printed table;
// an object whose sensor file is gone gives 13 and its row says why, in a file written all the
// same.
TEST_F(Programs, ExportFleetWritesTheOverviewWholeOrNotAtAll) {
    const fs::path home = work / "demo", documents = work / "fleet";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    const std::string from = core::FormatDateTime(core::Now() - 7);
    const std::string to = core::FormatDateTime(core::Now() + 1);
    const auto Export = [&](const std::string& format, const fs::path& file) {
        return cli(home, {"export", "--fleet", "--from", from, "--to", to, "--format", format,
                          "--output", file.string()});
    };
    // No object yet: nothing to export, and no file.
    Finished r = Export("xlsx", work / "пусто.xlsx");
    EXPECT_EQ(r.status, 20) << r.err;
    EXPECT_FALSE(fs::exists(work / "пусто.xlsx"));

    const std::vector<fs::path> files = addDemoFleet(home, documents);
    ASSERT_FALSE(files.empty());
    const auto bus = nlohmann::json::parse(ReadFileBytes(files.front()));
    const fs::path sensorFile =
        store::SensorFilePath(store::DataPaths{home}, bus["sensors"][0]["data_code"].get<int>(),
                              bus["sensors"][0]["serial"].get<uint32_t>());
    ASSERT_TRUE(fs::remove(sensorFile));
    r = cli(home, {"fleet", "--from", from, "--to", to, "--format", "json"});
    ASSERT_EQ(r.status, 13) << r.err;
    const auto fleet = nlohmann::json::parse(r.out);
    std::vector<std::string> names;
    for (const auto& row : fleet["objects"]) names.push_back(row["name"]);
    ASSERT_EQ(names.size(), files.size());

    for (const auto& [format, password] :
         {std::pair{"xlsx", "quillfern27"}, {"ods", "quillfern28"}}) {
        SCOPED_TRACE(format);
        const fs::path file = work / (std::string("сводка.") + format);
        r = Export(format, file);
        EXPECT_EQ(r.status, 13) << r.err;
        EXPECT_NE(r.err.find("export: " + bus["name"].get<std::string>() + ": "), std::string::npos)
            << r.err;
        r = run({TANKVIEW_SYSTEM_PYTHON, TANKVIEW_WORKBOOK_READER, file.string(), password});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto book = nlohmann::json::parse(r.out);
        ASSERT_EQ(book["sheets"].size(), 1u);
        const auto& sheet = book["sheets"][0];
        EXPECT_EQ(sheet["name"], "Сводка по автопарку");
        EXPECT_TRUE(sheet["protected"] && sheet["password_ok"]);
        const auto& rows = sheet["rows"];
        ASSERT_EQ(rows.size(), 4 + 1 + names.size() + 1);
        EXPECT_EQ(rows[0][0]["text"],
                  "Сводка по автопарку: " + fleet["period"]["from"].get<std::string>() + " - " +
                      fleet["period"]["to"].get<std::string>());
        for (size_t c = 0; c < fleet["columns"].size(); ++c)
            EXPECT_EQ(rows[4][c]["text"], fleet["columns"][c]);
        for (size_t k = 0; k < names.size(); ++k) {
            EXPECT_EQ(rows[5 + k][0]["text"], names[k]);
            if (names[k] == bus["name"])
                EXPECT_NE(rows[5 + k].back()["text"].get<std::string>().find("нет файла датчика"),
                          std::string::npos);
        }
        EXPECT_EQ(rows.back()[0]["text"], "Итого: " + std::to_string(names.size()));
    }

    r = Export("pdf", work / "сводка.pdf");
    EXPECT_EQ(r.status, 13) << r.err;
    const std::string text = PdfText(work / "сводка.pdf");
    for (const std::string& expected :
         {std::string("Сводка по автопарку: "), std::string("Предупреждения"),
          names.front().substr(0, names.front().find(' ')),  // a long name wraps in its cell
          "Итого: " + std::to_string(names.size()), std::string("Страница 1 из ")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // The errors: a format that is none of the three, a file that cannot be written (nothing is
    // left), both or neither of --object and --fleet.
    EXPECT_EQ(Export("csv", work / "a.csv").status, 1);
    for (const char* format : {"xlsx", "pdf"}) {
        const fs::path missing = work / "нет" / (std::string("a.") + format);
        r = Export(format, missing);
        EXPECT_EQ(r.status, 21) << format << r.err;
        EXPECT_NE(r.err.find(missing.string()), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(missing.parent_path()));
    }
    EXPECT_EQ(cli(home, {"export", "--fleet", "--object", "1", "--from", from, "--to", to,
                         "--format", "xlsx", "--output", (work / "b.xlsx").string()})
                  .status,
              1);
    r = cli(home, {"export", "--from", from, "--to", to, "--format", "xlsx", "--output",
                   (work / "b.xlsx").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--object or --fleet"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "b.xlsx"));
}

// A sensor file gone from the folder: the report names the sensor and ends with 13 instead of
// leaving the sensor out, and the next reading makes the file anew and stores the sensor's records.
TEST_F(Programs, AMissingSensorFileIsNamedByTheReportAndMadeAgainByTheReading) {
    const fs::path home = work / "demo", documents = work / "fleet", link = work / "reader";
    ASSERT_EQ(run({TANKVIEW_SIM, "--write-config", documents.string()}).status, 0);
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    ASSERT_EQ(cli(home, {"object", "add", (documents / "object-01.json").string()}).status, 0);
    const auto bus = nlohmann::json::parse(ReadFileBytes(documents / "object-01.json"));
    const int code = bus["sensors"][0]["data_code"];
    const uint32_t serial = bus["sensors"][0]["serial"];
    const fs::path file = store::SensorFilePath(store::DataPaths{home}, code, serial);
    ASSERT_TRUE(fs::remove(file));

    const std::string from = core::FormatDateTime(core::Now() - 7);
    const std::string to = core::FormatDateTime(core::Now() + 1);
    Finished r = cli(home, {"report", "--object", "1", "--from", from, "--to", to});
    EXPECT_EQ(r.status, 13) << r.out << r.err;
    EXPECT_NE(r.err.find(fmt::format("нет файла датчика №{:06}: {}", serial, file.string())),
              std::string::npos)
        << r.err;
    EXPECT_EQ(cli(home, {"export", "--object", "1", "--from", from, "--to", to, "--format", "xlsx",
                         "--output", (work / "week.xlsx").string()})
                  .status,
              13);
    EXPECT_FALSE(fs::exists(work / "week.xlsx"));

    r = readFromSimulator(home, link, {"--object", "1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(fs::exists(file));
    store::Connection db;
    ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
    EXPECT_GT(store::CountArchiveRows(db, core::ArchiveTables(code).front()), 0);
    db.close();
    EXPECT_NE(cli(home, {"journal", "--type", "1"}).out.find("Файл датчика не найден"),
              std::string::npos);
    r = cli(home, {"report", "--object", "1", "--from", from, "--to", to});
    EXPECT_EQ(r.status, 0) << r.err;
}

// One sensor's file that no database can be stored in (a folder, a named pipe, a damaged file, a
// link to /dev/zero) fails that sensor alone, named with the file and why: the object's other
// sensors are read, and report and fleet name the sensor and the file.
TEST_F(Programs, OneBadSensorFileFailsThatSensorAlone) {
    const fs::path documents = work / "fleet";
    ASSERT_EQ(run({TANKVIEW_SIM, "--write-config", documents.string()}).status, 0);
    const auto bus = nlohmann::json::parse(ReadFileBytes(documents / "object-01.json"));
    ASSERT_GE(bus["sensors"].size(), 2u);
    const std::string from = core::FormatDateTime(core::Now() - 7);
    const std::string to = core::FormatDateTime(core::Now() + 1);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> spoil;
        const char* cause;
    };
    const Case cases[] = {
        {"a folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         "на месте файла папка"},
        {"a named pipe",
         [](const fs::path& f) {
             fs::remove(f);
             ::mkfifo(f.c_str(), 0644);
         },
         "на месте файла не обычный файл"},
        {"a damaged file", [](const fs::path& f) { WriteFileBytes(f, std::string(8192, '\x5a')); },
         "файл повреждён или не является файлом датчика программы"},
        {"a link to /dev/zero",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_symlink("/dev/zero", f);
         },
         "на месте файла символическая ссылка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = work / c.what;
        ASSERT_EQ(cli(home, {"init"}).status, 0);
        ASSERT_EQ(cli(home, {"object", "add", (documents / "object-01.json").string()}).status, 0);
        const auto sensorFile = [&](size_t i) {
            return store::SensorFilePath(store::DataPaths{home},
                                         bus["sensors"][i]["data_code"].get<int>(),
                                         bus["sensors"][i]["serial"].get<uint32_t>());
        };
        const fs::path bad = sensorFile(0);
        c.spoil(bad);
        Finished r = readFromSimulator(home, work / "reader", {"--object", "1"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("Ошибка сохранения данных: " + bad.string() + ": " + c.cause),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Отмена"), std::string::npos) << r.out;
        // The object's other sensors were read and stored.
        for (size_t i = 1; i < bus["sensors"].size(); ++i) {
            store::Connection db;
            ASSERT_EQ(db.open(sensorFile(i), store::OpenMode::kExisting), SQLITE_OK);
            EXPECT_GT(
                store::CountArchiveRows(
                    db, core::ArchiveTables(bus["sensors"][i]["data_code"].get<int>()).front()),
                0)
                << i;
        }
        const std::string named =
            fmt::format("№{:06}", bus["sensors"][0]["serial"].get<uint32_t>());
        r = cli(home, {"report", "--object", "1", "--from", from, "--to", to});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(bad.string() + ": " + c.cause), std::string::npos) << r.err;
        r = cli(home, {"fleet", "--from", from, "--to", to});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(bad.string() + ": " + c.cause), std::string::npos) << r.err;
    }
}

TEST_F(Programs, SimulatorDumpsItsRingsWhenAskedToEnd) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir simIo;
        const fs::path link = simIo / "reader", dump = simIo / "rings.jsonl";
        const pid_t sim =
            Spawn({TANKVIEW_SIM, "--link", link.string(), "--days", "0.05", "--dump-rings",
                   dump.string(), "--reset", "100102", "--record-every", "4:10", "--short-blocks",
                   "0.2", "--block-start", "writepos", "--hold-writepos", "--split-gap-ms", "30"},
                  simIo.path(), "");
        ASSERT_GT(sim, 0);
        ASSERT_TRUE(WaitForPath(link)) << ReadFileBytes(simIo / "stderr");
        EXPECT_FALSE(fs::exists(dump));
        kill(sim, signal);
        int wstatus = 0;
        ASSERT_EQ(waitpid(sim, &wstatus, 0), sim);
        EXPECT_EQ(ExitCode(wstatus), 0) << ReadFileBytes(simIo / "stderr");

        // One object a line; per archive the records oldest first; the reset sensor holds none.
        std::ifstream in(dump);
        std::map<std::pair<uint32_t, int>, std::vector<std::string>> rings;
        std::string line;
        while (std::getline(in, line)) {
            const auto j = nlohmann::json::parse(line);
            ASSERT_EQ(j.size(), 3u) << line;
            const auto dati = j.at("dati").get<std::string>();
            EXPECT_GT(core::ParseDati(dati), 0) << line;
            EXPECT_EQ(dati.substr(17), "00") << line;
            rings[{j.at("serial").get<uint32_t>(), j.at("archive").get<int>()}].push_back(dati);
        }
        EXPECT_EQ(rings.count({100101, 1}), 1u);
        EXPECT_EQ(rings.count({300303, 1}), 1u);
        EXPECT_EQ(rings.count({100102, 1}), 0u);
        for (const auto& [ring, times] : rings)
            EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << ring.first;
    }
}

TEST_F(Programs, CliReportsWhatTheReadingStored) {
    const fs::path home = work / "demo", documents = work / "fleet", link = work / "reader";
    ASSERT_EQ(run({TANKVIEW_SIM, "--write-config", documents.string()}).status, 0);
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    // The bus keeps the rules by which the rows checked below were found.
    auto bus = nlohmann::json::parse(ReadFileBytes(documents / "object-01.json"));
    bus["thresholds"]["fuel_events"] = "classic";
    ASSERT_EQ(cli(home, {"object", "add", document("bus.json", bus.dump()).string()}).status, 0);
    Finished r = readFromSimulator(home, link, {"--object", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The bus: a fuel sensor with all three reports and its level on the chart, a passenger
    // sensor and a temperature sensor with their reports and charts; days of records before now.
    const std::string from = core::FormatDateTime(core::Now() - 7);
    const std::string to = core::FormatDateTime(core::Now() + 1);
    r = cli(home, {"report", "--object", "1", "--from", from, "--to", to, "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["object"]["name"], "Автобус ПАЗ А123ВС");
    std::vector<int> tabs;
    for (const auto& tab : doc["tabs"]) {
        tabs.push_back(tab["number"].get<int>());
        EXPECT_GT(tab["rows"].size(), 0u) << tab["caption"];
    }
    EXPECT_EQ(tabs, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15}));
    const auto& series = doc["chart"]["series"];
    ASSERT_EQ(series.size(), 3u);
    EXPECT_EQ(series[0]["kind"], "line");
    EXPECT_EQ(series[1]["kind"], "band");
    for (const auto& s : series) EXPECT_GT(s["points"].get<int>(), 100) << s["title"];
    EXPECT_GT(doc["chart"]["top"].get<int>(), 10);

    r = cli(home, {"report", "--object", "1", "--from", from, "--to", to});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("== Расход топлива =="), std::string::npos) << r.out;
    EXPECT_EQ(cli(home, {"report", "--object", "4", "--from", from, "--to", to}).status, 1);

    // The same week exported: every shown tab a protected sheet, as an independent reader sees it.
    const std::vector<std::string> sheets = {"Информация по маршруту",
                                             "Поездки",
                                             "Стоянки",
                                             "Заправки",
                                             "Сливы",
                                             "Расход топлива",
                                             "Качество вождения",
                                             "Экстренные ситуации",
                                             "Пассажиры",
                                             "Состояние выхода 1",
                                             "Состояние выхода 2"};
    for (const auto& [format, password] :
         {std::pair{"xlsx", "quillfern27"}, {"ods", "quillfern28"}}) {
        const fs::path file = work / (std::string("неделя.") + format);
        r = cli(home, {"export", "--object", "1", "--from", from, "--to", to, "--format", format,
                       "--output", file.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        r = run({TANKVIEW_SYSTEM_PYTHON, TANKVIEW_WORKBOOK_READER, file.string(), password});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto book = nlohmann::json::parse(r.out);
        std::vector<std::string> names;
        for (const auto& sheet : book["sheets"]) {
            names.push_back(sheet["name"]);
            EXPECT_TRUE(sheet["protected"] && sheet["password_ok"]) << sheet["name"];
            EXPECT_EQ(sheet["rows"][0][0]["text"].get<std::string>().rfind(
                          "Отчет по Автобус ПАЗ А123ВС c ", 0),
                      0u);
        }
        EXPECT_EQ(names, sheets) << format;
    }
    r = cli(home, {"export", "--object", "1", "--from", from, "--to", to, "--format", "ods",
                   "--output", (work / "нет" / "a.ods").string()});
    EXPECT_EQ(r.status, 21);
    EXPECT_NE(r.err.find("Невозможно сохранить файл"), std::string::npos) << r.err;

    // As cron starts it: no display, no runtime folder, which Qt warns of, no platform named,
    // and nothing but the program's own words on the error stream.
    const UnsetEnvironment cron(
        {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    const auto Export = [&](const fs::path& file, const std::string& cli = TANKVIEW_CLI) {
        return run({cli, "--home", home.string(), "export", "--object", "1", "--from", from, "--to",
                    to, "--format", file.extension().string().substr(1), "--output",
                    file.string()});
    };
    r = Export(work / "неделя.pdf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The pages it counted are the document's, each an A4 sheet with ink on it.
    const int pages = PdfPages(work / "неделя.pdf");
    EXPECT_GT(pages, 1);
    EXPECT_EQ(r.out, "Страниц: " + std::to_string(pages) + "\n");
    // In English the pages are English: the title, the tables' names as the tabs have them and the
    // page numbers (the object's name is the user's own).
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "en" : "ru");
        const fs::path file = work / (english ? "week.pdf" : "неделя.pdf");
        if (english) {
            r = run({TANKVIEW_CLI, "--home", home.string(), "--lang", "en", "export", "--object",
                     "1", "--from", from, "--to", to, "--format", "pdf", "--output",
                     file.string()});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "Pages: " + std::to_string(PdfPages(file)) + "\n");
        }
        const std::string text = PdfText(file), count = std::to_string(PdfPages(file));
        for (const std::string& expected :
             english ? std::vector<std::string>{"Report on ", "Route summary", "Refuelling",
                                                "Page 1 of " + count}
                     : std::vector<std::string>{"Отчет по ", "Информация по маршруту", "Заправки",
                                                "Страница 1 из " + count})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        if (english)
            for (const char* russian : {"Отчет", "Страница", "Поездки", "Начало"})
                EXPECT_EQ(text.find(russian), std::string::npos) << russian;
        // The object's chart has its lines ticked: the first page holds the title and the chart,
        // the tables begin on the second.
        const std::string first = text.substr(0, text.find('\f'));
        EXPECT_NE(first.find(english ? "Report on " : "Отчет по "), std::string::npos) << first;
        EXPECT_EQ(first.find(english ? "Route summary" : "Информация по маршруту"),
                  std::string::npos)
            << first;
    }
    // tankview-pdf draws them from the folder of the command line, wherever that is; without it
    // the export says which program it could not start and leaves the old file.
    for (const bool beside : {true, false}) {
        const fs::path bin = work / (beside ? "bin" : "alone");
        fs::create_directories(bin);
        fs::copy_file(TANKVIEW_CLI, bin / "tankview-cli");
        if (beside)
            fs::copy_file(fs::path(TANKVIEW_CLI).parent_path() / "tankview-pdf",
                          bin / "tankview-pdf");
        const fs::path file = work / (beside ? "копия.pdf" : "старый.pdf");
        if (!beside) WriteFileBytes(file, "old");
        r = Export(file, (bin / "tankview-cli").string());
        SCOPED_TRACE(bin.string());
        if (beside) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(PdfPages(file), pages);
            continue;
        }
        EXPECT_EQ(r.status, 21);
        EXPECT_NE(r.err.find("Невозможно сохранить файл\nНе удалось запустить программу «" +
                             (bin / "tankview-pdf").string() + "»"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFileBytes(file), "old");
    }
    // A full disk: every format fails with the file and the reason, the old file kept.
    test::SmallFileSystem disk;
    if (disk.mounted()) {
        std::vector<fs::path> files;
        for (const char* format : {"pdf", "xlsx", "ods"}) {
            files.push_back(disk / (std::string("неделя.") + format));
            WriteFileBytes(files.back(), "good");
        }
        disk.fill();
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            r = Export(file);
            EXPECT_EQ(r.status, 21);
            EXPECT_NE(r.err.find("\nФайл «" + file.string() + "»: нет места на устройстве\n"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(LatinLettersOf(r.err, {file}), "") << r.err;
            EXPECT_EQ(ReadFileBytes(file), "good");
        }
        EXPECT_EQ(filesIn(disk.path()), files.size() + 1);  // and the filler: nothing partial
    }
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
}

TEST_F(Programs, ScheduleLivesInTheCrontabBesideTheUsersOwnLines) {
    FakeCrontab crontab;  // first on PATH for the programs this test starts
    const std::string mine = "# backups\n*/5 * * * * /home/u/backup.sh\n";
    crontab.set(mine);
    const fs::path home = work / "home";
    ASSERT_EQ(cli(home, {"init"}).status, 0);

    Finished r = cli(home, {"schedule", "install", "--monthly", "31", "--time", "02:30"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = cli(home, {"schedule", "install", "--weekly", "1", "--time", "06:15"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string table = crontab.text();
    ASSERT_EQ(table.rfind(mine, 0), 0u) << table;
    const std::string line = table.substr(mine.size());
    EXPECT_EQ(line.rfind("15 6 * * 1 ", 0), 0u) << line;
    EXPECT_NE(line.find(" read --all --due >/dev/null 2>&1 # TankviewAutomation '" + home.string() +
                        "'\n"),
              std::string::npos);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    r = cli(home, {"schedule", "show"});
    EXPECT_EQ(r.out.substr(0, line.size()), line) << r.out;
    EXPECT_NE(r.out.find("Следующее считывание: "), std::string::npos);
    r = cli(home, {"schedule", "show", "--lang", "en"});
    EXPECT_NE(r.out.find("Next reading: "), std::string::npos) << r.out;

    // Bad input changes nothing.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--time", "6:15pm"}, {"--monthly", "32"}, {"--weekly", "0"}}) {
        bad.insert(bad.begin(), {"schedule", "install"});
        EXPECT_NE(cli(home, bad).status, 0);
        EXPECT_EQ(crontab.text(), table);
    }
    crontab.failWrites(3);
    r = cli(home, {"schedule", "remove"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Код ошибки: 3"), std::string::npos) << r.err;
    EXPECT_EQ(crontab.text(), table);

    ::unsetenv("FAKE_CRONTAB_WRITE_FAIL");
    ASSERT_EQ(cli(home, {"schedule", "remove"}).status, 0);
    EXPECT_EQ(crontab.text(), mine);
    EXPECT_EQ(
        cli(home, {"schedule", "show"}).out.rfind("В crontab нет считывания по расписанию\n", 0),
        0u);
    EXPECT_EQ(cli(home, {"schedule", "show", "--lang", "en"})
                  .out.rfind("No scheduled reading in the crontab\n", 0),
              0u);
    crontab.unplug();
    r = cli(home, {"schedule", "install", "--daily"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("в системе нет команды crontab (её устанавливает пакет cron). Код "
                         "ошибки: 127"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Windows"), std::string::npos) << r.err;
    EXPECT_EQ(crontab.text(), mine);
}

// A full disk under the program folder: the schedule cannot be saved, so it is not installed
// either; the exit code says so, the crontab keeps the line the settings on disk describe, and
// the settings keep every key.
TEST_F(Programs, AScheduleThatCannotBeSavedIsNotInstalled) {
    test::SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    FakeCrontab crontab;
    const fs::path home = disk / "home";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    ASSERT_EQ(cli(home, {"schedule", "install", "--daily", "--time", "03:15"}).status, 0);
    const std::string table = crontab.text();
    const std::string settings = ReadFileBytes(home / "Config.ini");
    ASSERT_TRUE(platform::FindTaskLine(table, home)) << table;

    disk.fill();
    const Finished r = cli(home, {"schedule", "install", "--weekly", "2", "--time", "04:00"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Config.ini"), std::string::npos) << r.err;
    EXPECT_EQ(crontab.text(), table);
    EXPECT_EQ(ReadFileBytes(home / "Config.ini"), settings);
}

// Two program folders, one of them with every character a shell or cron treats specially.
TEST_F(Programs, EachFolderKeepsItsOwnLineAndCronGivesTheProgramItsExactWords) {
    FakeCrontab crontab;
    const fs::path plain = work / "plain";
    const fs::path odd = work / "парк 100% o'neil \\% $HOME `id` \"";
    const std::string ports = "/dev/pts/99 '$x' 5%";
    for (const fs::path& home : {plain, odd}) ASSERT_EQ(cli(home, {"init"}).status, 0);
    auto install = [&](const fs::path& home, const std::string& portsValue) {
        return run({TANKVIEW_CLI, "--home", home.string(), "schedule", "install", "--daily",
                    "--time", "03:15"},
                   "", {"TANKVIEW_PORTS=" + portsValue});
    };
    Finished r = install(plain, ports);
    ASSERT_EQ(r.status, 0) << r.err;
    r = install(odd, ports);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string table = crontab.text();
    ASSERT_EQ(std::count(table.begin(), table.end(), '\n'), 2) << table;
    const std::optional<std::string> oddLine = platform::FindTaskLine(table, odd);
    const std::optional<std::string> plainLine = platform::FindTaskLine(table, plain);
    ASSERT_TRUE(oddLine && plainLine) << table;
    // `show` gives the folder's own line only.
    r = cli(odd, {"schedule", "show"});
    EXPECT_EQ(r.out.rfind(*oddLine + "\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find(*plainLine), std::string::npos);

    // The words the shell makes of the command that cron hands it.
    const CronCommand cron = CronSplit(CronCommandField(*oddLine));
    EXPECT_EQ(cron.input, "");
    const fs::path dump = work / "words";
    const platform::CommandResult words = platform::RunCommand(
        {"/bin/sh", "-c",
         "words() { printf '%s\\0' \"$@\" >" + platform::ShellQuote(dump.string()) + "; }; words " +
             cron.command});
    ASSERT_EQ(words.code, 0) << words.err;
    const std::string want = "TANKVIEW_PORTS=" + ports + '\0' + TANKVIEW_CLI + '\0' + "--home" +
                             '\0' + odd.string() + '\0' + "read" + '\0' + "--all" + '\0' + "--due" +
                             '\0';
    EXPECT_EQ(ReadFileBytes(dump), want);
    // And run as cron runs it: the program starts and finds its folder (no reading is due at
    // 03:15 unless the test runs then; either way the shell has nothing to complain about).
    const platform::CommandResult ran = RunAsCron(*oddLine);
    EXPECT_NE(ran.code, 127);
    EXPECT_NE(ran.code, 2);

    // Removing one folder's line leaves the other's.
    ASSERT_EQ(cli(plain, {"schedule", "remove"}).status, 0);
    EXPECT_EQ(crontab.text(), *oddLine + "\n");

    // A line break would start a line of its own that cron runs every minute: refused, said.
    r = install(plain, "/dev/pts/1\n* * * * * touch " + (work / "injected").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("переменная TANKVIEW_PORTS содержит перевод строки"), std::string::npos)
        << r.err;
    EXPECT_EQ(crontab.text(), *oddLine + "\n");

    // Settings that cannot be saved leave the crontab as it was.
    fs::remove(odd / "Config.ini");
    fs::create_directory(odd / "Config.ini");
    r = cli(odd, {"schedule", "install", "--weekly", "2", "--time", "04:00"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("задание планировщика не изменено"), std::string::npos) << r.err;
    EXPECT_EQ(crontab.text(), *oddLine + "\n");
}

TEST_F(Programs, AProgramStartedByTheTaskEndsWhenItHasNoDisplayOrNoReadingIsDue) {
    const fs::path home = work / "home";
    ASSERT_EQ(cli(home, {"init"}).status, 0);
    auto runGui = [&](const std::vector<std::string>& env) {
        const pid_t pid =
            Spawn({TANKVIEW_GUI, "--home", home.string(), "--scheduled"}, io.path(), "", env);
        int wstatus = 0;
        EXPECT_EQ(waitpid(pid, &wstatus, 0), pid);
        return ExitCode(wstatus);
    };
    // No desktop: said in the journal instead of Qt ending the process.
    EXPECT_EQ(runGui({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}), 1);
    EXPECT_NE(core::FromCp1251(ReadFileBytes(home / "Logs" / "Log.log"))
                  .find("Автоматический запуск: нет дисплея для окна программы"),
              std::string::npos);
    // A desktop, but no reading due now: the program does not stay.
    core::SettingsFile ini(home / "Config.ini");
    ini.writeBool("Automat", "Autoread", true);
    const double now = core::Now();
    ini.writeTime("Automat", "Time", now + 0.5 - std::floor(now + 0.5));  // half a day away
    EXPECT_EQ(runGui({"QT_QPA_PLATFORM=offscreen"}), 0);
}

TEST_F(Programs, ProgramStartsClosesAndLetsNoSecondCopyIn) {
    const fs::path home = work / "home";
    const std::vector<std::string> offscreen = {"QT_QPA_PLATFORM=offscreen"};
    const pid_t first = Spawn({TANKVIEW_GUI, "--home", home.string()}, io.path(), "", offscreen);
    ASSERT_GT(first, 0);
    // The main database is there once the start-up is through.
    int wstatus = 0;
    bool exited = false;
    for (int i = 0; i < 600 && !fs::exists(home / "Data" / "Base.db"); ++i) {
        if (waitpid(first, &wstatus, WNOHANG) == first) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(exited) << ReadFileBytes(io / "stderr");

    TempDir secondIo;
    const pid_t second =
        Spawn({TANKVIEW_GUI, "--home", home.string()}, secondIo.path(), "", offscreen);
    ASSERT_GT(second, 0);
    ASSERT_EQ(waitpid(second, &wstatus, 0), second);
    EXPECT_EQ(ExitCode(wstatus), 0);
    EXPECT_EQ(waitpid(first, &wstatus, WNOHANG), 0) << "the first copy must still run";

    // Asked to end, the program closes its window and ends normally.
    kill(first, SIGTERM);
    ASSERT_EQ(waitpid(first, &wstatus, 0), first);
    EXPECT_EQ(ExitCode(wstatus), 0) << ReadFileBytes(io / "stderr");
}

TEST_F(Programs, CliReadSaysWhenTheReadersPortIsClosedToTheUser) {
    for (const fs::path& open : {io.path(), work.path()}) fs::permissions(open, fs::perms::all);
    const fs::path home = work / "home", closed = work / "ttyUSB0";
    WriteFileBytes(closed, "");
    fs::permissions(closed, fs::perms::none);
    const std::string text = "Нет доступа к порту " + closed.string() +
                             ": добавьте пользователя в группу dialout и войдите в систему заново";

    Finished r = runAsOrdinaryUser({TANKVIEW_CLI, "--home", home.string(), "init"});
    if (r.status == -2) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    // Found among the ports to search, and named with --port: not "no reader", but the fix.
    const std::vector<std::string> cases[] = {
        {TANKVIEW_CLI, "--home", home.string(), "read", "--all"},
        {TANKVIEW_CLI, "--home", home.string(), "read", "--all", "--port", closed.string()}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        r = runAsOrdinaryUser(args, {"TANKVIEW_PORTS=" + closed.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(text + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("не подключен"), std::string::npos) << r.err;
    }
    EXPECT_NE(ReadFileBytes(home / "Logs" / "Log.log").find(";1;0;0;" + core::ToCp1251(text)),
              std::string::npos);
}

// The names below `root` of every regular file in it.
std::set<std::string> FilesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).string());
    return files;
}

// Width and height from a PNG's header chunk.
std::pair<int, int> PngSize(const fs::path& file) {
    const std::string b = ReadFileBytes(file);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        return int(uint8_t(b[at])) << 24 | int(uint8_t(b[at + 1])) << 16 |
               int(uint8_t(b[at + 2])) << 8 | int(uint8_t(b[at + 3]));
    };
    return {be32(16), be32(20)};
}

TEST_F(Programs, InstalledProgramsFindTheirFilesAndKeepDataInTheUsersFolder) {
    const fs::path stage = work / "stage", usr = stage / "usr";
    Finished r = run({TANKVIEW_CMAKE, "--install", TANKVIEW_BUILD_DIR, "--prefix", "/usr"}, "",
                     {"DESTDIR=" + stage.string()});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::set<std::string> expected = {
        "usr/bin/tankview",
        "usr/bin/tankview-cli",
        "usr/bin/tankview-pdf",
        "usr/bin/tankview-sim",
        "usr/share/applications/tankview.desktop",
        "usr/share/icons/hicolor/16x16/apps/tankview.png",
        "usr/share/icons/hicolor/22x22/apps/tankview.png",
        "usr/share/icons/hicolor/24x24/apps/tankview.png",
        "usr/share/icons/hicolor/32x32/apps/tankview.png",
        "usr/share/icons/hicolor/48x48/apps/tankview.png",
        "usr/share/icons/hicolor/64x64/apps/tankview.png",
        "usr/share/icons/hicolor/128x128/apps/tankview.png",
        "usr/share/icons/hicolor/256x256/apps/tankview.png",
        "usr/share/icons/hicolor/scalable/apps/tankview.svg",
        "usr/share/locale/en/LC_MESSAGES/tankview.mo",
        "usr/share/tankview/Help/Polarmark_eng.html",
        "usr/share/tankview/Help/Polarmark_rus.html",
        "usr/share/tankview/installed",
    };
    EXPECT_EQ(FilesBelow(stage), expected);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_EQ(PngSize(usr / "share/icons/hicolor" / dir / "apps/tankview.png"),
                  std::make_pair(size, size))
            << dir;
    }

    // The menu entry passes the freedesktop checker and names what was installed.
    const fs::path entry = usr / "share/applications/tankview.desktop";
    ASSERT_TRUE(fs::exists("/usr/bin/desktop-file-validate"))
        << "desktop-file-utils is missing: run scripts/setup.sh";
    r = run({"/usr/bin/desktop-file-validate", entry.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string desktop = ReadFileBytes(entry);
    for (const char* line : {"\nExec=tankview\n", "\nIcon=tankview\n", "\nCategories=Office;\n",
                             "\nGenericName=Учёт топлива автопарка\n", "\nComment=Считывание"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line;

    // The installed program knows it is one and finds its help.
    const fs::path gui = usr / "bin/tankview", cli = usr / "bin/tankview-cli";
    EXPECT_TRUE(core::IsInstalledProgram(gui));
    EXPECT_FALSE(core::IsInstalledProgram(TANKVIEW_GUI));
    EXPECT_EQ(core::FindHelpFile(work / "nowhere", gui),
              usr / "share/tankview/Help/Polarmark_rus.html");

    // Its version, even where no display is to be had.
    r = run({gui.string(), "--version"}, "",
            {"QT_QPA_PLATFORM=xcb", "DISPLAY=:97", "WAYLAND_DISPLAY=none"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Tankview v." + core::ProgramVersion() + "\n");
    r = run({(usr / "bin/tankview-pdf").string(), "--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Tankview v." + core::ProgramVersion() + "\n");

    // Its data go to the user's folder, created on the first start; nothing is written beside it.
    const fs::path xdg = work / "xdg", elsewhere = work / "elsewhere";
    r = run({cli.string(), "init"}, "", {"XDG_DATA_HOME=" + xdg.string(), "TANKVIEW_HOME="});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(xdg / "tankview" / "Data" / "Base.db"));
    EXPECT_EQ(FilesBelow(stage), expected);
    // TANKVIEW_HOME still names another folder.
    r = run({cli.string(), "info"}, "",
            {"XDG_DATA_HOME=" + xdg.string(), "TANKVIEW_HOME=" + elsewhere.string()});
    EXPECT_NE(r.out.find("Папка программы: " + elsewhere.string() + "\n"), std::string::npos)
        << r.out;
    // The installed English catalogue is found from the installed program.
    r = run({cli.string(), "info"}, "",
            {"TANKVIEW_HOME=" + elsewhere.string(), "LANG=en_US.UTF-8"});
    EXPECT_NE(r.out.find("Program folder: " + elsewhere.string() + "\n"), std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace tv::test
