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

// The fleet the simulator prints with `args` and --print-fleet; discarded JSON when it failed.
nlohmann::json PrintedFleet(std::vector<std::string> args, const fs::path& dir) {
    args.push_back("--print-fleet");
    const pid_t sim = StartSimulator(std::move(args), dir);
    int wstatus = 0;
    if (sim <= 0 || waitpid(sim, &wstatus, 0) != sim || !WIFEXITED(wstatus) ||
        WEXITSTATUS(wstatus) != 0)
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(ReadFileBytes(dir / "stdout"), nullptr, false);
}

// Each flag of the link faults and the device modes sets the key of the fleet file that the
// README names beside it; what the command line leaves out keeps the fleet file's value.
TEST(SimulatorProgram, FaultAndDeviceFlagsSetTheirFleetKeys) {
    TempDir dir;
    const fs::path fleetFile = dir / "fleet.json";
    {
        std::ofstream out(fleetFile);
        out << R"({"objects": [{"name": "A", "channel": 1,
                   "sensors": [{"data_code": 14, "serial": 5}]}],
                   "faults": {"lost": 0.5, "replug_ms": 700},
                   "device": {"status_unanswered": 2, "hold_writepos": true}})";
    }
    struct Case {
        std::vector<std::string> args;
        const char* section;
        const char* key;
        nlohmann::json value;
    };
    const Case cases[] = {
        {{"--corrupt", "0.25"}, "faults", "corrupt", 0.25},
        {{"--split", "0.125"}, "faults", "split", 0.125},
        {{"--late", "0.375"}, "faults", "late", 0.375},
        {{"--wrong-seq", "0.0625"}, "faults", "wrong_sequence", 0.0625},
        {{"--not-answer", "0.75"}, "faults", "not_answer", 0.75},
        {{"--split-gap-ms", "33"}, "faults", "gap_ms", 33},
        {{"--gap-ms", "34"}, "faults", "gap_ms", 34},
        {{"--late-ms", "71"}, "faults", "late_extra_ms", 71},
        {{"--unplug-after", "12"}, "faults", "unplug_after", 12},
        {{"--short-blocks", "0.5"}, "device", "short_blocks", 0.5},
        {{"--block-unanswered", "4"}, "device", "block_unanswered", 4},
        {{"--refuse-firmware"}, "device", "refuse_firmware", true},
        {{"--record-every", "6:3"}, "device", "record_every_frames", 6},
        {{"--record-every", "6:3"}, "device", "record_every_count", 3},
        {{"--block-start", "writepos"}, "device", "block_start", "writepos"},
        // Left out: the fleet file's values.
        {{}, "faults", "lost", 0.5},
        {{}, "faults", "replug_ms", 700},
        {{}, "device", "status_unanswered", 2},
        {{}, "device", "hold_writepos", true},
        {{"--lost", "0.0"}, "faults", "lost", 0.0},
        {{"--replug-ms", "-1"}, "faults", "replug_ms", -1},
        {{"--status-unanswered", "0"}, "device", "status_unanswered", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--fleet", fleetFile.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto fleet = PrintedFleet(args, dir.path());
        ASSERT_FALSE(fleet.is_discarded()) << c.key << ": " << ReadFileBytes(dir / "stderr");
        EXPECT_EQ(fleet[c.section][c.key], c.value) << c.key;
    }
    // A value out of an option's range is refused.
    for (const auto& refused : std::vector<std::vector<std::string>>{
             {"--lost", "1.5"}, {"--late-ms", "-3"}, {"--status-unanswered", "-1"}}) {
        EXPECT_TRUE(PrintedFleet(refused, dir.path()).is_discarded()) << refused[0];
    }
}

}  // namespace
}  // namespace tv::sim::test
