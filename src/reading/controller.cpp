/*
 * Drives a reading of objects, each a group of sensors on one radio channel, one object at a time
 * on a worker thread. startReading checks the request, sets the channel and calls startObject,
 * whose thread runs readObject: a search for the object's sensors, then for each sensor
 * identification, a clock set and the archive download and storage, stopping at the first sensor
 * that fails. When the thread ends the host is told, and finishReading joins it, reports, and
 * either starts the next object or closes the reading. The atomic result_ carries the verdict
 * between stopReading, the worker and finishReading, and clock and battery warnings gather across
 * the objects of one reading.
 */
#include "reading/controller.h"

#include <algorithm>

#include "core/journal.h"
#include "core/numbers.h"
#include "core/translation.h"
#include "reading/download.h"
#include "reading/storage.h"
#include "store/paths.h"
#include "store/sensor_db.h"

namespace tv::reading {
namespace {

// kInfoTries bounds the identification reads; kClockTries bounds both the clock read and the clock
// set; kMaxClockMinutes is the drift in whole minutes beyond which a sensor is warned of.
constexpr int kInfoTries = 14;
constexpr int kClockTries = 5;
constexpr int kMaxClockMinutes = 5;

// One serial per line after the head, each line closed by a carriage return and the last with a
// full stop before it; an empty list gives the head alone.
std::string ListWarning(const std::string& head, const std::vector<std::string>& serials) {
    std::string text = head;
    for (size_t i = 0; i < serials.size(); ++i)
        text += serials[i] + (i + 1 == serials.size() ? ".\r" : "\r");
    return text;
}

// Reports the download's progress as the notifications of the current sensor.
class SensorDownloadEvents : public DownloadEvents {
  public:
    // Ties every download notification to the sensor index it was made for; every bar it sends is
    // green.
    SensorDownloadEvents(ReadingObserver& o, size_t sensor) : o_(o), sensor_(sensor) {}
    void onArchiveStarted(const std::string& label, int records) override {
        o_.onSensorBar(sensor_, {label, records, 0, kBarGreen});
    }
    void onSignalLevel(uint8_t level) override { o_.onSignalLevel(sensor_, level); }
    // Each block updates both the bar and the signal level.
    void onBlockProgress(const std::string& label, int total, int done, uint8_t signal) override {
        o_.onSensorBar(sensor_, {label, total, done, kBarGreen});
        o_.onSignalLevel(sensor_, signal);
    }

