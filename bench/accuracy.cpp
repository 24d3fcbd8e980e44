// How well the fuel reports tell what really happened. For each road mode it lets the simulator's
// fleet live for a month, reads every vehicle through the simulated reader with tankview-cli,
// builds the report of each vehicle over that month, and sets what the reports list against the
// truth the simulator wrote (its --truth file):
//
//   accuracy [--vehicles N | --demo] [--days D] [--seed S] [--months M] [--road calm|rough]...
//   [--world tuning|validation] [--faults] [--keep DIR] [-v] [--again]
//
// N vehicles (16 at most, one per radio channel; default 16), D days (30), seed S (1). The
// vehicles fall into four groups by how their fuel is measured, taking turns: a full fuel sensor
// (code 15, which records movement); a level-only one (codes 14, 16, 17) beside a driving-quality
// sensor (code 68, which records movement); a level-only one alone; two tanks with a sensor each
// and the sum of their levels (the virtual sensor tankview-sim --write-config adds). Each group is
// scored on its own under the tank rules, the first also under the classic rules; in the sums group
// each tank is scored on its own sensor's truth and each sum on the truth of its tanks together.
// Without --road both modes run. --keep leaves the program folders, the fleet and the truth files
// in DIR instead of a temporary folder; -v lists every event missed or listed falsely; --again
// scores the folders that --keep left once more, without a new month. --demo lets the demo fleet
// of tankview-sim (its objects grouped the same way) live for D days (7 unless given) instead.
// --months M lets M fleets live, seeds S to S + M − 1 (each in a folder month-K of DIR), and scores
// them together: one month holds some 60 to 90 drains per group, too few to tell a goal of 95 %
// from chance.
// --world says which world the fleet lives in. `tuning` (the default) is the one the fuel rules
// were tuned in: the road's physics as they were before the slow slosh (--slow-slosh 0), the same
// record for record. `validation` is one they never saw, for reporting only: seeds 1000 above S,
// and every vehicle of its own build and its own tank, drawn from wide ranges (tanks of 100 to
// 1000 l, engines of 5 to 60 l/h, trips and stops short and long, a slosh that is white, slow or
// both, of any size and correlation time), the rest of the physics as the road gives them.
// --faults adds the sensors' faults to either world: wild values, night holes with a thief in most
// of them and short holes in trips. Each row then also counts the drains of 20 l or more that
// came inside a hole of the sensor's records and were found, the refuellings and drains listed at
// wild values, and the holes of an hour or more.
// Figures go to standard output; docs/accuracy.md holds those of record.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/catalogue.h"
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
    int months = 1;  // fleets scored together, one seed each
    std::vector<std::string> roads;
    fs::path keep;
    bool verbose = false;
    bool again = false;       // score the folders kept before once more, without a new month
    bool demo = false;        // the demo fleet of tankview-sim instead of the benchmark's own
    bool validation = false;  // --world validation
    bool faults = false;      // the sensors' faults on
};

// The world of --world tuning: the roads as the rules were tuned on them.
const std::vector<std::string> kTuningPhysics = {"--slow-slosh", "0"};
// The sensors' faults of --faults: a run of wild values in some 700 records, a hole in every third
// night with a thief in most of them (some 20 a month in each group of four vehicles) and a hole
// in one trip of twenty.
const std::vector<std::string> kFaultOptions = {"--wild-values", "0.001", "--night-holes", "0.3",
                                                "--hole-thefts", "0.6",   "--trip-holes",  "0.05"};
// Validation seeds lie this far above the tuning ones.
constexpr uint64_t kValidationSeeds = 1000;

// splitmix64, for the validation world's vehicles: the same draws on every platform.
class Draw {
  public:
    explicit Draw(uint64_t seed) : state_(seed) {}
    double uniform() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    int whole(int low, int high) { return static_cast<int>(std::floor(between(low, high + 1.0))); }

  private:
    uint64_t state_;
};

