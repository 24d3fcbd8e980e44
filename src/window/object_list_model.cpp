/*
 * Keeps the main window's objects with a parallel vector of row states, one per object at the same
 * index, plus a 0-based selection. load and added keep rows_ as long as objects_, and remove drops
 * a row only when the store removed its object. The reading setters check the index and return
 * false outside the list. readingObjects matches the stored reading objects by ID, in list order.
 */
#include "window/object_list_model.h"

#include <algorithm>

#include "reading/storage.h"
#include "store/object_commands.h"

namespace tv::window {

// A negative selection, or one left past the end after a removal or a failed load, counts as
// nothing shown.
bool ObjectListModel::shownInList() const {
    return selected_ >= 0 && static_cast<size_t>(selected_) < objects_.size();
}

store::ObjectEntry* ObjectListModel::shown() {
    return shownInList() ? &objects_[static_cast<size_t>(selected_)] : nullptr;
}

const store::ObjectEntry* ObjectListModel::shown() const {
    return shownInList() ? &objects_[static_cast<size_t>(selected_)] : nullptr;
}

std::map<std::string, std::string> ObjectListModel::names() const {
    std::map<std::string, std::string> names;
    // Keyed by IdText, so of two objects with the same IdText the later one's name wins.
    for (const store::ObjectEntry& o : objects_) names[o.IdText] = o.Name;
    return names;
}

store::ObjectsResult ObjectListModel::load(const store::DataPaths& paths) {
    const store::ObjectsResult rc = store::LoadObjects(paths, objects_);
    // On any result but kOk the list is emptied, so the rows built next are empty too.
    if (rc != store::ObjectsResult::kOk) objects_.clear();
    rows_.assign(objects_.size(), {});
    selected_ = -1;
    return rc;
}

void ObjectListModel::added(size_t index, core::DateTime now) {
    // Resized before the index check, so the rows stay as many as the objects even when `index` is
    // out of range.
    rows_.resize(objects_.size());
    if (index >= objects_.size()) return;
    store::ObjectEntry& o = objects_[index];
    o.PeriodEnd = now;
    // The period is counted in days: the end is now and the start is ten days earlier.
    o.PeriodStart = o.PeriodEnd - 10.0;
    o.PeriodStartText = core::FormatDateTime(o.PeriodStart);
    o.PeriodEndText = core::FormatDateTime(o.PeriodEnd);
}

store::CommandResult ObjectListModel::remove(const store::DataPaths& paths, size_t index,
                                             core::Prompt& prompt) {
    const store::CommandResult rc = store::RemoveObject(paths, objects_, index, prompt);
    // Any result but kDone leaves rows_ untouched, matching the unchanged object list.
    if (rc == store::CommandResult::kDone) rows_.erase(rows_.begin() + static_cast<long>(index));
    return rc;
}

std::optional<JournalRequest> ObjectListModel::journalRequest(int row) const {
    if (row < 1 || static_cast<size_t>(row) > objects_.size()) return std::nullopt;
    // Grid row 1 is the first object, index 0.
    const size_t i = static_cast<size_t>(row - 1);
    JournalRequest request{objects_[i].Name, objects_[i].ID, {}};
    if (rows_[i].status == reading::kObjectError) request.typePreset = "2";
    if (rows_[i].status == reading::kObjectCritical) request.typePreset = "3";
    return request;
}

void ObjectListModel::resetRow(size_t index) {
    if (index < rows_.size()) rows_[index] = ObjectRowState{};
}

void ObjectListModel::setAllWaiting() {
    for (ObjectRowState& r : rows_) r.statusText = core::Translate("Ожидание");
}

bool ObjectListModel::setStatusText(size_t index, const std::string& text) {
    if (index >= rows_.size()) return false;
    rows_[index].statusText = text;
    return true;
}

bool ObjectListModel::setReadingState(size_t index, uint8_t state) {
    if (index >= rows_.size()) return false;
    rows_[index].status = state;
    // The state is kept on the object as well as in its row.
    objects_[index].ReadingState = state;
    return true;
}

bool ObjectListModel::setLastDataTime(size_t index, core::DateTime t) {
    if (index >= objects_.size()) return false;
    objects_[index].LastDataText = core::FormatDateTime(t);
    return true;
}

std::vector<reading::ReadingObject> ObjectListModel::readingObjects(
    const std::filesystem::path& programFolder) const {
    std::vector<reading::ReadingObject> out;
    const auto loaded = reading::LoadReadingObjects(programFolder);
    if (!loaded) return out;
    for (const store::ObjectEntry& o : objects_) {
        const auto it = std::find_if(loaded->begin(), loaded->end(),
                                     [&](const auto& r) { return r.id == o.ID; });
        // An object with no reading object of the same ID is left out of the result.
        if (it != loaded->end()) out.push_back(*it);
    }
    return out;
}

}  // namespace tv::window
