#pragma once
// The update description the update server publishes (TankviewUpdate.ini): a count in [Inf] and
// one section per entry with its version, its changes, the address of its executable and that
// executable's MD5 digest. What of it is shown and which executable is downloaded.
#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::update {

struct Version {
    int major = 0, minor = 0, release = 0, build = 0;
    auto operator<=>(const Version&) const = default;
};

// "1.16.9.2"; missing numbers count as 0 ("0.1.0" is 0.1.0.0). Nullopt for anything else.
std::optional<Version> ParseVersion(std::string_view text);
std::string VersionText(const Version& v);
// The running program's version.
Version ProgramVersionNumbers();

// The entries read at most; "Count" above it is taken as this.
inline constexpr int kMaxUpdateEntries = 100;

// What an entry's key holds when the file leaves it out.
inline constexpr const char* kMissingText = "error";

struct UpdateEntry {
    Version version;
    std::vector<std::string> changes;  // the lines of its Changes text
    std::string url;
    std::string hash;
};

struct UpdateDescription {
    // The entries newer than the running program, in the order of the file.
    std::vector<UpdateEntry> newer;
    // What "Обновить" downloads: the newest entry shown. An older entry further down the file
    // must not turn an update into a downgrade. Empty when nothing is shown.
    std::string url;
    std::string hash;
    bool found() const { return !newer.empty(); }
};

// Reads the description file (Windows-1251, as the Windows program's server writes it), parsing
// it once. Entries whose Changes is missing ("error") are ignored, so are entries not newer than
// `running`. The lines of Changes are kept as PrintableText.
UpdateDescription ReadUpdateDescription(const std::filesystem::path& iniFile,
                                        const Version& running);

// A Changes text as its lines: "##" separates them.
std::vector<std::string> ChangeLines(std::string_view changes);

// Text from the update server made safe to show on a terminal or in the window: every control
// character (C0 and DEL, the C1 range, the bidirectional overrides) and every byte that is not
// UTF-8 becomes U+FFFD, a tab a space. An escape sequence thus reaches no terminal, and what it
// tried shows as text.
std::string PrintableText(std::string_view utf8);

// The file name of a download: the part of its address after the last "/" (a query or fragment
// left out).
std::string DownloadFileName(std::string_view url);

enum class NameVerdict {
    kOk,
    kUnsafe,         // empty, "." or "..", a leading dot, a "/" or "\\", a control character
    kNotProgram,     // not a name of this program's executable
    kSameAsRunning,  // exactly the running executable's name
};
// The new executable's name must name a build of this program: the executable's own name,
// optionally followed by "-", "_" or "." and a suffix of letters, digits, ".", "-" and "_"
// ("tankview-1.17.0.0"). It never names a folder or a hidden file.
NameVerdict CheckDownloadName(std::string_view name, std::string_view executableName);

// The digest rule: the file's MD5 as 32 upper-case hexadecimal digits, compared with the
// description's text exactly. A digest written in lower case does not match: the description's
// format asks for upper case, and a mistyped description is better refused than trusted.
bool DigestMatches(std::string_view fileMd5Hex, std::string_view expected);
std::string UpperHex(std::string_view hex);

}  // namespace tv::update
