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

namespace tv::core {
namespace {

// A settings file is a few kilobytes; anything far larger is not one of ours.
constexpr std::uintmax_t kMaxSettingsBytes = 16u << 20;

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

bool SettingsFile::writeText(std::string_view section, std::string_view key,
                             std::string_view value) {
    CSimpleIniA ini;
    if (std::filesystem::exists(file_) && !LoadIni(file_, ini)) return false;
    ini.SetUnicode(false);
    if (ini.SetValue(ToCp1251(section).c_str(), ToCp1251(key).c_str(), ToCp1251(value).c_str()) < 0)
        return false;
    // Written beside and renamed over, so that a failed write never leaves half a file.
    auto tmp = file_;
    tmp += ".tmp";
    if (ini.SaveFile(tmp.c_str(), false) < 0) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file_, ec);
    return !ec;
}

bool SettingsFile::writeInt(std::string_view section, std::string_view key, int value) {
    return writeText(section, key, std::to_string(value));
}

bool SettingsFile::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeText(section, key, value ? "1" : "0");
}

bool SettingsFile::writeReal(std::string_view section, std::string_view key, double value) {
    // Shortest text that reads back to the same double, always with a full stop.
    return writeText(section, key, fmt::format("{}", value));
}

bool SettingsFile::writeTime(std::string_view section, std::string_view key, double fraction) {
    return writeText(section, key, FormatTimeOfDay(fraction));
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
    bool ok = true;
    ok &= f.writeBool("Automat", "Autostart", s.autostart);
    ok &= f.writeBool("Automat", "Autoclose", s.autoclose);
    ok &= f.writeBool("Automat", "Autoread", s.autoread);
    ok &= f.writeBool("Automat", "UseWinShedule", s.useWinShedule);
    ok &= f.writeInt("Automat", "Cycle", s.cycle);
    ok &= f.writeInt("Automat", "Day", s.day);
    ok &= f.writeInt("Automat", "OfWeek", s.ofWeek);
    ok &= f.writeInt("Options", "SearchTryNum", s.searchTryNum);
    ok &= f.writeTime("Automat", "Time", s.time);
    ok &= f.writeBool("Tray", "UseTray", s.useTray);
    ok &= f.writeBool("Tray", "MinOnStart", s.minOnStart);
    ok &= f.writeBool("Tray", "ShowBaloon", s.showBaloon);
    ok &= f.writeInt("Tray", "BaloonTimeOut", s.baloonTimeOut);
    ok &= f.writeInt("Options", "Period", s.period);
    return ok;
}

}  // namespace tv::core
