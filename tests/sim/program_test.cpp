// tankview-sim as an accuracy run uses it: started with --truth, told to end with SIGTERM, and its
// truth file read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/datetime.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tv::sim::test {
namespace {

namespace fs = std::filesystem;
using tv::test::ReadFileBytes;
using tv::test::TempDir;

// Starts the simulator with its output on files of `dir`; -1 when it cannot be started.
pid_t StartSimulator(std::vector<std::string> args, const fs::path& dir) {
    args.insert(args.begin(), TANKVIEW_SIM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, (dir / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (dir / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return rc == 0 ? pid : -1;
}

TEST(SimulatorProgram, WritesTheTruthWhenToldToEnd) {
    TempDir dir;
    const fs::path link = dir / "reader", truthFile = dir / "truth.jsonl";
    const pid_t sim = StartSimulator({"--link", link.string(), "--days", "0.5", "--road", "rough",
                                      "--thefts", "0.3", "--truth", truthFile.string()},
                                     dir.path());
    ASSERT_GT(sim, 0);
    for (int i = 0; i < 400 && !fs::exists(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const bool serving = fs::exists(link);
    EXPECT_FALSE(fs::exists(truthFile)) << "the truth is written on ending, not before";
    kill(sim, SIGTERM);
    int wstatus = 0;
    ASSERT_EQ(waitpid(sim, &wstatus, 0), sim);
    ASSERT_TRUE(serving) << ReadFileBytes(dir / "stderr");
    ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << ReadFileBytes(dir / "stderr");
    EXPECT_FALSE(fs::exists(dir / "truth.jsonl.part"));

    // The keys of each kind of line, exactly.
    const std::map<std::string, std::set<std::string>> keys = {
        {"trip", {"kind", "serial", "start", "end", "litres"}},
        {"stop", {"kind", "serial", "start", "end", "litres"}},
        {"refuel", {"kind", "serial", "start", "end", "litres"}},
        {"drain", {"kind", "serial", "start", "end", "litres"}},
        {"events",
         {"kind", "serial", "start", "end", "pothole", "acceleration", "braking", "turn"}},
    };
    std::ifstream in(truthFile);
    std::string line;
    std::map<uint32_t, std::map<std::string, int>> kinds;
    std::map<uint32_t, std::string> reached;  // the end of the last trip or stop of each serial
    std::map<uint32_t, std::string> first;
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        const auto kind = j.value("kind", "");
        ASSERT_EQ(keys.count(kind), 1u) << line;
        std::set<std::string> has;
        for (const auto& [key, value] : j.items()) has.insert(key);
        EXPECT_EQ(has, keys.at(kind)) << line;
        const auto serial = j.at("serial").get<uint32_t>();
        const auto start = j.at("start").get<std::string>(), end = j.at("end").get<std::string>();
        for (const auto& t : {start, end}) {
            EXPECT_GT(core::ParseDati(t), 0) << line;
            EXPECT_EQ(t.substr(16), ":00") << line;
        }
        EXPECT_LE(start, end) << line;
        if (j.contains("litres")) {
            EXPECT_GE(j.at("litres").get<double>(), 0.0) << line;
        }
        if (kind == "trip" || kind == "stop") {
            if (reached.count(serial)) {
                EXPECT_EQ(start, reached[serial]) << line;
            }
            if (!first.count(serial)) first[serial] = start;
            reached[serial] = end;
        }
        ++kinds[serial][kind];
    }
    // The fuel sensors of the demo (the bus's full one, the lorry's and the truck's level ones)
    // have their tanks' history; the lorry's driving-quality sensor and the bus's full sensor
    // count the trips' events; the other kinds have no truth.
    for (const uint32_t fuel : {100101u, 200201u, 300301u}) {
        EXPECT_GT(kinds[fuel]["trip"], 0) << fuel;
        EXPECT_GT(kinds[fuel]["stop"], 0) << fuel;
        // Half a day of history, every minute of it.
        EXPECT_GE(core::ParseDati(reached[fuel]) - core::ParseDati(first[fuel]), 0.5 - 1e-6)
            << fuel;
    }
    EXPECT_EQ(kinds[100101]["events"], kinds[100101]["trip"]);
    EXPECT_GT(kinds[200202]["events"], 0);
    EXPECT_EQ(kinds[200202]["trip"], 0);
    for (const uint32_t other : {100102u, 100103u, 200203u, 200204u, 300302u, 300303u})
        EXPECT_EQ(kinds.count(other), 0u) << other;
    int drains = 0;
    for (const uint32_t fuel : {100101u, 200201u, 300301u}) drains += kinds[fuel]["drain"];
    EXPECT_GT(drains, 0);
}

}  // namespace
}  // namespace tv::sim::test
