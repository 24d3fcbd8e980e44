// The main window's threads without its widgets: the reader scan finds the simulated reader and
// tells the window through its queue, a reading of all objects runs on its own thread and reports
// there too, and the window shows the stored data afterwards. The test stage under
// ThreadSanitizer runs this as the window runs it.
#include <gtest/gtest.h>

#include "reading/archive_records.h"
#include "reading_fixture.h"
#include "support/scripted_prompt.h"
#include "window/main_window_model.h"
#include "window/queue_thread.h"

namespace tv::test {
namespace {

// A window host that shows no journal and only counts refreshes, so the test can check that the
// model told the window about changes.
struct CountingHost : window::MainWindowHost {
    void showJournal(const window::JournalRequest&) override {}
    void refresh(window::Changes) override { ++refreshes; }
    int refreshes = 0;
};

// Channels come from the running serial: the first bus gets 300100 − 300099 = 1 and sensors 300101
// and 300102. The second bus gets 300102 − 300099 = 3 and sensors 300103 and 300104.
sim::Fleet TwoBuses() {
    sim::Fleet f;
    f.seed = 5;
    f.start = *core::EncodeDateTime({2025, 6, 1, 0, 0, 0, 0});
    uint32_t serial = 300100;
    for (const char* name : {"Автобус 1", "Автобус 2"}) {
        sim::ObjectConfig o;
        o.name = name;
        o.channel = static_cast<uint8_t>(serial - 300099);
        o.sensors = {SimSensor(15, ++serial, 1234), SimSensor(88, ++serial, 4321)};
        f.objects.push_back(o);
    }
    return f;
}

TEST(WindowThreads, TheScanFindsTheReaderAndAReadingOfAllObjectsReportsThroughTheWindow) {
    TempDir home;
    const sim::Fleet fleet = TwoBuses();
    sim::ServerOptions options;
    options.linkPath = (home / "reader").string();
    SimPort sim(fleet, *core::EncodeDateTime({2025, 6, 2, 12, 0, 0, 0}), options);
    ASSERT_TRUE(sim.ready()) << sim.error();
    SetUpProgramFolder(home.path(), fleet);

    ScriptedPrompt prompt;
    CountingHost host;
    // The test thread pumps this queue itself, in the place of the window's own thread. Everything
    // the scan and the reading report runs here.
    window::QueueThread thread;
    const std::string port = options.linkPath;
    {
        window::MainWindowModel model(store::DataPaths{home.path()}, prompt, host, thread,
                                      [port] { return std::vector<std::string>{port}; });
        model.start();
        // The buttons become enabled only once the scan has reported the reader through the queue.
        thread.pumpUntil([&] { return model.reading().readingButtons().allEnabled; });
        EXPECT_NE(model.reading().progress().readerLabel().find("на reader"), std::string::npos)
            << model.reading().progress().readerLabel();

        model.reading().readPressed(true);
        ASSERT_TRUE(model.reading().readingRunning());
        thread.pumpUntil(
            [&] { return !model.reading().readingRunning() && model.reading().readingButtons().allEnabled; });
        // Drains what is still queued after the reading ends, so the object list shows the final
        // statuses.
        thread.runAll();
        ASSERT_EQ(model.objectList().rows().size(), 2u);
        for (const auto& row : model.objectList().rows())
            EXPECT_EQ(row.status, reading::kObjectRead) << row.statusText;
        EXPECT_GT(host.refreshes, 0);
        // The model is shut down and destroyed before the databases are checked below.
        model.shutDown({}, {});
    }
    // Each archive must have stored exactly what its ring holds: the full capacity once wrapped,
    // otherwise `writePos` records.
    for (const auto& o : fleet.objects)
        for (const auto& s : o.sensors)
            for (uint8_t archive : reading::ArchivesOf(s.dataCode)) {
                const auto st = sim.reader().ringStatus(s.serial, archive);
                ASSERT_TRUE(st);
                const size_t held = st->wrapped ? st->capacity : st->writePos;
                // Only used to learn the archive's table name from DecodeRecord. Its values play
                // no other part.
                const uint8_t probe[16] = {0, 0, 1, 1, 25};
                const char* table = reading::DecodeRecord(s.dataCode, archive, probe)->table;
                EXPECT_EQ(StoredRows(home.path(), s.dataCode, s.serial, table).size(), held)
                    << s.serial << " " << table;
            }
    ExpectIntactDatabases(home.path());
}

}  // namespace
}  // namespace tv::test
