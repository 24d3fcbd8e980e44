/*
 * Tests ReaderScan, which searches ports on its own thread through a RadioLink and reports to a
 * ReaderObserver whether a reader is present. Recorder stores the reports under a mutex and lets a
 * test wait for the n-th one. PtyPeer scripts decide whether the reader answers, and the tests
 * watch peer.requests() to know that the scan has kept running. Further tests check the status and
 * no-access texts in both languages, and that the no-access message is journaled once each time
 * the device is plugged in.
 */
#include "radio/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "core/journal.h"
#include "core/translation.h"
#include "pty_peer.h"

namespace tv::radio {
namespace {

using test::Bytes;
using test::PtyPeer;
using test::Reply;

// Records what the scan reports and lets the test wait for the n-th report.
class Recorder : public ReaderObserver {
  public:
    // Called on the scan's thread; notify_all wakes any waitFor blocked on the condition.
    void onReaderState(bool present, const std::string& text) override {
        std::lock_guard lock(m_);
        events_.emplace_back(present, text);
        cv_.notify_all();
    }
    std::pair<bool, std::string> waitFor(size_t n) {
        std::unique_lock lock(m_);
        // Waits at most 20 seconds. On timeout it returns {false, "(none)"}, so a missing report
        // fails the comparison instead of hanging the test.
        cv_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.size() >= n; });
        return events_.size() >= n ? events_[n - 1] : std::pair<bool, std::string>{false, "(none)"};
    }
    size_t count() {
        std::lock_guard lock(m_);
        return events_.size();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::pair<bool, std::string>> events_;
};

TEST(ReaderScan, StatusText) {
    // Without a catalogue loaded the texts are Russian, and the port is shown without its /dev/
    // prefix.
    EXPECT_EQ(ReaderStatusText(1234, "/dev/ttyUSB0"), "Радиосчитыватель № 1234 на ttyUSB0");
}

// Shown texts follow the language.
TEST(ReaderScan, TextsInEnglish) {
    ASSERT_TRUE(core::UseLanguage(core::Language::kEnglish, {TANKVIEW_CATALOGUES}));
    EXPECT_EQ(ReaderStatusText(1234, "/dev/ttyUSB0"), "Radio reader No. 1234 on ttyUSB0");
    EXPECT_EQ(NoAccessMessage("/dev/ttyUSB1"),
              "No access to port /dev/ttyUSB1: add the user to the group dialout and log in again");
    // Switches back to Russian so that later tests, which expect Russian texts, do not depend on
    // the order tests run in.
    core::UseLanguage(core::Language::kRussian, {});
}

TEST(ReaderScan, FindsLosesAfterTwoMissesAndFindsAgain) {
    std::atomic<int> silent{0};  // identity requests left unanswered
    std::atomic<bool> dropOne{false};
    auto script = [&](const Bytes& r) {
        // exchange returns the old value and clears the flag, so exactly one request goes
        // unanswered.
        if (dropOne.exchange(false)) return Reply{};
        if (silent > 0) {
            --silent;
            return Reply{};
        }
        return test::IdentityReply(r, 777);
    };
    PtyPeer peer(script);
    RadioLink link;
    Recorder rec;
    ReaderScan scan(
        link, rec,
        [&] {
            // The first path does not exist, so the search must get past it and go on to the peer.
            return std::vector<std::string>{"/dev/nothing-here", peer.path()};
        },
        20);
    scan.start();
    auto found = rec.waitFor(1);
    EXPECT_TRUE(found.first);
    EXPECT_EQ(found.second, ReaderStatusText(777, peer.path()));
    EXPECT_TRUE(scan.readerPresent());
    EXPECT_EQ(scan.portName(), peer.path());

    // One miss alone is forgiven: no report.
    dropOne = true;
    while (dropOne) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Three more requests with no new report show that the scan kept polling and forgave the
    // single miss.
    const int before = peer.requests();
    while (peer.requests() < before + 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(rec.count(), 1u);

    // Two misses in a row: lost, then found again by the search.
    silent = 2;
    // Two silent requests in a row produce the lost report; answers then resume, and the third
    // report is the reader found again.
    auto lost = rec.waitFor(2);
    EXPECT_FALSE(lost.first);
    EXPECT_EQ(lost.second, kNoReaderText);
    auto again = rec.waitFor(3);
    EXPECT_TRUE(again.first);
    scan.stop();
}

TEST(ReaderScan, UnpluggedReaderIsDeclaredLost) {
    PtyPeer peer([](const Bytes& r) { return test::IdentityReply(r, 42); });
    RadioLink link;
    Recorder rec;
    ReaderScan scan(
        link, rec, [&] { return std::vector<std::string>{peer.path()}; }, 20);
    scan.start();
    ASSERT_TRUE(rec.waitFor(1).first);
    peer.unplug();
    // The hang-up ends in a lost report, and the scan closes the link.
    EXPECT_FALSE(rec.waitFor(2).first);
    EXPECT_FALSE(scan.readerPresent());
    EXPECT_FALSE(link.isOpen());
    scan.stop();
}

TEST(ReaderScan, PausedScanLeavesTheLinkAlone) {
    PtyPeer peer([](const Bytes& r) { return test::IdentityReply(r, 9); });
    RadioLink link;
    Recorder rec;
    ReaderScan scan(
        link, rec, [&] { return std::vector<std::string>{peer.path()}; }, 10);
    scan.start();
    ASSERT_TRUE(rec.waitFor(1).first);
    // While paused the scan sends nothing, so the request count must stay unchanged for 100 ms.
    scan.pause();
    const int during = peer.requests();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.requests(), during);
    // The paused scan's port is ours to use meanwhile.
    Frame a;
    EXPECT_TRUE(link.readReaderInfo(peer.path()));
    scan.resume();
    while (peer.requests() < during + 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(rec.count(), 1u);
    scan.stop();
}

TEST(ReaderScan, ADeviceClosedToTheUserIsToldOncePerPlugIn) {
    PtyPeer peer([](const Bytes& r) { return test::IdentityReply(r, 5); });
    const std::string closed = "/dev/ttyUSB7";
    const std::string closedText = NoAccessMessage(closed);
    EXPECT_EQ(
        closedText,
        "Нет доступа к порту /dev/ttyUSB7: добавьте пользователя в группу dialout и войдите в "
        "систему заново");
    // Counts the queued journal lines that contain the no-access message after the prefix matched
    // here.
    auto journaled = [&] {
        const auto lines = core::ProcessJournal().queued();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(";1;0;0;" + closedText) != std::string::npos;
        });
    };
    // The journal belongs to the whole process, so counts are taken relative to this starting
    // value.
    const auto journaledBefore = journaled();

