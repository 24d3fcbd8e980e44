#pragma once
// The virtual sensors page of the object editor: the list of sums and means of several sensors,
// and what adding, changing or removing one does to the chart channels and reports. The virtual
// sensor editor (virtual_sensor_editor_model.h) makes and changes the rows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/object_editor_draft.h"

namespace tv::window {

// The member kind (VSensors.Type) of a sum of fuel tanks.
inline constexpr int kFuelTankKind = 11;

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
    // Whether the fuel tanks of `members` (six digits each, as VirtList holds them) are some in
    // litres and some without a calibration table: such levels make no sum, and the reports say
    // so in its rows. False for the other kinds.
    bool mixedUnits(int kind, std::string_view members) const;
    // The note under the list: the fuel sums whose tanks are in different units; empty when there
    // is none. Nothing is refused for it: the tables may come later.
    std::string unitsNote() const;

  private:
    // The chart lines of a renamed sensor follow its new name, and the reports drawn from them.
    void renameLines(int64_t id, const std::string& before, const std::string& after);
    std::optional<int64_t> storedMax(const char* table, const char* failureCode);

    EditorDraft& draft_;
    EditorContext& context_;
};

}  // namespace tv::window
