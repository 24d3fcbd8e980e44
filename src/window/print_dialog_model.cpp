/*
 * Reads section Print of the settings file into exchange::PrintSettings, clamping each kept field
 * through the Limits and Field lookups, and writes it back on close. PrintDialogModel holds those
 * settings while the dialog is open. It also holds the printer list with "PDF" appended, and the
 * optional chart handed to the page layout. The selected page is clamped to the count the last
 * layout found, and the zoom moves in whole powers of kZoomStep.
 */
#include "window/print_dialog_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/translation.h"
#include "exchange/workbook.h"

namespace tv::window {
namespace {

constexpr std::string_view kSection = "Print";

struct Limits {
    int low, high;
};

// Fields not named here, the four margins, take the margin limits.
Limits LimitsOf(PrintField f) {
    switch (f) {
        case PrintField::kTableFont:
        case PrintField::kHeadFont:
        case PrintField::kTableHeadFont:
            return {exchange::kMinFont, exchange::kMaxFont};
        case PrintField::kCopies:
            return {exchange::kMinCopies, exchange::kMaxCopies};
        default:
            return {exchange::kMinMargin, exchange::kMaxMargin};
    }
}

// kCopies falls to the default. The settings are non-const so the returned reference can be
// written; const callers pass a copy.
int& Field(exchange::PrintSettings& s, PrintField f) {
    switch (f) {
        case PrintField::kLeft:
            return s.leftMm;
        case PrintField::kTop:
            return s.topMm;
        case PrintField::kRight:
            return s.rightMm;
        case PrintField::kBottom:
            return s.bottomMm;
        case PrintField::kTableFont:
            return s.tableFont;
        case PrintField::kHeadFont:
            return s.headFont;
        case PrintField::kTableHeadFont:
            return s.tableHeadFont;
        default:
            return s.copies;
    }
}

// The keys of section Print, field by field (the copies are not kept).
constexpr std::pair<PrintField, std::string_view> kKeys[] = {
    {PrintField::kLeft, "LeftIdent"},
    {PrintField::kTop, "TopIdent"},
    {PrintField::kRight, "RightIdent"},
    {PrintField::kBottom, "BottomIdent"},
    {PrintField::kTableFont, "TableFontSize"},
    {PrintField::kHeadFont, "HeadFontSize"},
    {PrintField::kTableHeadFont, "TableHeadFontSize"},
};

}  // namespace

// Each key's default is the member's value in a default-built PrintSettings. A stored value
// outside the limits is clamped, so a font below kMinFont reads as kMinFont.
exchange::PrintSettings LoadPrintSettings(const core::SettingsFile& file) {
    exchange::PrintSettings s;
    s.printerName = file.readText(kSection, "PrinterName", "0");
    for (const auto& [field, key] : kKeys) {
        int& v = Field(s, field);
        const Limits l = LimitsOf(field);
        v = std::clamp(file.readInt(kSection, key, v), l.low, l.high);
    }
    s.pageNumbers = file.readBool(kSection, "PageNumMark", true);
    return s;
}

void StorePrintSettings(core::SettingsFile& file, const exchange::PrintSettings& settings) {
    exchange::PrintSettings s = settings;
    file.writeText(kSection, "PrinterName", s.printerName);
    for (const auto& [field, key] : kKeys) file.writeInt(kSection, key, Field(s, field));
    file.writeBool(kSection, "PageNumMark", s.pageNumbers);
}

PrintDialogModel::PrintDialogModel(core::SettingsFile& file, std::vector<std::string> printers,
                                   int selectedPage)
    : file_(file),
      settings_(LoadPrintSettings(file)),
      printers_(std::move(printers)),
      page_(std::max(1, selectedPage)) {
    // "PDF" goes after the system printers, so with no system printers it is index 0.
    printers_.emplace_back(kPdfPrinter);
    const auto it = std::find(printers_.begin(), printers_.end(), settings_.printerName);
    // A stored name not in the list falls back to index 0. printerName is then overwritten so it
    // names an entry of the list.
    printer_ = it == printers_.end() ? 0 : static_cast<size_t>(it - printers_.begin());
    settings_.printerName = printers_[printer_];
}

void PrintDialogModel::choosePrinter(size_t index) {
    if (index >= printers_.size()) return;
    printer_ = index;
    settings_.printerName = printers_[index];
}

int PrintDialogModel::value(PrintField field) const {
    exchange::PrintSettings s = settings_;
    return Field(s, field);
}

bool PrintDialogModel::typeText(PrintField field, std::string_view text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a number. "", "12a", " 12", "+12" and values outside int range are
    // refused with nothing changed.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    const Limits l = LimitsOf(field);
    Field(settings_, field) = std::clamp(v, l.low, l.high);
    // The copies count does not change the layout, so it asks for no new preview.
    return field != PrintField::kCopies;
}

std::string PrintedDocumentName(const report::ReportHeading& heading) {
    return exchange::ReportTitle(heading);
}

std::string SuggestedPdfName(const report::ReportHeading& heading) {
    return exchange::SuggestedExportName(heading) + ".pdf";
}

PrintedDocument PrintedReport(const report::ReportHeading& heading,
                              const analysis::ReportTabs& tabs) {
    return {exchange::ReportDocument(heading, tabs, false), PrintedDocumentName(heading),
            SuggestedPdfName(heading)};
}

std::vector<exchange::PrintPage> PrintDialogModel::layOut(const report::ReportHeading& heading,
                                                          const analysis::ReportTabs& tabs,
                                                          const exchange::PageGeometry& page,
                                                          exchange::TextMeasure& measure) {
    return layOut(exchange::ReportDocument(heading, tabs, false), page, measure);
}

std::vector<exchange::PrintPage> PrintDialogModel::layOut(const exchange::TableDocument& document,
                                                          const exchange::PageGeometry& page,
                                                          exchange::TextMeasure& measure) {
    std::vector<exchange::PrintPage> pages =
        exchange::LayOutDocument(document, settings_, page, measure, printedChart());
    setPageCount(static_cast<int>(pages.size()));
    return pages;
}

void PrintDialogModel::setPageCount(int count) {
    pageCount_ = count;
    // With no pages the selection is 1; for example, page 5 with a count of 3 becomes 3.
    page_ = std::clamp(page_, 1, std::max(1, count));
}

void PrintDialogModel::selectPage(int page) {
    page_ = std::clamp(page, 1, std::max(1, pageCount_));
}

std::string PrintDialogModel::pageLabel() const {
    return core::TranslateFormat("Страница {}/{}", page_, pageCount_);
}

PreviewSize PreviewPageSize(PreviewSize room, PreviewSize page, double zoom) {
    if (page.width <= 0 || page.height <= 0) return {1, 1};
    // Each side of the room counts as at least 1 pixel, so a collapsed preview still gives a
    // positive fit.
    const double fit = std::min(static_cast<double>(std::max(room.width, 1)) / page.width,
                                static_cast<double>(std::max(room.height, 1)) / page.height);
    const double scale = fit * std::clamp(zoom, kMinZoom, kMaxZoom);
    // Example: a 400x600 room and a 210x297 page fit by width at 400/210 ≈ 1.905, so zoom 1 gives
    // 400x566.
    return {std::max(1, static_cast<int>(std::lround(page.width * scale))),
            std::max(1, static_cast<int>(std::lround(page.height * scale)))};
}

void PrintDialogModel::offerChart(exchange::PrintChart chart) {
    chart_ = std::move(chart);
    // Every offered chart is set to print again, even if the user switched the previous one off.
    printChart_ = true;
}

bool PrintDialogModel::zoomByWheel(int steps) {
    const double before = zoom_;
    // Whole steps from the page fitted, so that a way in and out again comes back to it.
    const double n = std::round(std::log(zoom_) / std::log(kZoomStep)) + steps;
    zoom_ = std::clamp(std::pow(kZoomStep, n), kMinZoom, kMaxZoom);
    // pow can miss 1.0 slightly after steps out and back in, so a value this close is snapped to
    // kFitZoom and equality checks see it.
    if (std::abs(zoom_ - kFitZoom) < 1e-9) zoom_ = kFitZoom;
    return zoom_ != before;
}

bool PrintDialogModel::zoomIn() {
    return zoomByWheel(1);
}

bool PrintDialogModel::zoomOut() {
    return zoomByWheel(-1);
}

bool PrintDialogModel::zoomToFit() {
    const bool changed = zoom_ != kFitZoom;
    zoom_ = kFitZoom;
    return changed;
}

void PrintDialogModel::close() {
    // Only the kKeys fields, the printer name and page numbering are written, so the copies start
    // from the default each time the dialog is built.
    StorePrintSettings(file_, settings_);
}

}  // namespace tv::window
