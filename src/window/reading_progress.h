#pragma once
// The reading as the main window shows it while it runs: the sensor list with each sensor's
// progress bar, signal level and status, the bar over the list's header, the search animation,
// the statuses of the object rows, the reading's mode and the reader label. The reading's
// notifications land here (through ReadingRelay, on the window's thread); what they changed is
// kept until the main window model takes it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/translation.h"
#include "radio/scan.h"
#include "reading/controller.h"
#include "report/report_assembly.h"
#include "store/objects.h"
#include "window/changes.h"
#include "window/object_list_model.h"

namespace tv::window {

// One row of the sensor list.
struct SensorRow {
    std::string serialText;  // six digits at least
    std::string alias;       // the identifier, restored from here after a reading
    std::string aliasShown;  // what the identifier cell shows now (the signal level while reading)
    std::string name;        // display name
    int code = 0;
    uint32_t serial = 0;
    std::optional<reading::SensorBar> bar;  // the progress bar over the identifier cell
    std::string lastStatus;                 // the last status text of a reading, for the hint
    std::string searchResult;
};

// The toolbar's two reading buttons.
struct ReadingButtons {
    bool oneEnabled = false;
    bool allEnabled = false;
    bool oneIsStop = false;  // the pressed button stops the reading
    bool allIsStop = false;
    std::string oneHint = core::Translate("Считать с выбранного объекта");
    std::string allHint = core::Translate("Считать со всех объектов");
};

class ReadingProgress : public reading::ReadingObserver {
  public:
    explicit ReadingProgress(ObjectListModel& objects) : objects_(objects) {}

    // --- the sensor list ---
    const std::vector<SensorRow>& sensors() const { return sensors_; }
    std::optional<reading::SensorBar> headerBar() const { return headerBar_; }
    Changes setSensors(std::vector<SensorRow> rows);
    // Removes the progress bars and shows every identifier again.
    Changes restoreSensorNames();
    // The hint of the identifier cell: the last status text when it does not fit the cell.
    std::string sensorHint(size_t sensor, bool textWiderThanCell) const;
    // The rows of a report's sensors; with `keepBars`, a reading's bars stay where the same
    // sensor is shown again.
    std::vector<SensorRow> rowsOf(const std::vector<report::SensorListRow>& sensors,
                                  bool keepBars) const;
    // The rows of an object's stored sensors, as a reading of all objects shows them.
    static std::vector<SensorRow> rowsOf(const std::vector<store::ObjectSensor>& stored);

    // The search animation: a one-second timer while searching.
    bool searchAnimation() const { return searchAnimation_; }
    Changes advanceSearchAnimation();

    // --- the reading and the reader ---
    bool reading() const { return reading_; }
    void setMode(bool reading, bool allObjects);
    // The pressed button stops the reading: it is off until the reading ends.
    void pressStop();
    bool readerPresent() const { return readerPresent_; }
    // The reader label: three blanks, the status text, two blanks.
    std::string readerLabel() const { return "   " + readerText_ + "  "; }
    void setReader(bool present, const std::string& text);
    // The buttons; `startAllowed`: there are objects and no automatic reading is pending.
    ReadingButtons buttons(bool startAllowed) const;

    // What changed since it was last taken.
    Changes takeChanges() { return std::exchange(pending_, Changes{}); }
    // The bars go, the identifiers come back; marked, not taken.
    void removeBars();
    void putSensors(std::vector<SensorRow> rows);

    // ReadingObserver
    void onReadingStart() override;
    void onAllObjectsWaiting() override;
    void onAllSensorBars(const reading::SensorBar& bar) override;
    void onSearchAnimation(bool running) override;
    void onObjectStatusText(size_t object, const std::string& text) override;
    void onSearchResults(const std::vector<reading::SearchOutcome>& results) override;
    void onSignalLevel(size_t sensor, uint8_t level) override;
    void onSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) override;
    void onAliasRestored(size_t sensor, const std::string& alias) override;
    void onObjectState(size_t object, uint8_t state) override;
    void onLastDataTime(size_t object, core::DateTime t) override;

  private:
    void mark(Changes c) { pending_ |= c; }

    ObjectListModel& objects_;
    Changes pending_;
    std::vector<SensorRow> sensors_;
    std::optional<reading::SensorBar> headerBar_;
    int searchCounter_ = 0;
    bool searchAnimation_ = false;

    bool reading_ = false;
    bool readingAll_ = false;
    bool stopPressed_ = false;
    bool readerPresent_ = false;
    std::string readerText_ = core::Translate(radio::kNoReaderText);
};

}  // namespace tv::window
