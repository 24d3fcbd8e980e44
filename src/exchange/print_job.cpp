/*
 * Turns a report (heading, shown tabs, optional chart, print settings) or a document of tables
 * into one JSON text, and reads such a text back. It also writes and reads the short answer: a
 * page count, then the PDF. Writing goes through SettingsJson, RowJson, ChartJson and TableJson.
 * Reading goes the other way through Decode, which takes the document form when a "tables" key is
 * present. Every reader returns nullopt or false at the first field that is missing, of another
 * type or out of range, so a partly valid job yields nothing. kSettingFields drives both writing
 * and reading of settings, so names and limits match on both sides.
 */
#include "exchange/print_job.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace tv::exchange {
namespace {

using nlohmann::json;

// The settings a job carries, each with its limits.
struct SettingField {
    const char* name;
    // A pointer to the PrintSettings member the entry reads and writes, which lets one table serve
    // both SettingsJson and ReadSettings.
    int PrintSettings::*value;
    // The inclusive range ReadSettings accepts; SettingsJson writes the value without checking it.
    int low, high;
};
// Every entry is written by SettingsJson and must be present and in range for ReadSettings to
// succeed.
constexpr SettingField kSettingFields[] = {
    {"left", &PrintSettings::leftMm, kMinMargin, kMaxMargin},
    {"top", &PrintSettings::topMm, kMinMargin, kMaxMargin},
    {"right", &PrintSettings::rightMm, kMinMargin, kMaxMargin},
    {"bottom", &PrintSettings::bottomMm, kMinMargin, kMaxMargin},
    {"tableFont", &PrintSettings::tableFont, kMinFont, kMaxFont},
    {"headFont", &PrintSettings::headFont, kMinFont, kMaxFont},
    {"tableHeadFont", &PrintSettings::tableHeadFont, kMinFont, kMaxFont},
};

// nlohmann's default object keeps its keys sorted, so pageNumbers and the table's fields do not
// appear in this insertion order in the text.
json SettingsJson(const PrintSettings& settings) {
    json s = {{"pageNumbers", settings.pageNumbers}};
    for (const SettingField& f : kSettingFields) s[f.name] = settings.*f.value;
    return s;
}

// colour travels as an [r, g, b] array and nothingFound only when true; AddRow reads a missing
// nothingFound as false and a missing colour as none.
json RowJson(const analysis::ReportRow& row) {
    json out = {{"cells", row.cells}, {"joined", row.joined}};
    if (row.colour) out["colour"] = {row.colour->r, row.colour->g, row.colour->b};
    if (row.nothingFound) out["nothingFound"] = true;
    return out;
}

// Nullopt when the field is absent, is not an integer JSON number (a 3.0 fails), or lies outside
// [low, high] inclusive: with low 0 and high 4, a 5 fails.
std::optional<int64_t> Integer(const json& j, const char* name, int64_t low, int64_t high) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    const int64_t v = it->get<int64_t>();
    if (v < low || v > high) return std::nullopt;
    return v;
}

// Any JSON number passes, integer or floating; get<double> converts integers, and the finiteness
// test rejects infinities.
std::optional<double> Finite(const json& j, const char* name) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// Exactly `count` strings are required; a non-array, another length or any non-string element
// gives nullopt. Callers use this both to read a header, passing its own size, and to check a data
// row against the header's width.
std::optional<std::vector<std::string>> Texts(const json& j, size_t count) {
    if (!j.is_array() || j.size() != count) return std::nullopt;
    std::vector<std::string> texts;
    for (const json& t : j) {
        if (!t.is_string()) return std::nullopt;
        texts.push_back(t.get<std::string>());
    }
    return texts;
}

// Each channel must be an integer from 0 to 255; a 256 or a 1.5 anywhere makes the whole colour
// nullopt.
std::optional<analysis::Rgb> Colour(const json& j) {
    if (!j.is_array() || j.size() != 3) return std::nullopt;
    uint8_t c[3];
    for (size_t i = 0; i < 3; ++i) {
        if (!j[i].is_number_integer()) return std::nullopt;
        const int64_t v = j[i].get<int64_t>();
        if (v < 0 || v > 255) return std::nullopt;
        c[i] = static_cast<uint8_t>(v);
    }
    return analysis::Rgb{c[0], c[1], c[2]};
}

