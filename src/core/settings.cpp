#include "core/settings.h"

// Bytes in, bytes out: the code page is converted by our own helpers.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "core/codepage.h"
#include "core/datetime.h"
#include "core/numbers.h"
#include "core/translation.h"

namespace tv::core {
namespace {

bool LoadIni(const std::filesystem::path& file, CSimpleIniA& ini) {
    // Only a regular file is read: the INI reader takes a folder's size for its buffer.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxSettingsBytes) return false;
    ini.SetUnicode(false);
    ini.SetMultiKey(false);
    return ini.LoadFile(file.c_str()) >= 0;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

std::optional<long long> ParseInteger(std::string_view text) {
    const std::string s = Trim(text);
    if (!s.starts_with('$')) return IntegerFromText(s, {.plusSign = true});
    // Windows programs also write hex as $FF.
    long long v = 0;
    const char* last = s.data() + s.size();
    const auto r = std::from_chars(s.data() + 1, last, v, 16);
    if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
    return v;
}

std::optional<std::string> RawValue(const CSimpleIniA& ini, std::string_view section,
                                    std::string_view key) {
    const char* v = ini.GetValue(ToCp1251(section).c_str(), ToCp1251(key).c_str(), nullptr);
    if (!v) return std::nullopt;
    return FromCp1251(v);
}

int IntValue(const std::optional<std::string>& raw, int fallback) {
    if (!raw) return fallback;
    const auto v = ParseInteger(*raw);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return fallback;
    return static_cast<int>(*v);
}

}  // namespace

std::string SettingsFileProblem(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size <= kMaxSettingsBytes) return {};
    return TranslateFormat(
        "Файл настроек «{}» слишком велик ({} КБ, допускается не более {} КБ) и не прочитан: "
        "действуют настройки по умолчанию, изменения настроек не сохраняются. Уменьшите файл "
        "или удалите его",
        file.string(), (size + 1023) / 1024, kMaxSettingsBytes / 1024);
}

std::optional<std::string> SettingsFile::readRaw(std::string_view section,
                                                 std::string_view key) const {
    CSimpleIniA ini;
    if (!LoadIni(file_, ini)) return std::nullopt;
    return RawValue(ini, section, key);
}

std::string SettingsFile::readText(std::string_view section, std::string_view key,
                                   std::string_view fallback) const {
    auto v = readRaw(section, key);
    return v ? *v : std::string(fallback);
}

int SettingsFile::readInt(std::string_view section, std::string_view key, int fallback) const {
    return IntValue(readRaw(section, key), fallback);
}

bool SettingsFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    return readInt(section, key, fallback ? 1 : 0) != 0;
}

double SettingsFile::readReal(std::string_view section, std::string_view key,
                              double fallback) const {
    const auto raw = readRaw(section, key);
    if (!raw) return fallback;
    // The Windows program wrote reals with the regional separator; accept a comma as well.
    return RealFromText(*raw, {.blanks = Blanks::kAround, .decimalComma = true}).value_or(fallback);
}

double SettingsFile::readTime(std::string_view section, std::string_view key,
                              double fallback) const {
    const auto raw = readRaw(section, key);
    if (!raw) return fallback;
    return ParseTimeOfDay(Trim(*raw)).value_or(fallback);
}

struct SettingsSnapshot::Parsed {
    CSimpleIniA ini;
};

SettingsSnapshot::SettingsSnapshot(const std::filesystem::path& file)
    : parsed_(std::make_unique<Parsed>()) {
    loaded_ = LoadIni(file, parsed_->ini);
}

SettingsSnapshot::~SettingsSnapshot() = default;

std::optional<std::string> SettingsSnapshot::readRaw(std::string_view section,
                                                     std::string_view key) const {
    if (!loaded_) return std::nullopt;
    return RawValue(parsed_->ini, section, key);
}

std::string SettingsSnapshot::readText(std::string_view section, std::string_view key,
                                       std::string_view fallback) const {
    auto v = readRaw(section, key);
    return v ? *v : std::string(fallback);
}

int SettingsSnapshot::readInt(std::string_view section, std::string_view key, int fallback) const {
    return IntValue(readRaw(section, key), fallback);
}

SettingsChanges& SettingsChanges::text(std::string_view section, std::string_view key,
                                       std::string_view value) {
    values_.push_back({std::string(section), std::string(key), std::string(value)});
    return *this;
}

SettingsChanges& SettingsChanges::integer(std::string_view section, std::string_view key,
                                          int value) {
    return text(section, key, std::to_string(value));
}

SettingsChanges& SettingsChanges::boolean(std::string_view section, std::string_view key,
                                          bool value) {
    return text(section, key, value ? "1" : "0");
}

SettingsChanges& SettingsChanges::real(std::string_view section, std::string_view key,
                                       double value) {
    // Shortest text that reads back to the same double, always with a full stop.
    return text(section, key, fmt::format("{}", value));
}

SettingsChanges& SettingsChanges::time(std::string_view section, std::string_view key,
                                       double fraction) {
    return text(section, key, FormatTimeOfDay(fraction));
}

