#pragma once
// The reading of one object or of every object in turn. startReading runs on the window's thread
// and starts the reading thread for one object; when it ends, the host calls
// finishReading on its own thread, which starts the next object or wraps the reading up.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/datetime.h"
#include "radio/commands.h"
#include "radio/link.h"
#include "radio/scan.h"
#include "reading/reading_object.h"
#include "report/new_drains.h"
#include "report/sensor_facts.h"

namespace tv::reading {

enum class ReadingResult : uint8_t {
    kRunning = 0,
    kAllRead = 1,
    kIncomplete = 2,
    kFailed = 3,
    kStoppedOne = 4,
    kStoppedAll = 5,
};

// The object states the object list draws.
enum ObjectState : uint8_t {
    kObjectNone = 0,
    kObjectRead = 1,
    kObjectError = 3,
    kObjectCritical = 4,  // the journal opens on its critical errors; no reading sets it today
    kObjectStopped = 5
};

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kBarGreen{156, 255, 151};
inline constexpr Rgb kBarRed{255, 128, 128};
inline constexpr Rgb kBarYellow{233, 211, 129};

// What a sensor row of the window shows while reading.
struct SensorBar {
    std::string text;
    int range = 0;
    int position = 0;
    Rgb colour = kBarGreen;
};

struct SearchOutcome {
    size_t sensor = 0;  // index in the object's sensor list
    std::string
        text;  // "Датчик найден", "Датчик не найден", "Неверный пароль или запрет считывания"
    bool found = false;
};

// Notifications of a reading. They are called on the reading thread; a window marshals each one
// onto its own thread and returns when it has been shown.
class ReadingObserver {
  public:
    virtual ~ReadingObserver() = default;
    virtual void onReadingStart() {}
    virtual void onAllObjectsWaiting() {}
    // Every sensor row shows `bar`.
    virtual void onAllSensorBars(const SensorBar& bar) { (void)bar; }
    virtual void onSearchAnimation(bool running) { (void)running; }
    virtual void onObjectStatusText(size_t object, const std::string& text) {
        (void)object, (void)text;
    }
    virtual void onSearchResults(const std::vector<SearchOutcome>& results) { (void)results; }
    virtual void onSignalLevel(size_t sensor, uint8_t level) { (void)sensor, (void)level; }
    // One sensor row shows `bar` (a failure of the search phase uses the header row: no sensor).
    virtual void onSensorBar(std::optional<size_t> sensor, const SensorBar& bar) {
        (void)sensor, (void)bar;
    }
    virtual void onAliasRestored(size_t sensor, const std::string& alias) {
        (void)sensor, (void)alias;
    }
    virtual void onObjectState(size_t object, uint8_t state) { (void)object, (void)state; }
    virtual void onLastDataTime(size_t object, core::DateTime t) { (void)object, (void)t; }
    // Records stored for a sensor, per archive (for summaries).
    virtual void onSensorStored(size_t sensor, uint8_t archive, int records) {
        (void)sensor, (void)archive, (void)records;
    }
    // The drains in the records the reading of an object stored that were not told before (they
    // are in the journal and in the announced-drains record already).
    virtual void onNewDrains(size_t object, const std::vector<report::NewDrain>& drains) {
        (void)object, (void)drains;
    }
};

// What the reading asks of the window that runs it.
class ReadingHost {
  public:
    virtual ~ReadingHost() = default;
    // The reading thread has ended: call finishReading on the window's thread.
    virtual void onReadingThreadEnded() = 0;
    virtual void showMessage(const std::string& caption, const std::string& text, bool error) = 0;
    // Controls that could change objects, settings or the period are off while reading.
    virtual void setReadingMode(bool reading, bool allObjects) { (void)reading, (void)allObjects; }
    virtual void selectReadObject(size_t object) { (void)object; }
    // Moves the object's period end to `now` when the first period preset is chosen.
    virtual void extendPeriod(size_t object, core::DateTime now) { (void)object, (void)now; }
    virtual void clearReports() {}
    virtual void reloadObject(size_t object) { (void)object; }
    // The reading is over (wake the scheduler, close countdown, menus).
    virtual void readingFinished(ReadingResult last) { (void)last; }
};

struct ReadingOptions {
    std::filesystem::path home;  // program folder
    std::string portName;        // the reader's port (from the scan, or given)
    int searchTries = 1;         // SearchTryNum
    radio::CommandTimeouts timeouts;
};

class ReadingController {
  public:
    ReadingController(radio::RadioLink& link, ReadingObserver& observer, ReadingHost& host,
                      radio::ReaderScan* scan = nullptr);
    ~ReadingController();

    // objects: the object list in window order; selected: the object of a one-object reading.
    // False when nothing was started (the message has been shown).
    bool startReading(bool allObjects, std::vector<ReadingObject> objects, size_t selected,
                      const ReadingOptions& options);
    void stopReading();
    // On the window's thread after onReadingThreadEnded. True when another object's thread was
    // started.
    bool finishReading();

    bool running() const { return running_.load(); }
    ReadingResult result() const { return result_.load(); }

    // The end-of-reading boxes: each sensor on a line of its own (SensorInWarning).
    static std::string clockWarning(const std::vector<std::string>& sensors);
    static std::string batteryWarning(const std::vector<std::string>& sensors);

  private:
    void startObject(size_t index);
    void readObject(size_t index);
    void search(size_t index, bool& proceed);
    // One sensor of the object being read, step by step.
    struct SensorStep {
        size_t objectIndex;
        size_t sensor;
        const ReadingSensor& s;
        std::string objectId;
        radio::SensorAddress addr;
    };
    bool readSensor(size_t objectIndex, size_t sensorIndex, bool& anyStoppedEarly);
    bool identifySensor(const SensorStep& step);
    bool setClock(const SensorStep& step);
    void noteFact(const SensorStep& step, report::SensorFactKind kind);
    bool downloadAndStore(const SensorStep& step, bool& anyStoppedEarly);
    // `text` is the Russian source text: the journal keeps it as it is, the bar shows it
    // translated.
    void showSensorStatus(const SensorStep& step, const std::string& text);
    void sensorError(std::optional<size_t> sensor, size_t objectIndex, const std::string& text);
    void setObjectText(size_t index, const std::string& text);
    // The new drains of the records stored for the object, once its sensors are done.
    void announceDrains(size_t index);

    radio::RadioLink& link_;
    radio::SensorCommands radio_;
    ReadingObserver& observer_;
    ReadingHost& host_;
    radio::ReaderScan* scan_;

    ReadingOptions options_;
    std::vector<ReadingObject> objects_;
    std::vector<bool> readMarks_;
    size_t current_ = 0;
    bool allObjects_ = false;
    std::atomic<bool> running_{false};
    std::atomic<ReadingResult> result_{ReadingResult::kRunning};
    std::vector<std::string> clockList_;
    std::vector<std::string> batteryList_;
    // The times of the records stored for the object being read: the oldest and the newest.
    std::optional<std::pair<core::DateTime, core::DateTime>> storedSpan_;
    // A sensor of the object being read whose records could not be stored: the others are read
    // all the same, and the object ends as failed.
    bool storeFailed_ = false;
    // What went wrong with the drains' records on the reading thread, said once it has ended.
    std::vector<std::string> drainsProblems_;
    std::jthread thread_;
};

}  // namespace tv::reading
