#pragma once
// The object list of the main window: the objects as stored, the status column of each row, and
// which one is shown. What a reading reports about an object is written here too.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "core/prompt.h"
#include "core/translation.h"
#include "reading/controller.h"
#include "store/object_commands.h"
#include "store/objects.h"
#include "store/paths.h"

namespace tv::window {

// The status column of an object row. Until a reading or the journal says otherwise it invites
// to open the object's journal.
inline constexpr const char* kJournalStatusText = core::TranslateLater("Журнал");

struct ObjectRowState {
    std::string statusText = core::Translate(kJournalStatusText);
    uint8_t status = reading::kObjectNone;  // 1 read, 3 error, 4 critical, 5 stopped
};

// The journal viewer opened from a status cell: that object's entries, errors or critical
// errors preset when the object's status says so.
struct JournalRequest {
    std::string objectName;
    uint32_t objectId = 0;
    std::string typePreset;  // "2", "3" or empty
};

class ObjectListModel {
  public:
    const store::ObjectList& objects() const { return objects_; }
    store::ObjectList& objects() { return objects_; }
    const std::vector<ObjectRowState>& rows() const { return rows_; }
    bool hasObjects() const { return !objects_.empty(); }
    // 0-based index of the shown object, -1 when none.
    int selected() const { return selected_; }
    void select(int index) { selected_ = index; }
    // The shown object, null when none.
    store::ObjectEntry* shown();
    const store::ObjectEntry* shown() const;
    // Object number → name, for the journal viewer.
    std::map<std::string, std::string> names() const;

    // LoadObjects: nothing selected, every row inviting to the journal; on failure an empty list
    // and the store's result.
    store::ObjectsResult load(const store::DataPaths& paths);
    // The object editor stored the object: the next selection of its row loads it afresh.
    void setForceReload() { forceReload_ = true; }
    bool forceReload() const { return forceReload_; }
    void reloaded() { forceReload_ = false; }
    // The store appended the object at `index`: its row, and the last ten days as its period.
    void added(size_t index, core::DateTime now);
    // RemoveObject with its question; its row goes with it. The store's result.
    store::CommandResult remove(const store::DataPaths& paths, size_t index, core::Prompt& prompt);

    // The journal of the object of the 1-based grid row, nullopt outside the list.
    std::optional<JournalRequest> journalRequest(int row) const;
    // The row invites to the journal again.
    void resetRow(size_t index);

    // What a reading reports; false for a number outside the list.
    void setAllWaiting();
    bool setStatusText(size_t index, const std::string& text);
    bool setReadingState(size_t index, uint8_t state);
    bool setLastDataTime(size_t index, core::DateTime t);

    // What a reading needs of each object, in list order, so that the reading's object numbers
    // are the rows.
    std::vector<reading::ReadingObject> readingObjects(
        const std::filesystem::path& programFolder) const;

  private:
    bool shownInList() const;

    store::ObjectList objects_;
    std::vector<ObjectRowState> rows_;
    int selected_ = -1;
    bool forceReload_ = false;
};

}  // namespace tv::window