// One data row appended to the table as the report wrote it; false when it is not one.
bool AddRow(analysis::ReportTable& table, const json& j) {
    if (!j.is_object()) return false;
    // The number of cells must equal the table's column count, which was set by the header row the
    // table was built from.
    const auto cells = Texts(j.value("cells", json()), table.columnCount());
    const auto joined = j.find("joined");
    if (!cells || joined == j.end() || !joined->is_boolean()) return false;
    std::optional<analysis::Rgb> colour;
    // A colour that is present but fails to parse rejects the row; an absent one leaves the row
    // uncoloured.
    if (const auto c = j.find("colour"); c != j.end() && !(colour = Colour(*c))) return false;
    // An absent nothingFound defaults to false, but a present non-boolean rejects the row.
    const json nothing = j.value("nothingFound", json(false));
    if (!nothing.is_boolean()) return false;
    // The row is appended before its contents are set; when this returns false, the callers drop
    // the whole table and the job with it.
    const size_t r = table.appendRow();
    // The row of nothing found keeps its text as the report wrote it, in its language.
    if (nothing.get<bool>())
        return joined->get<bool>() && !colour && table.joinNothingFound(r) &&
               table.setCell(r, 0, (*cells)[0]);
    // A joined row shows its first cell alone.
    if (joined->get<bool>()) return table.joinRow(r, (*cells)[0], colour);
    // An ordinary row gets every cell, then its colour, which may be none.
    return table.setCells(r, *cells) && table.setColour(r, colour);
}

bool AddTab(analysis::ReportTabs& tabs, const json& j) {
    if (!j.is_object()) return false;
    // The tab number must lie from 0 to kReportTabCount - 1, and rows must be a non-empty array
    // whose first entry is the header.
    const auto number = Integer(j, "tab", 0, analysis::kReportTabCount - 1);
    const auto rows = j.find("rows");
    if (!number || rows == j.end() || !rows->is_array() || rows->empty()) return false;
    const auto tab = static_cast<analysis::ReportTab>(*number);
    // A tab already shown counts as a repeated tab, so the job is rejected rather than
    // overwritten.
    if (tabs.visible(tab)) return false;
    // The table has at least the columns its tab's layout draws, every row as many as the header.
    const json& header = (*rows)[0];
    const json cells = header.is_object() ? header.value("cells", json()) : json();
    // Texts is given the header's own size, so any number of string cells passes here; the lower
    // bound is checked next against ColumnShares.
    const size_t columns = cells.is_array() ? cells.size() : 0;
    const auto headers = Texts(cells, columns);
    if (!headers || columns < analysis::ColumnShares(tab).size()) return false;
    analysis::ReportTable table(*headers);
    for (size_t r = 1; r < rows->size(); ++r)
        if (!AddRow(table, (*rows)[r])) return false;
    // The table is stored before the tab is shown, and showing it is what makes a later repeat of
    // this tab fail the visible check.
    tabs.table(tab) = std::move(table);
    tabs.show(tab);
    return true;
}

// An axis range travels as [min, max]; Range checks only that both are finite numbers, not their
// order.
json RangeJson(const analysis::AxisRange& r) {
    return {r.min, r.max};
}

std::optional<analysis::AxisRange> Range(const json& j) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        return std::nullopt;
    const double min = j[0].get<double>(), max = j[1].get<double>();
    if (!std::isfinite(min) || !std::isfinite(max)) return std::nullopt;
    return analysis::AxisRange{min, max};
}

// A name of `names`, by its index.
template <class Enum, size_t N>
std::optional<Enum> Named(const json& j, const std::array<std::string_view, N>& names) {
    if (!j.is_string()) return std::nullopt;
    // The matching position in `names` is cast to the enum, so each names array must list its
    // names in the enum's order, as ChartJson assumes when it indexes by the enum.
    for (size_t i = 0; i < N; ++i)
        if (j.get<std::string>() == names[i]) return static_cast<Enum>(i);
    return std::nullopt;
}

// Kinds and axes are written by name through the same arrays Named reads, and right is written
// only when the chart has a right axis.
json ChartJson(const PrintChart& chart) {
    json series = json::array();
    for (const PrintSeries& s : chart.series)
        series.push_back({{"title", s.title},
                          {"colour", {s.colour.r, s.colour.g, s.colour.b}},
                          {"kind", analysis::kSeriesKindNames[static_cast<size_t>(s.kind)]},
                          {"axis", analysis::kSeriesAxisNames[static_cast<size_t>(s.axis)]},
                          {"stairs", s.stairs},
                          {"x", s.x},
                          {"y", s.y}});
    json out = {{"time", RangeJson(chart.time)},
                {"value", RangeJson(chart.value)},
                {"series", std::move(series)}};
    if (chart.right) out["right"] = RangeJson(*chart.right);
    return out;
}