    std::mutex m;
    // The first list holds the free ports and the second the denied ones, as SurveySerialPorts
    // returns them.
    PortSurvey machine{{}, {closed}};
    std::atomic<int> surveys{0};
    RadioLink link;
    Recorder rec;
    ReaderScan scan(
        link, rec,
        [&] {
            std::lock_guard lock(m);
            // Each call is one search, so surveys tells the test how many searches have seen the
            // current machine.
            ++surveys;
            return machine;
        },
        10);
    // The machine changes, and the search looks at it a few times more.
    auto change = [&](PortSurvey now, int searches) {
        {
            std::lock_guard lock(m);
            machine = std::move(now);
        }
        const int from = surveys;
        while (surveys < from + searches) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    using Report = std::pair<bool, std::string>;
    scan.start();
    // Five searches see the same denied port but produce one report and one journal line.
    change({{}, {closed}}, 5);
    EXPECT_EQ(rec.waitFor(1), Report(false, closedText));
    EXPECT_EQ(rec.count(), 1u);
    EXPECT_EQ(scan.statusText(), closedText);
    EXPECT_EQ(journaled() - journaledBefore, 1);

    // Unplugged, the label no longer blames the port; plugged in again, it is told again.
    change({{}, {}}, 3);
    EXPECT_EQ(rec.waitFor(2), Report(false, kNoReaderText));
    // The denied port reappears after a search without it, so the message is reported and
    // journaled a second time.
    change({{}, {closed}}, 3);
    EXPECT_EQ(rec.waitFor(3), Report(false, closedText));
    EXPECT_EQ(journaled() - journaledBefore, 2);

    // A reader on another port is found while the closed device stays plugged in.
    change({{peer.path()}, {closed}}, 1);
    EXPECT_EQ(rec.waitFor(4), Report(true, ReaderStatusText(5, peer.path())));
    EXPECT_EQ(rec.count(), 4u);
    EXPECT_EQ(journaled() - journaledBefore, 2);
    scan.stop();
}

}  // namespace
}  // namespace tv::radio