// The draws of a validation vehicle: its own stream for each vehicle of each seed.
Draw VehicleDraw(const Options& o, int vehicle, uint64_t part) {
    return Draw((o.seed * 0x2545F4914F6CDD1DULL) ^ (static_cast<uint64_t>(vehicle) << 20) ^ part);
}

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

// How the fuel of a vehicle is measured: the groups the fleet falls into, each scored on its own.
enum class Group : uint8_t {
    kMovement,   // a full fuel sensor, which records movement beside the level
    kWithRide,   // a level-only fuel sensor, and a driving-quality sensor that records movement
    kLevelOnly,  // a level-only fuel sensor alone
    kSums,       // two tanks with a fuel sensor each, and the sum of their levels
};
constexpr const char* kGroupNames[] = {"movement recorded", "level-only with a movement sensor",
                                       "level-only alone", "combined sums"};
constexpr size_t kGroupCount = std::size(kGroupNames);

// The virtual sensor's level that tankview-sim --write-config adds to an object of two tanks: the
// name of its sections in the report.
constexpr const char* kSumSection = "Сумма уровней топлива";

// A fuel sensor of the fleet: the tank (1 or 2) it reads and that tank's volume.
struct TankSensor {
    uint32_t serial = 0;
    int code = 0;
    std::string name;
    int tank = 1;
    double litres = 0;
};

// One vehicle of the fleet: its object's ID (the documents are added in channel order), its group,
// its fuel sensors and its driving-quality sensor (0: none).
struct Vehicle {
    int id = 0;
    Group group = Group::kMovement;
    bool cylinder = false;
    std::vector<TankSensor> tanks;
    uint32_t ride = 0;
};

bool CountsEvents(int code) {
    return code == 68 || code == 11 || code == 13 || code == 15;
}

// The fleet: vehicle v is of group v mod 4, so that any number of vehicles holds every group it
// can, and the 16 hold four of each, one of each tank size (200, 300, 450 and 600 l), two of them
// with a linear table and two with a lying cylinder. The level-only sensors take turns at the codes
// 14, 16 and 17, which differ in their clock and not in their records; the sums have a second tank
// of half to the whole of the first, of the same shape, read by a full or a level-only sensor.
std::vector<Vehicle> PlanFleet(const Options& o) {
    const double sizes[] = {200, 300, 450, 600};
    const double secondShare[] = {1.0, 0.5, 2.0 / 3.0, 0.5};
    const int levelCodes[] = {14, 16, 17};
    const int sumCodes[][2] = {{15, 15}, {15, 14}, {14, 14}, {14, 15}};
    std::vector<Vehicle> fleet;
    for (int v = 0; v < o.vehicles; ++v) {
        Vehicle x;
        x.id = v + 1;
        x.group = static_cast<Group>(v % kGroupCount);
        const int size = (v / static_cast<int>(kGroupCount)) % 4;
        x.cylinder = size % 2 == 1;
        double litres = sizes[size];
        Draw draw = VehicleDraw(o, x.id, 1);
        if (o.validation) litres = std::round(draw.between(100, 1000) / 10) * 10;
        const uint32_t serial = 700000 + 100 * static_cast<uint32_t>(v + 1);
        switch (x.group) {
            case Group::kMovement:
                x.tanks = {{serial + 1, 15, "Бак", 1, litres}};
                break;
            case Group::kWithRide:
                x.tanks = {{serial + 1, levelCodes[size % 3], "Бак", 1, litres}};
                x.ride = serial + 2;
                break;
            case Group::kLevelOnly:
                x.tanks = {{serial + 1, levelCodes[(size + 1) % 3], "Бак", 1, litres}};
                break;
            case Group::kSums:
                x.tanks = {{serial + 1, sumCodes[size][0], "Бак 1", 1, litres},
                           {serial + 2, sumCodes[size][1], "Бак 2", 2,
                            o.validation ? std::round(litres * draw.between(0.5, 1.0))
                                         : litres * secondShare[size]}};
                break;
        }
        fleet.push_back(std::move(x));
    }
    return fleet;
}

