#include "core/journal_reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/codepage.h"
#include "core/journal.h"
#include "support/temp_dir.h"

namespace tv::core {
namespace {

TEST(JournalReader, EveryKindOfLineParses) {
    const std::map<std::string, std::string> names = {{"1", "Автобус"}, {"2", "Самосвал"}};
    struct Case {
        const char* line;  // UTF-8 here, Windows-1251 in the file
        JournalEntry expected;
    };
    const Case cases[] = {
        {"12.03.2026 10:00:00;5;0;0;Запуск программы",
         {"0", "", "0", "12.03.2026 10:00:00", *ParseDateTime("12.03.2026 10:00:00"),
          "Запуск программы", "5", "Информация"}},
        {"12.03.2026 10:01:00;2;1;004711;Датчик не найден; повтор",
         {"004711", "Автобус", "1", "12.03.2026 10:01:00", *ParseDateTime("12.03.2026 10:01:00"),
          "Датчик не найден; повтор", "2", "Ошибка"}},
        // A type outside 1..5, an object number that names no object.
        {"12.03.2026 10:02:00;0;9;000001;Debug: Warning 521",
         {"000001", "", "9", "12.03.2026 10:02:00", *ParseDateTime("12.03.2026 10:02:00"),
          "Debug: Warning 521", "0", ""}},
        // No type at all, and fewer than four ";".
        {"12.03.2026 10:03:00;;2",
         {"", "Самосвал", "2", "12.03.2026 10:03:00", *ParseDateTime("12.03.2026 10:03:00"), "", "",
          ""}},
        {"12.03.2026 10:04:00",
         {"", "", "", "12.03.2026 10:04:00", *ParseDateTime("12.03.2026 10:04:00"), "", "", ""}},
        // A broken line: its time does not parse.
        {"сбой", {"", "", "", "сбой", 0.0, "", "", ""}},
        {"31.02.2026 10:00:00;4;1;7;OK",
         {"7", "Автобус", "1", "31.02.2026 10:00:00", 0.0, "OK", "4", "OK"}},
    };
    std::string bytes;
    for (const Case& c : cases) bytes += ToCp1251(c.line) + "\n";
    // A line still being written when the file was read.
    bytes += ToCp1251("12.03.2026 10:05:00;5;0;0;Выход из");
    const auto entries = ParseJournal(bytes, names);
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i], cases[i].expected) << cases[i].line;
}

TEST(JournalReader, ReadsWhatTheJournalWrote) {
    Journal j;
    j.add(kJournalError, "Ошибка чтения времени", "3", "000042");
    j.add(6, "Debug: Warning 521");
    std::string bytes;
    for (const std::string& line : j.queued()) bytes += ToCp1251(line) + "\n";
    const auto entries = ParseJournal(bytes, {{"3", "Трактор"}});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].ObjectName, "Трактор");
    EXPECT_EQ(entries[0].Message, "Ошибка чтения времени");
    EXPECT_GT(entries[0].Time, 0.0);
    EXPECT_EQ(entries[1].TypeName, "");
    EXPECT_FALSE(ReadJournalBytes("/nonexistent/Log.log"));
}

// A journal is read as it streams by, never held whole: what the reader hands over is what
// parsing the whole file gives, lines that cross the pieces it reads in included, but for a line
// longer than any the program writes (a damaged file), which is cut at kMaxJournalLineBytes.
TEST(JournalReader, StreamingGivesTheEntriesOfTheWholeFileWithOverlongLinesCut) {
    test::TempDir dir;
    const auto file = dir / "Log.log";
    std::string bytes;
    // Some three pieces of lines of changing lengths, so that pieces end inside lines.
    for (int i = 0; bytes.size() < (3u << 20); ++i)
        bytes += ToCp1251(fmt::format("01.02.2026 10:{:02}:{:02};{};{};{:06};Запись {} {}\n",
                                      i / 60 % 60, i % 60, i % 6, i % 3, i, i,
                                      std::string(static_cast<size_t>(i % 97), 'z')));
    const std::string overlong = "01.02.2026 11:00:00;2;0;0;" + std::string(3u << 20, '\0');
    bytes += overlong + ToCp1251("\n01.02.2026 11:00:01;5;0;0;после\nнеоконченная");
    test::WriteFileBytes(file, bytes);

    std::vector<JournalEntry> streamed;
    uint64_t end = 0;
    ASSERT_TRUE(ForEachJournalEntry(
        file, {{"1", "Трактор"}}, [&](JournalEntry&& e) { streamed.push_back(std::move(e)); },
        UINT64_MAX, &end));
    std::vector<JournalEntry> whole = ParseJournal(bytes, {{"1", "Трактор"}});
    EXPECT_EQ(end, bytes.rfind('\n') + 1);
    ASSERT_EQ(streamed.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(streamed[i], whole[i]) << i;
    const JournalEntry& cut = streamed[streamed.size() - 2];
    EXPECT_EQ(cut.Message.size(), kMaxJournalLineBytes - 26);
    EXPECT_EQ(streamed.back().Message, "после");

    // Read only as far as a limit: the lines that end before it.
    std::vector<std::string> first;
    EXPECT_TRUE(ForEachJournalEntry(
        file, {}, [&](JournalEntry&& e) { first.push_back(e.Message); }, 100));
    EXPECT_EQ(first.size(),
              static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + 100, '\n')));
    EXPECT_FALSE(ForEachJournalEntry(dir / "missing.log", {}, [](JournalEntry&&) {}));
}

}  // namespace
}  // namespace tv::core
