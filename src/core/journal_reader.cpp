#include "core/journal_reader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/codepage.h"
#include "core/translation.h"

namespace tv::core {
namespace {

// The text up to the next ";" (all of it when there is none); `rest` moves past the ";".
std::string_view NextField(std::string_view& rest) {
    const size_t semicolon = rest.find(';');
    const std::string_view field = rest.substr(0, semicolon);
    rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
    return field;
}

bool IsAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string Utf8(std::string_view cp1251) {
    return IsAscii(cp1251) ? std::string(cp1251) : FromCp1251(cp1251);
}

}  // namespace

std::string_view JournalTypeName(std::string_view code) {
    if (code == "1") return TranslateLater("Внимание");
    if (code == "2") return TranslateLater("Ошибка");
    if (code == "3") return TranslateLater("Критическая ошибка");
    if (code == "4") return "OK";
    if (code == "5") return TranslateLater("Информация");
    return {};
}

std::optional<std::string> ReadJournalBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = std::move(bytes).str();
    if (text.empty()) return std::nullopt;
    return text;
}

std::vector<JournalEntry> ParseJournal(std::string_view cp1251,
                                       const std::map<std::string, std::string>& objectNames) {
    std::vector<JournalEntry> entries;
    entries.reserve(static_cast<size_t>(std::count(cp1251.begin(), cp1251.end(), '\n')));
    size_t start = 0;
    for (size_t end; (end = cp1251.find('\n', start)) != std::string_view::npos; start = end + 1) {
        std::string_view line = cp1251.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        JournalEntry e;
        e.TimeText = Utf8(line.substr(0, 19));
        e.Time = ParseDateTime(e.TimeText).value_or(0.0);
        // The fields follow the ";" after the time.
        std::string_view rest = line.size() > 19 ? line.substr(19) : std::string_view{};
        if (!rest.empty() && rest.front() == ';') rest.remove_prefix(1);
        e.TypeCode = Utf8(NextField(rest));
        e.ObjectId = Utf8(NextField(rest));
        e.Sensor = Utf8(NextField(rest));
        e.Message = Utf8(rest);
        e.TypeName = JournalTypeName(e.TypeCode);
        if (const auto it = objectNames.find(e.ObjectId); it != objectNames.end())
            e.ObjectName = it->second;
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace tv::core
