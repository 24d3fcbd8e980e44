/*
 * Holds the sensor rows, the header bar, the reading's mode and the reader label for the main
 * window. Each mutation ORs a Change flag into pending_, and takeChanges hands the accumulated
 * flags over and clears them. The observer callbacks only mark. setSensors, restoreSensorNames and
 * advanceSearchAnimation mark and then take at once. Object-row notifications are forwarded to
 * ObjectListModel and mark kObjects only when it reports a change.
 */
#include "window/reading_progress.h"

#include <algorithm>

#include <fmt/format.h>

namespace tv::window {

// --- the sensor list ---

void ReadingProgress::putSensors(std::vector<SensorRow> rows) {
    // A row given without a shown identifier displays its alias.
    sensors_ = std::move(rows);
    for (SensorRow& s : sensors_)
        if (s.aliasShown.empty()) s.aliasShown = s.alias;
    // The header bar belonged to the previous list, so it is dropped with it.
    headerBar_.reset();
    mark(Change::kSensors);
}

Changes ReadingProgress::setSensors(std::vector<SensorRow> rows) {
    putSensors(std::move(rows));
    return takeChanges();
}

// Bars and signal levels go, but lastStatus and searchResult stay, so the hint can still show the
// last status.
void ReadingProgress::removeBars() {
    for (SensorRow& s : sensors_) {
        s.bar.reset();
        s.aliasShown = s.alias;
    }
    headerBar_.reset();
    mark(Change::kSensors);
}

Changes ReadingProgress::restoreSensorNames() {
    removeBars();
    return takeChanges();
}

std::string ReadingProgress::sensorHint(size_t sensor, bool textWiderThanCell) const {
    // An out-of-range index, or text that fits the cell, gives no hint.
    if (sensor >= sensors_.size() || !textWiderThanCell) return {};
    return sensors_[sensor].lastStatus;
}

std::vector<SensorRow> ReadingProgress::rowsOf(const std::vector<report::SensorListRow>& sensors,
                                               bool keepBars) const {
    std::vector<SensorRow> rows;
    for (const auto& s : sensors) {
        SensorRow row;
        row.serialText = s.serialText;
        row.alias = s.alias;
        row.name = s.name;
        row.code = s.type;
        row.serial = s.serial;
        // Bars are matched by serial rather than position, so a reordered list keeps them. With
        // duplicate serials, the first match wins.
        if (keepBars) {
            const auto same =
                std::find_if(sensors_.begin(), sensors_.end(),
                             [&](const SensorRow& r) { return r.serial == s.serial; });
            if (same != sensors_.end()) {
                row.bar = same->bar;
                row.lastStatus = same->lastStatus;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<SensorRow> ReadingProgress::rowsOf(const std::vector<store::ObjectSensor>& stored) {
    std::vector<SensorRow> rows;
    for (const auto& s : stored) {
        SensorRow row;
        row.serial = s.serial;
        row.code = s.code;
        // Zero-padded to at least six digits: serial 42 becomes "000042", while 1234567 stays
        // seven digits.
        row.serialText = fmt::format("{:06}", s.serial);
        row.alias = s.alias;
        row.name = s.name;  // the display names stay on show while the sensors are read
        rows.push_back(std::move(row));
    }
    return rows;
}

Changes ReadingProgress::advanceSearchAnimation() {
    // The counter cycles through 0..16, so 16 wraps to 0. Only rows that already have a bar are
    // moved, and rows without one stay barless.
    searchCounter_ = (searchCounter_ + 1) % 17;
    for (SensorRow& s : sensors_)
        if (s.bar) s.bar->position = searchCounter_;
    mark(Change::kSensors);
    return takeChanges();
}

// --- the reading and the reader ---

void ReadingProgress::setMode(bool reading, bool allObjects) {
    reading_ = reading;
    readingAll_ = allObjects;
    // A new mode clears any earlier stop press.
    stopPressed_ = false;
}

void ReadingProgress::pressStop() {
    stopPressed_ = true;
}

void ReadingProgress::setReader(bool present, const std::string& text) {
    readerPresent_ = present;
    readerText_ = text;
}

ReadingButtons ReadingProgress::buttons(bool startAllowed) const {
    ReadingButtons b;
    if (!reading_) {
        // When idle, both buttons are enabled only with a reader present and starting allowed.
        b.oneEnabled = b.allEnabled = readerPresent_ && startAllowed;
        return b;
    }
    // During a reading, only the button that started it becomes Stop, and it is disabled after
    // pressStop. The other button keeps its default: disabled.
    if (readingAll_) {
        b.allIsStop = true;
        b.allEnabled = !stopPressed_;
        b.allHint = core::Translate("Остановить");
    } else {
        b.oneIsStop = true;
        b.oneEnabled = !stopPressed_;
        b.oneHint = core::Translate("Остановить");
    }
    return b;
}

// --- the reading's notifications ---

void ReadingProgress::onReadingStart() {
    // Only the previous search texts are cleared; bars stay until replaced.
    for (SensorRow& s : sensors_) s.searchResult.clear();
    mark(Change::kSensors);
}

void ReadingProgress::onAllObjectsWaiting() {
    objects_.setAllWaiting();
    mark(Change::kObjects);
}

void ReadingProgress::onAllSensorBars(const reading::SensorBar& bar) {
    // The animation restarts from position 0 whenever all bars are set.
    searchCounter_ = 0;
    for (SensorRow& s : sensors_) {
        s.bar = bar;
        s.lastStatus = bar.text;
    }
    mark(Change::kSensors);
}

void ReadingProgress::onSearchAnimation(bool running) {
    searchAnimation_ = running;
    mark(Change::kSearchAnimation);
}

void ReadingProgress::onObjectStatusText(size_t object, const std::string& text) {
    if (objects_.setStatusText(object, text)) mark(Change::kObjects);
}

void ReadingProgress::onSearchResults(const std::vector<reading::SearchOutcome>& results) {
    for (const auto& r : results) {
        // Results for indices beyond the list are skipped.
        if (r.sensor >= sensors_.size()) continue;
        SensorRow& s = sensors_[r.sensor];
        // A full bar (1 of 1), green when found, red when not.
        s.bar = reading::SensorBar{r.text, 1, 1, r.found ? reading::kBarGreen : reading::kBarRed};
        s.lastStatus = r.text;
        s.searchResult = r.text;
    }
    mark(Change::kSensors);
}

void ReadingProgress::onSignalLevel(size_t sensor, uint8_t level) {
    if (sensor >= sensors_.size()) return;
    // The signal level replaces the shown identifier until onAliasRestored or removeBars.
    sensors_[sensor].aliasShown = core::TranslateFormat("Уровень сигнала: {}", level);
    mark(Change::kSensors);
}

void ReadingProgress::onSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) {
    // No index means the bar over the header. An out-of-range index returns without marking
    // anything.
    if (!sensor) {
        headerBar_ = bar;
    } else if (*sensor < sensors_.size()) {
        sensors_[*sensor].bar = bar;
        sensors_[*sensor].lastStatus = bar.text;
    } else {
        return;
    }
    mark(Change::kSensors);
}

void ReadingProgress::onAliasRestored(size_t sensor, const std::string& alias) {
    if (sensor >= sensors_.size()) return;
    // A sensor never identified has no stored alias: its row keeps the name it was shown with.
    sensors_[sensor].aliasShown = alias.empty() ? sensors_[sensor].alias : alias;
    mark(Change::kSensors);
}

void ReadingProgress::onObjectState(size_t object, uint8_t state) {
    // Marked only when the object list reports a change, so unchanged states add nothing to
    // pending_.
    if (objects_.setReadingState(object, state)) mark(Change::kObjects);
}

void ReadingProgress::onLastDataTime(size_t object, core::DateTime t) {
    if (objects_.setLastDataTime(object, t)) mark(Change::kObjects);
}

}  // namespace tv::window
