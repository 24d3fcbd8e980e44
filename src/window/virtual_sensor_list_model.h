#pragma once
// The virtual sensors page of the object editor: the list of sums and means of several sensors,
// and what adding, changing or removing one does to the chart channels and reports. The virtual
// sensor editor (virtual_sensor_editor_model.h) makes and changes the rows.
#include <cstdint>
#include <optional>
#include <vector>

#include "window/object_editor_draft.h"

namespace tv::window {

class VirtualSensorListModel {
  public:
    VirtualSensorListModel(EditorDraft& draft, EditorContext& context)
        : draft_(draft), context_(context) {}

    const std::vector<EditorVirtualRow>& rows() const { return draft_.virtualSensors; }
    // The sensors a virtual sensor may combine.
    const std::vector<EditorSensorRow>& sensors() const { return draft_.sensors; }
    // The three buttons: more than one sensor of a combinable kind.
    bool buttonsEnabled() const;
    // "Создать" / "Редактировать": may the virtual sensor editor open (messages otherwise).
    bool mayCreate();
    bool mayEdit(std::optional<size_t> row);
    EditorParts remove(std::optional<size_t> row);
    // What the virtual sensor editor does to the lists: a new sensor comes with its chart
    // channels.
    EditorParts added(EditorVirtualRow row, std::vector<EditorChannelRow> channels);
    EditorParts edited(size_t row, EditorVirtualRow changed);
    // The next id of a virtual sensor, of a channel: above the database's and the grid's; nullopt
    // after a message when the database fails.
    std::optional<int64_t> nextVirtualId(const char* failureCode);
    std::optional<int64_t> nextChannelId(const char* failureCode);
    uint32_t randomColour() const { return context_.randomColour(); }

  private:
    // The chart lines of a renamed sensor follow its new name, and the reports drawn from them.
    void renameLines(int64_t id, const std::string& before, const std::string& after);
    std::optional<int64_t> storedMax(const char* table, const char* failureCode);

    EditorDraft& draft_;
    EditorContext& context_;
};

}  // namespace tv::window