std::optional<PrintSeries> Series(const json& j) {
    if (!j.is_object()) return std::nullopt;
    PrintSeries s;
    const json title = j.value("title", json()), stairs = j.value("stairs", json());
    const auto colour = Colour(j.value("colour", json()));
    const auto kind =
        Named<analysis::SeriesKind>(j.value("kind", json()), analysis::kSeriesKindNames);
    const auto axis =
        Named<analysis::SeriesAxis>(j.value("axis", json()), analysis::kSeriesAxisNames);
    const json x = j.value("x", json()), y = j.value("y", json());
    // All fields are read first and checked together; x and y must be arrays of equal length, and
    // an empty pair is allowed.
    if (!title.is_string() || !stairs.is_boolean() || !colour || !kind || !axis || !x.is_array() ||
        !y.is_array() || x.size() != y.size())
        return std::nullopt;
    for (size_t i = 0; i < x.size(); ++i) {
        if (!x[i].is_number() || !y[i].is_number()) return std::nullopt;
        s.x.push_back(x[i].get<double>());
        // x is kept as double and y as float; each pair must be finite after conversion, or the
        // whole series is rejected.
        s.y.push_back(y[i].get<float>());
        if (!std::isfinite(s.x.back()) || !std::isfinite(s.y.back())) return std::nullopt;
    }
    s.title = title.get<std::string>();
    s.colour = *colour;
    s.kind = *kind;
    s.axis = *axis;
    s.stairs = stairs.get<bool>();
    return s;
}

std::optional<PrintChart> Chart(const json& j) {
    if (!j.is_object()) return std::nullopt;
    PrintChart chart;
    const auto time = Range(j.value("time", json())), value = Range(j.value("value", json()));
    const json series = j.value("series", json());
    if (!time || !value || !series.is_array()) return std::nullopt;
    chart.time = *time;
    chart.value = *value;
    // right is optional, but a present one must be a valid range.
    if (const auto right = j.find("right"); right != j.end()) {
        chart.right = Range(*right);
        if (!chart.right) return std::nullopt;
    }
    for (const json& s : series) {
        auto one = Series(s);
        if (!one) return std::nullopt;
        chart.series.push_back(std::move(*one));
    }
    return chart;
}

// Every setting is required, and `out` is filled entry by entry, so on false it may be partly
// changed; callers then discard it.
bool ReadSettings(const json& settings, PrintSettings& out) {
    for (const SettingField& f : kSettingFields) {
        const auto v = Integer(settings, f.name, f.low, f.high);
        if (!v) return false;
        out.*f.value = static_cast<int>(*v);
    }
    const auto numbers = settings.find("pageNumbers");
    if (numbers == settings.end() || !numbers->is_boolean()) return false;
    out.pageNumbers = numbers->get<bool>();
    return true;
}

// marked is written as the indices of true entries, so {false, true, false, true} gives [1, 3].
json TableJson(const DocumentTable& t) {
    json rows = json::array(), marked = json::array();
    for (const analysis::ReportRow& row : t.table.rows()) rows.push_back(RowJson(row));
    for (size_t r = 0; r < t.marked.size(); ++r)
        if (t.marked[r]) marked.push_back(r);
    return {{"caption", t.caption}, {"shares", t.shares}, {"marked", marked}, {"rows", rows}};
}

// A table of a document: a caption, the shares of as many columns as its header has, at least
// one, each share a number from 0 to 1, the marked rows among its data rows.
std::optional<DocumentTable> Table(const json& j) {
    // The header's size sets both the number of shares and the width every data row must match;
    // the negated range test accepts exactly 0 to 1 inclusive.
    if (!j.is_object()) return std::nullopt;
    const json caption = j.value("caption", json()), shares = j.value("shares", json());
    const json marked = j.value("marked", json()), rows = j.value("rows", json());
    if (!caption.is_string() || !shares.is_array() || !marked.is_array() || !rows.is_array() ||
        rows.empty() || !rows[0].is_object())
        return std::nullopt;
    const json cells = rows[0].value("cells", json());
    const auto headers = Texts(cells, cells.is_array() ? cells.size() : 0);
    if (!headers || headers->empty() || shares.size() != headers->size()) return std::nullopt;
    DocumentTable t{caption.get<std::string>(), analysis::ReportTable(*headers), {}, {}, {}};
    for (const json& share : shares) {
        if (!share.is_number()) return std::nullopt;
        const double v = share.get<double>();
        if (!(v >= 0 && v <= 1)) return std::nullopt;
        t.shares.push_back(v);
    }
    for (size_t r = 1; r < rows.size(); ++r)
        if (!AddRow(t.table, rows[r])) return std::nullopt;
    // marked gets one entry per table row, header included, so index r names table row r.
    t.marked.assign(t.table.rowCount(), false);
    for (const json& r : marked) {
        if (!r.is_number_integer()) return std::nullopt;
        const int64_t row = r.get<int64_t>();
        // Index 0, the header, and anything past the last row fail; a repeated index is accepted
        // and simply marks the row again.
        if (row < 1 || row >= static_cast<int64_t>(t.marked.size())) return std::nullopt;
        t.marked[static_cast<size_t>(row)] = true;
    }
    return t;
}

