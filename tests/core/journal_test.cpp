#include "core/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

#include "core/codepage.h"
#include "support/temp_dir.h"

namespace tv::core {
namespace {

namespace fs = std::filesystem;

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

// The journal is opened as the program's other files are: a link in its place is not followed
// (the lines would go to whatever it names), and a named pipe never holds the writer (and with it
// the program's end and the folder's lock): the lines stay queued, nothing elsewhere changes.
TEST(Journal, ALinkOrAPipeInPlaceOfTheFileIsNeverWrittenThrough) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "someone's.txt", "theirs\n");
    fs::create_symlink(dir / "someone's.txt", dir / "link.log");
    ASSERT_EQ(::mkfifo((dir / "pipe.log").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "read pipe.log").c_str(), 0644), 0);
    // A pipe somebody reads: the writer would not wait, and the lines would go to the reader.
    const int reader = ::open((dir / "read pipe.log").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const char* name : {"link.log", "pipe.log", "read pipe.log"}) {
        SCOPED_TRACE(name);
        Journal j;
        j.add(kJournalError, "line");
        const fs::path file = dir / name;
        auto written = std::async(std::launch::async, [&] { return j.writePending(file); });
        if (written.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Held by a pipe without a reader: give it one so that the test can end.
            const int unblock = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
            written.wait();
            ::close(unblock);
            ADD_FAILURE() << "the writer waited for a reader of the pipe";
            continue;
        }
        EXPECT_FALSE(written.get());
        EXPECT_EQ(j.queued().size(), 1u);
    }
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing came through the pipe
    ::close(reader);
    EXPECT_EQ(test::ReadFileBytes(dir / "someone's.txt"), "theirs\n");
    EXPECT_TRUE(fs::is_symlink(dir / "link.log"));
}

}  // namespace
}  // namespace tv::core
