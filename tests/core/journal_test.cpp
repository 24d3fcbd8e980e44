#include "core/journal.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>

#include "core/codepage.h"
#include "support/temp_dir.h"

namespace tv::core {
namespace {

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> out;
    std::istringstream in(bytes);
    for (std::string l; std::getline(in, l);) out.push_back(FromCp1251(l));
    return out;
}

TEST(Journal, StartEntryByteLayout) {
    test::TempDir dir;
    const auto file = dir / "Log.log";
    Journal j;
    j.add(kJournalInfo, "Запуск программы");
    j.start(file);
    j.stop();
    const std::string bytes = test::ReadFileBytes(file);
    // dd.mm.yyyy hh:nn:ss;5;0;0;<message in 1251>LF, no carriage return anywhere.
    const std::regex layout(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d;5;0;0;)");
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_TRUE(std::regex_match(bytes.substr(0, 26), layout)) << bytes;
    EXPECT_EQ(bytes.substr(26), ToCp1251("Запуск программы") + "\n");
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST(Journal, TypesOutsideOneToFiveAreWrittenAsZero) {
    const std::pair<int, char> cases[] = {{0, '0'}, {1, '1'}, {5, '5'}, {6, '0'}, {255, '0'}};
    for (auto [type, digit] : cases) {
        const auto line = JournalLine("t", static_cast<uint8_t>(type), "m", "3", "000123");
        EXPECT_EQ(line, std::string("t;") + digit + ";3;000123;m") << type;
    }
}

TEST(Journal, EntriesQueuedBeforeTheWriterAreWrittenInOrderAndAppended) {
    test::TempDir dir;
    const auto file = dir / "Log.log";
    test::WriteFileBytes(file, "old line\n");
    Journal j;
    for (int i = 0; i < 5; ++i) j.add(kJournalOk, "entry " + std::to_string(i));
    j.start(file);
    j.stop();
    const auto lines = Lines(test::ReadFileBytes(file));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "old line");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i + 1].ends_with(";4;0;0;entry " + std::to_string(i)));
}

TEST(Journal, ConcurrentWritersLoseNothingAndKeepEachThreadsOrder) {
    test::TempDir dir;
    const auto file = dir / "Log.log";
    Journal j;
    j.start(file);
    constexpr int kThreads = 4, kEach = 300;
    {
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&j, t] {
                for (int i = 0; i < kEach; ++i)
                    j.add(kJournalInfo, "t" + std::to_string(t) + " n" + std::to_string(i),
                          std::to_string(t), "0");
            });
    }
    j.stop();  // what is still queued at the end is written, not lost
    const auto lines = Lines(test::ReadFileBytes(file));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const auto& l : lines) {
        const auto msg = l.substr(l.rfind(';') + 1);
        const int t = msg[1] - '0';
        EXPECT_EQ(msg, "t" + std::to_string(t) + " n" + std::to_string(next[t])) << l;
        ++next[t];
    }
}

TEST(Journal, UnwritableFileKeepsTheLinesQueued) {
    test::TempDir dir;
    Journal j;
    j.add(kJournalError, "first");
    EXPECT_FALSE(j.writePending(dir / "missing-folder" / "Log.log"));
    EXPECT_EQ(j.queued().size(), 1u);
    EXPECT_TRUE(j.writePending(dir / "Log.log"));
    EXPECT_TRUE(j.queued().empty());
    EXPECT_EQ(Lines(test::ReadFileBytes(dir / "Log.log")).size(), 1u);
}

}  // namespace
}  // namespace tv::core
