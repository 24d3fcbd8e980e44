#pragma once
// The reading as the main window holds it: the radio link and the scan for the reader, the
// reading controller with the relay that brings its notifications to the window's thread, the
// sensor list with the reading's bars (ReadingProgress), the reader window, and the new drains a
// reading found (DrainsNotice). What a reading does to the objects, the period and the report
// (the object it moves to, the report built again) it asks of the window around it through
// ReadingWindow: the main window model.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/prompt.h"
#include "core/settings.h"
#include "radio/link.h"
#include "radio/scan.h"
#include "reading/controller.h"
#include "store/paths.h"
#include "window/auto_reading.h"
#include "window/changes.h"
#include "window/drains_notice.h"
#include "window/object_list_model.h"
#include "window/reader_window_model.h"
#include "window/reading_progress.h"
#include "window/reading_relay.h"
#include "window/window_thread.h"

namespace tv::window {

// The steps of a reading that change more than the reading: on the window's thread.
class ReadingWindow {
  public:
    virtual ~ReadingWindow() = default;
    // An all-objects reading moved on to this object: it is selected with its sensors shown.
    virtual void selectReadObject(size_t object) = 0;
    // The object's own period end moves to `now` after a reading (free period only).
    virtual void extendPeriod(size_t object, core::DateTime now) = 0;
    virtual void clearReports() = 0;
    // After a reading: the object's report is built again with the new data.
    virtual void reloadObject(size_t object) = 0;
    // The reading is over: the shown object's report is built again unless a reload already did.
    virtual void readingFinished() = 0;
    // What the window's parts changed, this one's included, taken for one refresh.
    virtual Changes take() = 0;
    // The same sent to the window, after a worker's call.
    virtual void flush() = 0;
};

class MainWindowReading : private reading::ReadingHost, private radio::ReaderObserver {
  public:
    struct Context {
        const store::DataPaths& paths;
        // The reading's options (SearchTryNum) as the settings dialog leaves them.
        const core::Settings& settings;
        core::Prompt& prompt;
        WindowThread& thread;
        ObjectListModel& objects;
        AutoReading& automation;
        ReadingWindow& window;
    };
    MainWindowReading(const Context& context, radio::ReaderScan::PortLister ports);
    ~MainWindowReading() override;

    const ReadingProgress& progress() const { return progress_; }
    ReadingProgress& progress() { return progress_; }
    DrainsNotice& drains() { return drains_; }
    const DrainsNotice& drains() const { return drains_; }
    // What this part changed since it was last asked.
    Changes takeChanges();

    // At the program's start: the reader scan begins, the drains of earlier readings that the
    // user has not dismissed yet are listed again.
    void start();
    // Ends the reader scan and a running reading.
    void stopWorkers();
    // The end of the run: the workers end, the reader is left as the scan last found it and its
    // port closed.
    void shutDown();

    ReadingButtons readingButtons() const;
    bool readingRunning() const;
    // Neither a reading nor its stop under way: an all-objects reading may start.
    bool idle() const;
    // Starts a reading of the selected or of all objects; while one runs, stops it.
    Changes readPressed(bool allObjects);
    // A click on the reader label: the reader window over the reader the scan found, or null
    // while there is no reader or a reading runs.
    std::unique_ptr<ReaderWindowModel> openReaderWindow();
    Changes setReaderState(bool present, const std::string& text);
    // The automatic reading holds the buttons back while it is pending.
    void setAutoReadingPending(bool pending) { autoReadingPending_ = pending; }
    bool autoReadingPending() const { return autoReadingPending_ || automation_.pending(); }
    // What a reading needs of each object, in list order.
    std::vector<reading::ReadingObject> readingObjects() const;
    // The new drains' panel closed: its drains are not listed again (a message when the record
    // could not be written).
    Changes dismissDrains();

    // What the reading controller notifies: the relay that runs each notification on the
    // window's thread against the reading's progress and hands what it changed to the window.
    reading::ReadingObserver& readingObserver() { return relay_; }
    // What the reading controller asks of the window (the tests call it as the controller does).
    reading::ReadingHost& readingHost() { return *this; }

  private:
    // ReadingHost: on the window's thread, except onReadingThreadEnded.
    void onReadingThreadEnded() override;
    void showMessage(const std::string& caption, const std::string& text, bool error) override;
    void setReadingMode(bool reading, bool allObjects) override;
    void selectReadObject(size_t object) override { window_.selectReadObject(object); }
    void extendPeriod(size_t object, core::DateTime now) override {
        window_.extendPeriod(object, now);
    }
    void clearReports() override { window_.clearReports(); }
    void reloadObject(size_t object) override { window_.reloadObject(object); }
    void readingFinished(reading::ReadingResult last) override;
    // ReaderObserver: from the scan thread.
    void onReaderState(bool present, const std::string& statusText) override;

    void mark(Changes c) { pending_ |= c; }
    void noteReader(bool present, const std::string& text);

    const store::DataPaths& paths_;
    const core::Settings& settings_;
    core::Prompt& prompt_;
    WindowThread& thread_;
    ObjectListModel& objects_;
    AutoReading& automation_;
    ReadingWindow& window_;
    Changes pending_;
    bool autoReadingPending_ = false;
    ReadingProgress progress_;
    DrainsNotice drains_;

    // Declared last: their threads end before anything they report to goes.
    radio::RadioLink link_;
    ReadingRelay relay_;
    std::unique_ptr<radio::ReaderScan> scan_;
    std::unique_ptr<reading::ReadingController> controller_;
};

}  // namespace tv::window
