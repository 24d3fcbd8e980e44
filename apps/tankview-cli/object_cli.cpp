#include "object_cli.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "core/journal.h"
#include "core/program_folder.h"
#include "core/prompt.h"
#include "store/catalogue.h"
#include "store/object_commands.h"
#include "store/object_document.h"
#include "store/objects.h"
#include "store/paths.h"
#include "store/startup.h"

namespace {

namespace fs = std::filesystem;
using namespace tv;

// The program folder for one command: started as the program starts (one running copy, folders,
// main database), and its journal entries written when the command ends.
class Session {
  public:
    explicit Session(const CliContext& cli)
        : cli_(cli),
          prompt_(std::cin, std::cerr,
                  cli.yes ? std::optional(core::PromptAnswer::kYes) : std::nullopt) {}
    ~Session() { core::ProcessJournal().WritePending(core::JournalFilePath(cli_.home)); }

    // False (after a message) when the command cannot go on. Every command but init needs a
    // program folder that was set up before: a mistyped --home must not grow a new one.
    bool Start(bool create) {
        std::error_code ec;
        if (!create && !fs::exists(store::DataPaths{cli_.home}.mainDatabase(), ec)) {
            std::cerr << "tankview-cli: " << cli_.home.string()
                      << " is not a program folder yet; run 'tankview-cli --home "
                      << cli_.home.string() << " init' first\n";
            return false;
        }
        const store::StartupResult r =
            store::StartUp({cli_.home, cli_.executable}, prompt_, core::ProcessJournal(), lock_);
        if (r == store::StartupResult::kSecondCopy)
            std::cerr << "tankview-cli: Tankview is running on " << cli_.home.string() << "\n";
        return r == store::StartupResult::kReady;
    }

    store::DataPaths paths() const { return {cli_.home}; }
    core::Prompt& prompt() { return prompt_; }

    // The object list, or nullopt after the program's message.
    std::optional<store::ObjectList> Objects() {
        store::ObjectList list;
        if (store::LoadObjects(paths(), list) != 0) {
            prompt_.Message(core::PromptIcon::kError, "Ошибка", "Невозможно загрузить базу данных");
            return std::nullopt;
        }
        return list;
    }

    std::optional<size_t> Find(const store::ObjectList& list, uint32_t id) {
        const auto row = store::FindObject(list, id);
        if (!row) std::cerr << "tankview-cli: there is no object with ID " << id << "\n";
        return row;
    }

  private:
    CliContext cli_;
    core::StreamPrompt prompt_;
    core::InstanceLock lock_;
};

std::optional<store::ObjectDraft> ReadDocument(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "tankview-cli: cannot read " << file.string() << "\n";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    store::DocumentParse parsed = store::ParseObjectDocument(text.str());
    if (!parsed.draft)
        std::cerr << "tankview-cli: " << file.string() << ": " << parsed.error << "\n";
    return std::move(parsed.draft);
}

size_t Width(const std::string& s) {
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Rows of cells as columns padded to their widest cell.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(widths[c] - Width(row[c]) + 2, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        std::cout << line << "\n";
    }
}

}  // namespace

int RunInit(const CliContext& cli) {
    Session s(cli);
    if (!s.Start(true)) return 1;
    std::cout << "Program folder " << cli.home.string() << " is ready\n";
    return 0;
}

int RunObjects(const CliContext& cli, bool json) {
    Session s(cli);
    if (!s.Start(false)) return 1;
    const auto list = s.Objects();
    if (!list) return 1;
    if (json) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const store::AObject& o : *list)
            out.push_back({{"id", o.ID},
                           {"name", o.Name},
                           {"channel", o.Chan},
                           {"last_data", o.LastDataText},
                           {"period_start", o.PeriodStartText},
                           {"period_end", o.PeriodEndText}});
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    std::vector<std::vector<std::string>> rows = {{"ID", "Channel", "Last data", "Name"}};
    for (const store::AObject& o : *list)
        rows.push_back({o.IdText, std::to_string(o.Chan), o.LastDataText, o.Name});
    PrintTable(rows);
    return 0;
}

int RunObjectAdd(const CliContext& cli, const fs::path& document) {
    Session s(cli);
    if (!s.Start(false)) return 1;
    const auto draft = ReadDocument(document);
    auto list = s.Objects();
    if (!draft || !list) return 1;
    if (store::AddObjectFromDraft(s.paths(), *list, *draft, s.prompt()) != 0) return 1;
    std::cout << "Added object " << list->back().ID << ": " << list->back().Name << "\n";
    return 0;
}

int RunObjectEdit(const CliContext& cli, uint32_t id, const fs::path& document) {
    Session s(cli);
    if (!s.Start(false)) return 1;
    const auto draft = ReadDocument(document);
    auto list = s.Objects();
    if (!draft || !list) return 1;
    const auto row = s.Find(*list, id);
    if (!row) return 1;
    if (store::ReplaceObjectFromDraft(s.paths(), *list, *row, *draft, s.prompt()) != 0) return 1;
    std::cout << "Changed object " << id << ": " << (*list)[*row].Name << "\n";
    return 0;
}

int RunObjectDelete(const CliContext& cli, uint32_t id) {
    Session s(cli);
    if (!s.Start(false)) return 1;
    auto list = s.Objects();
    if (!list) return 1;
    const auto row = s.Find(*list, id);
    if (!row) return 1;
    const std::string name = (*list)[*row].Name;
    if (store::RemoveObject(s.paths(), *list, *row, s.prompt()) != 0) return 1;
    std::cout << "Deleted object " << id << ": " << name << "\n";
    return 0;
}

int RunObjectShow(const CliContext& cli, uint32_t id, bool json) {
    Session s(cli);
    if (!s.Start(false)) return 1;
    const auto list = s.Objects();
    if (!list) return 1;
    const auto row = s.Find(*list, id);
    if (!row) return 1;
    store::ObjectDraft d;
    if (store::ShowObject(s.paths(), *list, *row, d, s.prompt()) != 0) return 1;
    if (json) {
        std::cout << store::ObjectDocumentJson(d) << "\n";
        return 0;
    }
    std::cout << "Object " << id << ": " << d.Name << ", channel " << d.Chan << "\n\n";
    std::vector<std::vector<std::string>> sensors = {{"Serial", "Type", "Name", "Calibration"}};
    for (const store::DraftSensor& sensor : d.sensors)
        sensors.push_back({sensor.SerialText,
                           store::ModelName(store::CodeFromText(sensor.DataCode)), sensor.Name,
                           store::IsFuelCode(sensor.DataCode)
                               ? fmt::format("{} points", sensor.Calibration.size())
                               : ""});
    PrintTable(sensors);
    std::cout << "\n"
              << d.virtualSensors.size() << " virtual sensors, " << d.parameters.size()
              << " chart parameters, " << d.reports.size() << " reports\n";
    return 0;
}
