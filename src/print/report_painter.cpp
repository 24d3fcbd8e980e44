/*
 * Turns laid-out print pages into drawing on a Qt paint device. DeviceTextMeasure gives the layout
 * text sizes measured on the target device, so LayOutDocument breaks text and pages in that
 * device's pixels. PaintDocument then draws each resulting page with PaintPrintPage, starting a
 * new device page between them. MakeDocumentPdf runs this into an in-memory PDF of A4 pages at 300
 * dpi, and WriteDocumentPdf hands those bytes to a FileReplacement; the report variants only build
 * a ReportDocument and forward.
 */
#include "print/report_painter.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygon>

#include <climits>

#include "core/file_replacement.h"
#include "exchange/workbook.h"

namespace tv::print {
namespace {

// Reads the view as UTF-8 with its explicit size, so the text needs no terminating zero.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Only kWrapped breaks lines; every placement not listed, and any unknown value, is drawn centred
// on a single line.
int Flags(exchange::TextPlacement placement) {
    switch (placement) {
        case exchange::TextPlacement::kWrapped:
            return Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        case exchange::TextPlacement::kLeftMiddle:
            return Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        case exchange::TextPlacement::kBottomRight:
            return Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine;
        case exchange::TextPlacement::kRightMiddle:
            return Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
        default:
            return Qt::AlignCenter | Qt::TextSingleLine;
    }
}

QRect ToQRect(const exchange::PrintRect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

}  // namespace

// The application's default font with only the point size set, so measuring and drawing use the
// same face.
QFont PrintFont(int points) {
    QFont f;
    f.setPointSize(points);
    return f;
}

// Each metric is taken on device_, so sizes come in that device's pixels: the same 10-point line
// is taller on the 300 dpi PDF writer than on a screen image.
int DeviceTextMeasure::lineHeight(int points) {
    return QFontMetrics(PrintFont(points), device_).height();
}

int DeviceTextMeasure::textWidth(std::string_view text, int points) {
    return QFontMetrics(PrintFont(points), device_).horizontalAdvance(Q(text));
}

// INT_MAX / 4 is a height no text reaches, so only the width limits the lines; the flags match the
// wrapping and horizontal alignment Flags gives kWrapped, so the height measured is the height
// drawn.
int DeviceTextMeasure::wrappedHeight(std::string_view text, int width, int points) {
    return QFontMetrics(PrintFont(points), device_)
        .boundingRect(QRect(0, 0, width, INT_MAX / 4), Qt::AlignHCenter | Qt::TextWordWrap, Q(text))
        .height();
}

// Draws in three passes, boxes, then lines, then texts, so no fill or curve covers a text.
void PaintPrintPage(QPainter& painter, const exchange::PrintPage& page) {
    // One device pixel, whatever the device's resolution.
    QPen border(Qt::black);
    border.setCosmetic(true);
    border.setWidth(1);
    for (const exchange::PrintBox& box : page.boxes) {
        const QRect r = ToQRect(box.rect);
        painter.fillRect(
            r, box.fill ? QColor(box.fill->r, box.fill->g, box.fill->b) : QColor(Qt::white));
        if (!box.border) continue;
        painter.setPen(border);
        // Shrunk by one pixel on the right and bottom so the outline stays inside the box's own
        // rectangle instead of touching the next box.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    for (const exchange::PrintLine& line : page.lines) {
        QPolygon points;
        points.reserve(static_cast<qsizetype>(line.points.size()));
        for (const exchange::PrintPoint& p : line.points) points.append(QPoint(p.x, p.y));
        // save and restore keep this line's clip, pen and antialiasing from reaching the next line
        // and the texts.
        painter.save();
        painter.setClipRect(ToQRect(line.clip));
        // A line of width 1 or less stays a crisp cosmetic pixel; wider lines are antialiased,
        // with round joins.
        painter.setRenderHint(QPainter::Antialiasing, line.width > 1);
        QPen pen(QColor(line.colour.r, line.colour.g, line.colour.b));
        pen.setWidth(line.width);
        pen.setCosmetic(line.width <= 1);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPolyline(points);
        painter.restore();
    }
    painter.setPen(Qt::black);
    for (const exchange::PrintText& text : page.texts) {
        painter.setFont(PrintFont(text.points));
        painter.drawText(ToQRect(text.rect), Flags(text.placement), Q(text.text));
    }
}

int PaintDocument(QPainter& painter, QPagedPaintDevice& device, const exchange::PageGeometry& page,
                  const exchange::TableDocument& document, const exchange::PrintSettings& settings,
                  const exchange::PrintChart* chart) {
    DeviceTextMeasure measure(&device);
    const std::vector<exchange::PrintPage> pages =
        exchange::LayOutDocument(document, settings, page, measure, chart);
    // The first page is the one the painter already began on, so newPage comes only between pages.
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) device.newPage();
        PaintPrintPage(painter, pages[p]);
    }
    return static_cast<int>(pages.size());
}

