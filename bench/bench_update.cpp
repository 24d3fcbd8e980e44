// Reading an update description of 10 MB: a hostile or broken server may send one that large
// (the description is a few kilobytes; the download refuses more than 1 MB, the reader must still
// not take seconds for what it is given).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"
#include "update/description.h"

namespace {

// `entries` sections of about `changesBytes` of changes each, every one newer than 1.0.
std::filesystem::path WriteDescription(const std::filesystem::path& dir, int entries,
                                       size_t changesBytes) {
    const auto file = dir / "UpdateInfo.ini";
    std::ofstream out(file, std::ios::binary);
    out << "[Inf]\r\nCount=" << entries << "\r\n";
    std::string changes;
    while (changes.size() < changesBytes) changes += "Fixed the report of drains##";
    for (int i = 1; i <= entries; ++i)
        out << "[" << i << "]\r\nMajor=2\r\nMinor=" << i << "\r\nRelease=0\r\nBuild=0\r\nChanges="
            << changes << "\r\nurl=http://example.invalid/tankview-" << i << "\r\nHash=" << i
            << "\r\n";
    return file;
}

void BM_ReadUpdateDescription(benchmark::State& state) {
    tv::test::TempDir dir;
    const int entries = static_cast<int>(state.range(0));
    const auto file = WriteDescription(dir.path(), entries, (10u << 20) / entries);
    for (auto _ : state) {
        const auto d = tv::update::ReadUpdateDescription(file, {1, 0, 0, 0});
        benchmark::DoNotOptimize(d.newer.size());
    }
    state.counters["MiB"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
}
BENCHMARK(BM_ReadUpdateDescription)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
