#pragma once
// The rules of the print dialog: the printer list (the system's printers and "PDF", a printer that
// writes a file), the margins, font sizes, copies and page numbering brought within their limits,
// whether the chart is printed, the page the preview shows and how large, and the choices kept in
// the settings file.
#include <string>
#include <string_view>
#include <vector>

#include "analysis/report_tabs.h"
#include "core/settings.h"
#include "exchange/print_layout.h"
#include "exchange/table_document.h"
#include "report/report_output.h"

namespace tv::window {

// The printer that writes a PDF file, always last in the list.
inline constexpr std::string_view kPdfPrinter = "PDF";

// Section Print of the settings file, with the dialog's defaults; values out of range are brought
// within their limits.
exchange::PrintSettings LoadPrintSettings(const core::SettingsFile& file);
void StorePrintSettings(core::SettingsFile& file, const exchange::PrintSettings& settings);

enum class PrintField : uint8_t {
    kLeft,
    kTop,
    kRight,
    kBottom,
    kTableFont,
    kHeadFont,
    kTableHeadFont,
    kCopies,
};

// The preview's zoom: the page as large as the preview's room shows it whole, times a factor.
inline constexpr double kFitZoom = 1.0;
inline constexpr double kMinZoom = 0.5;
inline constexpr double kMaxZoom = 8.0;
inline constexpr double kZoomStep = 1.25;

struct PreviewSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PreviewSize&, const PreviewSize&) = default;
};
// The page of `page` proportions drawn in a room of `room`: whole and as large as fits at
// kFitZoom, then times the zoom (past the room's size the preview scrolls). Never below 1 pixel.
PreviewSize PreviewPageSize(PreviewSize room, PreviewSize page, double zoom);

// The printed report's name in the printer's queue, and the file "PDF" offers to write.
std::string PrintedDocumentName(const report::ReportHeading& heading);
std::string SuggestedPdfName(const report::ReportHeading& heading);

// What the dialog prints: the tables, the name in the printer's queue and the file "PDF" offers.
struct PrintedDocument {
    exchange::TableDocument document;
    std::string name;
    std::string pdfName;
};
// The shown report of an object: its shown tabs under its title.
PrintedDocument PrintedReport(const report::ReportHeading& heading,
                              const analysis::ReportTabs& tabs);

class PrintDialogModel {
  public:
    // selectedPage: the page shown when the dialog was last closed (1 at the program's start).
    PrintDialogModel(core::SettingsFile& file, std::vector<std::string> systemPrinters,
                     int selectedPage = 1);

    const exchange::PrintSettings& settings() const { return settings_; }
    const std::vector<std::string>& printers() const { return printers_; }
    // The chosen printer: the stored name when it is in the list, the first one otherwise.
    size_t printerIndex() const { return printer_; }
    bool pdfChosen() const { return printers_[printer_] == kPdfPrinter; }
    void choosePrinter(size_t index);

    int value(PrintField field) const;
    // A typed text: a number is brought within the field's limits and taken (true: the preview is
    // drawn again, except for the copies); anything else changes nothing.
    bool typeText(PrintField field, std::string_view text);
    void setPageNumbers(bool on) { settings_.pageNumbers = on; }

    int selectedPage() const { return page_; }
    int pageCount() const { return pageCount_; }
    // The preview's layout found this many pages: a selected page past them comes back to the last.
    void setPageCount(int count);
    // The report laid out on pages of `page` with the dialog's settings and the chart when it is
    // printed; their number is the page count.
    std::vector<exchange::PrintPage> layOut(const report::ReportHeading& heading,
                                            const analysis::ReportTabs& tabs,
                                            const exchange::PageGeometry& page,
                                            exchange::TextMeasure& measure);
    // The same for any document of tables (the fleet overview's).
    std::vector<exchange::PrintPage> layOut(const exchange::TableDocument& document,
                                            const exchange::PageGeometry& page,
                                            exchange::TextMeasure& measure);
    void selectPage(int page);
    // "Страница n/m".
    std::string pageLabel() const;

    // The chart of the report, as it would be printed: offered when it has series, and then
    // printed unless the user says otherwise.
    void offerChart(exchange::PrintChart chart);
    bool chartOffered() const { return !chart_.series.empty(); }
    bool chartPrinted() const { return chartOffered() && printChart_; }
    void setChartPrinted(bool on) { printChart_ = on; }
    // The chart for the layout: null when it is not printed.
    const exchange::PrintChart* printedChart() const { return chartPrinted() ? &chart_ : nullptr; }

    // The preview's zoom (kFitZoom: the whole page in sight). A step in or out; a wheel's steps
    // (positive: in); back to the whole page. True when the zoom changed.
    double zoom() const { return zoom_; }
    bool zoomIn();
    bool zoomOut();
    bool zoomByWheel(int steps);
    bool zoomToFit();

    // The dialog closes, by either button or its close box: the choices but the copies are kept.
    void close();

  private:
    core::SettingsFile& file_;
    exchange::PrintSettings settings_;
    std::vector<std::string> printers_;
    size_t printer_ = 0;
    int page_ = 1;
    int pageCount_ = 0;
    exchange::PrintChart chart_;
    bool printChart_ = true;
    double zoom_ = kFitZoom;
};

}  // namespace tv::window
