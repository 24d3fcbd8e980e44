// The download's rules on a poor radio link, against the simulated reader's failures that come
// the same in every run: how often an archive status is asked, when an archive waits for the next
// reading, when a block is asked again, when the download gives up and when it stops.
#include "reading/download.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/codepage.h"
#include "core/journal.h"
#include "core/translation.h"
#include "reading/archive_records.h"
#include "reading/schedule.h"
#include "reading/scheduler.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"
#include "support/in_english.h"

namespace tv::reading {
namespace {

constexpr uint32_t kSerial = 700001, kPassword = 5150;
constexpr uint8_t kFuelCode = 15;

core::DateTime At(int day, int hour) {
    return *core::EncodeDateTime({2025, 3, day, hour, 0, 0, 0});
}

// What the download reported while it ran.
struct Events : DownloadEvents {
    std::vector<std::string> started;  // archive labels
    int signals = 0;                   // archive statuses that came
    std::function<void()> onStarted;
    void onArchiveStarted(const std::string& label, int) override {
        started.push_back(label);
        if (onStarted) onStarted();
    }
    void onSignalLevel(uint8_t) override { ++signals; }
    void onBlockProgress(const std::string&, int, int, uint8_t) override {}
};

// One fuel sensor on channel 3 whose three archives hold a day of records; the download
// reads it as at its first reading.
class Download : public ::testing::Test {
  protected:
    void start(const sim::DeviceModes& modes, int silentAfter = -1) {
        sim::Fleet f;
        f.seed = 7;
        f.start = At(1, 0);
        f.device = modes;
        sim::ObjectConfig o;
        o.name = "Тягач";
        o.channel = 3;
        auto s = test::SimSensor(kFuelCode, kSerial, kPassword);
        s.silentAfter = silentAfter;
        o.sensors = {s};
        f.objects = {o};
        link_.closeReaderPort();
        sim_ = std::make_unique<test::SimPort>(f, At(2, 0));
        ASSERT_TRUE(sim_->ready()) << sim_->error();
        ASSERT_TRUE(link_.readReaderInfo(sim_->path()));
        radio_.setChannel(2);
    }
    DownloadResult run() {
        const radio::SensorAddress sensor{kSerial, kPassword, kFuelCode};
        return DownloadArchives(radio_, link_, sensor, {}, {{sensor}}, events_, "1",
                                std::to_string(kSerial));
    }
    // The archive's records as the download delivered them, oldest first.
    static std::vector<std::vector<uint8_t>> records(const ArchiveDownload& dl) {
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < dl.count; ++i)
            out.emplace_back(dl.records.begin() + i * dl.recordSize,
                             dl.records.begin() + (i + 1) * dl.recordSize);
        return out;
    }
    void expectWholeRing(const ArchiveDownload& dl) {
        EXPECT_EQ(records(dl), sim_->reader().ringRecords(kSerial, dl.archive))
            << "archive " << int(dl.archive);
        EXPECT_EQ(dl.unread, 0);
    }
    // Every archive that holds records came whole, each once.
    void expectEveryRing(const DownloadResult& r) {
        std::vector<uint8_t> expected, read;
        for (const uint8_t a : ArchivesOf(kFuelCode))
            if (!sim_->reader().ringRecords(kSerial, a).empty()) expected.push_back(a);
        for (const auto& dl : r.archives) {
            read.push_back(dl.archive);
            expectWholeRing(dl);
        }
        EXPECT_EQ(read, expected);
    }