// The fleet file: every sensor records every two minutes into rings that hold the whole month (a
// full fuel sensor has the level, ride and emergency archives, a level-only one the level archive
// alone, a driving-quality one the ride and emergency archives).
json MakeFleet(const Options& o, const std::vector<Vehicle>& fleet) {
    json objects = json::array();
    for (const Vehicle& x : fleet) {
        json sensors = json::array();
        double total = 0;
        for (const TankSensor& t : x.tanks) {
            json capacity = {{"1", 32000}};
            if (CountsEvents(t.code)) capacity.update({{"2", 32000}, {"3", 2000}});
            json sensor = {{"data_code", t.code}, {"serial", t.serial}, {"password", 1234},
                           {"name", t.name},      {"interval_min", 2},  {"capacity", capacity},
                           {"tank", t.tank}};
            sensor["calibration"] = x.cylinder
                                        ? Cylinder(t.litres)
                                        : json::array({{{"raw", 0}, {"liter", 0.0}},
                                                       {{"raw", 4095}, {"liter", t.litres}}});
            sensors.push_back(sensor);
            total += t.litres;
        }
        if (x.ride != 0)
            sensors.push_back({{"data_code", 68},
                               {"serial", x.ride},
                               {"password", 1234},
                               {"name", "Качество вождения"},
                               {"interval_min", 2},
                               {"capacity", {{"2", 32000}, {"3", 2000}}}});
        json vehicle = {{"tank_liters", x.tanks[0].litres},
                        {"drive_lph", 12 + total / 30},
                        {"idle_lph", 1.5 + total / 300}};
        if (o.validation) {
            // An engine of any size, and trips and stops of every length.
            Draw draw = VehicleDraw(o, x.id, 2);
            const double drive = draw.between(5, 60);
            vehicle["drive_lph"] = drive;
            vehicle["idle_lph"] = drive * draw.between(0.05, 0.15);
            const int trip = draw.whole(3, 40), stop = draw.whole(2, 30);
            vehicle["trip_minutes"] = {trip, trip + draw.whole(10, 300)};
            vehicle["stop_minutes"] = {stop, stop + draw.whole(10, 240)};
        }
        if (x.tanks.size() > 1) vehicle["second_tank_liters"] = x.tanks[1].litres;
        objects.push_back({{"name", "Машина " + std::to_string(x.id)},
                           {"channel", x.id},
                           {"vehicle", vehicle},
                           {"sensors", sensors}});
    }
    return {{"seed", o.seed}, {"history_days", o.days}, {"objects", objects}};
}

// A validation vehicle's slosh and short trips, over what the road gave it: the slosh white, slow
// or both, of any size for its tank and, slow, of a correlation time of 1 to 10 minutes.
void DrawValidationPhysics(const Options& o, int vehicle, json& v) {
    Draw draw = VehicleDraw(o, vehicle, 3);
    const double tank = v.at("tank_liters").get<double>() / 200.0;
    const int kind = draw.whole(0, 2);  // white, slow, both
    v["slosh_liters"] = kind == 1 ? 0.0 : draw.between(1, 12) * tank;
    v["slosh_settle_min"] = draw.whole(0, 8);
    v["slow_slosh_liters"] = kind == 0 ? 0.0 : draw.between(0.5, 10) * tank;
    v["slow_slosh_min"] = draw.between(1, 10);
    v["short_trip_share"] = draw.between(0, 0.6);
    const int shortest = draw.whole(2, 5);
    v["short_trip_minutes"] = {shortest, shortest + draw.whole(3, 15)};
}

