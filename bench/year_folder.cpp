// The report benchmarks as whole processes, so that their time and peak memory can be measured
// from outside (/usr/bin/time -v) and set against the plain read of the same rows:
//   year_folder make DIR year|three-years|one-day   a program folder (object 1) with its records
//   year_folder classic DIR                         object 1 takes the classic fuel rules
//   year_folder report DIR FROM TO                  the report and chart of object 1 for the period
//   year_folder digest DIR FROM TO                  the same, with a digest of all it shows
//   year_folder plain DIR FROM TO                   the rows of the period, plain libsqlite3
// FROM and TO as "yyyy-mm-dd hh:nn:ss".
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "report/report_assembly.h"
#include "store/main_db.h"
#include "store/objects.h"
#include "year_data.h"

namespace {

using namespace tv;
using bench::Day;

int Make(const std::filesystem::path& dir, const std::string& what) {
    const store::DataPaths paths{dir};
    std::vector<uint32_t> serials = {4711};
    core::DateTime start = Day(2021, 1, 1);
    int days = 3 * 365;
    if (what == "year") {
        serials = {4711, 4712};
        start = Day(2023, 1, 1);
        days = 365;
    } else if (what == "one-day") {
        start = Day(2022, 7, 1);
        days = 1;
    } else if (what != "three-years") {
        std::fprintf(stderr, "year, three-years or one-day\n");
        return 2;
    }
    bench::MakeObject(paths, serials);
    for (uint32_t s : serials)
        bench::FillSensor(store::SensorFilePath(paths, bench::kCode, s), start,
                          days * bench::kMinutesPerDay);
    return 0;
}

// Gives the folder's object the classic rules of finding refuellings and drains, as the object
// editor stores that choice.
int Classic(const std::filesystem::path& dir) {
    const store::DataPaths paths{dir};
    store::Connection db;
    if (db.open(paths.mainDatabase(), store::OpenMode::kExisting) != SQLITE_OK ||
        store::CreateFuelRulesTable(db) != SQLITE_OK ||
        db.exec("INSERT OR REPLACE INTO ObjFuelRules (ObjID, Rules) VALUES (1, ?1);",
                std::string(store::kClassicFuelEvents)) != SQLITE_OK) {
        std::fprintf(stderr, "cannot set the classic rules in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

// A digest of everything the report shows: every cell of every table and every point of the
// chart, so that two builds can be shown to give the same report.
uint64_t Digest(const report::ObjectReport& report) {
    uint64_t h = 1469598103934665603ull;
    const auto add = [&h](const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (const analysis::ReportTab tab : analysis::AllReportTabs()) {
        const analysis::ReportTable& table = report.tabs.table(tab);
        for (size_t r = 0; r < table.rowCount(); ++r)
            for (const std::string& cell : table.row(r).cells) add(cell.data(), cell.size() + 1);
    }
    for (const auto& s : report.chart.series) {
        add(s.title.data(), s.title.size());
        for (size_t i = 0; i < s.size(); ++i) {
            const double x = s.x[i];
            const float y = s.y[i];
            add(&x, sizeof x);
            add(&y, sizeof y);
        }
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "make") == 0) return Make(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "classic") == 0) return Classic(argv[2]);
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: year_folder make DIR KIND | classic DIR | report|digest|plain DIR "
                     "FROM TO\n");
        return 2;
    }
    const store::DataPaths paths{argv[2]};
    const std::string from = argv[3];
    const std::string to = argv[4];
    if (std::strcmp(argv[1], "plain") == 0) {
        double sum = 0;
        const size_t rows = bench::PlainRead(bench::SensorFiles(paths), from, to, sum);
        std::printf("rows %zu (%g)\n", rows, sum);
        return 0;
    }
    report::ReportRequest request;
    request.objectId = 1;
    request.period = {core::ParseDati(from), core::ParseDati(to)};
    report::ObjectReport report;
    const int rc = core::ResultCode(report::AssembleObjectReport(paths, request, report));
    size_t points = 0;
    for (const auto& s : report.chart.series) points += s.size();
    std::printf("report %d, %zu chart series, %zu points", rc, report.chart.series.size(), points);
    // The digest reads every byte of the chart one at a time: a tenth of the report's own time, so
    // the timed command leaves it out.
    if (std::strcmp(argv[1], "digest") == 0)
        std::printf(", digest %016llx", static_cast<unsigned long long>(Digest(report)));
    std::printf("\n");
    return rc;
}
