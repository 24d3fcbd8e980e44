#pragma once
// The report table behind every report tab: the analyses fill it, the window shows it, printing and
// export walk it. Row 0 holds the column headers; every other row holds one text per column (and
// the number of a cell that shows one, for the spreadsheets). A
// joined row shows its first cell across the whole width (section titles and the "Нет" of a report
// that found nothing); a row may carry a background colour over all its cells.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/record_holes.h"
#include "core/translation.h"

namespace tv::analysis {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The two section colours of the reports.
inline constexpr Rgb kGreenHeader{192, 220, 192};
inline constexpr Rgb kSandHeader{233, 211, 129};

// What a report writes when it found nothing.
inline constexpr std::string_view kNothingFound = core::TranslateLater("Нет");

// A cell's figure as a number, for the files that carry numbers (the spreadsheets); the window,
// the print and the texts show the cell's text, which says the same.
struct CellNumber {
    double value = 0;       // as the text shows it; minutes for a duration
    bool duration = false;  // a time in whole minutes ("5 ч 07 мин")
    int decimals = 0;
    std::string unit = {};  // what the text writes after the number (" л"), translated
    friend bool operator==(const CellNumber&, const CellNumber&) = default;
};

struct ReportRow {
    std::vector<std::string> cells;  // always one per column
    bool joined = false;             // cell 0 spans all columns; the other cells are empty
    std::optional<Rgb> colour;       // background of all cells; none = the window's colour
    // The joined row saying that the report found nothing: shown without a section's colour,
    // known by this mark and not by its text (a section may be named like it).
    bool nothingFound = false;
    // A refuelling or a drain found across missing records: the hole its note tells in words,
    // kept as data for those who count the rows (the fleet overview, the night's new drains).
    std::optional<RecordHole> hole;
    // Per cell, its number where it shows one; empty when no cell does.
    std::vector<std::optional<CellNumber>> numbers = {};
};

class ReportTable {
  public:
    explicit ReportTable(std::vector<std::string> headers);

    size_t columnCount() const { return rows_.front().cells.size(); }
    // Rows including the header row.
    size_t rowCount() const { return rows_.size(); }
    bool hasOnlyHeader() const { return rows_.size() == 1; }
    const std::vector<ReportRow>& rows() const { return rows_; }
    const ReportRow& row(size_t r) const { return rows_.at(r); }
    // Text of a cell; empty for a cell outside the table.
    std::string_view cell(size_t r, size_t c) const;

    // Back to the header row alone.
    void clear();

    // Appends an empty row and returns its index.
    size_t appendRow();
    // The row that the next section or single result goes to: the empty last row is reused, unless
    // the table holds only its header; otherwise a row is appended.
    size_t nextRow();

    // Writers of one row; an index outside the data rows changes nothing and returns false.
    bool setCell(size_t r, size_t c, std::string text);
    // Cells from column 0 on; texts beyond the last column are dropped, the rest are emptied.
    bool setCells(size_t r, std::vector<std::string> texts);
    // Empties the row, joins it and puts the text into its first cell.
    bool joinRow(size_t r, std::string text, std::optional<Rgb> colour = std::nullopt);
    // Joins the row as the report's "Нет" (kNothingFound, in the current language).
    bool joinNothingFound(size_t r);
    bool setColour(size_t r, std::optional<Rgb> colour);
    // Gives a cell its number (ReportRow::numbers); the cell's text stays as written.
    bool setNumber(size_t r, size_t c, CellNumber number);
    // Marks an event's row as found across the hole (ReportRow::hole).
    bool markHole(size_t r, const RecordHole& hole);
    // Empty cells, not joined, no colour.
    bool resetRow(size_t r);

    // The shapes every report uses, each through nextRow():
    // a joined section title on a colour,
    size_t writeSection(std::string title, Rgb colour = kGreenHeader);
    // a joined "Нет" row on the window's colour,
    size_t writeNothingFound();
    // and a plain row of cells.
    size_t writeRow(std::vector<std::string> texts);

  private:
    bool isDataRow(size_t r) const { return r >= 1 && r < rows_.size(); }

    std::vector<ReportRow> rows_;
};

}  // namespace tv::analysis
