#pragma once
// What tankview-cli hands to tankview-pdf, the program that draws the printed pages as a PDF with
// Qt Gui, so that the command line itself links no display library: the report's heading, the
// shown tabs' tables, the chart when it is printed and the print settings as one JSON text on the
// program's standard input,
// and its answer on its standard output: the number of pages on a line, then the PDF's bytes.
// The pages laid out from a decoded job are the pages of the report it was encoded from.
#include <optional>
#include <string>
#include <string_view>

#include "analysis/report_tabs.h"
#include "exchange/print_layout.h"
#include "exchange/table_document.h"
#include "report/report_output.h"

namespace tv::exchange {

struct PrintJob {
    report::ReportHeading heading;
    analysis::ReportTabs tabs;  // only the shown tabs hold rows
    PrintSettings settings;     // the printer, the copies: not part of a job
    std::optional<PrintChart> chart;
    // A document of tables of its own (the fleet overview) in place of a report: then the heading,
    // the tabs and the chart stay empty.
    std::optional<TableDocument> document;
};

std::string EncodePrintJob(const report::ReportHeading& heading, const analysis::ReportTabs& tabs,
                           const PrintSettings& settings, const PrintChart* chart = nullptr);

// The job of a document of tables: its title, its tables and the print settings.
std::string EncodeDocumentJob(const TableDocument& document, const PrintSettings& settings);

// Nullopt for anything that is not a job as EncodePrintJob or EncodeDocumentJob writes it (a
// document's table: its shares as many as its columns, each from 0 to 1, its marked rows among
// its data rows): not JSON, a field missing
// or of another type, an unknown or repeated tab, a row whose number of cells is not its tab's
// number of columns, a colour or a setting outside its range, a chart's range that is not a
// number, a series of an unknown kind or axis or whose times and values differ in number.
std::optional<PrintJob> DecodePrintJob(std::string_view text);

// tankview-pdf's answer.
std::string EncodePdfAnswer(int pages, std::string_view pdf);

struct PdfAnswer {
    int pages = 0;
    std::string_view pdf;  // into the decoded text
};
// Nullopt unless a positive number of pages on its own line is followed by a PDF document.
std::optional<PdfAnswer> DecodePdfAnswer(std::string_view text);

}  // namespace tv::exchange
