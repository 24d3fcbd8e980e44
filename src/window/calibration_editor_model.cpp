/*
 * Keeps the grid as rows of texts and moves them into the sensor's `CalibrationDraft` only on
 * `ok`, which parses, orders and checks them. Cell commits check one value at a time against the
 * other rows, and rows are reordered by raw value only when the cursor leaves one. `save` and
 * `load` go through the calibration file. Each edit sets the draft's modified flag at once, while
 * the draft's points stay as they were opened until `ok`; `cancel` restores both from the copies
 * taken at construction.
 */
#include "window/calibration_editor_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/catalogue.h"
#include "core/numbers.h"
#include "store/calibration_file.h"

namespace tv::window {
namespace {

std::optional<long> Integer(const std::string& s) {
    return core::IntegerFromText<long>(s);
}

// A litre value typed with a point or a comma. Read by the C rules whatever the process's locale:
// the desktop runs under the user's, whose decimal comma would make strtod stop at a point.
std::optional<double> Real(const std::string& s) {
    // Leading spaces and a plus sign are accepted, and a comma counts as the decimal point, so
    // "1,5" and "1.5" give the same value.
    return core::RealFromText(
        s, {.blanks = core::Blanks::kLeadingSpaces, .plusSign = true, .decimalComma = true});
}

}  // namespace

std::string LiterText(double liter) {
    return fmt::format("{:.1f}", liter);
}

// `openedPoints_` also serves `ok`, which marks the table modified when the points it takes differ
// from these.
CalibrationEditorModel::CalibrationEditorModel(CalibrationDraft& table, std::string serialText,
                                               int dataCode, core::Prompt& prompt)
    : table_(table),
      serialText_(std::move(serialText)),
      dataCode_(dataCode),
      prompt_(prompt),
      openedPoints_(table.points),
      openedModified_(table.modified) {}

void CalibrationEditorModel::cancel() {
    // An earlier "OK" of this object's editing keeps its change: only what this window did goes.
    table_.points = openedPoints_;
    table_.modified = openedModified_;
}

void CalibrationEditorModel::warn(const std::string& text) {
    prompt_.message(core::PromptIcon::kWarning, core::Translate("Внимание"), text);
}

void CalibrationEditorModel::fill(const std::vector<store::CalibrationPoint>& points) {
    rows_.clear();
    for (const store::CalibrationPoint& p : points)
        rows_.push_back({std::to_string(p.raw), LiterText(p.liter)});
}

// Both `show` and `setUsed(true)` rebuild the grid from the draft's points, so grid edits that
// `ok` has not taken are dropped.
void CalibrationEditorModel::show() {
    rows_.clear();
    used_ = false;
    if (!table_.points.empty()) {
        used_ = true;
        fill(table_.points);
    }
}

void CalibrationEditorModel::setUsed(bool used) {
    used_ = used;
    if (used) {
        fill(table_.points);
    } else {
        // Clearing the grid marks the change at once; the draft's points become empty only when
        // `ok` takes the empty grid.
        rows_.clear();
        table_.modified = true;
    }
}

void CalibrationEditorModel::add() {
    if (!used_) return;
    // A new row comes only when every cell is filled, so `add` never leaves more than one
    // incomplete row at a time.
    const bool anyEmpty = std::any_of(rows_.begin(), rows_.end(), [](const CalibrationRow& r) {
        return r.raw.empty() || r.liter.empty();
    });
    if (!anyEmpty) rows_.push_back({});
}

size_t CalibrationEditorModel::enter(size_t row) {
    if (row >= rows_.size()) return row;
    const bool last = row + 1 == rows_.size();
    // The row first takes its place by raw value. Only when it was the last row is a row appended,
    // and the cursor goes to that new row at the end; if `add` refused because a cell is empty,
    // the cursor stays on the row's new place.
    const size_t at = leaveRow(row, row);
    if (!last) return at;
    const size_t before = rows_.size();
    add();
    return rows_.size() == before ? at : rows_.size() - 1;
}

size_t CalibrationEditorModel::leaveRow(size_t row, size_t next) {
    if (row >= rows_.size()) return next;
    const std::vector<size_t> moved = sortByRaw();
    // `moved` maps each old index to the new one; a `next` past the end comes back unchanged.
    return next < moved.size() ? moved[next] : next;
}

void CalibrationEditorModel::remove(size_t row) {
    if (row >= rows_.size()) return;
    rows_.erase(rows_.begin() + static_cast<long>(row));
    table_.modified = true;
}

void CalibrationEditorModel::clear() {
    rows_.clear();
    table_.modified = true;
}

bool CalibrationEditorModel::commitRaw(size_t row, const std::string& text) {
    if (row >= rows_.size()) return false;
    // The flag is set and the cell emptied before any check, so a refused value leaves an empty
    // cell and still counts as an edit. Non-numbers and negatives are refused without a warning.
    table_.modified = true;
    rows_[row].raw.clear();
    const auto v = Integer(text);
    if (!v || *v < 0) return false;
    if (*v > 65535) {
        warn(core::Translate("Значение не может превышать 65535"));
        return false;
    }
    // The cell keeps the number's decimal text rather than the text typed. Duplicates are found by
    // value, so empty or unparsable cells in other rows never match.
    const std::string value = std::to_string(*v);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (i != row && Integer(rows_[i].raw) == v) {
            warn(core::TranslateFormat("Значение ''{}'' уже есть в таблице", value));
            return false;
        }
    rows_[row].raw = value;
    return true;
}

bool CalibrationEditorModel::commitLiter(size_t row, const std::string& text) {
    if (row >= rows_.size()) return false;
    table_.modified = true;
    rows_[row].liter.clear();
    const auto v = Real(text);
    if (!v) return false;
    if (!store::IsCalibrationLiters(*v)) {
        warn(store::CalibrationLitersFault(text));
        return false;
    }
    for (size_t i = 0; i < rows_.size(); ++i)
        if (i != row && Real(rows_[i].liter) == v) {
            warn(core::TranslateFormat("Значение ''{}'' уже есть в таблице", text));
            return false;
        }
    // The rows next below and above by raw value: a row being typed is not in its place yet.
    std::optional<size_t> below, above;
    // With a raw value, the neighbours are the rows holding the closest smaller and larger raw
    // values, wherever they sit. For example, raw 20 among rows with raws 30, 10 and 25 is
    // compared with the rows holding 10 and 25.
    if (const auto raw = Integer(rows_[row].raw)) {
        for (size_t i = 0; i < rows_.size(); ++i) {
            const auto r = Integer(rows_[i].raw);
            if (i == row || !r) continue;
            if (*r < *raw && (!below || *r > *Integer(rows_[*below].raw))) below = i;
            if (*r > *raw && (!above || *r < *Integer(rows_[*above].raw))) above = i;
        }
    } else if (row > 0) {
        // Without a raw value, the row is compared with its neighbours on screen; the row after it
        // is used only when that row is not the last one.
        below = row - 1;
        // Rows still being added at the end are not compared with.
        if (row + 2 < rows_.size()) above = row + 1;
    }
    if (below) {
        const auto lower = Real(rows_[*below].liter);
        if (!lower) return false;
        if (*v < *lower) {
            warn(core::Translate("Каждое следующее значение должно быть больше предыдущего"));
            return false;
        }
    }
    if (above) {
        const auto upper = Real(rows_[*above].liter);
        if (upper && *v > *upper) {
            warn(core::Translate("Каждое предыдущее значение должно быть меньше следующего"));
            return false;
        }
    }
    rows_[row].liter = text;
    return true;
}

std::vector<size_t> CalibrationEditorModel::sortByRaw() {
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Rows without a raw value keep their place at the end.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Sorting indices instead of rows gives the old-to-new map. For example, raws 30, 10,
        // empty, 20 sort to 10, 20, 30, empty, and the map is 0→2, 1→0, 2→3, 3→1.
        const auto x = Integer(rows_[a].raw), y = Integer(rows_[b].raw);
        // Rows with a value come before rows without one; two rows without a value compare equal,
        // so `stable_sort` keeps their order.
        if (!x || !y) return x.has_value() && !y.has_value();
        return *x < *y;
    });
    std::vector<CalibrationRow> sorted;
    std::vector<size_t> moved(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(rows_[order[i]]));
        moved[order[i]] = i;
    }
    rows_ = std::move(sorted);
    return moved;
}

