#pragma once
// The rules of the print dialog: the printer list (the system's printers and "PDF", a printer that
// writes a file), the margins, font sizes, copies and page numbering brought within their limits,
// the page the preview shows, and the choices kept in the settings file.
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "exchange/print_layout.h"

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
    void selectPage(int page);
    // "Страница n/m".
    std::string pageLabel() const;

    // The dialog closes, by either button or its close box: the choices but the copies are kept.
    void close();

  private:
    core::SettingsFile& file_;
    exchange::PrintSettings settings_;
    std::vector<std::string> printers_;
    size_t printer_ = 0;
    int page_ = 1;
    int pageCount_ = 0;
};

}  // namespace tv::window
