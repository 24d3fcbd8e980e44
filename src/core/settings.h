#pragma once
// Config.ini in the program folder: Windows-style INI, values in Windows-1251 on disk. Every read
// reads the file and every write reaches the file at once; a missing file or key, or a value that
// does not parse, gives the key's default.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_replacement.h"

namespace tv::core {

template <typename T>
struct SettingKey {
    const char* section;
    const char* key;
    T fallback;
};
using IntKey = SettingKey<int>;
using BoolKey = SettingKey<bool>;
using RealKey = SettingKey<double>;
using TextKey = SettingKey<const char*>;

// Values for several keys, written to a settings file together (SettingsFile::write): the file
// then holds all of them or, when the write fails, none.
class SettingsChanges {
  public:
    SettingsChanges& text(std::string_view section, std::string_view key, std::string_view value);
    SettingsChanges& integer(std::string_view section, std::string_view key, int value);
    SettingsChanges& boolean(std::string_view section, std::string_view key, bool value);
    SettingsChanges& real(std::string_view section, std::string_view key, double value);
    SettingsChanges& time(std::string_view section, std::string_view key, double fraction);

    struct Value {
        std::string section, key, text;
    };
    const std::vector<Value>& values() const { return values_; }

  private:
    std::vector<Value> values_;
};

class SettingsFile {
  public:
    explicit SettingsFile(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& path() const { return file_; }

    std::optional<std::string> readRaw(std::string_view section, std::string_view key) const;
    std::string readText(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
    int readInt(std::string_view section, std::string_view key, int fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;
    double readReal(std::string_view section, std::string_view key, double fallback) const;
    // Time of day as a fraction of a day.
    double readTime(std::string_view section, std::string_view key, double fallback) const;

    // False when the file could not be written; the file is then left as it was, and
    // writeError() says why. The file is one of the program's own: a symbolic link in its place
    // is replaced, never written through (core/file_replacement.h).
    bool write(const SettingsChanges& changes);
    // The same, for a file of only these keys: whatever the old file held goes with the write.
    bool replace(const SettingsChanges& changes);
    const FileError& writeError() const { return writeError_; }
    bool writeText(std::string_view section, std::string_view key, std::string_view value);
    bool writeInt(std::string_view section, std::string_view key, int value);
    bool writeBool(std::string_view section, std::string_view key, bool value);
    bool writeReal(std::string_view section, std::string_view key, double value);
    bool writeTime(std::string_view section, std::string_view key, double fraction);

    int read(const IntKey& k) const { return readInt(k.section, k.key, k.fallback); }
    bool read(const BoolKey& k) const { return readBool(k.section, k.key, k.fallback); }
    double read(const RealKey& k) const { return readReal(k.section, k.key, k.fallback); }
    std::string read(const TextKey& k) const { return readText(k.section, k.key, k.fallback); }
    bool write(const IntKey& k, int v) { return writeInt(k.section, k.key, v); }
    bool write(const BoolKey& k, bool v) { return writeBool(k.section, k.key, v); }
    bool write(const RealKey& k, double v) { return writeReal(k.section, k.key, v); }
    bool write(const TextKey& k, std::string_view v) { return writeText(k.section, k.key, v); }

  private:
    bool write(const SettingsChanges& changes, bool keepOthers);

    std::filesystem::path file_;
    FileError writeError_;
};

// A settings file read and parsed once, then read key by key from memory with the value rules of
// SettingsFile. For a file of many keys read in one go (the update description): SettingsFile
// reads and parses the whole file again for every key. Nothing is written back.
class SettingsSnapshot {
  public:
    explicit SettingsSnapshot(const std::filesystem::path& file);
    ~SettingsSnapshot();
    SettingsSnapshot(const SettingsSnapshot&) = delete;
    SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;

    // False when the file could not be read: every key then gives its default.
    bool loaded() const { return loaded_; }
    std::optional<std::string> readRaw(std::string_view section, std::string_view key) const;
    std::string readText(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
    int readInt(std::string_view section, std::string_view key, int fallback) const;

  private:
    struct Parsed;
    std::unique_ptr<Parsed> parsed_;
    bool loaded_ = false;
};

// The largest settings file read. The program's Config.ini holds some sixty keys, a few
// kilobytes; every key read parses the whole file, so a file of megabytes made each command take
// seconds. A larger file is not read at all (every key gives its default) and never written: a
// write keeps the other keys, which could only come from a read cut short, and would lose them.
inline constexpr std::uintmax_t kMaxSettingsBytes = 256u << 10;

// What is wrong with the settings file, in the user's language, empty when nothing is (a missing
// file included): one too large to be read, said with its name and the bound, and that its
// settings are neither used nor changed until it is made smaller.
std::string SettingsFileProblem(const std::filesystem::path& file);

// The block of settings that the settings dialog edits.
struct Settings {
    bool autostart = false;
    bool autoclose = false;
    bool autoread = false;
    bool useWinShedule = false;
    uint8_t cycle = 0;         // 0 daily, 1 weekly, 2 monthly
    uint8_t day = 0;           // 1..31, 0 = not chosen
    uint8_t ofWeek = 0;        // 1 Monday .. 7 Sunday, 0 = not chosen
    uint8_t searchTryNum = 1;  // search attempts per object
    double time = 0.0;         // time of day of the automatic reading
    uint8_t period = 1;        // period preset of the main window
    bool useTray = false;
    bool minOnStart = false;
    bool showBaloon = false;
    uint8_t baloonTimeOut = 5;  // seconds

    bool operator==(const Settings&) const = default;
};

Settings LoadSettings(const SettingsFile& file);
// All the keys of the block in one write: none of them is saved when the file cannot be written.
bool SaveSettings(SettingsFile& file, const Settings& s);

// Keys read and written by the windows that own them.
namespace keys {
inline constexpr TextKey kMainState{"MainForm", "State", "0"};
inline constexpr IntKey kMainWidth{"MainForm", "Width", 800};
inline constexpr IntKey kMainHeight{"MainForm", "Height", 600};
inline constexpr IntKey kMainTop{"MainForm", "Top", 0};
inline constexpr IntKey kMainLeft{"MainForm", "Left", 0};
inline constexpr RealKey kMainPa1p{"MainForm", "Pa1p", 4.26};
inline constexpr RealKey kMainPa4p{"MainForm", "Pa4p", 2.27};
inline constexpr RealKey kMainPa2p{"MainForm", "Pa2p", 2.11};
inline constexpr BoolKey kLegendVisible{"Legend", "Visible", false};
inline constexpr BoolKey kChartPoint{"Chart", "Point", false};
inline constexpr IntKey kPeriod{"Options", "Period", 1};
inline constexpr BoolKey kAutoUpdate{"Options", "AutoUpdate", false};
inline constexpr BoolKey kPasswordShow{"Password", "Show", false};
inline constexpr IntKey kConfigFormTop{"ConfigForm", "Top", 0};
inline constexpr IntKey kConfigFormLeft{"ConfigForm", "Left", 0};
inline constexpr TextKey kLogViewerState{"LogViewer", "State", "0"};
inline constexpr IntKey kLogViewerWidth{"LogViewer", "Width", 800};
inline constexpr IntKey kLogViewerHeight{"LogViewer", "Height", 400};
inline constexpr IntKey kLogViewerTop{"LogViewer", "Top", 0};
inline constexpr IntKey kLogViewerLeft{"LogViewer", "Left", 0};
inline constexpr IntKey kPrintFormTop{"PrintForm", "Top", 0};
inline constexpr IntKey kPrintFormLeft{"PrintForm", "Left", 0};
inline constexpr TextKey kPrinterName{"Print", "PrinterName", "0"};
inline constexpr IntKey kPrintLeftIdent{"Print", "LeftIdent", 10};
inline constexpr IntKey kPrintTopIdent{"Print", "TopIdent", 10};
inline constexpr IntKey kPrintRightIdent{"Print", "RightIdent", 10};
inline constexpr IntKey kPrintBottomIdent{"Print", "BottomIdent", 10};
inline constexpr IntKey kPrintTableFontSize{"Print", "TableFontSize", 10};
inline constexpr IntKey kPrintTableHeadFontSize{"Print", "TableHeadFontSize", 12};
inline constexpr IntKey kPrintHeadFontSize{"Print", "HeadFontSize", 13};
inline constexpr BoolKey kPrintPageNumMark{"Print", "PageNumMark", true};
inline constexpr IntKey kAddFormLeft{"AddForm", "Left", 0};
inline constexpr IntKey kAddFormTop{"AddForm", "Top", 0};
inline constexpr IntKey kBackFormLeft{"BackForm", "Left", -1};
inline constexpr IntKey kBackFormTop{"BackForm", "Top", -1};
inline constexpr IntKey kImportFormLeft{"ImportForm", "Left", -1};
inline constexpr IntKey kImportFormTop{"ImportForm", "Top", -1};
inline constexpr IntKey kTarFormLeft{"TarForm", "Left", 0};
inline constexpr IntKey kTarFormTop{"TarForm", "Top", 0};
// Without a stored place the update window is centred on the main window.
inline constexpr IntKey kUpdateFormTop{"UpdateForm", "Top", 0};
inline constexpr IntKey kUpdateFormLeft{"UpdateForm", "Left", 0};
}  // namespace keys

// How these keys make a window's place: window/layout.h.

}  // namespace tv::core
