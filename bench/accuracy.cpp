// How well the fuel reports tell what really happened. For each road mode it lets the simulator's
// fleet live for a month, reads every vehicle through the simulated reader with tankview-cli,
// builds the report of each vehicle over that month under both fuel rules, and sets what the
// reports list against the truth the simulator wrote (its --truth file):
//
//   accuracy [--vehicles N] [--days D] [--seed S] [--road calm|rough]... [--keep DIR] [-v]
//   [--again]
//
// N vehicles (16 at most, one per radio channel; default 16) with a fuel sensor of code 15 each,
// D days (30), seed S (1). Without --road both modes run. --keep leaves the program folders, the
// fleet and the truth files in DIR instead of a temporary folder; -v lists every event missed or
// listed falsely; --again scores the folders that --keep left once more, without a new month.
// Figures go to standard output; docs/accuracy.md holds those of record.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "report/report_assembly.h"
#include "support/fuel_truth.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tv;
using nlohmann::json;

struct Options {
    int vehicles = 16;
    double days = 30;
    uint64_t seed = 1;
    std::vector<std::string> roads;
    fs::path keep;
    bool verbose = false;
    bool again = false;  // score the folders kept before once more, without a new month
};

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "accuracy: %s\n", message.c_str());
    std::exit(1);
}

pid_t Start(const std::vector<std::string>& args, const fs::path& out,
            const std::vector<std::string>& env = {}) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(env);
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    if (pid < 0) Die("cannot start " + args[0]);
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A lying cylinder of `litres`: little volume per raw step near the bottom and the top.
json Cylinder(double litres) {
    const double share[] = {0.0, 0.052, 0.142, 0.252, 0.374, 0.5, 0.626, 0.748, 0.858, 0.948, 1.0};
    json t = json::array();
    for (int i = 0; i <= 10; ++i)
        t.push_back({{"raw", i * 4095 / 10}, {"liter", std::round(share[i] * litres * 10) / 10}});
    return t;
}

// Vehicles of several sizes, half of them with a lying cylinder, each with one fuel sensor of
// code 15 recording every two minutes into rings that hold the whole month.
json MakeFleet(const Options& o) {
    const double tanks[] = {200, 300, 450, 600};
    json objects = json::array();
    for (int v = 0; v < o.vehicles; ++v) {
        const double tank = tanks[v % 4];
        json sensor = {
            {"data_code", 15},   {"serial", 700101 + v},
            {"password", 1234},  {"name", "Бак"},
            {"interval_min", 2}, {"capacity", {{"1", 32000}, {"2", 32000}, {"3", 2000}}}};
        sensor["calibration"] =
            v % 2 == 0
                ? json::array({{{"raw", 0}, {"liter", 0.0}}, {{"raw", 4095}, {"liter", tank}}})
                : Cylinder(tank);
        objects.push_back({{"name", "Машина " + std::to_string(v + 1)},
                           {"channel", v + 1},
                           {"vehicle",
                            {{"tank_liters", tank},
                             {"drive_lph", 12 + tank / 30},
                             {"idle_lph", 1.5 + tank / 300}}},
                           {"sensors", json::array({sensor})}});
    }
    return {{"seed", o.seed}, {"history_days", o.days}, {"objects", objects}};
}

// Sets the fuel rules of every object through the object documents, as a user would.
void SetRules(const fs::path& home, int objects, bool classic, const fs::path& work) {
    for (int id = 1; id <= objects; ++id) {
        const fs::path shown = work / "shown.json";
        if (Wait(Start(
                {TANKVIEW_CLI, "--home", home, "object", "show", std::to_string(id), "--json"},
                shown)) != 0)
            Die("object show failed: " + ReadText(shown));
        json doc = json::parse(ReadText(shown));
        if (classic)
            doc["thresholds"]["fuel_events"] = "classic";
        else
            doc["thresholds"].erase("fuel_events");
        const fs::path file = work / "object.json";
        std::ofstream(file) << doc.dump();
        const fs::path out = work / "edit.txt";
        if (Wait(Start(
                {TANKVIEW_CLI, "--home", home, "--yes", "object", "edit", std::to_string(id), file},
                out)) != 0)
            Die("object edit failed: " + ReadText(out));
    }
}

test::Score ScoreFleet(const Options& o, const char* rules, const fs::path& home,
                       const std::vector<test::TruthLine>& truth, int objects, core::DateTime from,
                       core::DateTime to) {
    test::Score score;
    report::ObjectReport r;
    for (int id = 1; id <= objects; ++id) {
        report::ReportRequest request;
        request.objectId = id;
        request.period = {from, to};
        if (const report::ReportResult rc =
                report::AssembleObjectReport(store::DataPaths{home}, request, r);
            rc != report::ReportResult::kOk)
            Die("the report of object " + std::to_string(id) +
                " failed: " + std::to_string(core::ResultCode(rc)));
        const uint32_t serial = 700101 + static_cast<uint32_t>(id - 1);
        std::vector<test::TruthLine> own;
        for (const auto& t : truth)
            if (t.serial == serial && t.start >= from && t.end <= to) own.push_back(t);
        score.notes.clear();
        test::AddVehicle(own, test::FindingsOf(r.tabs, "Бак"), to - from, score);
        if (o.verbose)
            for (const auto& note : score.notes)
                std::fprintf(stderr, "  %s, vehicle %d: %s\n", rules, id, note.c_str());
    }
    return score;
}

