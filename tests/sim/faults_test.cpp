// The faults of the link and of the sensors: what the plan decides, and what the program's end of
// the pseudo-terminal then gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "sim/faults.h"
#include "sim/sim_fixture.h"
#include "support/temp_dir.h"

namespace tv::sim::test {
namespace {

using namespace std::chrono_literals;

// Only the fault plan and the link path are set; every other server option keeps its default.
ServerOptions Options(FaultPlan faults, std::string link = {}) {
    ServerOptions o;
    o.faults = faults;
    o.linkPath = std::move(link);
    return o;
}

// The answer frame carries sequence 0x21, which the planning tests pass to CheckChunk. Its 7 data
// bytes make a 12-byte frame. The 180 ms time-out is the base that the late fault adds to.
Exchange IdentityExchange() {
    Exchange ex;
    ex.answer = radio::BuildFrame(0x21, radio::kStatusOk, std::vector<uint8_t>(7, 1));
    ex.command = radio::kCmdReaderIdentity;
    ex.timeoutMs = 180;
    return ex;
}

// Concatenates every write in order, so a split answer can be compared with the whole frame and
// whole runs can be compared however they were cut.
std::vector<uint8_t> Joined(const std::vector<ScheduledWrite>& writes) {
    std::vector<uint8_t> all;
    for (const auto& w : writes) all.insert(all.end(), w.bytes.begin(), w.bytes.end());
    return all;
}

TEST(FaultPlanning, EachFaultShapesTheAnswer) {
    const auto ex = IdentityExchange();
    const auto answer = ex.answer->view();
    struct Case {
        const char* what;
        FaultPlan plan;
        size_t writes;
        radio::ChunkVerdict firstVerdict;
    };
    FaultPlan lost, corrupt, split, wrongSeq, notAnswer;
    // A probability of 1 makes each fault fire on every plan, so each case shows exactly one
    // fault.
    lost.lost = corrupt.corrupt = split.split = wrongSeq.wrongSequence = notAnswer.notAnswer = 1;
    const Case cases[] = {
        {"none", {}, 1, radio::ChunkVerdict::kAnswer},
        {"lost", lost, 0, radio::ChunkVerdict::kAnswer},
        {"corrupted checksum", corrupt, 1, radio::ChunkVerdict::kBadChecksum},
        {"split", split, 2, radio::ChunkVerdict::kIncomplete},
        {"wrong sequence", wrongSeq, 1, radio::ChunkVerdict::kWrongSequence},
        {"status 0x80 first", notAnswer, 2, radio::ChunkVerdict::kNotAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh injector with seed 1 for each case keeps the cases from sharing random state.
        FaultInjector injector(1);
        // With the empty timing option no wire or radio delay is added, which is why the first
        // write is expected at 0 ms.
        const auto writes = injector.plan(ex, 5, c.plan, {});
        ASSERT_EQ(writes.size(), c.writes);
        if (writes.empty()) continue;
        EXPECT_EQ(radio::CheckChunk(writes[0].bytes, 0x21), c.firstVerdict);
        EXPECT_EQ(writes[0].atMs, 0.0);
        if (c.writes == 2) {
            // The second part follows the first by the plan's gap.
            EXPECT_EQ(writes[1].atMs, c.plan.gapMs);
        }
        // The real answer is always the last part written.
        if (c.firstVerdict == radio::ChunkVerdict::kIncomplete) {
            EXPECT_TRUE(std::ranges::equal(Joined(writes), answer));
        } else if (c.firstVerdict == radio::ChunkVerdict::kNotAnswer) {
            EXPECT_TRUE(std::ranges::equal(writes[1].bytes, answer));
        }
    }
    FaultInjector injector(1);
    FaultPlan late;
    late.late = 1;
    late.lateExtraMs = 30;
    const auto writes = injector.plan(ex, 5, late, {});
    ASSERT_EQ(writes.size(), 1u);
    // A late answer is written after the time-out plus the extra delay: 180 + 30 = 210 ms.
    EXPECT_EQ(writes[0].atMs, 180.0 + 30.0);  // after the command's time-out
    EXPECT_TRUE(std::ranges::equal(writes[0].bytes, answer));
}

TEST(FaultPlanning, WireAndRadioTimeAddUp) {
    auto ex = IdentityExchange();
    ex.radioHops = 3;
    FaultInjector injector(1);
    // Worked out: 17 bytes × 10 bits = 170 bits, and 170 / 230400 baud ≈ 0.738 ms. Three hops × 40
    // ms = 120 ms, so the write lands at about 120.738 ms.
    const auto writes = injector.plan(ex, 5, {}, {true, 40});
    ASSERT_EQ(writes.size(), 1u);
    // 5 + 12 bytes of 10 bits at 230400 baud, and three radio exchanges of 40 ms.
    EXPECT_NEAR(writes[0].atMs, 17 * 10 * 1000.0 / 230400 + 120.0, 1e-9);
}

TEST(FaultPlanning, TheSameSeedMakesTheSameFaults) {
    FaultPlan plan;
    // At 0.3 each, every fault kind fires somewhere in 200 plans, and the counts can be compared
    // between runs.
    plan.lost = plan.corrupt = plan.split = plan.late = plan.wrongSequence = plan.notAnswer = 0.3;
    auto run = [&](uint64_t seed) {
        FaultInjector injector(seed);
        std::vector<std::vector<uint8_t>> out;
        for (int i = 0; i < 200; ++i)
            out.push_back(Joined(injector.plan(IdentityExchange(), 5, plan, {})));
        return std::make_pair(out, injector.counts());
    };
    const auto a = run(5), b = run(5), c = run(6);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    EXPECT_NE(a.first, c.first);
    // Nonzero counts show the faults really fired, so the equal outputs are not equal merely for
    // being clean.
    EXPECT_GT(a.second.lost, 0u);
    EXPECT_GT(a.second.split, 0u);
}

// Every write the server makes, as its log reports it.
class WriteLog {
  public:
    ServerOptions options(FaultPlan faults) {
        ServerOptions o;
        o.faults = faults;
        // Keeps only the lines that start with "<- " and strips that prefix. The mutex guards
        // writes_ between this callback and writes().
        o.log = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            if (line.rfind("<- ", 0) == 0) writes_.push_back(line.substr(3));
        };
        return o;
    }
    // Returns a copy taken under the lock, so the caller can inspect it without holding the mutex.
    std::vector<std::string> writes() const {
        std::lock_guard lock(mutex_);
        return writes_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> writes_;
};

TEST(LinkFaults, WhatReachesThePort) {
    struct Case {
        const char* what;
        FaultPlan plan;
        size_t writes;                // writes for one answer
        // For a split answer the port reassembles both writes, so the whole answer is still a
        // valid answer.
        radio::ChunkVerdict verdict;  // of the whole answer as finally assembled
    };
    FaultPlan corrupt, split, late, wrongSeq, notAnswer;
    corrupt.corrupt = split.split = late.late = wrongSeq.wrongSequence = notAnswer.notAnswer = 1;
    late.lateExtraMs = 10;
    const Case cases[] = {
        {"corrupted checksum", corrupt, 1, radio::ChunkVerdict::kBadChecksum},
        {"split in two writes", split, 2, radio::ChunkVerdict::kAnswer},
        {"late", late, 1, radio::ChunkVerdict::kAnswer},
        {"wrong sequence", wrongSeq, 1, radio::ChunkVerdict::kWrongSequence},
        {"status 0x80 before the answer", notAnswer, 2, radio::ChunkVerdict::kNotAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLog log;
        SimOnPty sim(SmallFleet(), At(1, 9), log.options(c.plan));
        ASSERT_TRUE(sim.ready());
        const auto a = sim.port().transact(radio::kCmdReaderIdentity, {});
        EXPECT_EQ(radio::CheckChunk(a, sim.port().lastSequence()), c.verdict);
        // transact returns the 0x80 frame, and the real answer has to be read as a separate frame.
        if (c.verdict == radio::ChunkVerdict::kNotAnswer) {
            // The 0x80 frame is followed by the real answer.
            const auto rest = sim.port().readFrame(3s);
            EXPECT_EQ(radio::CheckChunk(rest, sim.port().lastSequence()),
                      radio::ChunkVerdict::kAnswer);
        }
        ASSERT_TRUE(sim.server().waitPlugged(true, 1s));
        EXPECT_EQ(log.writes().size(), c.writes);
    }
}

TEST(LinkFaults, ALostAnswerNeverComes) {
    FaultPlan lost;
    lost.lost = 1;
    SimOnPty sim(SmallFleet(), At(1, 9), Options(lost));
    ASSERT_TRUE(sim.ready());
    // Nothing arrives within 300 ms. The stats still count one request, showing the request was
    // taken and only the answer was dropped.
    EXPECT_TRUE(sim.port().transact(radio::kCmdReaderIdentity, {}, 300ms).empty());
    EXPECT_EQ(sim.server().stats().faults.lost, 1u);
    EXPECT_EQ(sim.server().stats().requests, 1u);
}

TEST(LinkFaults, NoiseBeforeARequestIsSkipped) {
    SimOnPty sim(SmallFleet(), At(1, 9));
    ASSERT_TRUE(sim.ready());
    // The port must resynchronise past these bytes and answer the request that follows.
    const uint8_t noise[] = {0x00, 0x10, 0x01, 0x7F};  // a start byte with a bad frame after it
    ASSERT_TRUE(sim.port().send(noise));
    const auto a = sim.port().transact(radio::kCmdReaderIdentity, {});
    EXPECT_EQ(radio::CheckChunk(a, sim.port().lastSequence()), radio::ChunkVerdict::kAnswer);
}

TEST(LinkFaults, UnpluggedAfterNFramesAndPluggedBack) {
    tv::test::TempDir dir;
    const auto link = dir / "reader";
    FaultPlan plan;
    // The first two requests are answered; the port hangs up on the third. It comes back after 100
    // ms.
    plan.unplugAfter = 2;
    plan.replugMs = 100;
    SimOnPty sim(SmallFleet(), At(1, 9), Options(plan, link.string()));
    ASSERT_TRUE(sim.ready());
    // Before any unplug, the link points at the server's current slave device.
    const auto firstSlave = std::filesystem::read_symlink(link);
    EXPECT_EQ(firstSlave, sim.server().slavePath());

    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(sim.port().transact(radio::kCmdReaderIdentity, {}).empty());
    // The third request finds the port going away under the program's feet.
    const auto request = radio::BuildFrame(9, radio::kCmdReaderIdentity, {});
    ASSERT_TRUE(sim.port().send(request->view()));
    EXPECT_TRUE(sim.port().hungUp(3s));
    ASSERT_TRUE(sim.server().waitPlugged(true, 3s));
    EXPECT_EQ(sim.server().stats().unplugs, 1);

    // Plugged back: the link leads to the new port, which answers.
    PortClient again(std::filesystem::canonical(link).string());
    ASSERT_TRUE(again.isOpen());
    const auto a = again.transact(radio::kCmdReaderIdentity, {});
    EXPECT_EQ(radio::CheckChunk(a, again.lastSequence()), radio::ChunkVerdict::kAnswer);
}

TEST(LinkFaults, AReaderThatStaysUnpluggedTakesItsLinkAway) {
    tv::test::TempDir dir;
    const auto link = dir / "reader";
    FaultPlan plan;
    // Unplugs before the first answer, and a negative replug time means it never comes back.
    plan.unplugAfter = 0;
    plan.replugMs = -1;
    SimOnPty sim(SmallFleet(), At(1, 9), Options(plan, link.string()));
    ASSERT_TRUE(sim.ready());
    EXPECT_TRUE(sim.port().transact(radio::kCmdReaderIdentity, {}, 300ms).empty());
    ASSERT_TRUE(sim.server().waitPlugged(false, 3s));
    // symlink_status makes a dangling link still count as existing, so this checks that the link
    // itself is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(sim.server().slavePath().empty());
}

class SensorFaults : public testing::Test {
  protected:
    std::vector<uint8_t> relay(SimOnPty& sim, uint32_t serial, uint8_t fn, uint32_t pw,
                               std::vector<uint8_t> args) {
        return sim.port().transact(kChannel, RelayPayload(serial, fn, pw, std::move(args)));
    }
    // Search for one sensor; the reason code, or 0 when it answered.
    uint8_t searchReason(SimOnPty& sim, uint32_t serial, uint32_t pw) {
        // The payload is the channel, a count of 1, the 3-byte serial at 2 and the 4-byte password
        // at 5. An answer longer than 9 bytes lists the entry, and its reason code sits at 8,
        // after the count at 4 and the serial at 5 to 7.
        std::vector<uint8_t> p{kChannel, 1, 0, 0, 0, 0, 0, 0, 0};
        radio::PutU24(&p[2], serial);
        radio::PutU32(&p[5], pw);
        const auto a = sim.port().transact(radio::kCmdSearchList, p);
        return a.size() > 9 ? a[8] : 0;
    }
};

TEST_F(SensorFaults, ASensorThatStopsAnswering) {
    auto fleet = SmallFleet();
    // Searching answers and two archive requests succeed; the third gets no radio answer. A search
    // then reports reason 1, not found.
    fleet.objects[0].sensors[2].silentAfter = 2;
    SimOnPty sim(fleet, At(1, 9));
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(searchReason(sim, kEngine, 6666), 0);
    EXPECT_EQ(relay(sim, kEngine, 0x15, 6666, {1})[3], radio::kStatusOk);
    EXPECT_EQ(relay(sim, kEngine, 0x15, 6666, {1})[3], radio::kStatusOk);
    EXPECT_EQ(relay(sim, kEngine, 0x15, 6666, {1})[3], kStatusNoRadioAnswer);
    EXPECT_EQ(searchReason(sim, kEngine, 6666), 1);
    // And when it is back.
    sim.reader().setSilent(kEngine, false);
    EXPECT_EQ(relay(sim, kEngine, 0x15, 6666, {1})[3], radio::kStatusOk);
}

TEST_F(SensorFaults, WrongPasswordInTheSensor) {
    auto fleet = SmallFleet();
    // The sensor itself holds a different password. A search reports reason 2, and a relay is
    // refused even with the configured password 6666.
    fleet.objects[0].sensors[2].wrongPassword = true;
    SimOnPty sim(fleet, At(1, 9));
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(searchReason(sim, kEngine, 6666), 2);
    EXPECT_EQ(relay(sim, kEngine, 0x04, 6666, {8, 0, 1})[3], kStatusRefused);
}

TEST_F(SensorFaults, AClockThatCannotBeRead) {
    auto fleet = SmallFleet();
    // A probability of 1.0 makes every clock read unreadable. The status stays OK, but the
    // returned fields form no calendar date.
    fleet.objects[0].sensors[2].clockUnreadable = 1.0;
    SimOnPty sim(fleet, At(1, 9));
    ASSERT_TRUE(sim.ready());
    const auto a = relay(sim, kEngine, 0x04, 6666, {8, 0, 1});
    ASSERT_GE(a.size(), 15u);
    EXPECT_EQ(a[3], radio::kStatusOk);
    // The fields are year, month, day, hour, minute and second. Masking with 0x7F drops the top
    // bit of the seconds byte, which carries the never-set flag.
    core::DateTimeFields f{2000 + a[14], a[13], a[12], a[11], a[10], a[9] & 0x7F, 0};
    EXPECT_FALSE(core::EncodeDateTime(f));
    // Setting it still works.
    EXPECT_EQ(relay(sim, kEngine, 0x06, 6666, {8, 0, 1, 0, 0, 9, 1, 3, 24})[8], 1);
}

}  // namespace
}  // namespace tv::sim::test
