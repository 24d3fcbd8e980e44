// The fleet overview as a whole process, so that its time, its use of the two cores and its peak
// memory can be measured from outside (/usr/bin/time -v) and set against the plain read of the
// same rows:
//   fleet_folder make DIR VEHICLES DAYS   a program folder of VEHICLES objects, each with a fuel
//                                         sensor of one-minute records for DAYS from 2023-03-01
//   fleet_folder overview DIR FROM TO     the overview of every object for the period
//   fleet_folder plain DIR FROM TO        every row of every sensor of the period, plain libsqlite3
// FROM and TO as "yyyy-mm-dd hh:nn:ss".
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "report/fleet_overview.h"
#include "store/main_db.h"
#include "year_data.h"

namespace {

using namespace tv;

constexpr uint32_t kFirstSerial = 10001;

int Make(const std::filesystem::path& dir, int vehicles, int days) {
    if (vehicles < 1 || days < 1) {
        std::fprintf(stderr, "VEHICLES and DAYS from 1\n");
        return 2;
    }
    const store::DataPaths paths{dir};
    std::filesystem::create_directories(paths.sensors());
    bench::Check(core::ResultCode(store::CreateMainDatabase(paths.mainDatabase())),
                 "main database");
    store::Connection db;
    bench::Check(db.open(paths.mainDatabase()), "open main database");
    const core::DateTime start = bench::Day(2023, 3, 1);
    for (int v = 0; v < vehicles; ++v) {
        const uint32_t serial = kFirstSerial + static_cast<uint32_t>(v);
        bench::AddObject(paths, db, v + 1, "Vehicle " + std::to_string(v + 1), {serial});
        bench::FillSensor(store::SensorFilePath(paths, bench::kCode, serial), start,
                          days * bench::kMinutesPerDay);
    }
    return 0;
}

int Overview(const store::DataPaths& paths, const std::string& from, const std::string& to) {
    report::FleetRequest request;
    request.period = {core::ParseDati(from), core::ParseDati(to)};
    request.now = request.period.to;
    std::atomic<bool> stop{false};
    report::FleetOverview overview;
    const auto rc = report::BuildFleetOverview(paths, request, stop, {}, overview);
    const report::FleetFigures total = report::TotalOf(overview.rows);
    size_t failed = 0;
    for (const auto& row : overview.rows) failed += row.failed ? 1 : 0;
    std::printf("overview %d, %zu rows, %zu failed, drains %u (%.1f l), refuels %u (%.1f l)\n",
                static_cast<int>(rc), overview.rows.size(), failed, total.drains, total.drainLitres,
                total.refuels, total.refuelLitres);
    return rc == report::FleetResult::kOk && failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "make") == 0)
        return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: fleet_folder make DIR VEHICLES DAYS | overview|plain DIR FROM TO\n");
        return 2;
    }
    const store::DataPaths paths{argv[2]};
    if (std::strcmp(argv[1], "plain") == 0) {
        double sum = 0;
        const size_t rows = bench::PlainRead(bench::SensorFiles(paths), argv[3], argv[4], sum);
        std::printf("rows %zu (%g)\n", rows, sum);
        return 0;
    }
    if (std::strcmp(argv[1], "overview") == 0) return Overview(paths, argv[3], argv[4]);
    std::fprintf(stderr, "make, overview or plain\n");
    return 2;
}
