// The reading part of the main window: the reader scan's state, the reading buttons, and the
// reading's requests as the window shows them. Its notifications go to ReadingProgress.
#include "window/main_window_reading.h"

#include <algorithm>

#include "core/translation.h"

namespace tv::window {

MainWindowReading::MainWindowReading(const Context& context, radio::ReaderScan::PortLister ports)
    : paths_(context.paths),
      settings_(context.settings),
      prompt_(context.prompt),
      thread_(context.thread),
      objects_(context.objects),
      automation_(context.automation),
      window_(context.window),
      progress_(context.objects),
      drains_(context.paths),
      relay_(progress_, context.thread, [this] { window_.flush(); }) {
    radio::ReaderObserver& readerObserver = *this;
    reading::ReadingHost& readingHost = *this;
    scan_ = std::make_unique<radio::ReaderScan>(link_, readerObserver, std::move(ports));
    controller_ =
        std::make_unique<reading::ReadingController>(link_, relay_, readingHost, scan_.get());
}

MainWindowReading::~MainWindowReading() {
    stopWorkers();
}

Changes MainWindowReading::takeChanges() {
    return std::exchange(pending_, Changes{}) | progress_.takeChanges();
}

void MainWindowReading::start() {
    scan_->start();
    drains_.load();
}

void MainWindowReading::stopWorkers() {
    if (scan_) scan_->stop();
    if (controller_ && controller_->running()) controller_->stopReading();
    controller_.reset();
}

void MainWindowReading::shutDown() {
    // The workers are asked to end; what the scan knew of the reader is kept for the port.
    const bool readerPresent = scan_->readerPresent();
    const std::string port = scan_->portName();
    stopWorkers();
    // The reader is left as the scan last found it, and its port closed.
    if (readerPresent) link_.readReaderInfo(port);
    if (link_.isOpen()) link_.closeReaderPort();
}

ReadingButtons MainWindowReading::readingButtons() const {
    return progress_.buttons(objects_.hasObjects() && !autoReadingPending());
}

bool MainWindowReading::readingRunning() const {
    return controller_ && controller_->running();
}

bool MainWindowReading::idle() const {
    return !progress_.reading() && controller_ && !controller_->running();
}

Changes MainWindowReading::readPressed(bool allObjects) {
    if (!controller_) return window_.take();
    // While a reading runs, the pressed button is its stop button.
    if (progress_.reading() || controller_->running()) {
        progress_.pressStop();
        controller_->stopReading();
        mark(Change::kCommands);
        return window_.take();
    }
    progress_.removeBars();
    reading::ReadingOptions options;
    options.home = paths_.programFolder;
    options.portName = scan_->portName();
    options.searchTries = std::max<int>(1, settings_.searchTryNum);
    const size_t count = objects_.objects().size();
    const int selected = objects_.selected();
    const size_t shown = selected >= 0 ? static_cast<size_t>(selected) : count;
    controller_->startReading(allObjects, readingObjects(), shown, options);
    mark(Change::kCommands);
    return window_.take();
}

std::unique_ptr<ReaderWindowModel> MainWindowReading::openReaderWindow() {
    if (!progress_.readerPresent() || readingRunning()) return nullptr;
    return std::make_unique<ReaderWindowModel>(link_, scan_.get(), scan_ ? scan_->portName() : "",
                                               prompt_);
}

Changes MainWindowReading::setReaderState(bool present, const std::string& text) {
    noteReader(present, text);
    return window_.take();
}

void MainWindowReading::noteReader(bool present, const std::string& text) {
    progress_.setReader(present, text);
    automation_.setReaderPresent(present);
    mark(Change::kReader | Change::kCommands);
}

void MainWindowReading::onReaderState(bool present, const std::string& statusText) {
    // Posted, not waited for: the window may be waiting for the scan to pause.
    thread_.post([this, present, statusText] {
        noteReader(present, statusText);
        window_.flush();
    });
}

std::vector<reading::ReadingObject> MainWindowReading::readingObjects() const {
    return objects_.readingObjects(paths_.programFolder);
}

Changes MainWindowReading::dismissDrains() {
    if (const auto error = drains_.dismiss())
        prompt_.message(core::PromptIcon::kError, core::Translate("Ошибка"), *error);
    mark(Change::kDrains);
    return window_.take();
}

// --- what the reading asks of the window ---

void MainWindowReading::onReadingThreadEnded() {
    // Not waited for: finishReading joins the thread that sends this.
    thread_.post([this] {
        if (controller_) controller_->finishReading();
        window_.flush();
    });
}

void MainWindowReading::showMessage(const std::string& caption, const std::string& text,
                                    bool error) {
    // A box that waits for a click would hold an unattended reading's end, and with it the
    // close countdown and the next reading of the schedule.
    if (automation_.unattended(caption, text, error, progress_.reading())) return;
    // The warnings separate their lines with carriage returns; a message box wants line feeds.
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    prompt_.message(error ? core::PromptIcon::kError : core::PromptIcon::kWarning, caption, shown);
}

void MainWindowReading::setReadingMode(bool reading, bool allObjects) {
    progress_.setMode(reading, allObjects);
    mark(Change::kCommands | Change::kPeriod | Change::kReport);
}

void MainWindowReading::readingFinished(reading::ReadingResult) {
    mark(Change::kCommands | Change::kReport);
    mark(automation_.readingFinished());
    // The drains the reading found wait in a panel and a balloon: nothing that holds it up.
    if (drains_.readingFinished()) mark(Change::kDrains);
    window_.readingFinished();
}

}  // namespace tv::window