// The vehicles of a fleet file, each in the group its sensors make it: the benchmark's own fleet
// as PlanFleet planned it, or any other (the demo's). Objects are numbered in channel order, as
// their documents are added.
std::vector<Vehicle> VehiclesOf(const json& fleet) {
    std::vector<json> objects(fleet.at("objects").begin(), fleet.at("objects").end());
    std::stable_sort(objects.begin(), objects.end(), [](const json& a, const json& b) {
        return a.value("channel", 1) < b.value("channel", 1);
    });
    std::vector<Vehicle> out;
    for (size_t i = 0; i < objects.size(); ++i) {
        Vehicle x;
        x.id = static_cast<int>(i + 1);
        for (const json& s : objects[i].at("sensors")) {
            const int code = s.at("data_code").get<int>();
            const auto serial = s.at("serial").get<uint32_t>();
            if (core::IsFuelCode(code))
                x.tanks.push_back(
                    {serial, code, s.value("name", std::string()), s.value("tank", 1), 0.0});
            else if (core::RecordsMovement(code) && x.ride == 0)
                x.ride = serial;
        }
        if (x.tanks.empty()) continue;
        if (x.tanks.size() > 1)
            x.group = Group::kSums;
        else if (core::RecordsMovement(x.tanks[0].code))
            x.group = Group::kMovement;
        else
            x.group = x.ride != 0 ? Group::kWithRide : Group::kLevelOnly;
        out.push_back(std::move(x));
    }
    return out;
}

