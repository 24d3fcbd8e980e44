// Sensors that keep recording while they are read, over a link with faults: readings repeated
// until one ends "read" store every record the rings hold exactly once, and a reading that left a
// record on the sensor never says it read everything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "reading/archive_records.h"
#include "reading_fixture.h"

namespace tv::test {
namespace {

constexpr uint32_t kFuel = 610001;  // level, driving quality and emergency archives
constexpr uint32_t kMoto = 610002;  // engine hours: the same-minute counter
constexpr uint16_t kCapacity = 100;

enum class Fault { kNone, kLost, kCorrupt, kSplit, kLate };
enum class Ring { kFresh, kParkedAtZero, kWrapped, kWrappedTwice, kReset };

const char* Name(Fault f) {
    static const char* const names[] = {"quiet", "lost", "corrupt", "split", "late"};
    return names[static_cast<int>(f)];
}
const char* Name(Ring r) {
    static const char* const names[] = {"fresh", "parked_at_0", "wrapped", "wrapped_twice",
                                        "reset"};
    return names[static_cast<int>(r)];
}

sim::FaultPlan Plan(Fault f) {
    sim::FaultPlan p;
    switch (f) {
        case Fault::kNone:
            break;
        case Fault::kLost:
            p.lost = 0.08;
            break;
        case Fault::kCorrupt:
            p.corrupt = 0.08;
            break;
        case Fault::kSplit:
            p.split = 0.5;
            p.gapMs = 30;  // longer than a USB adapter's packet pause
            break;
        case Fault::kLate:
            p.late = 0.05;
            break;
    }
    return p;
}

// What happens to the sensors before each reading: records written, or the archives erased.
struct Step {
    int records = 0;
    bool reset = false;
};
std::vector<Step> Steps(Ring r) {
    switch (r) {
        case Ring::kFresh:
            return {{37}, {5}};
        case Ring::kParkedAtZero:  // a position of 0 right after the ring came round, twice
            return {{kCapacity}, {kCapacity}, {0}, {7}};
        case Ring::kWrapped:
            return {{kCapacity + 15}, {60}};
        case Ring::kWrappedTwice:
            return {{10}, {2 * kCapacity + 5}};
        case Ring::kReset:
            return {{30}, {0, true}, {12}};
    }
    return {};
}

// How the sensor answers block requests where devices differ.
enum class Device { kPlain, kWritePosStart, kHeldWritePos, kShortBlocks };

struct Case {
    int recordEvery;
    Fault fault;
    Ring ring;
    Device device = Device::kPlain;
    uint64_t seed = 3;
};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    static const char* const devices[] = {"plain", "writepos", "held", "short"};
    return std::string("every") + std::to_string(info.param.recordEvery) + "_" +
           Name(info.param.fault) + "_" + Name(info.param.ring) + "_" +
           devices[static_cast<int>(info.param.device)] + "_seed" + std::to_string(info.param.seed);
}

std::vector<std::string> WithoutSeconds(std::vector<std::string> rows) {
    for (auto& r : rows)
        if (r.size() >= 19) r.replace(17, 2, "00");
    std::sort(rows.begin(), rows.end());
    return rows;
}

class ExactlyOnce : public testing::TestWithParam<Case> {
  protected:
    struct Archive {
        uint32_t serial;
        uint8_t code;
        uint8_t number;
        const char* table;
    };

    void SetUp() override {
        const Case& c = GetParam();
        fleet_.seed = c.seed;
        fleet_.start = *core::EncodeDateTime({2026, 3, 2, 8, 0, 0, 0});
        fleet_.device.recordEveryFrames = c.recordEvery;
        fleet_.device.blockStart = c.device == Device::kWritePosStart ? sim::BlockStart::kWritePos
                                                                      : sim::BlockStart::kNewest;
        fleet_.device.holdWritePos = c.device == Device::kHeldWritePos;
        fleet_.device.shortBlocks = c.device == Device::kShortBlocks ? 0.2 : 0.0;
        sim::ObjectConfig o;
        o.name = "Самосвал";
        o.channel = 5;
        for (auto [code, serial] : {std::pair<uint8_t, uint32_t>{15, kFuel}, {53, kMoto}}) {
            auto s = SimSensor(code, serial, 4321);
            for (uint8_t a : reading::ArchivesOf(code)) s.capacity[a] = kCapacity;
            o.sensors.push_back(s);
            for (uint8_t a : reading::ArchivesOf(code)) {
                const uint8_t probe[16] = {0, 0, 1, 1, 25};
                archives_.push_back(
                    {serial, code, a, reading::DecodeRecord(code, a, probe)->table});
            }
        }
        fleet_.objects = {o};
        sim::ServerOptions options;
        options.linkPath = (home_ / "reader").string();
        options.faults = Plan(c.fault);
        // No history: the rings hold what each step writes.
        sim_ = std::make_unique<SimPort>(fleet_, fleet_.start, options);
        ASSERT_TRUE(sim_->ready()) << sim_->error();
        SetUpProgramFolder(home_.path(), fleet_);
    }

    std::vector<std::string> held(const Archive& a) {
        std::vector<std::string> rows;
        reading::DuplicateCounter dup;  // its seconds are left out below
        for (const auto& r : sim_->reader().ringRecords(a.serial, a.number))
            if (auto t = RecordRowText(a.code, a.number, r, dup); !t.empty()) rows.push_back(t);
        return WithoutSeconds(rows);
    }
    std::vector<std::string> stored(const Archive& a) {
        return WithoutSeconds(StoredRows(home_.path(), a.code, a.serial, a.table));
    }

