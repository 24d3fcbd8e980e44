#pragma once
// The import wizard ("Мастер импорта данных") without its controls: its six pages, the checks of
// "Далее", the counts per archive, the import run on a worker thread and the result text.
#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "core/prompt.h"
#include "core/translation.h"
#include "exchange/import.h"
#include "store/paths.h"

namespace tv::window {

inline constexpr const char* kImportWizardCaption = core::TranslateLater("Мастер импорта данных");

class ImportWizardModel {
  public:
    enum Page { kSensorPage, kFilePage, kCountPage, kConfirmPage, kImportPage, kResultPage };

    ImportWizardModel(store::DataPaths paths, core::Prompt& prompt);
    // Waits for an import still running: it is one transaction, done or not done.
    ~ImportWizardModel();
    ImportWizardModel(const ImportWizardModel&) = delete;
    ImportWizardModel& operator=(const ImportWizardModel&) = delete;

    // Lists the sensors; false (after the message) when there is none or the list cannot be read.
    bool open();

    int page() const { return page_; }
    std::string heading() const;
    const std::vector<exchange::ImportSensor>& sensors() const { return sensors_; }
    // A row of the sensors page as the list shows it: the serial, the type in the user's language
    // (the catalogue's name of the model) and the object; empty for an index out of range.
    // The sensors page's row: serial, display name, type, object.
    std::vector<std::string> sensorCells(size_t index) const;
    void selectSensor(int index) { selected_ = index; }
    void setFile(std::string path) { file_ = std::move(path); }
    const std::string& file() const { return file_; }

    // "Далее": the page's checks, then the next page. On the confirmation page it moves to the
    // import page and starts the import on a worker thread; pollImport() follows it.
    void next();
    // "Назад": one page back (from the counts to the file page).
    void back();
    // "В начало" on the last page.
    void restart();

    // The counts page: the archive shown, its new rows and the line under them.
    const exchange::ImportArchive* shownArchive() const;
    // The shown archive's columns as the program names them, and a new row as it is shown: its
    // time as every time of the program, "dd.mm.yyyy hh:nn:ss".
    std::vector<std::string> shownHeaders() const;
    std::vector<std::string> shownRow(size_t row) const;
    std::string countLine() const;
    // The confirmation page: label and value pairs.
    std::vector<std::pair<std::string, std::string>> confirmation() const;

    // Read by the window's timer while the import runs.
    size_t progressDone() const { return done_; }
    size_t progressTotal() const { return plan_.total(); }
    // True once the import is over, and then on the result page; false while it runs.
    bool pollImport();
    const std::string& resultText() const { return resultText_; }

  private:
    exchange::ImportResult runImport();
    void finishImport(exchange::ImportResult result);

    store::DataPaths paths_;
    core::Prompt& prompt_;
    std::vector<exchange::ImportSensor> sensors_;
    int page_ = kSensorPage;
    int selected_ = -1;
    std::string file_;
    exchange::ImportPlan plan_;
    size_t archive_ = 0;
    std::atomic<size_t> done_ = 0;
    std::string resultText_;
    std::future<exchange::ImportResult> worker_;
};

}  // namespace tv::window