// Sets the fuel rules of the objects through the object documents, as a user would.
void SetRules(const fs::path& home, const std::vector<int>& ids, bool classic,
              const fs::path& work) {
    for (const int id : ids) {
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

// One line of the table: a group (or the tanks or the sums of the sums group) under one rules.
struct Row {
    std::string group;
    test::Score score;
    // The sums group: the largest difference of a sum's "Без учета сливов" from that of its tanks
    // together, as a share of the latter.
    std::optional<double> sumAgainstTanks;
};

// Adds the figures of `more` (the same group in another month) to `row`.
void Pool(Row& row, const Row& more) {
    row.score += more.score;
    if (more.sumAgainstTanks)
        row.sumAgainstTanks = std::max(row.sumAgainstTanks.value_or(0.0), *more.sumAgainstTanks);
}

// The rows of one road mode, each under its rules, in the order they were first scored.
using Rows = std::vector<std::pair<std::string, Row>>;

void Pool(Rows& rows, const char* rules, const Row& more) {
    for (auto& [r, row] : rows)
        if (r == rules && row.group == more.group) return Pool(row, more);
    rows.emplace_back(rules, more);
}

// What one section of a report is set against: a tank's (the lines of its sensor, the driving
// events of the sensor of the vehicle that counts them, if any), or a sum's (the lines of all the
// vehicle's fuel sensors, merged).
struct Scored {
    std::string section;
    std::vector<uint32_t> fuel;
    std::optional<uint32_t> events;
};

std::vector<test::TruthLine> TruthOf(const Scored& what, const std::vector<test::TruthLine>& truth,
                                     core::DateTime from, core::DateTime to) {
    std::vector<test::TruthLine> fuel, own;
    for (const auto& t : truth) {
        if (t.start < from || t.end > to) continue;
        const bool isFuel =
            std::find(what.fuel.begin(), what.fuel.end(), t.serial) != what.fuel.end();
        if (t.kind == "events") {
            if (what.events && t.serial == *what.events) own.push_back(t);
        } else if (isFuel) {
            fuel.push_back(t);
        }
    }
    if (what.fuel.size() > 1) fuel = test::MergeTanks(fuel);
    own.insert(own.end(), fuel.begin(), fuel.end());
    return own;
}

// The rows of one rules: every group under the tank rules, the movement group under the classic
// ones (as before the groups).
std::vector<Row> ScoreFleet(const Options& o, const char* rules, const fs::path& home,
                            const std::vector<Vehicle>& fleet,
                            const std::vector<test::TruthLine>& truth, core::DateTime from,
                            core::DateTime to, bool movementOnly) {
    std::vector<Row> rows(kGroupCount + 1);
    for (size_t g = 0; g < kGroupCount; ++g) rows[g].group = kGroupNames[g];
    const size_t sums = static_cast<size_t>(Group::kSums);
    rows[sums].group = std::string(kGroupNames[sums]) + ": each tank";
    rows[kGroupCount].group = std::string(kGroupNames[sums]) + ": the sum";
    rows[kGroupCount].sumAgainstTanks = 0.0;
    report::ObjectReport r;
    for (const Vehicle& x : fleet) {
        if (movementOnly && x.group != Group::kMovement) continue;
        report::ReportRequest request;
        request.objectId = x.id;
        request.period = {from, to};
        if (const report::ReportResult rc =
                report::AssembleObjectReport(store::DataPaths{home}, request, r);
            rc != report::ReportResult::kOk)
            Die("the report of object " + std::to_string(x.id) +
                " failed: " + std::to_string(core::ResultCode(rc)));
        // The sensors that count driving events have a block of the driving-quality table each,
        // in the order of the object's sensors.
        std::vector<uint32_t> counting;
        for (const TankSensor& t : x.tanks)
            if (CountsEvents(t.code)) counting.push_back(t.serial);
        if (x.ride != 0) counting.push_back(x.ride);
        const auto blocks = test::DrivingEventBlocks(r);

        const auto score = [&](const Scored& what, Row& row) {
            row.score.notes.clear();
            test::ReportFindings found = test::FindingsOf(r, what.section);
            found.events = {};
            if (what.events) {
                const auto rank = static_cast<size_t>(
                    std::find(counting.begin(), counting.end(), *what.events) - counting.begin());
                if (rank < blocks.size())
                    found.events = blocks[rank];
                else
                    row.score.notes.push_back("no driving events listed");
            }
            test::AddVehicle(TruthOf(what, truth, from, to), found, to - from, row.score);
            if (o.verbose)
                for (const auto& note : row.score.notes)
                    std::fprintf(stderr, "  %s, vehicle %d, %s: %s\n", rules, x.id,
                                 what.section.c_str(), note.c_str());
            return found;
        };
        const auto events = [&](const TankSensor& t) -> std::optional<uint32_t> {
            if (CountsEvents(t.code)) return t.serial;
            if (x.ride != 0) return x.ride;
            return std::nullopt;
        };
        Row& row = rows[static_cast<size_t>(x.group)];
        if (x.group != Group::kSums) {
            score({x.tanks[0].name, {x.tanks[0].serial}, events(x.tanks[0])}, row);
            continue;
        }
        double tanks = 0;
        Scored sum{kSumSection, {}, std::nullopt};
        for (const TankSensor& t : x.tanks) {
            tanks += score({t.name, {t.serial}, events(t)}, row).withoutDrains;
            sum.fuel.push_back(t.serial);
        }
        const double total = score(sum, rows[kGroupCount]).withoutDrains;
        if (tanks > 0)
            rows[kGroupCount].sumAgainstTanks =
                std::max(*rows[kGroupCount].sumAgainstTanks, std::abs(total - tanks) / tanks);
    }
    std::erase_if(rows, [](const Row& row) { return row.score.vehicles == 0; });
    return rows;
}

void Print(const char* road, const char* rules, const Row& row) {
    const test::Score& s = row.score;
    char events[64] = "—", sum[32] = "—", holeThefts[48] = "—";
    if (s.holeThefts > 0)
        std::snprintf(holeThefts, sizeof holeThefts, "%.1f %% (%zu of %zu)",
                      100 * s.holeTheftShare(), s.holeTheftsFound, s.holeThefts);
    if (s.eventVehicles > 0)
        std::snprintf(events, sizeof events, "%+.2f %% (worst %.2f %%)", 100 * s.eventError(),
                      100 * s.worstEvents);
    if (row.sumAgainstTanks) std::snprintf(sum, sizeof sum, "%.2f %%", 100 * *row.sumAgainstTanks);
    std::printf(
        "| %s | %s | %s | %.1f %% (%zu of %zu) | %.2f | %.1f %% | %.1f %% (%zu of %zu) | %.2f | "
        "%+.1f %% (worst %.1f %%) | %s | %s | %s | %zu | %zu |\n",
        road, rules, row.group.c_str(), 100 * s.drainShare(), s.bigDrainsFound, s.bigDrains,
        s.falseDrainsPerMonth(), 100 * s.medianVolumeError(), 100 * s.refuelShare(), s.refuelsFound,
        s.refuels, s.falseRefuelsPerMonth(), 100 * s.consumptionError(), 100 * s.worstConsumption,
        events, sum, holeThefts, s.wildEvents, s.longHoles);
    std::fflush(stdout);
}

void ScoreRoad(const Options& o, const fs::path& dir, Rows& rows) {
    const std::vector<test::TruthLine> truth = test::ReadTruth(dir / "truth.jsonl");
    if (truth.empty()) Die("the simulator wrote no truth");
    core::DateTime from = truth.front().start, to = truth.front().end;
    for (const auto& t : truth) {
        from = std::min(from, t.start);
        to = std::max(to, t.end);
    }
    const fs::path home = dir / "home";
    const std::vector<Vehicle> fleet = VehiclesOf(json::parse(ReadText(dir / "fleet.json")));
    std::vector<int> all, movement;
    for (const Vehicle& x : fleet) {
        all.push_back(x.id);
        if (x.group == Group::kMovement) movement.push_back(x.id);
    }
    SetRules(home, all, false, dir);
    for (const Row& row : ScoreFleet(o, "tank", home, fleet, truth, from, to, false))
        Pool(rows, "tank", row);
    if (movement.empty()) return;
    SetRules(home, movement, true, dir);
    for (const Row& row : ScoreFleet(o, "classic", home, fleet, truth, from, to, true))
        Pool(rows, "classic", row);
}

// The world's vehicles and physics: the fleet file for the road, and the simulator's options that
// make the rest of the world.
std::vector<std::string> MakeWorld(const Options& o, const std::string& road, const fs::path& dir) {
    const fs::path fleetFile = dir / "fleet.json";
    std::vector<std::string> world = {"--fleet", fleetFile};
    if (o.faults) world.insert(world.end(), kFaultOptions.begin(), kFaultOptions.end());
    if (!o.validation) {
        world.insert(world.end(), {"--road", road});
        world.insert(world.end(), kTuningPhysics.begin(), kTuningPhysics.end());
        return world;
    }
    // The road as the simulator gives it, written out vehicle by vehicle; then each vehicle's own.
    const fs::path planned = dir / "planned.json", roadFleet = dir / "road.json";
    std::ofstream(planned) << ReadText(fleetFile);
    if (Wait(Start({TANKVIEW_SIM, "--fleet", planned, "--road", road, "--print-fleet"},
                   roadFleet)) != 0)
        Die("tankview-sim --print-fleet failed: " + ReadText(roadFleet));
    json fleet = json::parse(ReadText(roadFleet));
    for (size_t i = 0; i < fleet.at("objects").size(); ++i)
        DrawValidationPhysics(o, static_cast<int>(i) + 1, fleet["objects"][i]["vehicle"]);
    std::ofstream(fleetFile) << fleet.dump(1);
    return world;
}

void RunRoad(const Options& o, const std::string& road, const fs::path& dir, Rows& rows) {
    if (o.again) return ScoreRoad(o, dir, rows);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fleetFile = dir / "fleet.json", truthFile = dir / "truth.jsonl",
                   home = dir / "home", docs = dir / "objects", link = dir / "reader";
    if (o.demo) {
        // The demo fleet as a new user meets it, over the days asked for.
        if (Wait(Start({TANKVIEW_SIM, "--print-fleet"}, dir / "demo.json")) != 0)
            Die("tankview-sim --print-fleet failed: " + ReadText(dir / "demo.json"));
        json demo = json::parse(ReadText(dir / "demo.json"));
        demo["history_days"] = o.days;
        demo["seed"] = o.seed;
        std::ofstream(fleetFile) << demo.dump(1);
    } else {
        std::ofstream(fleetFile) << MakeFleet(o, PlanFleet(o)).dump(1);
    }
    const std::vector<std::string> world = MakeWorld(o, road, dir);
    const auto sim = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {TANKVIEW_SIM};
        args.insert(args.end(), world.begin(), world.end());
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };

    if (Wait(Start(sim({"--write-config", docs}), dir / "config.txt")) != 0)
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
    const pid_t simulator = Start(sim({"--truth", truthFile, "--link", link}), dir / "sim.txt");
    for (int i = 0; i < 600 && !fs::exists(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!fs::exists(link)) Die("the simulator did not start: " + ReadText(dir / "sim.txt"));
    const int read = Wait(
        Start({TANKVIEW_CLI, "--home", home, "read", "--all", "--port", link}, dir / "read.txt"));
    kill(simulator, SIGTERM);
    Wait(simulator);
    if (read != 0)
        Die("the reading ended with " + std::to_string(read) + ", see " +
            (dir / "read.txt").string());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::fprintf(stderr, "%s: read in %.0f s\n", road.c_str(), seconds);
    ScoreRoad(o, dir, rows);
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
        else if (a == "--months")
            o.months = std::stoi(value());
        else if (a == "--road")
            o.roads.push_back(value());
        else if (a == "--keep")
            o.keep = value();
        else if (a == "-v")
            o.verbose = true;
        else if (a == "--again")
            o.again = true;
        else if (a == "--demo")
            o.demo = true;
        else if (a == "--world") {
            const std::string world = value();
            if (world != "tuning" && world != "validation") Die("--world is tuning or validation");
            o.validation = world == "validation";
        } else if (a == "--faults")
            o.faults = true;
        else
            Die("unknown option " + a);
    }
    // A week of the demo fleet unless told otherwise.
    if (o.demo && std::find(argv + 1, argv + argc, std::string("--days")) == argv + argc)
        o.days = 7;
    if (o.vehicles < 1 || o.vehicles > 16) Die("--vehicles is 1 to 16");
    if (o.months < 1 || o.months > 100) Die("--months is 1 to 100");
    if (o.again && o.keep.empty()) Die("--again needs --keep");
    if (o.roads.empty()) o.roads = {"calm", "rough"};
    const fs::path root = o.keep.empty() ? fs::temp_directory_path() /
                                               ("tankview-accuracy-" + std::to_string(getpid()))
                                         : o.keep;
    const uint64_t firstSeed = o.seed + (o.validation ? kValidationSeeds : 0);
    std::string seeds = "seed " + std::to_string(firstSeed);
    if (o.months > 1)
        seeds = "seeds " + std::to_string(firstSeed) + " to " +
                std::to_string(firstSeed + o.months - 1);
    std::string world = o.validation ? "the validation world" : "the tuning world";
    if (o.faults) world += " with the sensors' faults";
    std::printf(
        "%s × %.0f days, %s, %s\n\n"
        "| road | rules | group | drains ≥ 20 l found | false drains per vehicle-month | median "
        "volume error | refuellings found | false refuellings per vehicle-month | consumption "
        "against fuel burnt | driving events | sum against its tanks | thefts in holes found | "
        "events at wild values | holes over an hour |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n",
        o.demo ? "the demo fleet" : (std::to_string(o.vehicles) + " vehicles").c_str(), o.days,
        seeds.c_str(), world.c_str());
    for (const auto& road : o.roads) {
        Rows rows;
        for (int m = 0; m < o.months; ++m) {
            Options month = o;
            month.seed = firstSeed + static_cast<uint64_t>(m);
            // The tuning world keeps the folders it always had, so that --again finds them.
            std::string name = road;
            if (o.validation) name += "-validation";
            if (o.faults) name += "-faults";
            const fs::path dir =
                o.months > 1 ? root / ("month-" + std::to_string(m + 1)) / name : root / name;
            RunRoad(month, road, dir, rows);
        }
        for (const auto& [rules, row] : rows) Print(road.c_str(), rules.c_str(), row);
    }
    if (o.keep.empty()) fs::remove_all(root);
    return 0;
}
