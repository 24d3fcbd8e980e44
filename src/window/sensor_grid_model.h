#pragma once
// The sensors page of the object editor: the grid of sensors with their types, serials,
// passwords and names, and the calibration table of every fuel sensor. A serial changed or a
// sensor removed takes the other pages' rows that name it along.
#include <optional>
#include <string>

#include "window/object_editor_draft.h"

namespace tv::window {

class SensorGridModel {
  public:
    SensorGridModel(EditorDraft& draft, EditorContext& context)
        : draft_(draft), context_(context) {}

    const std::vector<EditorSensorRow>& rows() const { return draft_.sensors; }
    EditorParts addSensor();
    // Typing in a cell: a text too long or not a number loses its last character, with the
    // message. Returns the text the cell keeps.
    std::string typedSerial(const std::string& text);
    std::string typedPassword(const std::string& text);
    std::string typedName(const std::string& text);
    // Leaving an edited cell.
    EditorParts commitSerial(size_t row, const std::string& text);
    EditorParts commitPassword(size_t row, const std::string& text);
    EditorParts commitName(size_t row, const std::string& text);
    EditorParts chooseType(size_t row, const std::string& typeName);
    // "Настройка": the caption of the calibration editor for the row, or nullopt after a message.
    std::optional<std::string> calibrationCaption(size_t row);
    CalibrationDraft& calibration(size_t row) { return draft_.sensors.at(row).calibration; }
    // The calibration editor stored a changed table.
    EditorParts calibrationChanged(size_t row);
    EditorParts removeSensor(std::optional<size_t> row);
    // Leaving the sensor page: false after a message when the last row is incomplete.
    bool mayLeave();
    // The password note, empty when hidden.
    std::string passwordNote() const;

  private:
    bool nameTaken(const std::string& name, size_t except) const;
    // A refused serial: the cell shows what it showed before.
    EditorParts keepPrevious(EditorSensorRow& row, const std::string& message);
    // Everything that names the row's old serial follows the new one.
    EditorParts followSerial(const EditorSensorRow& row, uint32_t serial);

    EditorDraft& draft_;
    EditorContext& context_;
};

}  // namespace tv::window
