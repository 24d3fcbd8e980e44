#include "exchange/xlsx_writer.h"

#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <map>
#include <string>
#include <utility>

namespace tv::exchange {
namespace {

// One cell format per fill and number format: centred both ways, wrapped.
class Formats {
  public:
    explicit Formats(lxw_workbook* book) : book_(book) {}

    lxw_format* get(const std::optional<Rgb>& fill, const std::string& numberFormat = {}) {
        const int colour = fill ? (fill->r << 16) | (fill->g << 8) | fill->b : -1;
        const auto key = std::pair{colour, numberFormat};
        auto it = formats_.find(key);
        if (it != formats_.end()) return it->second;
        lxw_format* f = workbook_add_format(book_);
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        format_set_text_wrap(f);
        if (fill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, static_cast<lxw_color_t>(colour));
        }
        if (!numberFormat.empty()) format_set_num_format(f, numberFormat.c_str());
        formats_.emplace(key, f);
        return f;
    }

  private:
    lxw_workbook* book_;
    std::map<std::pair<int, std::string>, lxw_format*> formats_;
};

// A figure as a number: a duration as days, which the format shows as hours and minutes.
lxw_error WriteNumber(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const SheetCell& cell,
                      Formats& formats) {
    const analysis::CellNumber& n = *cell.number;
    const double value = n.duration ? n.value / (24.0 * 60.0) : n.value;
    return worksheet_write_number(ws, r, c, value, formats.get(cell.fill, NumberFormatCode(n)));
}

bool WriteSheet(lxw_worksheet* ws, const Sheet& sheet, Formats& formats,
                std::string_view password) {
    const auto last = static_cast<lxw_col_t>(sheet.columnCount - 1);
    if (worksheet_set_column(ws, 0, last, kXlsxColumnWidth, nullptr) != LXW_NO_ERROR) return false;
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        const SheetRow& row = sheet.rows[r];
        const auto rr = static_cast<lxw_row_t>(r);
        lxw_error e = LXW_NO_ERROR;
        if (row.merged && last > 0) {
            const SheetCell& cell = row.cells.front();
            e = worksheet_merge_range(ws, rr, 0, rr, last, cell.text.c_str(),
                                      formats.get(cell.fill));
        } else {
            for (size_t c = 0; c < row.cells.size() && e == LXW_NO_ERROR; ++c) {
                const SheetCell& cell = row.cells[c];
                const auto cc = static_cast<lxw_col_t>(c);
                e = cell.number ? WriteNumber(ws, rr, cc, cell, formats)
                                : worksheet_write_string(ws, rr, cc, cell.text.c_str(),
                                                         formats.get(cell.fill));
            }
        }
        if (e != LXW_NO_ERROR) return false;
    }
    // As the sheets were always protected: drawing objects and scenarios locked, the formatting of
    // cells, columns and rows left to the reader. The library's flags name what the reader may do:
    // `objects` and `scenarios` set would unlock them.
    lxw_protection protection{};
    protection.format_cells = 1;
    protection.format_columns = 1;
    protection.format_rows = 1;
    const std::string pw(password);
    worksheet_protect(ws, pw.c_str(), &protection);
    return true;
}

// The whole file as bytes read back from a memory file.
bool ReadAll(int fd, std::string& bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

class MemoryFile {
  public:
    MemoryFile() : fd_(::memfd_create("workbook.xlsx", MFD_CLOEXEC)) {}
    ~MemoryFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    int fd() const { return fd_; }
    // A name by which the library opens the same file.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

// libxlsxwriter prints the numbers of the file (column widths, row heights, margins) with the C
// library's printf, which follows LC_NUMERIC. The desktop program runs under the user's locale,
// where a decimal comma ("13,29") makes the file one that spreadsheets refuse or repair. The
// writing thread uses the C rules for numbers while the library writes; the rest of the process
// keeps its locale.
class ClassicNumbers {
  public:
    ClassicNumbers() {
        if (locale_t base = duplocale(LC_GLOBAL_LOCALE)) {
            own_ = newlocale(LC_NUMERIC_MASK, "C", base);
            if (!own_) freelocale(base);
        }
        if (own_) previous_ = uselocale(own_);
    }
    ~ClassicNumbers() {
        if (!own_) return;
        uselocale(previous_);
        freelocale(own_);
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

  private:
    locale_t own_ = nullptr;
    locale_t previous_ = nullptr;
};

}  // namespace

WriteFailure WriteXlsx(const Workbook& book, std::string& bytes, std::string_view password) {
    bytes.clear();
    // The library writes to a file of memory: the disk is written by the caller, whose every
    // failure is checked and told, where the library would print its own text and leave a
    // truncated file.
    const ClassicNumbers numbers;
    const MemoryFile file;
    if (file.fd() < 0) return WriteFailure::kStart;
    lxw_workbook* wb = workbook_new(file.path().c_str());
    if (!wb) return WriteFailure::kStart;
    Formats formats(wb);
    for (const Sheet& sheet : book.sheets) {
        lxw_worksheet* ws = sheet.columnCount > 0 && workbook_validate_sheet_name(
                                                         wb, sheet.name.c_str()) == LXW_NO_ERROR
                                ? workbook_add_worksheet(wb, sheet.name.c_str())
                                : nullptr;
        if (!ws || !WriteSheet(ws, sheet, formats, password)) {
            // Closing is the only way to free the workbook.
            workbook_close(wb);
            return WriteFailure::kSheet;
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR || !ReadAll(file.fd(), bytes)) {
        bytes.clear();
        return WriteFailure::kSave;
    }
    return WriteFailure::kNone;
}

}  // namespace tv::exchange
