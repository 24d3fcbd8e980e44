#pragma once
// The one painter of the printed report: the pages of the layout drawn on any Qt paint device,
// the preview's image, a printer or a PDF file. Qt Gui only, no widgets: the window's print and
// tankview-pdf (the PDF of tankview-cli export) draw the same pages with it.
#include <QFont>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "exchange/print_layout.h"

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace tv::print {

// Text sizes of the default font on a device, in its pixels.
class DeviceTextMeasure : public exchange::TextMeasure {
  public:
    explicit DeviceTextMeasure(QPaintDevice* device) : device_(device) {}
    int lineHeight(int points) override;
    int textWidth(std::string_view text, int points) override;
    int wrappedHeight(std::string_view text, int width, int points) override;

  private:
    QPaintDevice* device_;
};

QFont PrintFont(int points);

// Draws one page with the painter's origin at the printable area's top left.
void PaintPrintPage(QPainter& painter, const exchange::PrintPage& page);

// Lays out the document of tables (a report's, the fleet overview's), with the chart when one is
// given, for the device's page and draws every page on it, as PaintReport does.
int PaintDocument(QPainter& painter, QPagedPaintDevice& device, const exchange::PageGeometry& page,
                  const exchange::TableDocument& document, const exchange::PrintSettings& settings,
                  const exchange::PrintChart* chart = nullptr);

// Lays out the report, with the chart when one is given, for the device's page and draws every
// page on it, starting a new page for each but the first (the painter must be active on the
// device). The number of pages drawn.
int PaintReport(QPainter& painter, QPagedPaintDevice& device, const exchange::PageGeometry& page,
                const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                const exchange::PrintSettings& settings,
                const exchange::PrintChart* chart = nullptr);

// The report, with the chart when one is given, as the bytes of a PDF of A4 pages (landscape
// where its columns need it, PrintedLandscape), and their number; no pages (and no bytes) when
// the document could not be made. Needs an application object of Qt Gui.
struct ReportPdf {
    std::string bytes;
    int pages = 0;
};
ReportPdf MakeDocumentPdf(const exchange::TableDocument& document,
                          const exchange::PrintSettings& settings,
                          const exchange::PrintChart* chart = nullptr);
ReportPdf MakeReportPdf(const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                        const exchange::PrintSettings& settings,
                        const exchange::PrintChart* chart = nullptr);

// The report as a PDF of A4 pages (as above), replacing the target only when written whole
// (core/file_replacement.h). The number of pages, or 0 when the file could not be written;
// `error`, when given, then receives the file and why.
int WriteDocumentPdf(const std::filesystem::path& path, const exchange::TableDocument& document,
                     const exchange::PrintSettings& settings, core::FileError* error = nullptr,
                     const exchange::PrintChart* chart = nullptr);
int WriteReportPdf(const std::filesystem::path& path, const report::ReportHeading& heading,
                   const analysis::ReportTabs& tabs, const exchange::PrintSettings& settings,
                   core::FileError* error = nullptr, const exchange::PrintChart* chart = nullptr);

}  // namespace tv::print