// A document job needs title, settings and tables; heading, tabs and chart stay
// default-constructed.
std::optional<PrintJob> DecodeDocument(const json& doc) {
    PrintJob job;
    const json title = doc.value("title", json()), tables = doc.value("tables", json());
    if (!title.is_string() || !tables.is_array() ||
        !ReadSettings(doc.value("settings", json()), job.settings))
        return std::nullopt;
    TableDocument document{title.get<std::string>(), {}};
    for (const json& t : tables) {
        auto table = Table(t);
        if (!table) return std::nullopt;
        document.tables.push_back(std::move(*table));
    }
    job.document = std::move(document);
    return job;
}

std::optional<PrintJob> Decode(const json& doc) {
    if (!doc.is_object()) return std::nullopt;
    // The presence of "tables" alone selects the document form, so a report job must not carry
    // that key.
    if (doc.contains("tables")) return DecodeDocument(doc);
    PrintJob job;
    const json object = doc.value("object", json());
    const json settings = doc.value("settings", json());
    const json tabs = doc.value("tabs", json());
    if (!object.is_object() || !settings.is_object() || !tabs.is_array()) return std::nullopt;
    // Any int64 id passes; only its being a JSON integer is checked.
    const auto id = Integer(object, "id", INT64_MIN, INT64_MAX);
    const auto name = object.find("name");
    // from and to are read at the top level beside object, where EncodePrintJob writes them.
    const auto from = Finite(doc, "from"), to = Finite(doc, "to");
    if (!id || name == object.end() || !name->is_string() || !from || !to) return std::nullopt;
    job.heading = {*id, name->get<std::string>(), {*from, *to}};
    if (!ReadSettings(settings, job.settings)) return std::nullopt;
    for (const json& tab : tabs)
        if (!AddTab(job.tabs, tab)) return std::nullopt;
    // chart is optional, but a present one that fails to decode rejects the whole job.
    if (const auto chart = doc.find("chart"); chart != doc.end()) {
        job.chart = Chart(*chart);
        if (!job.chart) return std::nullopt;
    }
    return job;
}

}  // namespace

std::string EncodePrintJob(const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                           const PrintSettings& settings, const PrintChart* chart) {
    json shown = json::array();
    // Only visible tabs are written, each with all its rows and the header first, which AddTab
    // relies on.
    for (analysis::ReportTab tab : tabs.visibleTabs()) {
        json rows = json::array();
        for (const analysis::ReportRow& row : tabs.table(tab).rows()) rows.push_back(RowJson(row));
        shown.push_back({{"tab", static_cast<int>(tab)}, {"rows", std::move(rows)}});
    }
    json doc = {{"object", {{"id", heading.objectId}, {"name", heading.objectName}}},
                {"from", heading.period.from},
                {"to", heading.period.to},
                {"settings", SettingsJson(settings)},
                {"tabs", std::move(shown)}};
    // A null chart leaves the key out, which Decode reads as no chart.
    if (chart) doc["chart"] = ChartJson(*chart);
    // A text that is not UTF-8 is drawn with replacement characters anyway: it travels so.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string EncodeDocumentJob(const TableDocument& document, const PrintSettings& settings) {
    json tables = json::array();
    for (const DocumentTable& t : document.tables) tables.push_back(TableJson(t));
    const json doc = {{"title", document.title},
                      {"settings", SettingsJson(settings)},
                      {"tables", std::move(tables)}};
    // The same dump options as EncodePrintJob apply: compact, non-ASCII kept as is, invalid UTF-8
    // replaced.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<PrintJob> DecodePrintJob(std::string_view text) {
    // With exceptions off, malformed JSON yields a discarded value instead of a throw.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return Decode(doc);
}

std::string EncodePdfAnswer(int pages, std::string_view pdf) {
    // The count, a newline, then the raw PDF bytes: 3 pages give "3\n%PDF-…".
    std::string out = std::to_string(pages) + "\n";
    out += pdf;
    return out;
}

std::optional<PdfAnswer> DecodePdfAnswer(std::string_view text) {
    const size_t eol = text.find('\n');
    // A missing newline or an empty first line is rejected before any parsing.
    if (eol == std::string_view::npos || eol == 0) return std::nullopt;
    PdfAnswer answer;
    // from_chars must consume the whole first line, so "3x" or " 3" fail, and the page count must
    // be positive.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + eol, answer.pages);
    // pdf is a view into `text` and is valid only while the caller's text lives.
    answer.pdf = text.substr(eol + 1);
    // The body must begin with the PDF signature; a body shorter than five bytes yields a shorter
    // substring and fails the comparison.
    if (ec != std::errc() || end != text.data() + eol || answer.pages <= 0 ||
        answer.pdf.substr(0, 5) != "%PDF-")
        return std::nullopt;
    return answer;
}

}  // namespace tv::exchange
