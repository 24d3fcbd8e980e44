#include "store/object_template.h"

#include "core/file_replacement.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/settings.h"
#include "core/translation.h"

namespace tv::store {
namespace {

// A value of at most `maxDigits` decimal digits and nothing else; nullopt for anything else.
std::optional<int> Digits(const std::string& s, size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int v = 0;
    for (const char c : s) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

std::filesystem::path TemplateFolder(const DataPaths& paths) {
    return paths.programFolder / "Templ";
}

std::string TemplateFileName(const std::string& objectName) {
    // A name offered in the save dialog, in the user's language; any name loads back.
    return core::TranslateFormat("Шаблон настроек для {}", objectName) + kTemplateExtension;
}

bool SaveThresholdTemplate(const std::filesystem::path& file, const DraftThresholds& t,
                           core::FileError* error) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // A template is written whole, in one go: an older file of the same name leaves nothing
    // behind when the write succeeds, and stays as it was when it fails.
    core::SettingsFile ini(file);
    const bool written = ini.replace(core::SettingsChanges()
                                         .integer("Fuel", "Up", t.Up)
                                         .integer("Fuel", "Down", t.Down)
                                         .integer("Fuel", "RDown", t.RDown)
                                         .integer("Fuel", "Window", t.FWindow)
                                         .integer("Passenger", "MinTime", t.PsgInt));
    if (error) *error = ini.writeError();
    return written;
}

std::optional<DraftThresholds> LoadThresholdTemplate(const std::filesystem::path& file) {
    // A template is a few lines: a device, a pipe or a file far larger is none.
    constexpr size_t kMaxTemplateBytes = 64u << 10;
    std::string bytes;
    if (core::ReadWholeFile(file, kMaxTemplateBytes, bytes)) return std::nullopt;
    // A binary file is no template, whatever an INI reader makes of it.
    if (bytes.find('\0') != std::string::npos) return std::nullopt;
    // Every line is a section, a comment or a key: a line cut short is a file cut short.
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        line.erase(0, line.find_first_not_of(' '));
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[' ? line.back() != ']' : line.find('=') == std::string::npos)
            return std::nullopt;
    }
    const core::SettingsFile ini(file);
    const auto up = ini.readRaw("Fuel", "Up");
    const auto down = ini.readRaw("Fuel", "Down");
    const auto rdown = ini.readRaw("Fuel", "RDown");
    const auto window = ini.readRaw("Fuel", "Window");
    const auto minutes = ini.readRaw("Passenger", "MinTime");
    if (!up && !down && !rdown && !window && !minutes) return std::nullopt;
    const auto upValue = Digits(up.value_or("15"), 4);
    const auto downValue = Digits(down.value_or("15"), 4);
    const auto rdownValue = Digits(rdown.value_or("50"), 4);
    const auto windowValue = Digits(window.value_or("4"), 2);
    const auto minutesValue = Digits(minutes.value_or("1"), 2);
    if (!upValue || !downValue || !rdownValue || !minutesValue || !windowValue || *windowValue > 15)
        return std::nullopt;
    DraftThresholds t;
    t.Up = *upValue;
    t.Down = *downValue;
    t.RDown = *rdownValue;
    t.FWindow = *windowValue;
    t.PsgInt = *minutesValue;
    return t;
}

DraftThresholds WithTemplate(const DraftThresholds& object, DraftThresholds fromTemplate) {
    fromTemplate.FuelEvents = object.FuelEvents;
    return fromTemplate;
}

}  // namespace tv::store