    // Reads until a reading says everything was read. Every reading that says so has stored what
    // the rings held when it began, as far as the rings still hold it.
    void readUntilDone() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            std::map<const Archive*, std::vector<std::string>> before;
            for (const auto& a : archives_) before[&a] = held(a);
            const auto run = RunReading(home_.path(), (home_ / "reader").string(), false, 0);
            ASSERT_FALSE(run.results.empty());
            if (run.results.back() != reading::ReadingResult::kAllRead) continue;
            for (const auto& a : archives_) {
                const auto heldRows = held(a);
                const auto storedRows = stored(a);
                const std::multiset<std::string> storedSet(storedRows.begin(), storedRows.end());
                for (const auto& row : before[&a]) {
                    if (std::binary_search(heldRows.begin(), heldRows.end(), row) &&
                        !ambiguous(a, row)) {
                        EXPECT_EQ(storedSet.count(row), 1u)
                            << "left behind or doubled by a reading that said it read all: "
                            << a.serial << " archive " << int(a.number) << " " << row;
                    }
                }
            }
            return;
        }
        FAIL() << "no reading read everything in 20 attempts";
    }

    void check() {
        for (const auto& a : archives_) {
            const auto heldRows = held(a);
            const auto storedRows = stored(a);
            // Nothing doubled: the running clock gives every record of an archive its own minute.
            std::set<std::string> minutes;
            for (const auto& r : storedRows)
                EXPECT_TRUE(ambiguous(a, r) || minutes.insert(r.substr(0, 16)).second)
                    << a.serial << " archive " << int(a.number) << " doubled " << r;
            // Nothing lost: everything the ring holds is stored.
            std::vector<std::string> missing;
            std::set_difference(heldRows.begin(), heldRows.end(), storedRows.begin(),
                                storedRows.end(), std::back_inserter(missing));
            EXPECT_TRUE(missing.empty())
                << a.serial << " archive " << int(a.number) << ": " << missing.size()
                << " records lost, first " << missing.front();
        }
    }

    void runSteps() {
        for (const Step& step : Steps(GetParam().ring)) {
            for (uint32_t serial : {kFuel, kMoto}) {
                if (step.reset) {
                    for (const auto& a : archives_)
                        if (a.serial == serial)
                            for (const auto& r : stored(a)) beforeReset_[&a].insert(r);
                    ASSERT_TRUE(sim_->reader().resetArchives(serial));
                }
                ASSERT_TRUE(sim_->reader().writeRecords(serial, step.records));
            }
            readUntilDone();
            if (HasFatalFailure()) return;
        }
        // The sensors stop recording; one more reading takes what they wrote meanwhile, and then
        // the store holds the rings.
        auto modes = sim_->reader().deviceModes();
        modes.recordEveryFrames = 0;
        sim_->reader().setDeviceModes(modes);
        readUntilDone();
        if (HasFatalFailure()) return;
        check();
    }

    // A sensor erased after the program set its clock back stamps its new records with minutes
    // it had already used: a new record may then look exactly like one stored before the reset,
    // and whether it is a new one cannot be told from the rows.
    bool ambiguous(const Archive& a, const std::string& row) const {
        const auto it = beforeReset_.find(&a);
        return it != beforeReset_.end() && it->second.count(row) > 0;
    }

    TempDir home_;
    std::map<const Archive*, std::set<std::string>> beforeReset_;
    sim::Fleet fleet_;
    std::unique_ptr<SimPort> sim_;
    std::vector<Archive> archives_;
};

TEST_P(ExactlyOnce, EveryRecordOnceWhileTheSensorsKeepRecording) {
    runSteps();
}

// Every fault and every ring state, the recording pace and the device's ways taking turns.
std::vector<Case> Sampled() {
    std::vector<Case> cases;
    const int paces[] = {5, 40, 200};
    int i = 0;
    for (int f = 0; f < 5; ++f)
        for (int r = 0; r < 5; ++r)
            cases.push_back({paces[i % 3], static_cast<Fault>(f), static_cast<Ring>(r),
                             static_cast<Device>(i++ % 4)});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Reading, ExactlyOnce, testing::ValuesIn(Sampled()), CaseName);

// The whole table with several seeds: run by `ctest -L soak`.
class ExactlyOnceSoak : public ExactlyOnce {
    void SetUp() override {
        if (!std::getenv("TANKVIEW_SOAK")) GTEST_SKIP() << "set TANKVIEW_SOAK=1 (ctest -L soak)";
        ExactlyOnce::SetUp();
    }
};
TEST_P(ExactlyOnceSoak, EveryRecordOnceWhileTheSensorsKeepRecording) {
    runSteps();
}
std::vector<Case> Everything() {
    std::vector<Case> cases;
    for (uint64_t seed : {11, 12})
        for (int pace : {5, 40, 200})
            for (int f = 0; f < 5; ++f)
                for (int r = 0; r < 5; ++r)
                    cases.push_back({pace, static_cast<Fault>(f), static_cast<Ring>(r),
                                     static_cast<Device>((f + r + seed) % 4), seed});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Soak, ExactlyOnceSoak, testing::ValuesIn(Everything()), CaseName);

}  // namespace
}  // namespace tv::test