  private:
    ReadingObserver& o_;
    size_t sensor_;
};

}  // namespace

ReadingController::ReadingController(radio::RadioLink& link, ReadingObserver& observer,
                                     ReadingHost& host, radio::ReaderScan* scan)
    : link_(link), radio_(link), observer_(observer), host_(host), scan_(scan) {}

// The worker checks the link's stop flag, not the jthread's own stop token, so the flag is raised
// before joining; it also ends a wait in progress.
ReadingController::~ReadingController() {
    if (thread_.joinable()) {
        link_.requestStop();
        thread_.join();
    }
}

std::string ReadingController::clockWarning(const std::vector<std::string>& serials) {
    return ListWarning(
               core::Translate(
                   "Внимание!\rУ следующих датчиков разница времени внутренних часов и времени "
                   "компьютера составляла более 5 минут:\r"),
               serials) +
           core::Translate("Время было синхронизировано.");
}

std::string ReadingController::batteryWarning(const std::vector<std::string>& serials) {
    return ListWarning(core::Translate("Внимание!\rУ следующих датчиков снижен заряд батареи:\r"),
                       serials);
}

bool ReadingController::startReading(bool allObjects, std::vector<ReadingObject> objects,
                                     size_t selected, const ReadingOptions& options) {
    // A second reading cannot start while one runs; running_ is cleared only at the end of
    // finishReading.
    if (running_.load()) return false;
    // selected matters only for a single-object reading.
    if (objects.empty() || (!allObjects && selected >= objects.size())) {
        host_.showMessage(core::Translate("Ошибка"),
                          allObjects ? core::Translate("Нет объектов для считывания")
                                     : core::Translate("Не выбран объект для считывания"),
                          true);
        return false;
    }
    // A stop left from an earlier reading would otherwise end this one at once.
    link_.clearStop();
    options_ = options;
    radio_.setTimeouts(options.timeouts);
    objects_ = std::move(objects);
    current_ = allObjects ? 0 : selected;
    if (allObjects) host_.selectReadObject(0);
    // Channels are numbered from 1 in the object's text and from 0 on the radio: text 1 selects
    // channel 0.
    const auto chan = core::IntegerFromText<int>(objects_[current_].chanText);
    // No thread has been started yet, so a bad channel just refuses the reading.
    if (!chan) {
        host_.showMessage(core::Translate("Ошибка"), core::Translate("Ошибка 1"), true);
        return false;
    }
    radio_.setChannel(static_cast<uint8_t>(*chan - 1));
    allObjects_ = allObjects;
    observer_.onSearchAnimation(true);
    host_.setReadingMode(true, allObjects);
    if (allObjects)
        core::AddJournalEntry(core::kJournalInfo, "Запуск считывания со всех объектов");
    else
        core::AddJournalEntry(core::kJournalInfo, "Запуск считывания с выбранного объекта",
                              std::to_string(objects_[current_].id));
    // The reader scan stays paused until finishReading resumes it.
    if (scan_) scan_->pause();
    startObject(current_);
    return true;
}

void ReadingController::startObject(size_t index) {
    // Joins the previous object's thread, which has already run its course when finishReading
    // calls this.
    if (thread_.joinable()) thread_.join();
    // Set before the thread starts, so that stopReading and finishReading see a reading in
    // progress.
    running_.store(true);
    result_.store(ReadingResult::kRunning);
    thread_ = std::jthread([this, index] {
        readObject(index);
        host_.onReadingThreadEnded();
    });
}

void ReadingController::stopReading() {
    if (!running_.load()) return;
    // Set before the stop so the worker sees a user stop; if the worker ends first, finishReading
    // treats the unset verdict as the same stop.
    result_.store(allObjects_ ? ReadingResult::kStoppedAll : ReadingResult::kStoppedOne);
    link_.requestStop();  // also ends a pending wait at once
}

void ReadingController::setObjectText(size_t index, const std::string& text) {
    observer_.onObjectStatusText(index, text);
}

void ReadingController::sensorError(std::optional<size_t> sensor, size_t objectIndex,
                                    const std::string& text) {
    const auto& obj = objects_[objectIndex];
    observer_.onSensorBar(sensor, {core::Translate(text), 1, 1, kBarRed});
    // Every sensor after the failed one is shown as cancelled; with no sensor given, all of them
    // are, from the first.
    for (size_t i = sensor ? *sensor + 1 : 0; i < obj.sensors.size(); ++i)
        observer_.onSensorBar(i, {core::Translate("Отмена"), 1, 1, kBarYellow});
    setObjectText(objectIndex, core::Translate("Ошибка"));
    observer_.onObjectState(objectIndex, kObjectError);
    // The journal names the failed sensor, or the first one when none is given, or 0 for an object
    // without sensors.
    const std::string serial =
        obj.sensors.empty() ? "0" : obj.sensors[sensor.value_or(0)].serialText;
    core::AddJournalEntry(core::kJournalError, text, std::to_string(obj.id), serial);
    result_.store(ReadingResult::kFailed);
}

void ReadingController::search(size_t index, bool& proceed) {
    proceed = false;
    const auto& obj = objects_[index];
    // readMarks_ tells the search which sensors have already been read.
    std::vector<radio::SearchEntry> list;
    for (size_t i = 0; i < obj.sensors.size(); ++i)
        list.push_back({{obj.sensors[i].serial, obj.sensors[i].password, 0}, readMarks_[i]});
    int attempts = 0;
    // Up to searchTries attempts, at least one; only a result of 2 lets the reading go on, and a
    // failed exchange during a stop ends the search quietly with proceed false.
    for (;;) {
        observer_.onAllSensorBars({core::Translate("Поиск"), 16, 0, kBarGreen});
        link_.readReaderInfo(options_.portName);
        const auto search = radio_.searchSensors(list);
        if (search.result == 2) {
            observer_.onSearchAnimation(false);
            observer_.onAllSensorBars({core::Translate("Ожидание"), 1, 1, kBarYellow});
            proceed = true;
            return;
        }
        if (search.result == 0 && link_.stopRequested()) return;
        if (++attempts < std::max(1, options_.searchTries)) continue;
        observer_.onSearchAnimation(false);
        // Out of tries with no answer at all: a communication error for the whole object.
        if (search.result == 0) {
            sensorError(std::nullopt, index, core::TranslateLater("Ошибка связи"));
            return;
        }
        std::vector<SearchOutcome> outcomes;
        for (size_t i = 0; i < obj.sensors.size(); ++i) {
            SearchOutcome o{i, core::TranslateLater("Датчик найден"), true};
            for (const auto& nf : search.notFound) {
                // Only the low 24 bits of the stored serial are compared; a sensor absent from
                // notFound counts as found.
                if (nf.serial != (obj.sensors[i].serial & 0xFFFFFF)) continue;
                o.found = false;
                // Reason 2 gets its own text; every other reason reads as not found.
                o.text = nf.reason == 2
                             ? core::TranslateLater("Неверный пароль или запрет считывания")
                             : core::TranslateLater("Датчик не найден");
            }
            core::AddJournalEntry(o.found ? core::kJournalOk : core::kJournalError, o.text,
                                  std::to_string(obj.id), obj.sensors[i].serialText);
            o.text = core::Translate(o.text);  // the journal keeps the Russian line
            outcomes.push_back(std::move(o));
        }
        observer_.onSearchResults(outcomes);
        setObjectText(index, core::Translate("Ошибка"));
        observer_.onObjectState(index, kObjectError);
        // Any result other than 2 after the last try fails the object before any sensor is read.
        result_.store(ReadingResult::kFailed);
        return;
    }
}

// The sensor's identity, its battery warning and its name from the identification text.
bool ReadingController::identifySensor(const SensorStep& step) {
    std::optional<radio::SensorInfoBytes> info;
    // At most kInfoTries reads; a stop during them returns false without an error bar.
    for (int t = 0; t < kInfoTries && !info; ++t) {
        info = radio_.readSensorInfo(step.addr);
        if (!info && link_.stopRequested()) return false;
    }
    if (!info) {
        sensorError(step.sensor, step.objectIndex, core::TranslateLater("Ошибка 21"));
        return false;
    }
    observer_.onSignalLevel(step.sensor, radio_.signalLevel());
    showSensorStatus(step, core::TranslateLater("Соединение"));
    std::string alias;
    // The alias is the identification bytes up to the first zero.
    for (uint8_t b : *info) {
        if (b == 0) break;
        alias.push_back(static_cast<char>(b));
    }
    UpdateSensorAlias(options_.home, step.s.tableSerial, alias);
    // A low battery is listed for the closing warning, journaled and kept as a fact, but does not
    // stop the reading.
    if (!radio_.batteryOk()) {
        batteryList_.push_back(SensorInWarning(objects_[step.objectIndex].name, step.s));
        core::AddJournalEntry(core::kJournalWarning, "Снижен заряд батареи", step.objectId,
                              step.s.serialText);
        noteFact(step, report::SensorFactKind::kLowBattery);
    }
    return true;
}

// What the fleet overview warns of, kept as a fact; a record that cannot be written is said in
// the journal, and the reading goes on.
void ReadingController::noteFact(const SensorStep& step, report::SensorFactKind kind) {
    const report::SensorFact fact{objects_[step.objectIndex].id, step.s.serialText, kind,
                                  core::Now()};
    // A fact that cannot be written is only journaled.
    if (const core::FileError error = report::NoteSensorFact(store::DataPaths{options_.home}, fact))
        core::AddJournalEntry(core::kJournalError, core::FileErrorText(error), step.objectId,
                              step.s.serialText);
}

// Clock: read, compare, then always set.
bool ReadingController::setClock(const SensorStep& step) {
    const std::string& serial = step.s.serialText;
    auto warnClock = [&](const std::string& text) {
        // Each sensor enters the closing warning once, however many clock warnings it gets.
        const std::string named = SensorInWarning(objects_[step.objectIndex].name, step.s);
        if (std::find(clockList_.begin(), clockList_.end(), named) == clockList_.end())
            clockList_.push_back(named);
        core::AddJournalEntry(core::kJournalWarning, text, step.objectId, serial);
    };
    std::optional<core::DateTime> sensorTime;
    // A clock that cannot be read is warned of, and the clock is still set.
    for (int t = 0; t < kClockTries && !sensorTime; ++t)
        sensorTime = radio_.readSensorClock(step.addr);
    if (!sensorTime) warnClock("Ошибка чтения времени");
    // now is taken once, so the drift check and the value written agree.
    const core::DateTime now = core::Now();
    // Only a drift of more than kMaxClockMinutes whole minutes, as WholeMinutesBetween counts
    // them, is warned of and kept as a fact.
    if (sensorTime && core::WholeMinutesBetween(*sensorTime, now) > kMaxClockMinutes) {
        warnClock("Разница времени внутренних часов и времени компьютера составляет более 5 минут");
        noteFact(step, report::SensorFactKind::kClockOff);
    }
    bool clockSet = false;
    for (int t = 0; t < kClockTries && !clockSet; ++t)
        clockSet = radio_.setSensorClock(step.addr, now);
    // A clock that cannot be set fails the sensor, and readSensor's chain stops there.
    if (!clockSet)
        sensorError(step.sensor, step.objectIndex,
                    core::TranslateLater("Ошибка синхронизации времени"));
    return clockSet;
}

// The new records of every archive, stored with where the download stopped.
bool ReadingController::downloadAndStore(const SensorStep& step, bool& anyStoppedEarly) {
    const auto& obj = objects_[step.objectIndex];
    std::vector<radio::SearchEntry> list;
    for (size_t k = 0; k < obj.sensors.size(); ++k)
        list.push_back({{obj.sensors[k].serial, obj.sensors[k].password, 0}, readMarks_[k]});
    SensorDownloadEvents events(observer_, step.sensor);
    // The stored stop point of each archive and the sensor's block start convention feed the
    // download.
    const SensorReadingState state = LoadReadingState(options_.home, step.addr.dataCode, step.s);
    const DownloadResult download =
        DownloadArchives(radio_, link_, step.addr, state.archiveSlots, list, events, step.objectId,
                         step.s.serialText, state.blockStart);
    // An early stop is gathered over the object's sensors and only lowers the verdict to
    // incomplete.
    if (download.stoppedEarly) anyStoppedEarly = true;

    showSensorStatus(step, core::TranslateLater("Сохранение данных"));
    observer_.onAliasRestored(step.sensor, step.s.alias);
    StoreSummary summary;
    // Noted before the records are stored: a reading killed before it looks at them for drains
    // leaves them to the next one.
    const auto noteRecords = [&](core::DateTime first, core::DateTime last) {
        if (const core::FileError error = report::NoteRecordsToCheck(
                store::DataPaths{options_.home}, obj.id, {first, last})) {
            const std::string line = core::FileErrorText(error);
            core::AddJournalEntry(core::kJournalError, line, step.objectId);
            drainsProblems_.push_back(line);
        }
    };
    // StoreArchives is handed noteRecords; a failure to note is journaled and shown again by
    // finishReading.
    const int stored =
        StoreArchives(options_.home, step.addr.dataCode, step.s, download, &summary, noteRecords);
    if (summary.fileCreated)
        core::AddJournalEntry(core::kJournalWarning,
                              "Файл датчика не найден: создан новый файл без тарировочной таблицы",
                              step.objectId, step.s.serialText);
    // A stop after storing ends the object's sensor loop; what was stored stays.
    if (link_.stopRequested()) return false;
    if (stored != 0) {
        // One sensor's file is that sensor's trouble: the object's other sensors are still read.
        // The file and what is wrong with it are named, so that it can be put right.
        const std::filesystem::path file = store::SensorFilePath(store::DataPaths{options_.home},
                                                                 step.addr.dataCode, step.s.serial);
        std::string problem = core::FileProblemText(store::SensorFileProblem(file));
        // With no file problem to name, the code returned by StoreArchives is shown.
        if (problem.empty()) problem = core::TranslateFormat("код {}", stored);
        const std::string text =
            core::TranslateFormat("Ошибка сохранения данных: {}: {}", file.string(), problem);
        observer_.onSensorBar(step.sensor, {text, 1, 1, kBarRed});
        core::AddJournalEntry(core::kJournalError, text, step.objectId, step.s.serialText);
        // The sensor is still marked read for the later sensors' downloads; the object ends in an
        // error.
        readMarks_[step.sensor] = true;
        storeFailed_ = true;
        return true;
    }
    readMarks_[step.sensor] = true;
    int storedRows = 0;
    for (const auto& [archive, rows] : summary.stored) {
        observer_.onSensorStored(step.sensor, archive, rows);
        storedRows += rows;
    }
    // storedSpan_ widens over the object's sensors: a span 10:00 to 11:00 and a sensor's 09:30 to
    // 10:30 give 09:30 to 11:00.
    if (storedRows > 0 && summary.firstTime && summary.lastTime) {
        const auto [first, last] =
            storedSpan_.value_or(std::pair{*summary.firstTime, *summary.lastTime});
        storedSpan_ =
            std::pair{std::min(first, *summary.firstTime), std::max(last, *summary.lastTime)};
    }
    // An early stop of the download is shown, and the next sensor is still read.
    showSensorStatus(
        step, download.stoppedEarly ? core::TranslateLater("Данные считаны не полностью") : "OK");
    return true;
}

void ReadingController::showSensorStatus(const SensorStep& step, const std::string& text) {
    observer_.onSensorBar(step.sensor, {core::Translate(text), 1, 1, kBarGreen});
    // The journal gets the untranslated line, the bar the translated one.
    core::AddJournalEntry(core::kJournalOk, text, step.objectId, step.s.serialText);
}

bool ReadingController::readSensor(size_t objectIndex, size_t i, bool& anyStoppedEarly) {
    const auto& obj = objects_[objectIndex];
    const auto& s = obj.sensors[i];
    const auto code = core::IntegerFromText<int>(s.dataCodeText);
    // A data code that is not a number from 0 to 255 fails the object without a sensor error bar.
    if (!code || *code < 0 || *code > 255) {
        setObjectText(objectIndex, core::Translate("Ошибка 16"));
        result_.store(ReadingResult::kFailed);
        return false;
    }
    const SensorStep step{objectIndex,
                          i,
                          s,
                          std::to_string(obj.id),
                          {s.serial, s.password, static_cast<uint8_t>(*code)}};
    // Each step runs only when the one before it succeeded.
    return identifySensor(step) && setClock(step) && downloadAndStore(step, anyStoppedEarly);
}

void ReadingController::readObject(size_t index) {
    const auto& obj = objects_[index];
    // Marks belong to one object and start cleared.
    readMarks_.assign(obj.sensors.size(), false);
    observer_.onReadingStart();
    // Warning lists gather over a whole all-objects reading and are cleared at its first object.
    const bool first = !allObjects_ || index == 0;
    if (first) {
        batteryList_.clear();
        clockList_.clear();
        if (allObjects_) observer_.onAllObjectsWaiting();
    }
    setObjectText(index, core::Translate("Считывание"));

    bool proceed = false;
    search(index, proceed);
    // A failed search has already set the verdict.
    if (!proceed) return;

    bool anyStoppedEarly = false;
    bool allSensors = true;
    // The stored span and the store failure describe this object only.
    storedSpan_.reset();
    storeFailed_ = false;
    for (size_t i = 0; i < obj.sensors.size() && allSensors; ++i)
        allSensors = readSensor(index, i, anyStoppedEarly);
    // What was stored stays stored, whatever happened to the sensors after it.
    announceDrains(index);
    // A failed sensor has already set the verdict; the last data time is left as it was.
    if (!allSensors) return;

    // Only a single-object stop skips the last data time; a stop of all objects updates it and
    // returns below.
    if (result_.load() == ReadingResult::kStoppedOne) return;
    if (const auto t = UpdateLastDataTime(options_.home, obj.id))
        observer_.onLastDataTime(index, *t);
    if (link_.stopRequested()) return;
    // A store failure outranks an early stop.
    if (storeFailed_) {
        setObjectText(index, core::Translate("Ошибка"));
        observer_.onObjectState(index, kObjectError);
        result_.store(ReadingResult::kFailed);
    } else if (anyStoppedEarly) {
        result_.store(ReadingResult::kIncomplete);
        setObjectText(index, core::Translate("Ошибки"));
    } else {
        result_.store(ReadingResult::kAllRead);
        setObjectText(index, core::Translate("Данные считаны"));
    }
}

void ReadingController::announceDrains(size_t index) {
    std::optional<report::StoredSpan> stored;
    // exchange clears storedSpan_, so a span is announced once.
    if (const auto span = std::exchange(storedSpan_, std::nullopt))
        stored = report::StoredSpan{span->first, span->second};
    // Also without records of its own: what an earlier reading noted and never looked at.
    const report::NewDrainsOutcome outcome =
        report::AnnounceNewDrains(store::DataPaths{options_.home}, objects_[index].id, stored);
    if (!outcome.drains.empty()) observer_.onNewDrains(index, outcome.drains);
    if (!outcome.problem.empty()) drainsProblems_.push_back(outcome.problem);
}

// Called after the worker ends: joins it, shows the gathered drain problems, then starts the next
// object or closes the reading.
bool ReadingController::finishReading() {
    if (thread_.joinable()) thread_.join();
    observer_.onSearchAnimation(false);
    // Not only in the journal: drains that may be told again, or not kept, are the user's to know.
    for (const std::string& problem : std::exchange(drainsProblems_, {}))
        host_.showMessage(core::Translate("Внимание"), problem, true);
    const ReadingResult result = result_.load();
    if (result == ReadingResult::kRunning) {
        // The thread ended without a verdict (the user's stop reached it before the stop
        // result was set): count it as a stop.
        result_.store(allObjects_ ? ReadingResult::kStoppedAll : ReadingResult::kStoppedOne);
        // The second call finds a stop verdict and does not recurse again.
        return finishReading();
    }
    host_.clearReports();
    // The reading ends after a single object, after the last object, or on any stop; otherwise the
    // next object starts.
    const bool last = !allObjects_ || current_ + 1 >= objects_.size() ||
                      result == ReadingResult::kStoppedOne || result == ReadingResult::kStoppedAll;
    auto setState = [&](size_t i, uint8_t st) { observer_.onObjectState(i, st); };
    const core::DateTime now = core::Now();
    if (!last) {
        // A failed object is passed over without extending its period or setting its state here.
        if (result == ReadingResult::kAllRead || result == ReadingResult::kIncomplete) {
            host_.extendPeriod(current_, now);
            setState(current_, result == ReadingResult::kAllRead ? kObjectRead : kObjectError);
        }
        ++current_;
        host_.selectReadObject(current_);
        const auto chan = core::IntegerFromText<int>(objects_[current_].chanText);
        if (!chan) {
            host_.showMessage(core::Translate("Ошибка"), core::Translate("Ошибка 1"), true);
            // The reading cannot go on: wrap it up as far as it went.
            result_.store(ReadingResult::kFailed);
        } else {
            radio_.setChannel(static_cast<uint8_t>(*chan - 1));
            observer_.onSearchAnimation(true);
            startObject(current_);
            // true: another object is being read, and finishReading runs again when its thread
            // ends.
            return true;
        }
    }
    switch (result) {
        case ReadingResult::kAllRead:
        case ReadingResult::kIncomplete:
            host_.extendPeriod(current_, now);
            setState(current_, result == ReadingResult::kAllRead ? kObjectRead : kObjectError);
            // An incomplete object is reloaded only in a single-object reading.
            if (result == ReadingResult::kAllRead || !allObjects_) host_.reloadObject(current_);
            break;
        case ReadingResult::kStoppedOne:
        case ReadingResult::kStoppedAll:
            // A stop cancels every object of an all-objects reading, those already read included.
            for (size_t i = 0; i < objects_.size(); ++i) {
                if (!allObjects_ && i != current_) continue;
                setObjectText(i, core::Translate("Отменено"));
                setState(i, kObjectStopped);
            }
            host_.reloadObject(current_);
            break;
        default:
            break;
    }
    // A single-object stop shows no warnings; a failed reading withholds the clock warning but
    // still shows the battery one.
    if (result != ReadingResult::kStoppedOne) {
        if (!clockList_.empty() && result != ReadingResult::kFailed)
            host_.showMessage(core::Translate("Внимание!"), clockWarning(clockList_), false);
        if (!batteryList_.empty())
            host_.showMessage(core::Translate("Внимание!"), batteryWarning(batteryList_), false);
    }
    // The verdict returns to kRunning and the stop flag is cleared for the next reading; the host
    // hears the result last.
    result_.store(ReadingResult::kRunning);
    running_.store(false);
    host_.setReadingMode(false, allObjects_);
    link_.clearStop();
    if (scan_) scan_->resume();
    host_.readingFinished(result);
    // false: the reading is over.
    return false;
}

}  // namespace tv::reading