void Print(const char* road, const char* rules, const test::Score& s) {
    std::printf(
        "| %s | %s | %.1f %% (%zu of %zu) | %.2f | %.1f %% | %.1f %% (%zu of %zu) | %.2f | %+.1f "
        "%% "
        "(worst %.1f %%) | %+.2f %% (worst %.2f %%) |\n",
        road, rules, 100 * s.drainShare(), s.bigDrainsFound, s.bigDrains, s.falseDrainsPerMonth(),
        100 * s.medianVolumeError(), 100 * s.refuelShare(), s.refuelsFound, s.refuels,
        s.falseRefuelsPerMonth(), 100 * s.consumptionError(), 100 * s.worstConsumption,
        100 * s.eventError(), 100 * s.worstEvents);
    std::fflush(stdout);
}

void ScoreRoad(const Options& o, const std::string& road, const fs::path& dir) {
    const std::vector<test::TruthLine> truth = test::ReadTruth(dir / "truth.jsonl");
    if (truth.empty()) Die("the simulator wrote no truth");
    core::DateTime from = truth.front().start, to = truth.front().end;
    for (const auto& t : truth) {
        from = std::min(from, t.start);
        to = std::max(to, t.end);
    }
    const fs::path home = dir / "home";
    SetRules(home, o.vehicles, false, dir);
    Print(road.c_str(), "tank", ScoreFleet(o, "tank", home, truth, o.vehicles, from, to));
    SetRules(home, o.vehicles, true, dir);
    Print(road.c_str(), "classic", ScoreFleet(o, "classic", home, truth, o.vehicles, from, to));
}

void RunRoad(const Options& o, const std::string& road, const fs::path& dir) {
    if (o.again) return ScoreRoad(o, road, dir);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fleetFile = dir / "fleet.json", truthFile = dir / "truth.jsonl",
                   home = dir / "home", docs = dir / "objects", link = dir / "reader";
    std::ofstream(fleetFile) << MakeFleet(o).dump(1);

    if (Wait(Start({TANKVIEW_SIM, "--fleet", fleetFile, "--road", road, "--write-config", docs},
                   dir / "config.txt")) != 0)
        Die("tankview-sim --write-config failed: " + ReadText(dir / "config.txt"));
    if (Wait(Start({TANKVIEW_CLI, "--home", home, "--yes", "init"}, dir / "init.txt")) != 0)
        Die("init failed: " + ReadText(dir / "init.txt"));
    std::vector<fs::path> documents;
    for (const auto& e : fs::directory_iterator(docs)) documents.push_back(e.path());
    std::sort(documents.begin(), documents.end());
    for (const auto& d : documents)
        if (Wait(Start({TANKVIEW_CLI, "--home", home, "object", "add", d}, dir / "add.txt")) != 0)
            Die("object add failed: " + ReadText(dir / "add.txt"));

    const auto began = std::chrono::steady_clock::now();
    const pid_t sim = Start(
        {TANKVIEW_SIM, "--fleet", fleetFile, "--road", road, "--truth", truthFile, "--link", link},
        dir / "sim.txt");
    for (int i = 0; i < 600 && !fs::exists(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!fs::exists(link)) Die("the simulator did not start: " + ReadText(dir / "sim.txt"));
    const int read = Wait(
        Start({TANKVIEW_CLI, "--home", home, "read", "--all", "--port", link}, dir / "read.txt"));
    kill(sim, SIGTERM);
    Wait(sim);
    if (read != 0)
        Die("the reading ended with " + std::to_string(read) + ", see " +
            (dir / "read.txt").string());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::fprintf(stderr, "%s: read in %.0f s\n", road.c_str(), seconds);
    ScoreRoad(o, road, dir);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) Die(a + " needs a value");
            return argv[++i];
        };
        if (a == "--vehicles")
            o.vehicles = std::stoi(value());
        else if (a == "--days")
            o.days = std::stod(value());
        else if (a == "--seed")
            o.seed = std::stoull(value());
        else if (a == "--road")
            o.roads.push_back(value());
        else if (a == "--keep")
            o.keep = value();
        else if (a == "-v")
            o.verbose = true;
        else if (a == "--again")
            o.again = true;
        else
            Die("unknown option " + a);
    }
    if (o.vehicles < 1 || o.vehicles > 16) Die("--vehicles is 1 to 16");
    if (o.again && o.keep.empty()) Die("--again needs --keep");
    if (o.roads.empty()) o.roads = {"calm", "rough"};
    const fs::path root = o.keep.empty() ? fs::temp_directory_path() /
                                               ("tankview-accuracy-" + std::to_string(getpid()))
                                         : o.keep;
    std::printf(
        "%d vehicles × %.0f days, seed %llu\n\n"
        "| road | rules | drains ≥ 20 l found | false drains per vehicle-month | median volume "
        "error | refuellings found | false refuellings per vehicle-month | consumption against "
        "fuel burnt | driving events |\n|---|---|---|---|---|---|---|---|---|\n",
        o.vehicles, o.days, static_cast<unsigned long long>(o.seed));
    for (const auto& road : o.roads) RunRoad(o, road, root / road);
    if (o.keep.empty()) fs::remove_all(root);
    return 0;
}
