/*
 * Turns a table document into the in-memory workbook model, and supplies the names and number
 * formats the writers need. BuildWorkbook first asks UniqueSheetNames for every sheet name at
 * once. It then gives each sheet a four-row title block and copies the table row by row, choosing
 * fills for header, section and marked rows. Sheet names are cleaned, cut by code points with
 * Utf8Prefix, and compared without regard to letter case through Decode and Folded. The title and
 * file-name helpers format the report's period in two styles, one for display and one for file
 * names.
 */
#include "exchange/workbook.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/datetime.h"
#include "core/translation.h"

namespace tv::exchange {
namespace {

using analysis::ReportTab;

// Code points of a UTF-8 text; a stray byte counts as one.
std::vector<char32_t> Decode(std::string_view s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte sets the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four; any other byte counts alone. Example: "Ё" is 0xD0 0x81. 0xD0 gives n = 2,
        // the mask 0x1F leaves 0x10, and (0x10 << 6) | 0x01 = 0x401.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        // A sequence cut short by the end of the text is taken as single bytes.
        if (i + n > s.size()) n = 1;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

// Letter case as spreadsheet programs compare sheet names: Latin and Cyrillic.
std::u32string Folded(std::string_view s) {
    std::u32string out;
    for (char32_t c : Decode(s)) {
        // Latin capitals lie 32 below their lower case, as do the basic Cyrillic capitals on the
        // next line. Ё (0x401) lies 80 below ё, so it is mapped on its own.
        if (c >= U'A' && c <= U'Z') c += 32;
        if (c >= 0x410 && c <= 0x42F) c += 32;
        if (c == 0x401) c = 0x451;
        out.push_back(c);
    }
    return out;
}

std::string Minutes(core::DateTime t) {
    return core::FormatDateTime(t).substr(0, 16);  // "dd.mm.yyyy hh:nn"
}

std::string FileMinutes(core::DateTime t) {
    const core::DateTimeFields f = core::DecodeDateTime(t);
    // Day and hour are unpadded, while month and minute take two digits: day 5 and month 3 give
    // "5-03", hour 9 and minute 7 give "9-07".
    return fmt::format("{}-{:02}-{} {}-{:02}", f.day, f.month, f.year, f.hour, f.minute);
}

// A name without the characters a sheet name may not hold, nor blanks or apostrophes at its ends.
std::string Cleaned(std::string_view name) {
    std::string s(name);
    // Only ASCII bytes are replaced, so the bytes of multi-byte UTF-8 characters, all at 0x80 or
    // above, are never touched.
    for (char& c : s)
        if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = ' ';
    const auto first = s.find_first_not_of(" '");
    // A name of nothing but blanks and apostrophes falls back to the translated "Лист". Example:
    // "'[Итоги]'" becomes "' Итоги '" and then "Итоги".
    if (first == std::string::npos) return core::Translate("Лист");
    s = s.substr(first, s.find_last_not_of(" '") - first + 1);
    return s;
}

}  // namespace

std::string Utf8Prefix(std::string_view text, size_t count) {
    size_t i = 0;
    // Each step takes one lead byte and skips the continuation bytes (10xxxxxx) after it, so the
    // cut never splits a character. A count of 0 gives an empty text, and a count past the end
    // gives the whole text.
    for (size_t n = 0; i < text.size() && n < count; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return std::string(text.substr(0, i));
}

std::string ReportTitle(const report::ReportHeading& heading) {
    return core::TranslateFormat("Отчет по {} c {} по {}", heading.objectName,
                                 Minutes(heading.period.from), Minutes(heading.period.to));
}

std::string SuggestedExportName(const report::ReportHeading& heading) {
    // A name offered in the save dialog, in the user's language like the title.
    std::string name =
        core::TranslateFormat("Отчет по {} c {} по {}", heading.objectName,
                              FileMinutes(heading.period.from), FileMinutes(heading.period.to));
    // Only '/' is replaced; every other character of the object's name stays as it is.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string SuggestedFleetName(const analysis::ReportPeriod& period) {
    return fmt::format("{} {} - {}", core::Translate("Сводка по автопарку"),
                       FileMinutes(period.from), FileMinutes(period.to));
}

bool Exported(ReportTab tab) {
    return tab != ReportTab::kContainers;
}

std::vector<std::string> UniqueSheetNames(const std::vector<std::string_view>& wanted) {
    std::vector<std::string> names;
    std::unordered_set<std::u32string> taken;
    for (std::string_view w : wanted) {
        // The name is cut before the uniqueness test, so two names that differ only past their
        // 31st code point also collide.
        const std::string base = Utf8Prefix(Cleaned(w), kMaxSheetNameLength);
        std::string name = base;
        // Each attempt rebuilds the name from the base. The suffix " (n)" takes its length out of
        // the 31, and blanks left at the cut are dropped so no second blank stands before the
        // bracket. Example: "Итоги" followed by "итоги" gives "Итоги" and "итоги (2)".
        for (int n = 2; taken.count(Folded(name)); ++n) {
            const std::string suffix = fmt::format(" ({})", n);
            std::string cut = Utf8Prefix(base, kMaxSheetNameLength - suffix.size());
            cut.erase(cut.find_last_not_of(' ') + 1);
            name = cut + suffix;
        }
        // The folded form is stored, so a later name matching any letter-case variant of this one,
        // suffixed or not, is numbered further.
        taken.insert(Folded(name));
        names.push_back(std::move(name));
    }
    return names;
}

std::string NumberFormatCode(const analysis::CellNumber& number) {
    // "[h]" lets the hours run past 24 instead of starting again at each day.
    if (number.duration) return "[h]:mm";
    // The number of decimals gives that many zeros after the point: 2 gives "0.00", and 0 or less
    // gives "0".
    std::string code = number.decimals > 0 ? "0." + std::string(number.decimals, '0') : "0";
    if (!number.unit.empty()) {
        // The unit as a quoted text, which holds no quote of its own.
        std::string unit = number.unit;
        // Replacing quotes keeps the quoted unit from ending early. Example: 1 decimal and unit "
        // км" give 0.0" км".
        std::replace(unit.begin(), unit.end(), '"', '\'');
        code += "\"" + unit + "\"";
    }
    return code;
}

Workbook BuildWorkbook(const TableDocument& document) {
    std::vector<std::string_view> wanted;
    for (const DocumentTable& t : document.tables) wanted.push_back(t.caption);
    // A sheet is named as its table's caption (cleaned of what a sheet name may not hold).
    const std::vector<std::string> names = UniqueSheetNames(wanted);

    Workbook book;
    for (size_t k = 0; k < document.tables.size(); ++k) {
        const DocumentTable& source = document.tables[k];
        const analysis::ReportTable& table = source.table;
        Sheet sheet;
        sheet.name = names[k];
        sheet.tab = source.tab;
        sheet.columnCount = table.columnCount();
        const auto blockRow = [&](std::string text, std::optional<Rgb> fill) {
            SheetRow row;
            row.merged = true;
            row.cells.resize(sheet.columnCount);
            row.cells[0] = {std::move(text), fill};
            sheet.rows.push_back(std::move(row));
        };
        // Four rows stand above the table: the title, a blank, the sheet name and a blank. This
        // puts the header at row index 4, the value of kTableFirstRow, so the two must change
        // together.
        blockRow(document.title, kTitleFill);
        blockRow("", std::nullopt);
        // The row shows the cleaned, unique sheet name, not the raw caption.
        blockRow(sheet.name, kSheetNameFill);
        blockRow("", std::nullopt);
        for (size_t r = 0; r < table.rowCount(); ++r) {
            const analysis::ReportRow& cells = table.row(r);
            SheetRow row;
            row.cells.resize(sheet.columnCount);
            // A joined data row shows only its first text across the whole row. It gets no fill
            // when nothingFound is set, and the section fill otherwise. Row 0 is always written
            // cell by cell.
            if (r > 0 && cells.joined) {
                row.merged = true;
                const std::string& text = cells.cells.front();
                row.cells[0] = {
                    text, cells.nothingFound ? std::nullopt : std::optional<Rgb>(kSectionFill)};
            } else {
                // A marks list shorter than the table leaves the rows past its end unmarked.
                const bool marked = r > 0 && r < source.marked.size() && source.marked[r];
                for (size_t c = 0; c < sheet.columnCount; ++c) {
                    // Each row written cell by cell must hold a text for every column. The numbers
                    // may be fewer, and columns past them stay text.
                    row.cells[c].text = cells.cells[c];
                    if (c < cells.numbers.size()) row.cells[c].number = cells.numbers[c];
                    if (r == 0)
                        row.cells[c].fill = kHeaderFill;
                    else if (marked)
                        row.cells[c].fill = kMarkedCellFill;
                }
            }
            sheet.rows.push_back(std::move(row));
        }
        book.sheets.push_back(std::move(sheet));
    }
    return book;
}

Workbook BuildWorkbook(const report::ReportHeading& heading, const analysis::ReportTabs& tabs) {
    // Passing true leaves out the containers' tab, so when no other tab is shown the workbook has
    // no sheets.
    return BuildWorkbook(ReportDocument(heading, tabs, true));
}

}  // namespace tv::exchange
