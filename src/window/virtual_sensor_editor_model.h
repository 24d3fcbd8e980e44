#pragma once
// The virtual sensor editor without its controls: a name, the kind of the members and the
// members, on the object editor's lists in memory.
#include <optional>
#include <string>
#include <vector>

#include "core/prompt.h"
#include "window/virtual_sensor_list_model.h"

namespace tv::window {

// A kind of member sensors: its text and the code stored for it.
struct VirtualCategory {
    std::string text;  // "ДУТ", "Датчик температуры", "QP-210"
    int code = 0;      // 11, 51, 19
};

struct MemberChoice {
    std::string serialText;
    bool ticked = false;
    std::string label;  // as the list shows it: the sensor's name and serial
};

class VirtualSensorEditorModel {
  public:
    // A new virtual sensor when `row` is empty; else the object editor's virtual sensor at `row`.
    VirtualSensorEditorModel(VirtualSensorListModel& list, core::Prompt& prompt,
                             std::optional<size_t> row = {});

    std::string caption() const;
    std::string confirmText() const;  // "Добавить" or "Сохранить"
    const std::string& name() const { return name_; }
    void setName(const std::string& name);
    const std::vector<VirtualCategory>& categories() const { return categories_; }
    size_t category() const { return category_; }
    void chooseCategory(size_t index);
    const std::vector<MemberChoice>& members() const { return members_; }
    void tick(size_t index, bool ticked);
    // The note under the members: the ticked tanks are some in litres, some without a
    // calibration table, so their sum is not worked out; empty when they add up.
    std::string unitsNote() const;
    // "Добавить": true when the object editor's lists took the sensor and the window closes.
    bool confirm();
    // What the object editor redraws after a confirmed change.
    EditorParts changes() const { return changes_; }

  private:
    // The ticked members' six digits one after another, as VirtList keeps them.
    std::string tickedList() const;
    // The two chart channels of a new sensor.
    std::optional<std::vector<EditorChannelRow>> newChannels(int64_t sensorId);

    VirtualSensorListModel& list_;
    core::Prompt& prompt_;
    std::optional<size_t> row_;
    std::string name_;
    std::vector<VirtualCategory> categories_;
    size_t category_ = 0;
    std::vector<MemberChoice> members_;
    EditorParts changes_;
};

}  // namespace tv::window
