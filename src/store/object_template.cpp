#include "store/object_template.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/settings.h"
#include "core/translation.h"

namespace tv::store {
namespace {

bool Digits(const std::string& s, size_t maxDigits) {
    return !s.empty() && s.size() <= maxDigits &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::filesystem::path TemplateFolder(const DataPaths& paths) {
    return paths.programFolder / "Templ";
}

std::string TemplateFileName(const std::string& objectName) {
    // A name on disk: the same in every language.
    return core::Untranslated("Шаблон настроек для ") + objectName + kTemplateExtension;
}

bool SaveThresholdTemplate(const std::filesystem::path& file, const DraftThresholds& t) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // A template is written whole: an older file of the same name leaves nothing behind.
    std::filesystem::remove(file, ec);
    core::SettingsFile ini(file);
    const int window = Digits(t.FWindow, 2) ? std::stoi(t.FWindow) : 0;
    return ini.writeText("Fuel", "Up", t.Up) && ini.writeText("Fuel", "Down", t.Down) &&
           ini.writeText("Fuel", "RDown", t.RDown) && ini.writeInt("Fuel", "Window", window) &&
           ini.writeText("Passenger", "MinTime", t.PsgInt);
}

std::optional<DraftThresholds> LoadThresholdTemplate(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    DraftThresholds t;
    t.Up = up.value_or("15");
    t.Down = down.value_or("15");
    t.RDown = rdown.value_or("50");
    t.FWindow = window.value_or("4");
    t.PsgInt = minutes.value_or("1");
    if (!Digits(t.Up, 4) || !Digits(t.Down, 4) || !Digits(t.RDown, 4) || !Digits(t.PsgInt, 2) ||
        !Digits(t.FWindow, 2) || std::stoi(t.FWindow) > 15)
        return std::nullopt;
    t.FWindow = std::to_string(std::stoi(t.FWindow));
    return t;
}

DraftThresholds WithTemplate(const DraftThresholds& object, DraftThresholds fromTemplate) {
    fromTemplate.FuelEvents = object.FuelEvents;
    return fromTemplate;
}

}  // namespace tv::store
