#pragma once
// The small line records the program keeps in Data/ beside the databases (the drains told, the
// records to look at, the sensors' facts): a line per entry, its fields separated by tabs.
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace tv::report {

// A record larger than this is no record of ours: at a line of some hundred bytes per entry it
// holds hundreds of thousands of them.
inline constexpr size_t kMaxRecordBytes = 64 << 20;

// A name in one field of a line: no tabs, no line breaks.
inline std::string FieldText(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

inline std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = line.find(separator);
        parts.push_back(line.substr(0, at));
        if (at == std::string_view::npos) return parts;
        line.remove_prefix(at + 1);
    }
}

// The whole field as a number.
template <typename T>
bool NumberOf(std::string_view text, T& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace tv::report
