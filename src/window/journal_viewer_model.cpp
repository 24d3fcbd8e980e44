/*
 * Backs a journal viewer. Entries are read whole by open or load, or passed through one by one by
 * survey, and take() builds the time span and the lists of types, objects and sensors in order of
 * first appearance. finish() applies the presets, adding a preset value that no entry had, and
 * filter() rebuilds rows_ as indexes into entries_ of the entries that shows() accepts. Index 0 of
 * each list is the all-entries choice, which shows() treats as no filter. survey keeps no entries,
 * so forEachShownRow reads the file again.
 */
#include "window/journal_viewer_model.h"

#include <algorithm>
#include <unordered_set>

namespace tv::window {
namespace {

// Appends the text unless the list has it already: the lists keep the order of first appearance.
void AddDistinct(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                 const std::string& text) {
    // insert reports false for a text already seen, so a duplicate is not appended.
    if (seen.insert(text).second) list.push_back(text);
}

// index gets the position of the first match and is left unchanged when the name is absent.
bool SelectIn(const std::vector<std::string>& list, std::string_view name, size_t& index) {
    const auto it = std::find(list.begin(), list.end(), name);
    if (it == list.end()) return false;
    index = static_cast<size_t>(it - list.begin());
    return true;
}

}  // namespace

std::string JournalPresets::typeForReadingState(int state) {
    // Maps a reading state to a journal type code: 3 gives "2", 4 gives "3", and any other state
    // gives "0", which finish() treats as no type preset.
    return state == 3 ? "2" : state == 4 ? "3" : "0";
}

bool JournalViewerModel::open(const std::filesystem::path& journalFile,
                              const std::map<std::string, std::string>& objectNames,
                              const JournalPresets& presets) {
    const auto bytes = core::ReadJournalBytes(journalFile);
    // A file that cannot be read is loaded as empty bytes, so load returns false.
    return load(bytes ? std::string_view(*bytes) : std::string_view{}, objectNames, presets);
}

bool JournalViewerModel::load(std::string_view bytes,
                              const std::map<std::string, std::string>& objectNames,
                              const JournalPresets& presets) {
    begin(presets);
    entries_ = core::ParseJournal(bytes, objectNames);
    // With empty bytes, finish() and filter() are not run, so the presets are not applied and
    // rows_ stays empty.
    if (bytes.empty()) return false;
    for (const core::JournalEntry& e : entries_) take(e);
    finish();
    return true;
}

bool JournalViewerModel::survey(const std::filesystem::path& journalFile,
                                const std::map<std::string, std::string>& objectNames) {
    begin({});
    entries_.clear();
    if (!core::ForEachJournalEntry(
            journalFile, objectNames, [&](core::JournalEntry&& e) { take(e); }, UINT64_MAX,
            &surveyed_))
        return false;
    finish();
    return true;
}

void JournalViewerModel::forEachShownRow(
    const std::filesystem::path& journalFile, const std::map<std::string, std::string>& objectNames,
    const std::function<void(const std::vector<std::string>&)>& row) const {
    // surveyed_ goes where survey passed UINT64_MAX, so the rows are read from no more entries
    // than the survey counted.
    core::ForEachJournalEntry(
        journalFile, objectNames,
        [&](core::JournalEntry&& e) {
            if (shows(e)) row(cellsOf(e));
        },
        surveyed_);
}

void JournalViewerModel::begin(const JournalPresets& presets) {
    presets_ = presets;
    // The lists show translated names, while typeSources_ keeps the untranslated type names that
    // entries are compared with, at the same indexes.
    types_ = objects_ = sensors_ = {core::Translate(kAllEntries)};
    typeSources_ = {kAllEntries};
    type_ = object_ = sensor_ = 0;
    rows_.clear();
    seenTypes_.clear();
    seenObjects_.clear();
    seenSensors_.clear();
    first_ = true;
    surveyed_ = 0;
    // first_ makes the first entry's time the start, and to_ follows each later entry, so the span
    // runs from the first entry to the last in file order.
    from_ = to_ = 0.0;
}

void JournalViewerModel::take(const core::JournalEntry& e) {
    if (first_) from_ = e.Time;
    first_ = false;
    to_ = e.Time;
    if (seenTypes_.insert(e.TypeName).second) {
        typeSources_.push_back(e.TypeName);
        types_.push_back(core::Translate(e.TypeName));
    }
    // An object number that names no object here has no name to choose by.
    if (e.ObjectId != "0" && !e.ObjectName.empty())
        AddDistinct(objects_, seenObjects_, e.ObjectName);
    // Sensor "0" is not offered as a choice, and cellsOf shows it as an empty cell.
    if (e.Sensor != "0") AddDistinct(sensors_, seenSensors_, e.Sensor);
}

void JournalViewerModel::finish() {
    // A preset object that no entry names is still added and selected, so no rows are shown rather
    // than all of them.
    if (!presets_.objectName.empty() && !SelectIn(objects_, presets_.objectName, object_)) {
        objects_.push_back(presets_.objectName);
        object_ = objects_.size() - 1;
    }
    if (!presets_.type.empty() && presets_.type != "0") {
        // The preset is a type code that JournalTypeName turns into a name. An empty name leaves
        // the all-entries choice.
        const std::string name(core::JournalTypeName(presets_.type));
        if (!name.empty() && !SelectIn(typeSources_, name, type_)) {
            typeSources_.push_back(name);
            types_.push_back(core::Translate(name));
            type_ = types_.size() - 1;
        }
    }
    filter();
}

void JournalViewerModel::selectType(size_t index) {
    // An index out of range keeps the current choice, but the rows are still rebuilt.
    if (index < types_.size()) type_ = index;
    filter();
}
void JournalViewerModel::selectObject(size_t index) {
    if (index < objects_.size()) object_ = index;
    filter();
}
void JournalViewerModel::selectSensor(size_t index) {
    if (index < sensors_.size()) sensor_ = index;
    filter();
}
bool JournalViewerModel::selectType(std::string_view name) {
    // The name may be either the untranslated source name or the translated shown name. Both lists
    // share indexes.
    const bool found = SelectIn(typeSources_, name, type_) || SelectIn(types_, name, type_);
    filter();
    return found;
}
bool JournalViewerModel::selectObject(std::string_view name) {
    const bool found = SelectIn(objects_, name, object_);
    filter();
    return found;
}
bool JournalViewerModel::selectSensor(std::string_view name) {
    const bool found = SelectIn(sensors_, name, sensor_);
    filter();
    return found;
}

void JournalViewerModel::setSpan(core::DateTime from, core::DateTime to) {
    from_ = from;
    to_ = to;
    filter();
}

void JournalViewerModel::filter() {
    rows_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (shows(entries_[i])) rows_.push_back(i);
}

bool JournalViewerModel::shows(const core::JournalEntry& e) const {
    // Both ends of the span are inclusive.
    if (e.Time < from_ || e.Time > to_) return false;
    if (type_ != 0 && e.TypeName != typeSources_[type_]) return false;
    if (object_ != 0 && e.ObjectName != objects_[object_]) return false;
    if (sensor_ != 0 && e.Sensor != sensors_[sensor_]) return false;
    return true;
}

std::vector<std::string> JournalViewerModel::cells(size_t row) const {
    // row indexes rows_, the shown rows, and not entries_.
    return cellsOf(entries_[rows_[row]]);
}

std::vector<std::string> JournalViewerModel::cellsOf(const core::JournalEntry& e) {
    // An object id or sensor of "0" is shown as an empty cell.
    return {e.TimeText, core::Translate(e.TypeName),
            e.ObjectId == "0" ? std::string() : e.ObjectName,
            e.Sensor == "0" ? std::string() : e.Sensor, e.Message};
}

}  // namespace tv::window