int PaintReport(QPainter& painter, QPagedPaintDevice& device, const exchange::PageGeometry& page,
                const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                const exchange::PrintSettings& settings, const exchange::PrintChart* chart) {
    return PaintDocument(painter, device, page, exchange::ReportDocument(heading, tabs, false),
                         settings, chart);
}

ReportPdf MakeDocumentPdf(const exchange::TableDocument& document,
                          const exchange::PrintSettings& settings,
                          const exchange::PrintChart* chart) {
    ReportPdf pdf;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter both end inside this block, before the buffer's bytes are taken
        // below.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Tankview"));
        writer.setTitle(Q(document.title));
        // At 300 dpi the geometry given to the layout, writer.width() by writer.height(), is in
        // 300-dpi pixels: 2480 by 3508 for portrait A4.
        writer.setResolution(300);
        // The margins are the document's own: the whole sheet is the printable area.
        writer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::A4),
            exchange::PrintedLandscape(document) ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        // If the painter cannot begin on the writer, pages stays 0; a failed end also sets it back
        // to 0, so no bytes are returned.
        if (painter.begin(&writer)) {
            pdf.pages = PaintDocument(painter, writer, {writer.width(), writer.height()}, document,
                                      settings, chart);
            if (!painter.end()) pdf.pages = 0;
        }
    }
    if (pdf.pages > 0) {
        const QByteArray& bytes = buffer.data();
        pdf.bytes.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return pdf;
}

ReportPdf MakeReportPdf(const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                        const exchange::PrintSettings& settings,
                        const exchange::PrintChart* chart) {
    return MakeDocumentPdf(exchange::ReportDocument(heading, tabs, false), settings, chart);
}

int WriteDocumentPdf(const std::filesystem::path& path, const exchange::TableDocument& document,
                     const exchange::PrintSettings& settings, core::FileError* error,
                     const exchange::PrintChart* chart) {
    // The document is made in memory and goes to the disk through the one checked replacement
    // of a file: the PDF writer itself tells nothing of a write that failed.
    core::FileReplacement file(path);
    if (file.ok()) {
        // A document that could not be made is written as nothing, which is refused.
        const ReportPdf pdf = MakeDocumentPdf(document, settings, chart);
        if (file.write(pdf.bytes)) return pdf.pages;
    }
    // Reached both when the target could not be opened and when the write was refused; either way
    // error gets file.error().
    if (error) *error = file.error();
    return 0;
}

int WriteReportPdf(const std::filesystem::path& path, const report::ReportHeading& heading,
                   const analysis::ReportTabs& tabs, const exchange::PrintSettings& settings,
                   core::FileError* error, const exchange::PrintChart* chart) {
    return WriteDocumentPdf(path, exchange::ReportDocument(heading, tabs, false), settings, error,
                            chart);
}

}  // namespace tv::print
