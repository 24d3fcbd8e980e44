/*
 * Turns the update server's description file into what the updater shows and downloads.
 * ReadUpdateDescription parses a settings snapshot once and keeps the entries newer than the
 * running version. It splits each kept entry's Changes with ChangeLines, passes every line through
 * PrintableText, and takes the url and hash of the highest version kept. On the download side,
 * DownloadFileName and CheckDownloadName vet the executable's name, and DigestMatches compares an
 * MD5 hex text. ParseVersion and VersionText convert between dotted text and Version.
 */
#include "update/description.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/settings.h"
#include "core/version.h"

namespace tv::update {

// An empty part (as in "1..2" or a trailing dot), a fifth part, a sign, an out-of-range number or
// any non-digit gives nullopt. For example, "1.16" fills 1 and 16 and leaves the rest 0.
std::optional<Version> ParseVersion(std::string_view text) {
    int parts[4] = {0, 0, 0, 0};
    size_t n = 0;
    size_t at = 0;
    while (true) {
        if (n == 4) return std::nullopt;
        // find returns npos on the last part, and min turns that into the end of the text.
        const size_t dot = std::min(text.find('.', at), text.size());
        const std::string_view part = text.substr(at, dot - at);
        int v = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || v < 0)
            return std::nullopt;
        parts[n++] = v;
        if (dot == text.size()) break;
        at = dot + 1;
    }
    return Version{parts[0], parts[1], parts[2], parts[3]};
}

std::string VersionText(const Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
           std::to_string(v.release) + "." + std::to_string(v.build);
}

Version ProgramVersionNumbers() {
    return ParseVersion(core::ProgramVersion()).value_or(Version{});
}

std::vector<std::string> ChangeLines(std::string_view changes) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (true) {
        const size_t sep = changes.find("##", at);
        // With npos as the length, substr takes the rest of the text, so "a##" yields "a" and then
        // "".
        lines.emplace_back(changes.substr(at, sep == std::string_view::npos ? sep : sep - at));
        if (sep == std::string_view::npos) break;
        at = sep + 2;
    }
    return lines;
}

std::string PrintableText(std::string_view utf8) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    out.reserve(utf8.size());
    size_t at = 0;
    while (at < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[at]);
        if (b < 0x80) {
            if (b == '\t')
                out += ' ';
            else if (b < 0x20 || b == 0x7F)
                out += kReplacement;
            else
                out += static_cast<char>(b);
            ++at;
            continue;
        }
        // One UTF-8 sequence: its length from the lead byte, its code point checked for the
        // shortest form and the Unicode range.
        const size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        char32_t cp = length == 4 ? b & 0x07 : length == 3 ? b & 0x0F : b & 0x1F;
        bool valid = length != 0 && b < 0xF5 && at + length <= utf8.size();
        for (size_t i = 1; valid && i < length; ++i) {
            const auto c = static_cast<unsigned char>(utf8[at + i]);
            valid = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects three- and four-byte overlong forms, code points above U+10FFFF and surrogates.
        // For example, E0 80 80 decodes to 0 and is refused.
        if (valid)
            valid = (length != 3 || cp >= 0x800) && (length != 4 || cp >= 0x10000) &&
                    cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid) {
            out += kReplacement;
            // Only the lead byte is replaced, so the following byte is examined again as a
            // possible start.
            ++at;
            continue;
        }
        const bool control = (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F ||
                             (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
        if (control)
            out += kReplacement;
        else
            out.append(utf8.substr(at, length));
        at += length;
    }
    return out;
}

UpdateDescription ReadUpdateDescription(const std::filesystem::path& iniFile,
                                        const Version& running) {
    // Parsed once: reading every key from the file again took seconds on a large description.
    const core::SettingsSnapshot ini(iniFile);
    UpdateDescription d;
    // A description lists a few versions; a count beyond any real one would only keep the check
    // busy reading entries that are not there.
    const int count = std::min(ini.readInt("Inf", "Count", 0), kMaxUpdateEntries);
    const UpdateEntry* newest = nullptr;
    for (int i = 1; i <= count; ++i) {
        const std::string section = std::to_string(i);
        UpdateEntry e;
        e.version = {ini.readInt(section, "Major", 0), ini.readInt(section, "Minor", 0),
                     ini.readInt(section, "Release", 0), ini.readInt(section, "Build", 0)};
        const std::string changes = ini.readText(section, "Changes", kMissingText);
        e.url = ini.readText(section, "url", kMissingText);
        e.hash = ini.readText(section, "Hash", kMissingText);
        // Equal versions are skipped. The defaulted <=> compares major, minor, release and build
        // in that order.
        if (changes == kMissingText || !(e.version > running)) continue;
        e.changes = ChangeLines(changes);
        for (auto& line : e.changes) line = PrintableText(line);
        d.newer.push_back(std::move(e));
    }
    // The pointer is taken only after every push_back, because growth of the vector would move the
    // entries. The highest version wins wherever it stands, and among equals the first stays.
    for (const auto& e : d.newer)
        if (!newest || e.version > newest->version) newest = &e;
    if (newest) {
        d.url = newest->url;
        d.hash = newest->hash;
    }
    return d;
}

std::string DownloadFileName(std::string_view url) {
    const size_t end = std::min(url.find('?'), url.find('#'));
    url = url.substr(0, end);
    const size_t slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

// The unsafe tests come first, so "tankview.." is kUnsafe rather than kNotProgram. With executable
// "tankview", "tankview-1.17" is kOk.
NameVerdict CheckDownloadName(std::string_view name, std::string_view executableName) {
    if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos)
        return NameVerdict::kUnsafe;
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return NameVerdict::kUnsafe;
    if (executableName.empty() || name.substr(0, executableName.size()) != executableName)
        return NameVerdict::kNotProgram;
    if (name.size() == executableName.size()) return NameVerdict::kSameAsRunning;
    const std::string_view suffix = name.substr(executableName.size());
    // A separator and at least one character after it are required, so "tankview-" is kNotProgram.
    if (suffix.size() < 2 || (suffix[0] != '-' && suffix[0] != '_' && suffix[0] != '.'))
        return NameVerdict::kNotProgram;
    for (const char c : suffix)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return NameVerdict::kNotProgram;
    return NameVerdict::kOk;
}

std::string UpperHex(std::string_view hex) {
    std::string out(hex);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

bool DigestMatches(std::string_view fileMd5Hex, std::string_view expected) {
    // Only the file's digest is made upper case; `expected` is compared as written.
    return fileMd5Hex.size() == 32 && UpperHex(fileMd5Hex) == expected;
}

}  // namespace tv::update
