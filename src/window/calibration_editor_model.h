#pragma once
// The calibration table editor without its controls: the points of one fuel sensor as grid rows
// of texts, the cell checks, "OK" into the sensor's table, and the calibration file.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/prompt.h"
#include "window/object_editor_draft.h"

namespace tv::window {

struct CalibrationRow {
    std::string raw;    // "Уровень ДУТ"
    std::string liter;  // "Уровень топлива, л"
    bool operator==(const CalibrationRow&) const = default;
};

class CalibrationEditorModel {
  public:
    // `table` is the object editor's entry for the sensor; it changes only on "OK" (and its
    // modified flag as the user edits). "Отмена" gives it back as it was when the editor opened.
    CalibrationEditorModel(CalibrationDraft& table, std::string serialText, int dataCode,
                           core::Prompt& prompt);

    // Window shown: the check box is set when the table has points, which fills the grid.
    void show();
    bool used() const { return used_; }
    const std::vector<CalibrationRow>& rows() const { return rows_; }
    void setUsed(bool used);
    void add();
    // Enter in the grid on `row` never closes the window: it ends the row (see leaveRow), and on
    // the last row, with no cell empty, appends a row. The row the cursor goes to.
    size_t enter(size_t row);
    // The cursor leaves `row` for `next`: the row is ended and takes its place by raw value. Until
    // then a row being typed stays where it is, so that no keystroke lands in another row's
    // cell. Gives where the row that was at `next` is now.
    size_t leaveRow(size_t row, size_t next);
    void remove(size_t row);
    void clear();
    // Leaving an edited cell: a refused value empties the cell. The litres are checked against
    // the rows whose raw values are next below and above the row's own, wherever the grid shows
    // them while the row is typed.
    bool commitRaw(size_t row, const std::string& text);
    bool commitLiter(size_t row, const std::string& text);
    // The rows in order of raw value; rows without one stay at the end. Gives the new place of
    // each row by its old one.
    std::vector<size_t> sortByRaw();
    // "OK": true when the table took the rows and the window closes.
    bool ok();
    void cancel();
    // "Сохранить" / "Загрузить" with the file the user chose. A loaded table is a change of the
    // table: "OK" stores it.
    std::string defaultFileName() const;
    // The chosen file with the table files' extension added when the user typed none.
    static std::filesystem::path withFileExtension(const std::filesystem::path& chosen);
    bool save(const std::filesystem::path& file);
    bool load(const std::filesystem::path& file);

  private:
    void fill(const std::vector<store::CalibrationPoint>& points);
    void warn(const std::string& text);

    CalibrationDraft& table_;
    std::string serialText_;
    int dataCode_;
    core::Prompt& prompt_;
    bool used_ = false;
    std::vector<CalibrationRow> rows_;
    // The table as the editor found it, for "Отмена".
    std::vector<store::CalibrationPoint> openedPoints_;
    bool openedModified_ = false;
};

// "%.1f" of a litre value, as the grid shows it.
std::string LiterText(double liter);

}  // namespace tv::window