bool CalibrationEditorModel::ok() {
    // A row typed last and never left still goes to its place.
    sortByRaw();
    std::vector<store::CalibrationPoint> points;
    for (size_t n = 0; n < rows_.size(); ++n) {
        const CalibrationRow& r = rows_[n];
        const bool last = n + 1 == rows_.size();
        // Only an entirely empty last row is ignored; an empty cell in any other row refuses OK
        // and names that row, counting from 1.
        if (last && r.raw.empty() && r.liter.empty()) break;
        if (r.raw.empty() || r.liter.empty()) {
            table_.points = points;
            warn(
                core::TranslateFormat("Ошибка в строке {}. Ячейки не должны быть пустыми.\rВведите "
                                      "значение или удалите строку",
                                      n + 1));
            return false;
        }
        const auto raw = Integer(r.raw);
        const auto liter = Real(r.liter);
        // Rows whose texts do not parse into the range are left out without a message.
        if (!raw || !liter || *raw < 0 || *raw > 65535) continue;
        // The rows are already sorted by raw value here, so the litres must not fall as the raw
        // values rise.
        if (!points.empty() && *liter < points.back().liter) {
            table_.points = points;
            warn(core::TranslateFormat(
                "Ошибка в строке {}.\rКаждое следующее значение должно быть больше "
                "предыдущего.\rИзмените значение или удалите строку",
                n));
            return false;
        }
        points.push_back({static_cast<uint16_t>(*raw), *liter});
    }
    // What the sensor file cannot hold is refused here, not when the object is stored.
    if (const std::string fault = store::CalibrationFault(points); !fault.empty()) {
        warn(fault);
        return false;
    }
    // The trailing empty row is removed only after every check has passed, so a refused OK leaves
    // it in the grid.
    if (!rows_.empty() && rows_.back().raw.empty() && rows_.back().liter.empty()) rows_.pop_back();
    // Whatever way the points came (typed, loaded from a file), a table that differs from the
    // one the editor found is a change the object must store.
    if (points != openedPoints_) table_.modified = true;
    table_.points = std::move(points);
    return true;
}