bool SettingsFile::write(const SettingsChanges& changes) {
    return write(changes, true);
}

bool SettingsFile::replace(const SettingsChanges& changes) {
    return write(changes, false);
}

bool SettingsFile::write(const SettingsChanges& changes, bool keepOthers) {
    writeError_ = {};
    CSimpleIniA ini;
    std::error_code ec;
    // A file that is there but cannot be read is not overwritten with only the new keys. A link
    // in the file's place is no file of ours: it is neither read nor written through, and the
    // new file takes its place.
    // What is not a regular file (a folder) is refused by the replacement below, with its reason.
    if (keepOthers && !std::filesystem::is_symlink(file_, ec) &&
        std::filesystem::is_regular_file(file_, ec) && !LoadIni(file_, ini)) {
        writeError_ = {file_, std::filesystem::file_size(file_, ec) > kMaxSettingsBytes ? EFBIG : EIO};
        return false;
    }
    ini.SetUnicode(false);
    for (const SettingsChanges::Value& v : changes.values())
        if (ini.SetValue(ToCp1251(v.section).c_str(), ToCp1251(v.key).c_str(),
                         ToCp1251(v.text).c_str()) < 0) {
            writeError_ = {file_, ENOMEM};
            return false;
        }
    std::string bytes;
    if (ini.Save(bytes, false) < 0) {
        writeError_ = {file_, ENOMEM};
        return false;
    }
    // The writer lays the keys out more widely than a file may have them: a file just below the
    // bound can come out above it, and then no key of it would ever be read again. What would not
    // be read back is not written.
    if (bytes.size() > kMaxSettingsBytes) {
        writeError_ = {file_, EFBIG};
        return false;
    }
    // The INI writer does not check its writes: the whole text goes to disk through the checked
    // replacement, so that a full disk leaves the old file rather than a cut one.
    FileReplacement replacement(file_, LinkAtTarget::kReplaced);
    if (replacement.write(bytes)) return true;
    writeError_ = replacement.error();
    return false;
}

bool SettingsFile::writeText(std::string_view section, std::string_view key,
                             std::string_view value) {
    return write(SettingsChanges().text(section, key, value));
}

bool SettingsFile::writeInt(std::string_view section, std::string_view key, int value) {
    return write(SettingsChanges().integer(section, key, value));
}

bool SettingsFile::writeBool(std::string_view section, std::string_view key, bool value) {
    return write(SettingsChanges().boolean(section, key, value));
}

bool SettingsFile::writeReal(std::string_view section, std::string_view key, double value) {
    return write(SettingsChanges().real(section, key, value));
}

bool SettingsFile::writeTime(std::string_view section, std::string_view key, double fraction) {
    return write(SettingsChanges().time(section, key, fraction));
}

Settings LoadSettings(const SettingsFile& f) {
    Settings s;
    auto byte = [&](const char* sec, const char* key, int def) {
        return static_cast<uint8_t>(f.readInt(sec, key, def) & 0xFF);
    };
    s.autostart = f.readBool("Automat", "Autostart", false);
    s.autoclose = f.readBool("Automat", "Autoclose", false);
    s.autoread = f.readBool("Automat", "Autoread", false);
    s.useWinShedule = f.readBool("Automat", "UseWinShedule", false);
    s.cycle = byte("Automat", "Cycle", 0);
    if (s.cycle > 2) s.cycle = 0;
    s.day = byte("Automat", "Day", 0);
    if (s.day > 31) s.day = 1;
    s.ofWeek = byte("Automat", "OfWeek", 0);
    if (s.ofWeek > 7) s.ofWeek = 1;
    s.searchTryNum = byte("Options", "SearchTryNum", 1);
    s.time = f.readTime("Automat", "Time", 0.0);
    s.period = byte("Options", "Period", 1);
    s.useTray = f.readBool("Tray", "UseTray", false);
    s.minOnStart = f.readBool("Tray", "MinOnStart", false);
    s.showBaloon = f.readBool("Tray", "ShowBaloon", false);
    s.baloonTimeOut = byte("Tray", "BaloonTimeOut", 5);
    return s;
}

bool SaveSettings(SettingsFile& f, const Settings& s) {
    return f.write(SettingsChanges()
                       .boolean("Automat", "Autostart", s.autostart)
                       .boolean("Automat", "Autoclose", s.autoclose)
                       .boolean("Automat", "Autoread", s.autoread)
                       .boolean("Automat", "UseWinShedule", s.useWinShedule)
                       .integer("Automat", "Cycle", s.cycle)
                       .integer("Automat", "Day", s.day)
                       .integer("Automat", "OfWeek", s.ofWeek)
                       .integer("Options", "SearchTryNum", s.searchTryNum)
                       .time("Automat", "Time", s.time)
                       .boolean("Tray", "UseTray", s.useTray)
                       .boolean("Tray", "MinOnStart", s.minOnStart)
                       .boolean("Tray", "ShowBaloon", s.showBaloon)
                       .integer("Tray", "BaloonTimeOut", s.baloonTimeOut)
                       .integer("Options", "Period", s.period));
}

}  // namespace tv::core
