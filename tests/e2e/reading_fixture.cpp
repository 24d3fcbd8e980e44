/*
 * Test helpers for end-to-end reading tests. They build a program folder from a simulated fleet,
 * run a reading controller across objects while recording what it reports, and render stored rows
 * and device records as comparable "Dati|v1|..." text. RunReading loads its objects from the
 * folder, so SetUpProgramFolder must run first. Recorder is both the controller's observer and its
 * host. Its condition variable hands each end of the reading thread to RunReading's loop.
 */
#include "reading_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "reading/archive_records.h"
#include "reading/storage.h"
#include "store/main_db.h"
#include "store/paths.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"

namespace tv::test {

// ASSERT_EQ in a void function returns on the first failure, so the folder may be left half built.
void SetUpProgramFolder(const std::filesystem::path& home, const sim::Fleet& fleet) {
    const store::DataPaths paths{home};
    std::filesystem::create_directories(paths.sensors());
    ASSERT_EQ(store::CreateMainDatabase(paths.mainDatabase()), store::CreateDatabaseResult::kOk);
    store::Connection db;
    ASSERT_EQ(db.open(paths.mainDatabase()), SQLITE_OK);
    // Incremented before each insert, so the first object gets ID 1 and each sensor row's ObjID is
    // its own object's ID.
    int id = 0;
    for (const auto& o : fleet.objects) {
        ++id;
        ASSERT_EQ(db.exec("INSERT INTO Objects (ID, Name, Chan) VALUES (?1, ?2, ?3);", id, o.name,
                          o.channel),
                  SQLITE_OK);
        for (const auto& s : o.sensors) {
            ASSERT_EQ(db.exec("INSERT INTO Sensors (Serial, Type, ObjID, Pswrd, Name) VALUES (?1, "
                              "?2, ?3, ?4, ?5);",
                              int64_t{s.serial}, int{s.dataCode}, id, int64_t{s.password}, s.name),
                      SQLITE_OK);
            // Every sensor gets its own database file, located by data code and serial.
            ASSERT_EQ(
                store::CreateSensorDatabase(store::SensorFilePath(paths, s.dataCode, s.serial),
                                            s.dataCode, s.serial, {}),
                store::SensorFileResult::kOk);
        }
    }
}

void ExpectIntactDatabases(const std::filesystem::path& home) {
    const store::DataPaths paths{home};
    ExpectIntactDatabases(paths.mainDatabase(), paths.sensors());
}

void ExpectIntactDatabases(const std::filesystem::path& mainDatabase,
                           const std::filesystem::path& sensorFolder) {
    // The main database is always checked. SQLite side files (-journal, -wal, -shm) in the sensor
    // folder are skipped because they are not databases on their own.
    std::vector<std::filesystem::path> files{mainDatabase};
    for (const auto& e : std::filesystem::directory_iterator(sensorFolder))
        if (const std::string name = e.path().filename().string();
            e.is_regular_file() && !name.ends_with("-journal") && !name.ends_with("-wal") &&
            !name.ends_with("-shm"))
            files.push_back(e.path());
    for (const auto& f : files) {
        store::Connection db;
        // Streaming the path names the failing file. The assertion stops the check at the first
        // file that cannot be opened.
        ASSERT_EQ(db.open(f, store::OpenMode::kExisting), SQLITE_OK) << f;
        store::Statement check = db.prepare("PRAGMA integrity_check;");
        ASSERT_EQ(check.step(), SQLITE_ROW) << f;
        EXPECT_EQ(check.columnText(0), "ok") << f;
    }
}

namespace {

// Collects everything the controller reports into a ReadingRun. The mutex guards the end flag and
// the text and drain collections that the reading thread fills.
class Recorder : public reading::ReadingObserver, public reading::ReadingHost {
  public:
    explicit Recorder(ReadingRun& run) : run_(run) {}
    void onReadingThreadEnded() override {
        std::lock_guard lock(m_);
        ended_ = true;
        cv_.notify_all();
    }
    void waitEnded() {
        std::unique_lock lock(m_);
        // The flag is cleared after waking, so the next object's end must be signalled anew.
        cv_.wait(lock, [&] { return ended_; });
        ended_ = false;
    }
    void showMessage(const std::string& caption, const std::string& text, bool) override {
        run_.messages.emplace_back(caption, text);
    }
    void selectReadObject(size_t object) override { object_ = object; }
    void onObjectStatusText(size_t, const std::string& text) override {
        std::lock_guard lock(m_);
        run_.objectTexts.push_back(text);
    }
    void onNewDrains(size_t, const std::vector<report::NewDrain>& drains) override {
        std::lock_guard lock(m_);
        run_.newDrains.insert(run_.newDrains.end(), drains.begin(), drains.end());
    }
    void onSensorBar(std::optional<size_t> sensor, const reading::SensorBar& bar) override {
        std::lock_guard lock(m_);
        // The key packs the last selected object with the sensor, e.g. object 2 and sensor 5 give
        // 2005. A bar without a sensor gives 2999.
        run_.sensorTexts[static_cast<uint32_t>(object_ * 1000 + sensor.value_or(999))].push_back(
            bar.text);
    }

