// tankview-cli's update and firmware commands as a user runs them: against an update server on
// the loopback address and the simulated reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "core/codepage.h"
#include "core/digest.h"
#include "support/temp_dir.h"
#include "support/wait_for_path.h"
#include "update/loopback_server.h"

// Declared here so that Start can copy the test process's own environment into each program it
// starts.
extern char** environ;

namespace tv::test {
namespace {

namespace fs = std::filesystem;

// Outcome of Start: `status` is the exit code, or the child's pid when Start did not wait, and -1
// when the spawn failed or the child ended without exiting normally. `out` and `err` are what it
// wrote.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs a program to its end with `env` added to ours; `wait` false leaves it running (pid in
// status).
Ran Start(const std::vector<std::string>& args, const fs::path& io,
          const std::vector<std::string>& env = {}, bool wait = true) {
    // stdin comes from /dev/null, so a program that reads input gets end of file instead of
    // waiting. stdout and stderr go to files in `io`, truncated on every start. A program left
    // running therefore needs its own `io` folder, as the simulators below get `simIo`.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, (io / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (io / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The entries given in `env` come first in the child's environment, ahead of the inherited
    // ones.
    std::vector<std::string> envs = env;
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    // The pointers point into `args` and `envs`, which live until Start returns, so they stay
    // valid through posix_spawn.
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so `args[0]` must be a path to the program, such as
    // TANKVIEW_CLI or the installed file.
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    // On a failed spawn the result is a default Ran: status -1 and both outputs empty.
    if (rc != 0) return {};
    // The pid is returned in `status`. Callers check that it is above 0, then kill and reap it
    // themselves.
    if (!wait) return {pid, "", ""};
    int ws = 0;
    waitpid(pid, &ws, 0);
    return {WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, ReadFileBytes(io / "stdout"),
            ReadFileBytes(io / "stderr")};
}

// A shell script that prints its version. Its bytes are both the file served for download and the
// installed program, so running the installed file shows which version it is.
std::string Build(const std::string& version) {
    return "#!/bin/sh\necho Tankview v." + version + "\n";
}

class UpdatePrograms : public ::testing::Test {
  protected:
    // The old program is installed as `home_/tankview` and made executable, so that after an
    // update the new file can be run and compared.
    void SetUp() override {
        fs::create_directories(home_);
        WriteFileBytes(home_ / "tankview", kOld);
        ::chmod((home_ / "tankview").c_str(), 0755);
    }
    // Each CLI call gets the home folder and an update address pointing at the loopback server.
    // Its output files are shared with every other call.
    Ran cli(std::vector<std::string> args) {
        args.insert(args.begin(), {TANKVIEW_CLI, "--home", home_.string()});
        return Start(args, io_.path(), {"TANKVIEW_UPDATE_URL=" + server_.address()});
    }
    // Serves the update description in CP1251. With `count` 0 only the [Inf] section is written,
    // which the check reports as no updates with exit status 2. Otherwise one version, 1.17, is
    // described: its changes are separated by "##" and printed one per line, its file is on the
    // same server, and `hash` is the digest the install checks.
    void describe(int count, const std::string& hash) {
        std::string ini = "[Inf]\nCount=" + std::to_string(count) + "\n";
        if (count > 0)
            ini += "[1]\nMajor=1\nMinor=17\nChanges=Новое окно##Быстрее отчёты\nurl=" +
                   server_.address() + "/files/tankview-1.17\nHash=" + hash + "\n";
        server_.set("/wp-content/products/44/TankviewUpdate.ini", Body(core::ToCp1251(ini)));
    }
    // Members initialise in declaration order. `home_` is declared after `work_` because it is
    // derived from `work_`.
    const std::string kOld = Build("0.1.0.0"), kNew = Build("1.17.0.0");
    TempDir work_, io_;
    const fs::path home_ = work_ / "home";
    LoopbackServer server_;
};

TEST_F(UpdatePrograms, CliChecksAndInstallsAndRefusesAWrongDigest) {
    server_.set("/files/tankview-1.17", Body(kNew));
    describe(0, "");
    Ran r = cli({"update", "check"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "Обновлений не найдено.\n");

    // This digest does not match `kNew`. The check still lists the update, but the install must
    // fail with code 213, leaving the old program in place and no backup.
    describe(1, "0123456789ABCDEF0123456789ABCDEF");
    r = cli({"update", "check"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Найдены обновления:\n\nВерсия 1.17.0.0\nНовое окно\nБыстрее отчёты\n");
    r = cli({"update", "install"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Код ошибки: 213"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(home_ / "tankview"), kOld);
    EXPECT_FALSE(fs::exists(home_ / "tankview.bak"));

    // The matching digest is the MD5 of `kNew` in uppercase hex. After a successful install, the
    // old bytes are kept as `tankview.bak`.
    describe(1, [&] {
        std::string h = core::Md5Hex(kNew);
        for (auto& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return h;
    }());
    r = cli({"update", "install"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ReadFileBytes(home_ / "tankview"), kNew);
    EXPECT_EQ(ReadFileBytes(home_ / "tankview.bak"), kOld);
    r = Start({(home_ / "tankview").string()}, io_.path());
    EXPECT_EQ(r.out, "Tankview v.1.17.0.0\n");

    // No server there: a failure, told.
    r = Start({TANKVIEW_CLI, "--home", home_.string(), "update", "check"}, io_.path(),
              {"TANKVIEW_UPDATE_URL=http://127.0.0.1:1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Невозможно подключиться к серверу обновлений"), std::string::npos);
}

// Terminal escapes in the change text must reach the output without their ESC and BEL bytes, while
// the printable rest ("]0;Окно") is still shown.
TEST_F(UpdatePrograms, CliShowsNoControlCharactersAndRefusesAnAddressWithAPath) {
    // Escape sequences that would retitle the terminal's window and clear its screen.
    server_.set("/wp-content/products/44/TankviewUpdate.ini",
                Body(core::ToCp1251("[Inf]\nCount=1\n[1]\nMajor=1\nMinor=17\n"
                                    "Changes=\x1B]0;Окно\x07Новое##\x1B[2J\n"
                                    "url=x\nHash=y\n")));
    Ran r = cli({"update", "check"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    EXPECT_NE(r.out.find("]0;Окно"), std::string::npos);

    // A path after the server: refused with its message, no server asked instead.
    const std::string withPath = server_.address() + "/wp-content/products/44/TankviewUpdate.ini";
    // The request count is taken before both commands, so an unchanged count afterwards shows that
    // neither command fetched the description.
    const int asked = server_.requests("/wp-content/products/44/TankviewUpdate.ini");
    for (const char* command : {"check", "install"}) {
        r = Start({TANKVIEW_CLI, "--home", home_.string(), "update", command}, io_.path(),
                  {"TANKVIEW_UPDATE_URL=" + withPath});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_NE(r.err.find("TANKVIEW_UPDATE_URL"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("не может содержать путь"), std::string::npos) << r.err;
    }
    EXPECT_EQ(server_.requests("/wp-content/products/44/TankviewUpdate.ini"), asked);
    EXPECT_EQ(ReadFileBytes(home_ / "tankview"), kOld);
}

// The truncated copy, the good file minus its last 100 bytes, is refused as damaged. No simulator
// is listening on `link` yet.
TEST_F(UpdatePrograms, CliLoadsFirmwareIntoTheSimulatedReader) {
    const fs::path good = work_ / "good.bin", cut = work_ / "cut.bin", link = work_ / "reader";
    ASSERT_EQ(Start({TANKVIEW_SIM, "--make-firmware", good.string(), "--firmware-version", "3.2",
                     "--firmware-size", "6000"},
                    io_.path())
                  .status,
              0);
    std::string bytes = ReadFileBytes(good);
    WriteFileBytes(cut, bytes.substr(0, bytes.size() - 100));
    Ran r = cli({"firmware", cut.string(), "--port", link.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Файл прошивки поврежден\n");

    TempDir simIo;
    // Started without waiting, so `sim.status` holds its pid. WaitForPath holds the CLI back until
    // the simulator has created its link.
    const Ran sim = Start({TANKVIEW_SIM, "--link", link.string()}, simIo.path(), {}, false);
    ASSERT_GT(sim.status, 0);
    ASSERT_TRUE(WaitForPath(link)) << ReadFileBytes(simIo / "stderr");
    r = cli({"firmware", good.string(), "--port", link.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Версия файла прошивки: 3.2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Обновление прошивки выполнено успешно"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("версия прошивки 3.2"), std::string::npos) << r.out;
    // Stopped and reaped before the refusing simulator is started on the same link path.
    kill(sim.status, SIGTERM);
    waitpid(sim.status, nullptr, 0);

    // A reader that keeps its firmware: a failure, not a success.
    const Ran refusing = Start({TANKVIEW_SIM, "--link", link.string(), "--refuse-firmware"},
                               simIo.path(), {}, false);
    ASSERT_GT(refusing.status, 0);
    ASSERT_TRUE(WaitForPath(link)) << ReadFileBytes(simIo / "stderr");
    r = cli({"firmware", good.string(), "--port", link.string()});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("выполнено успешно"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("радиосчитыватель не принял файл прошивки, его версия осталась"),
              std::string::npos)
        << r.err;
    kill(refusing.status, SIGTERM);
    waitpid(refusing.status, nullptr, 0);
}

}  // namespace
}  // namespace tv::test