    std::unique_ptr<test::SimPort> sim_;
    radio::RadioLink link_;
    radio::SensorCommands radio_{link_};
    Events events_;
};

TEST_F(Download, AnArchiveStatusIsAskedSevenTimesAndOneThatCameLateWaitsForTheNextReading) {
    struct Case {
        int unanswered;  // the first status requests of each archive that go unanswered
        bool downloaded;
        int statuses;  // statuses that came
    };
    const Case cases[] = {
        {0, true, 3},
        // The fifth try still reads the archive.
        {4, true, 3},
        // At the sixth try the link is too poor to download over: each archive waits, and the
        // sensor counts as read incompletely.
        {5, false, 3},
        {6, false, 3},
        // Seven failures end the sensor's download: the archives after the first are not asked.
        {7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unanswered);
        sim::DeviceModes modes;
        modes.statusUnanswered = c.unanswered;
        events_ = {};
        start(modes);
        const DownloadResult r = run();
        if (c.downloaded) {
            expectEveryRing(r);
            EXPECT_EQ(events_.started.size(), 3u);
        } else {
            EXPECT_TRUE(r.archives.empty());
            EXPECT_TRUE(events_.started.empty());
        }
        EXPECT_EQ(r.stoppedEarly, !c.downloaded);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(events_.signals, c.statuses);
    }
}

TEST_F(Download, ABlockThatWentUnansweredIsAskedAgainAndNothingIsTakenTwice) {
    for (const int block : {1, 2, 5, 17}) {
        SCOPED_TRACE(block);
        sim::DeviceModes modes;
        modes.blockUnanswered = block;
        start(modes);
        const DownloadResult r = run();
        expectEveryRing(r);
        EXPECT_FALSE(r.stoppedEarly);
    }
}

TEST_F(Download, ASensorThatFallsSilentIsGivenUpAndWhatWasConfirmedIsKept) {
    // The archive status, the request that tells how blocks are counted, sixteen blocks, the
    // status that confirms them, three blocks more: then nothing.
    start({}, 2 + kMaxCheckpointBlocks + 1 + 3);
    const auto ring = sim_->reader().ringRecords(kSerial, 1);
    const DownloadResult r = run();
    EXPECT_TRUE(r.stoppedEarly);
    EXPECT_FALSE(r.stopped);
    ASSERT_EQ(r.archives.size(), 1u);
    const ArchiveDownload& dl = r.archives[0];
    const int perBlock = 120 / dl.recordSize;
    ASSERT_GT(ring.size(), size_t(kMaxCheckpointBlocks + 3) * perBlock);
    // The oldest sixteen blocks came, confirmed; the three after them were never confirmed, and
    // they stay on the sensor with the rest for the next reading.
    ASSERT_EQ(dl.count, kMaxCheckpointBlocks * perBlock);
    EXPECT_EQ(records(dl), std::vector(ring.begin(), ring.begin() + dl.count));
    EXPECT_EQ(dl.unread, ring.size() - static_cast<size_t>(dl.count));
}

TEST_F(Download, AStopEndsTheDownloadAndKeepsTheArchivesDone) {
    start({});
    events_.onStarted = [&] {
        if (events_.started.size() == 2) link_.requestStop();
    };
    const DownloadResult r = run();
    EXPECT_TRUE(r.stopped);
    ASSERT_EQ(r.archives.size(), 1u);
    EXPECT_EQ(r.archives[0].archive, 1);
    expectWholeRing(r.archives[0]);
    link_.clearStop();
}

// In English the reading's messages are English, and so are the lines it adds to the journal (the
// journal's type column keeps its stored names).
TEST_F(Download, EnglishMessagesAndJournal) {
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    test::TempDir dir;
    const auto journal = dir.path() / "Log.log";
    core::ProcessJournal().writePending(journal);  // what earlier tests queued
    std::filesystem::remove(journal);

    start({});
    const DownloadResult r = run();
    expectEveryRing(r);
    EXPECT_EQ(events_.started, (std::vector<std::string>{"Reading: fuel level archive",
                                                         "Reading: driving quality archive",
                                                         "Reading: emergencies archive"}));
    EXPECT_EQ(CountdownText(100.0, 40.2, true), "Reading starts in 59 s");
    EXPECT_EQ(CountdownText(100.0, 40.2, false), "Waiting for the radio reader (59)");
    EXPECT_EQ(NextReadingText({*core::EncodeDateTime({2025, 3, 2, 8, 30, 0, 0}), 0.0}),
              "   Next reading 02.03.2025 08:30:00");

    ASSERT_TRUE(core::ProcessJournal().writePending(journal));
    const std::string lines = core::FromCp1251(test::ReadFileBytes(journal));
    for (const char* entry : {";5;1;700001;Reading: fuel level archive\n",
                              ";5;1;700001;Reading: driving quality archive\n",
                              ";5;1;700001;Reading: emergencies archive\n"})
        EXPECT_NE(lines.find(entry), std::string::npos) << entry << " in\n" << lines;
    EXPECT_EQ(lines.find("Чтение"), std::string::npos) << lines;
}

}  // namespace
}  // namespace tv::reading
