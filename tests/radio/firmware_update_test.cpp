/*
 * Tests the reader firmware update in three layers: checking a file's bytes, the block-and-page
 * transfer loop run against scripted steps, and full updates against the simulated reader.
 * ExamineFirmware yields the error and the bytes to send; TransferFirmware drives the write,
 * commit and finish steps with a progress callback; UpdateFirmware adds reading the version back
 * and judges the outcome from the old and new versions. StepsOf binds those steps to a
 * SensorCommands and RadioLink on the simulated port. The last tests fix the user-facing texts in
 * Russian and in English.
 */
#include "radio/firmware_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/translation.h"
#include "radio/firmware_format.h"
#include "sim/firmware.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"

namespace tv::radio {
namespace {

using sim::BuildFirmwareFile;

TEST(FirmwareFile, ChecksInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        FirmwareFileError error;
    };
    // A body of the largest size minus the header gives a file of exactly kFirmwareMaxFileSize;
    // the extra byte pushed next makes it one over.
    auto withExtraByte = BuildFirmwareFile(3, 1, kFirmwareMaxFileSize - kFirmwareHeaderSize, 5);
    withExtraByte.push_back(0);
    auto cut = BuildFirmwareFile(3, 1, 5000, 42);
    // Halving the file keeps the header but drops part of the body, so the length check must catch
    // it.
    cut.resize(cut.size() / 2);
    auto crc = BuildFirmwareFile(3, 1, 5000, 42);
    // Flipping one bit of body byte 77 leaves the length right, so only the CRC check can report
    // it.
    crc[kFirmwareHeaderSize + 77] ^= 0x01;
    const Case cases[] = {
        {"good", BuildFirmwareFile(3, 1, 5000, 42), FirmwareFileError::kNone},
        {"exactly the largest size",
         BuildFirmwareFile(3, 1, kFirmwareMaxFileSize - kFirmwareHeaderSize, 5),
         FirmwareFileError::kNone},
        {"one byte too long", withExtraByte, FirmwareFileError::kDamaged},
        {"for another device", BuildFirmwareFile(3, 1, 5000, 42, 4),
         FirmwareFileError::kOtherDevice},
        {"cut short", cut, FirmwareFileError::kDamaged},
        {"body changed", crc, FirmwareFileError::kDamaged},
        {"empty", {}, FirmwareFileError::kDamaged},
        {"header only, partly", {ScrambleFirmwareByte(5), 0, 0}, FirmwareFileError::kDamaged},
    };
    // Each case names itself in the failure message, because several cases expect the same
    // kDamaged error.
    for (const auto& c : cases) {
        const auto f = ExamineFirmware(c.bytes);
        EXPECT_EQ(f.error, c.error) << c.name;
        if (f.error == FirmwareFileError::kNone) {
            EXPECT_EQ(f.versionText(), "3.1");
            // The six extra bytes start at the CRC, which the existing comment on the next check
            // places at file offset 4.
            EXPECT_EQ(f.toSend().size(), f.bodyLength + 6u);
            EXPECT_EQ(f.toSend()[0], c.bytes[4]);  // as stored, from the CRC on
        }
    }
    test::TempDir dir;
    // Only a file that cannot be opened gives kCannotOpen; every byte-level problem above is
    // kDamaged.
    EXPECT_EQ(ReadFirmwareFile(dir / "missing.bin").error, FirmwareFileError::kCannotOpen);
    EXPECT_EQ(FirmwareFileMessage(FirmwareFileError::kCannotOpen), kFirmwareOpenErrorText);
}

// Steps that log what they were asked and fail when told to.
struct ScriptedSteps {
    // Each write is logged as "w<offset>:<size>" and each commit as "c<page>", so the tests can
    // compare whole call sequences as strings.
    std::vector<std::string> log;
    // By default nothing fails; tests replace this predicate to fail chosen steps by their log
    // text.
    std::function<bool(const std::string&)> fails = [](const std::string&) { return false; };
    bool finished = false;
    FirmwareSteps steps() {
        return {[this](uint16_t offset, std::span<const uint8_t> block) {
                    const std::string s =
                        "w" + std::to_string(offset) + ":" + std::to_string(block.size());
                    log.push_back(s);
                    // The logged text is checked after it is pushed, so a failed attempt still
                    // shows in the log and retries can be counted.
                    return !fails(s);
                },
                [this](uint8_t page) {
                    const std::string s = "c" + std::to_string(page);
                    log.push_back(s);
                    return !fails(s);
                },
                [this] {
                    // Finishing never fails here; it only records that the transfer got as far as
                    // the finish step.
                    finished = true;
                    return true;
                },
                [] { return std::string("9.9"); }};
    }
};

// 5006 bytes in 128-byte blocks is 40 blocks, the last holding 14 bytes. With 16 blocks (2048
// bytes) to a page, pages 0 and 1 hold 16 blocks each and page 2 holds 8.
TEST(FirmwareTransfer, BlocksAndPageCommits) {
    ScriptedSteps s;
    std::vector<int> percents;
    ASSERT_TRUE(TransferFirmware(s.steps(), std::vector<uint8_t>(5006, 1),
                                 [&](int p) { percents.push_back(p); }));
    // 40 blocks of 128 bytes; pages committed after the 16th, 32nd and 40th.
    ASSERT_EQ(s.log.size(), 43u);
    EXPECT_EQ(s.log[0], "w0:128");
    // The 16th block sits at offset 15 * 128 = 1920, so offsets count from the start of the page
    // and not from the start of the image.
    EXPECT_EQ(s.log[15], "w1920:128");
    EXPECT_EQ(s.log[16], "c0");
    EXPECT_EQ(s.log[17], "w0:128");
    EXPECT_EQ(s.log[33], "c1");
    // Block 40 is the 8th block of page 2, at 7 * 128 = 896. Its size is still logged as 128, so a
    // short final block goes out at full block size.
    EXPECT_EQ(s.log[41], "w896:128");
    EXPECT_EQ(s.log[42], "c2");
    EXPECT_TRUE(s.finished);
    // Progress has to end at 100 so that callers can tell the transfer finished.
    EXPECT_EQ(percents.back(), 100);
}

// Each case fails either the third write of the page or its commit, so both kinds of step go
// through the same retry limit.
TEST(FirmwareTransfer, FiveFailuresInARowAreRetriedTheSixthAborts) {
    for (const int failures : {5, 6}) {
        for (const std::string step : {"w256:128", "c0"}) {
            ScriptedSteps s;
            int left = failures;
            // The named step fails its first `failures` attempts. With 5 the sixth attempt
            // succeeds; with 6 every attempt fails and the transfer stops before finishing.
            s.fails = [&](const std::string& what) { return what == step && left-- > 0; };
            // One page: each offset is written once when nothing fails.
            const bool done = TransferFirmware(s.steps(), std::vector<uint8_t>(2048, 1));
            EXPECT_EQ(done, failures == 5) << step << " " << failures;
            EXPECT_EQ(s.finished, failures == 5);
            EXPECT_EQ(std::count(s.log.begin(), s.log.end(), step), failures == 5 ? 6 : 6) << step;
        }
    }
}

// Against the simulated reader.
class ReaderFirmware : public ::testing::Test {
  protected:
    // The fleet below sets the reader to 2.4, and the checks on the version that is kept depend on
    // the link reading it at the start.
    void SetUp() override {
        ASSERT_TRUE(sim_.ready()) << sim_.error();
        ASSERT_TRUE(link_.readReaderInfo(sim_.path()));
        ASSERT_EQ(link_.readerVersion(), "2.4");
    }
    static sim::Fleet fleet() {
        sim::Fleet f;
        f.reader.major = 2;
        f.reader.minor = 4;
        return f;
    }
    test::SimPort sim_{fleet(), 45000.0};
    RadioLink link_;
    SensorCommands radio_{link_};
};

TEST_F(ReaderFirmware, GoodFileLoadsAndTheReaderAnswersWithItsVersion) {
    const auto file = ExamineFirmware(BuildFirmwareFile(3, 1, 5000, 42));
    ASSERT_EQ(file.error, FirmwareFileError::kNone);
    // The update counts as done only because the version read back afterwards, 3.1, differs from
    // the "2.4" passed in.
    const FirmwareResult r = UpdateFirmware(StepsOf(radio_, link_, sim_.path()), file, "2.4");
    EXPECT_EQ(r.outcome, FirmwareOutcome::kUpdated);
    EXPECT_EQ(r.version, "3.1");
    EXPECT_EQ(FirmwareResultMessage(r), kFirmwareUpdatedText);
    EXPECT_EQ(sim_.reader().version(), "3.1");
}

TEST_F(ReaderFirmware, ReaderThatStopsAnsweringKeepsItsFirmware) {
    const auto file = ExamineFirmware(BuildFirmwareFile(3, 1, 5000, 42));
    bool silenced = false;
    sim::FaultPlan silent;
    silent.lost = 1.0;
    // The callback silences the port once progress reaches half, so the transfer fails partway
    // with pages already written.
    const FirmwareResult r =
        UpdateFirmware(StepsOf(radio_, link_, sim_.path()), file, "2.4", [&](int percent) {
            if (percent >= 50 && !silenced) {
                sim_.server().setFaults(silent);
                silenced = true;
            }
        });
    EXPECT_EQ(r.outcome, FirmwareOutcome::kTransferFailed);
    EXPECT_EQ(FirmwareResultMessage(r), kFirmwareUpdateErrorText);
    sim_.server().setFaults({});
    // The stored fault plan is cleared first so that the reader can be asked for its version
    // again.
    ASSERT_TRUE(link_.readReaderInfo(sim_.path()));
    EXPECT_EQ(link_.readerVersion(), "2.4");
    EXPECT_EQ(sim_.reader().version(), "2.4");
}

// The simulated reader as the device is: a commit empties its page buffer, so committing a page a
// second time writes an empty page, and it refuses the image that comes of it.
TEST_F(ReaderFirmware, TheReaderEmptiesItsPageOnACommitAndRefusesABrokenImage) {
    // A 1500-byte body plus six bytes is 1506 to send, which fills 12 blocks of one page, the last
    // holding 98 bytes.
    const auto file = ExamineFirmware(BuildFirmwareFile(3, 1, 1500, 7));  // one page
    const auto data = file.toSend();
    for (const bool twice : {true, false}) {
        SCOPED_TRACE(twice ? "committed twice" : "committed once");
        for (size_t at = 0; at < data.size(); at += kFirmwareBlockSize) {
            std::array<uint8_t, kFirmwareBlockSize> block{};
            // Any part of the last block past the data is sent as 0xFF.
            block.fill(0xFF);
            std::copy_n(data.begin() + static_cast<ptrdiff_t>(at),
                        std::min(kFirmwareBlockSize, data.size() - at), block.begin());
            ASSERT_TRUE(radio_.firmwareWriteBlock(static_cast<uint16_t>(at), block));
        }
        ASSERT_TRUE(radio_.firmwareCommitPage(0));
        if (twice) {
            // A second commit writes the page buffer that the first commit emptied, so the image
            // ends up broken.
            ASSERT_TRUE(radio_.firmwareCommitPage(0));
        }
        // The finish step reports the image the reader checked, so only the pass with a single
        // commit succeeds and changes the version.
        EXPECT_EQ(radio_.firmwareFinish(), !twice);
        EXPECT_EQ(sim_.reader().version(), twice ? "2.4" : "3.1");
    }
}

// Answers lost on the way back, as a flaky radio link loses them: a commit whose answer was lost
// was made, and only the page's blocks sent again bring the page back.
TEST(ReaderFirmwareLostAnswers, EveryPageArrivesWholeAndTheNewVersionIsReadBack) {
    for (const uint64_t seed : {2u, 3u}) {
        SCOPED_TRACE(seed);
        sim::Fleet fleet;
        fleet.seed = seed;
        fleet.faults.lost = 0.3;
        test::SimPort sim(fleet, 45000.0);
        ASSERT_TRUE(sim.ready()) << sim.error();
        RadioLink link;
        SensorCommands radio(link);
        // The reader answers at once: a short wait is enough, and the lost answers cost less.
        CommandTimeouts quick;
        // At 100 ms per command, the 30% of answers that are lost cost little waiting.
        quick.firmwareMs = 100;
        radio.setTimeouts(quick);
        ASSERT_TRUE(link.readReaderInfo(sim.path()));
        const std::string before = link.readerVersion();
        const auto file = ExamineFirmware(BuildFirmwareFile(3, 1, 5000, 42));  // three pages
        FirmwareSteps steps = StepsOf(radio, link, sim.path());
        int commitsUnanswered = 0;
        // The wrapper calls a copy of the original commit step, taken in its capture, so it does
        // not call itself.
        steps.commitPage = [&, commit = steps.commitPage](uint8_t page) {
            const bool answered = commit(page);
            commitsUnanswered += answered ? 0 : 1;
            return answered;
        };
        const FirmwareResult r = UpdateFirmware(steps, file, before);
        // Each seed has to lose at least one commit's answer, or the test would never check that
        // the page is resent after a commit whose answer was lost.
        ASSERT_GT(commitsUnanswered, 0) << "the seed lost no commit's answer";
        EXPECT_EQ(r.outcome, FirmwareOutcome::kUpdated) << FirmwareResultMessage(r);
        EXPECT_EQ(sim.reader().version(), "3.1");
    }
}

TEST(ReaderFirmwareRefused, AReaderThatKeepsItsVersionIsAFailureNotASuccess) {
    sim::Fleet fleet;
    // The device takes the transfer but keeps its old image, so the version read back stays the
    // same.
    fleet.device.refuseFirmware = true;
    test::SimPort sim(fleet, 45000.0);
    ASSERT_TRUE(sim.ready()) << sim.error();
    RadioLink link;
    SensorCommands radio(link);
    ASSERT_TRUE(link.readReaderInfo(sim.path()));
    const std::string before = link.readerVersion();
    // Another version is refused.
    const auto other = ExamineFirmware(BuildFirmwareFile(3, 1, 5000, 42));
    const FirmwareResult r = UpdateFirmware(StepsOf(radio, link, sim.path()), other, before);
    EXPECT_EQ(r.outcome, FirmwareOutcome::kRefused);
    EXPECT_EQ(FirmwareResultMessage(r),
              "Ошибка обновления прошивки: радиосчитыватель не принял файл прошивки, его версия "
              "осталась " +
                  before);
    EXPECT_EQ(sim.reader().version(), before);
}

// A file of the version the reader has: whether the reader took it or refused it, it answers
// with that version, so the version proves nothing and no success is claimed either way.
TEST(ReaderFirmwareSameVersion, TheReaderKeptItsVersionIsSaidNotASuccess) {
    for (const bool refuses : {true, false}) {
        SCOPED_TRACE(refuses ? "a reader that refuses the image" : "a reader that takes it");
        sim::Fleet fleet;
        fleet.device.refuseFirmware = refuses;
        test::SimPort sim(fleet, 45000.0);
        ASSERT_TRUE(sim.ready()) << sim.error();
        RadioLink link;
        SensorCommands radio(link);
        ASSERT_TRUE(link.readReaderInfo(sim.path()));
        const std::string before = link.readerVersion();
        // Building the file from the fleet's own reader version makes its version text equal to
        // what the reader reports.
        const auto same =
            ExamineFirmware(BuildFirmwareFile(fleet.reader.major, fleet.reader.minor, 5000, 42));
        ASSERT_EQ(same.versionText(), before);
        const FirmwareResult r = UpdateFirmware(StepsOf(radio, link, sim.path()), same, before);
        EXPECT_EQ(r.outcome, FirmwareOutcome::kSameVersion);
        EXPECT_EQ(r.version, before);
        EXPECT_EQ(FirmwareResultMessage(r),
                  "Радиосчитыватель сохранил версию прошивки " + before +
                      ": у файла прошивки та же версия, поэтому проверить, принял ли "
                      "радиосчитыватель файл, невозможно");
        // FirmwareResultText gives the same text as FirmwareResultMessage while Russian is in use.
        EXPECT_EQ(FirmwareResultText(r), FirmwareResultMessage(r));
    }
}

// What is said of an update comes in the user's language, the version added to the translated
// text.
TEST(ReaderFirmwareTexts, ResultsAreSaidInTheUsersLanguage) {
    // The catalogue list comes from the build definition TANKVIEW_CATALOGUES; switching fails if
    // it cannot be loaded.
    ASSERT_TRUE(core::UseLanguage(core::Language::kEnglish, {TANKVIEW_CATALOGUES}));
    struct Case {
        FirmwareResult result;
        std::string text;
    } cases[] = {
        {{FirmwareOutcome::kRefused, "2.4"},
         "Firmware update error: the radio reader did not accept the firmware file; its version "
         "is still 2.4"},
        {{FirmwareOutcome::kSameVersion, "2.4"},
         "The radio reader kept firmware version 2.4: the file carries the same version, so "
         "whether the reader took the file cannot be checked"},
        {{FirmwareOutcome::kUpdated, "3.1"}, "The firmware was updated successfully"},
    };
    for (const Case& c : cases) EXPECT_EQ(FirmwareResultText(c.result), c.text);
    // Russian is restored with no catalogues, so later tests that compare Russian texts see them
    // unchanged.
    core::UseLanguage(core::Language::kRussian, {});
}

}  // namespace
}  // namespace tv::radio
