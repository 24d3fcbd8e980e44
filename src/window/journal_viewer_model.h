#pragma once
// The journal viewer without its controls: the entries of the journal file, the three lists and
// the time span that filter them, the presets of the viewer opened for one object, and the rows
// the table shows.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/datetime.h"
#include "core/journal_reader.h"
#include "core/translation.h"

namespace tv::window {

inline constexpr const char* kJournalViewerCaption = core::TranslateLater("Журнал");
inline constexpr const char* kJournalOpenFailed =
    core::TranslateLater("Невозможно открыть журнал.");
inline constexpr const char* kAllEntries = core::TranslateLater("Все");
inline constexpr const char* kJournalColumns[] = {
    core::TranslateLater("Дата/Время"), core::TranslateLater("Тип сообщения"),
    core::TranslateLater("Имя объекта"), core::TranslateLater("Номер датчика"),
    core::TranslateLater("Сообщение")};

// The viewer opened for one object (a click on its status cell); empty when opened plainly.
struct JournalPresets {
    std::string objectName;
    std::string objectId;
    std::string type;  // "2", "3", or "0" for none

    // The type preset from the object's reading state: errors after state 3, critical after 4.
    static std::string typeForReadingState(int state);
};

class JournalViewerModel {
  public:
    // Reads and parses the file; false when it cannot be read or is empty (the table stays
    // empty and the caller shows kJournalOpenFailed).
    bool open(const std::filesystem::path& journalFile,
              const std::map<std::string, std::string>& objectNames,
              const JournalPresets& presets = {});
    // The same from the file's bytes.
    bool load(std::string_view bytes, const std::map<std::string, std::string>& objectNames,
              const JournalPresets& presets = {});
    // For a journal too large to hold (the command line's): reads the file as open() does but
    // keeps no entry, only the lists and the time span; entries() and rows() stay empty.
    // forEachShownRow then reads the file again, as far as this read it.
    bool survey(const std::filesystem::path& journalFile,
                const std::map<std::string, std::string>& objectNames);
    // The cells of every entry the filter lets through, in file order, from the file itself.
    void forEachShownRow(const std::filesystem::path& journalFile,
                         const std::map<std::string, std::string>& objectNames,
                         const std::function<void(const std::vector<std::string>&)>& row) const;

    const std::vector<core::JournalEntry>& entries() const { return entries_; }
    // The lists, each beginning with "Все", and the entry selected in each, in the user's
    // language (the journal keeps the type names in Russian).
    const std::vector<std::string>& types() const { return types_; }
    const std::vector<std::string>& objects() const { return objects_; }
    const std::vector<std::string>& sensors() const { return sensors_; }
    size_t typeIndex() const { return type_; }
    size_t objectIndex() const { return object_; }
    size_t sensorIndex() const { return sensor_; }
    core::DateTime from() const { return from_; }
    core::DateTime to() const { return to_; }

    // Each change filters again.
    void selectType(size_t index);
    void selectObject(size_t index);
    void selectSensor(size_t index);
    // By the text of the list entry (a type also by its Russian name, as the journal keeps it);
    // false when the list has no such entry.
    bool selectType(std::string_view name);
    bool selectObject(std::string_view name);
    bool selectSensor(std::string_view name);
    void setSpan(core::DateTime from, core::DateTime to);

    // The indexes into entries() of the rows shown, in file order; the last one is selected.
    const std::vector<size_t>& rows() const { return rows_; }
    // The five cell texts of a shown row.
    std::vector<std::string> cells(size_t row) const;

    const JournalPresets& presets() const { return presets_; }

  private:
    void begin(const JournalPresets& presets);
    void take(const core::JournalEntry& e);
    void finish();
    void filter();
    // Whether the filter lets the entry through; its cells.
    bool shows(const core::JournalEntry& e) const;
    static std::vector<std::string> cellsOf(const core::JournalEntry& e);

    std::vector<core::JournalEntry> entries_;
    std::vector<std::string> types_, objects_, sensors_;
    std::vector<std::string> typeSources_;  // types_ as the journal writes them
    size_t type_ = 0, object_ = 0, sensor_ = 0;
    core::DateTime from_ = 0.0, to_ = 0.0;
    std::vector<size_t> rows_;
    JournalPresets presets_;
    std::unordered_set<std::string> seenTypes_, seenObjects_, seenSensors_;
    bool first_ = true;
    uint64_t surveyed_ = 0;  // bytes of the file survey() read
};

}  // namespace tv::window
