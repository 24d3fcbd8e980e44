#pragma once
// Reading the journal back: the bytes of "Logs/Log.log" (Windows-1251, LF) as entries. Any line
// parses, however broken: what is missing stays empty and a time that does not parse is 0.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"

namespace tv::core {

// One journal line as the viewer shows it.
struct JournalEntry {
    std::string Sensor;      // field 4
    std::string ObjectName;  // the name of object ObjectId; empty when no object has that number
    std::string ObjectId;    // field 3
    std::string TimeText;    // the first 19 characters of the line
    DateTime Time = 0.0;     // TimeText parsed; 0 when it does not parse
    std::string Message;     // the rest of the line after the fourth ";"
    std::string TypeCode;    // field 2
    std::string TypeName;    // the name of TypeCode "1" to "5", empty for anything else
    bool operator==(const JournalEntry&) const = default;
};

// "Внимание", "Ошибка", "Критическая ошибка", "OK", "Информация" for "1" to "5"; empty otherwise.
std::string_view JournalTypeName(std::string_view code);

// The whole file, or nullopt when it cannot be read or is empty.
std::optional<std::string> ReadJournalBytes(const std::filesystem::path& file);

// The longest line kept: the program writes lines of some hundred bytes, and a damaged file (a
// run of zero bytes without a line feed) would otherwise be held whole. A longer line is cut here.
inline constexpr size_t kMaxJournalLineBytes = 64u << 10;

// One line without its line feed, parsed as ParseJournal parses each.
JournalEntry ParseJournalLine(std::string_view cp1251,
                              const std::map<std::string, std::string>& objectNames);

// The entries of the file as ParseJournal gives them, each handed to `each` as it is read: the
// file is read in pieces and never held whole, so a journal of any size costs the memory of one
// piece and one line. Only the first `limit` bytes are read (a second pass then reads what the
// first one did while the program appends). False when the file cannot be read or is empty; *end
// (when given) gets the offset after the last line handed over.
bool ForEachJournalEntry(const std::filesystem::path& file,
                         const std::map<std::string, std::string>& objectNames,
                         const std::function<void(JournalEntry&&)>& each,
                         uint64_t limit = UINT64_MAX, uint64_t* end = nullptr);

// Every line that ends with a line feed, in file order; a trailing piece without one is a line
// still being written and is left out. `objectNames` maps object numbers to names.
std::vector<JournalEntry> ParseJournal(std::string_view cp1251,
                                       const std::map<std::string, std::string>& objectNames);

}  // namespace tv::core
