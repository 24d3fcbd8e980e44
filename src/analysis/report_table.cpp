/*
 * Keeps a report as a vector of rows whose element 0 is the header row and whose other elements
 * are data rows, each sized to the header's column count. The setters check the index against the
 * data rows and return false otherwise, so row 0 cannot be overwritten. The write* methods take a
 * row from nextRow and then reset, join or fill it, so a report can append sections and results in
 * order without counting rows.
 */
#include "analysis/report_table.h"

#include <utility>

namespace tv::analysis {

ReportTable::ReportTable(std::vector<std::string> headers) {
    // A table always has at least one column, so that every row has a first cell.
    if (headers.empty()) headers.emplace_back();
    rows_.push_back(ReportRow{std::move(headers), false, std::nullopt});
}

std::string_view ReportTable::cell(size_t r, size_t c) const {
    if (r >= rows_.size() || c >= columnCount()) return {};
    return rows_[r].cells[c];
}

void ReportTable::clear() {
    rows_.resize(1);
}

size_t ReportTable::appendRow() {
    rows_.push_back(ReportRow{std::vector<std::string>(columnCount()), false, std::nullopt});
    return rows_.size() - 1;
}

size_t ReportTable::nextRow() {
    // Only cell 0 decides. A fresh row from appendRow is all empty and is reused, while a row
    // whose cell 0 holds a time or a title makes the next call append. With the header and an
    // empty row 1 this returns 1; once row 1's cell 0 has text, it returns 2.
    if (hasOnlyHeader() || !rows_.back().cells.front().empty()) return appendRow();
    return rows_.size() - 1;
}

bool ReportTable::setCell(size_t r, size_t c, std::string text) {
    if (!isDataRow(r) || c >= columnCount()) return false;
    rows_[r].cells[c] = std::move(text);
    return true;
}

bool ReportTable::setCells(size_t r, std::vector<std::string> texts) {
    if (!isDataRow(r)) return false;
    rows_[r].numbers.clear();
    auto& cells = rows_[r].cells;
    for (size_t c = 0; c < cells.size(); ++c)
        cells[c] = c < texts.size() ? std::move(texts[c]) : std::string();
    return true;
}

bool ReportTable::joinRow(size_t r, std::string text, std::optional<Rgb> colour) {
    if (!resetRow(r)) return false;
    rows_[r].cells.front() = std::move(text);
    rows_[r].joined = true;
    rows_[r].colour = colour;
    return true;
}

bool ReportTable::joinNothingFound(size_t r) {
    // The mark is set after joinRow, because the resetRow inside joinRow would clear it.
    if (!joinRow(r, core::Translate(kNothingFound))) return false;
    rows_[r].nothingFound = true;
    return true;
}

bool ReportTable::setColour(size_t r, std::optional<Rgb> colour) {
    if (!isDataRow(r)) return false;
    rows_[r].colour = colour;
    return true;
}

bool ReportTable::setNumber(size_t r, size_t c, CellNumber number) {
    if (!isDataRow(r) || c >= columnCount()) return false;
    auto& numbers = rows_[r].numbers;
    // Sized only when the first number is set, so rows without numbers keep an empty vector;
    // resize keeps the numbers already set.
    numbers.resize(columnCount());
    numbers[c] = std::move(number);
    return true;
}

bool ReportTable::markHole(size_t r, const RecordHole& hole) {
    if (!isDataRow(r)) return false;
    rows_[r].hole = hole;
    return true;
}

bool ReportTable::resetRow(size_t r) {
    if (!isDataRow(r)) return false;
    rows_[r] = ReportRow{std::vector<std::string>(columnCount()), false, std::nullopt};
    return true;
}

size_t ReportTable::writeSection(std::string title, Rgb colour) {
    // nextRow always returns an index of at least 1, so the write* methods can ignore the setters'
    // results.
    const size_t r = nextRow();
    joinRow(r, std::move(title), colour);
    return r;
}

size_t ReportTable::writeNothingFound() {
    const size_t r = nextRow();
    joinNothingFound(r);
    return r;
}

size_t ReportTable::writeRow(std::vector<std::string> texts) {
    const size_t r = nextRow();
    resetRow(r);  // a reused row may still be joined or coloured
    setCells(r, std::move(texts));
    return r;
}

}  // namespace tv::analysis