  private:
    ReadingRun& run_;
    std::mutex m_;
    std::condition_variable cv_;
    bool ended_ = false;
    size_t object_ = 0;
};

std::string ValueText(const store::Statement& st, int col) {
    // Floats get one decimal, e.g. 3.14159 becomes "3.1", the same formatting RecordRowText uses
    // for doubles, so stored and device rows compare as equal strings.
    if (st.columnType(col) == SQLITE_FLOAT) return fmt::format("{:.1f}", st.columnDouble(col));
    return st.columnText(col);
}

}  // namespace

ReadingRun RunReading(const std::filesystem::path& home, const std::string& port, bool all,
                      size_t selected, int stopAfterMs, int searchTries) {
    ReadingRun run;
    auto objects = reading::LoadReadingObjects(home);
    // If the objects cannot be loaded, the run comes back with started false and no results.
    if (!objects) return run;
    radio::RadioLink link;
    Recorder rec(run);
    reading::ReadingController controller(link, rec, rec);
    reading::ReadingOptions options{home, port, searchTries, {}};
    // The simulated reader answers at once: a lost search answer need not cost 16 seconds.
    options.timeouts.searchMs = 400;
    options.timeouts.sensorMs = 300;
    run.started = controller.startReading(all, *objects, selected, options);
    if (!run.started) return run;
    std::jthread stopper;
    if (stopAfterMs > 0)
        stopper = std::jthread([&controller, stopAfterMs](std::stop_token st) {
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(stopAfterMs);
            while (!st.stop_requested() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!st.stop_requested()) controller.stopReading();
        });
    // One pass per object read: wait for its thread to end, take its result, and continue while
    // finishReading reports that another object was started.
    for (;;) {
        rec.waitEnded();
        run.results.push_back(controller.result());
        if (!controller.finishReading()) break;
    }
    if (stopper.joinable()) {
        // Requested before joining, so a deadline not yet reached never presses stop on a reading
        // that has already ended.
        stopper.request_stop();
        stopper.join();
    }
    return run;
}

std::vector<std::string> StoredRows(const std::filesystem::path& home, uint8_t code,
                                    uint32_t serial, const char* table) {
    std::vector<std::string> rows;
    store::Connection db;
    // A missing sensor file yields an empty list.
    if (db.open(store::SensorFilePath(store::DataPaths{home}, code, serial),
                store::OpenMode::kExisting) != SQLITE_OK)
        return rows;
    // The table name is formatted into the SQL. Ordering by rowid after Dati keeps rows with equal
    // times in insertion order.
    auto st = db.prepare(fmt::format("SELECT * FROM {} ORDER BY Dati, rowid;", table));
    // If preparing failed, for example because the table does not exist, no rows are read.
    while (st && st.step() == SQLITE_ROW) {
        std::string row = st.columnText(0);
        for (int c = 1; c < st.columnCount(); ++c) row += "|" + ValueText(st, c);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string RecordRowText(uint8_t code, uint8_t archive, std::span<const uint8_t> record,
                          reading::DuplicateCounter& dup) {
    auto row = reading::DecodeRecord(code, archive, record);
    // Records that fail to decode or lack a valid time give an empty string, which DeviceRows
    // drops.
    if (!row || !row->validTime) return {};
    // The counter is passed by reference so it can tell apart records that share a time across a
    // whole sequence, by rewriting their seconds.
    if (row->usesDuplicateCounter) row->time.second = dup.next(row->time);
    std::string text = core::DatiText(*core::EncodeDateTime(row->time));
    for (const auto& v : row->values)
        text += "|" + std::visit(
                          [](auto x) {
                              if constexpr (std::is_same_v<decltype(x), double>)
                                  return fmt::format("{:.1f}", x);
                              else
                                  return fmt::format("{}", x);
                          },
                          v);
    return text;
}

std::vector<std::string> DeviceRows(sim::Reader& reader, uint8_t code, uint32_t serial,
                                    uint8_t archive, size_t places) {
    std::vector<std::string> rows;
    reading::DuplicateCounter dup;
    // p runs from places - 1 down to 0, and every record goes through one shared duplicate
    // counter. With places 0 nothing is read.
    for (size_t p = places; p-- > 0;)
        if (auto text = RecordRowText(code, archive, reader.recordBefore(serial, archive, p), dup);
            !text.empty())
            rows.push_back(std::move(text));
    // Sorted as strings, so the result does not depend on the order the records were fetched in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace tv::test