std::string CalibrationEditorModel::defaultFileName() const {
    // Offered in the save dialog in the user's language.
    return core::Translate("Тарировочная таблица") + " " + core::ModelName(dataCode_) + " " +
           serialText_ + store::kCalibrationFileExtension;
}

std::filesystem::path CalibrationEditorModel::withFileExtension(
    const std::filesystem::path& chosen) {
    // Any extension the user typed is kept, even one other than the table files' extension.
    if (chosen.has_extension()) return chosen;
    std::filesystem::path file = chosen;
    file += store::kCalibrationFileExtension;
    return file;
}

bool CalibrationEditorModel::save(const std::filesystem::path& file) {
    // Rows with an empty cell are dropped from the grid itself, not only from the file, and the
    // remaining rows are sorted before writing.
    std::erase_if(rows_, [](const CalibrationRow& r) { return r.raw.empty() || r.liter.empty(); });
    sortByRaw();
    std::vector<store::CalibrationPoint> points;
    for (const CalibrationRow& r : rows_) {
        const auto raw = Integer(r.raw);
        const auto liter = Real(r.liter);
        if (!raw || !liter || *raw < 0 || *raw > 65535) {
            prompt_.message(
                core::PromptIcon::kError, core::Translate("Ошибка"),
                core::Translate("Ошибка сохранения тарировочной таблицы\nКод ошибки: 121"));
            return false;
        }
        points.push_back({static_cast<uint16_t>(*raw), *liter});
    }
    std::error_code ec;
    // This only picks between the "save" and "create" wording. The `error_code` overload does not
    // throw, and an error reads as not existing.
    const bool existed = std::filesystem::exists(file, ec);
    core::FileError error;
    if (!store::WriteCalibrationFile(file, points, &error)) {
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"),
                        core::WithFileError(existed ? core::Translate("Невозможно сохранить файл")
                                                    : core::Translate("Невозможно создать файл"),
                                            error));
        return false;
    }
    return true;
}

bool CalibrationEditorModel::load(const std::filesystem::path& file) {
    const store::CalibrationFileRead read = store::ReadCalibrationFile(file);
    if (!read.points) {
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"), read.error);
        return false;
    }
    // The loaded points fill the grid, with an empty row appended for typing, and the modified
    // flag is set; the draft's points change only on `ok`.
    used_ = true;
    fill(*read.points);
    rows_.push_back({});
    table_.modified = true;
    return true;
}

}  // namespace tv::window
