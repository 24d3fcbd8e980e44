// The fuel reports against what really happened: a small fleet on a rough road, with thefts right
// after arrival, in the middle of stops, at night and while idling, lives for some days in the
// simulator; a reading stores its records; the report of each vehicle is set against the truth the
// simulator's world kept (never against the program's own arithmetic).
#include <gtest/gtest.h>

#include <fstream>

#include "reading_fixture.h"
#include "report/new_drains.h"
#include "report/report_assembly.h"
#include "support/fuel_truth.h"
#include "ui/demo_folder.h"

namespace tv::test {
namespace {

sim::Fleet TheftFleet() {
    sim::Fleet fleet;
    fleet.seed = 11;
    fleet.historyDays = 6;
    const double tanks[] = {200, 300, 450};
    for (int v = 0; v < 3; ++v) {
        sim::ObjectConfig o;
        o.name = "Машина " + std::to_string(v + 1);
        o.channel = v + 1;
        o.vehicle.tankLiters = tanks[v];
        o.vehicle.driveLitersPerHour = 12 + tanks[v] / 30;
        sim::ApplyRoad(o.vehicle, sim::Road::kRough);
        // The rough road the rules were tuned on; the slow slosh is the validation world's.
        o.vehicle.slowSloshLiters = 0.0;
        o.vehicle.theftChance = 0.12;  // several thefts a day, to have something to find
        sim::SensorConfig s = SimSensor(15, 800101 + static_cast<uint32_t>(v), 1234);
        s.name = "Бак";
        s.intervalMin = 2;
        s.capacity = {{1, 6000}, {2, 6000}, {3, 500}};
        s.calibration = {{0, 0.0}, {4095, tanks[v]}};
        o.sensors.push_back(s);
        fleet.objects.push_back(o);
    }
    return fleet;
}

TEST(FuelTruth, TheReportsListWhatReallyHappenedOnARoughRoad) {
    const sim::Fleet fleet = TheftFleet();
    ASSERT_EQ(sim::ValidateFleet(fleet), "");
    // A fixed "now": the same world every run.
    const core::DateTime now = *core::EncodeDateTime({2026, 6, 10, 0, 0, 0, 0});
    SimPort sim(fleet, now);
    ASSERT_TRUE(sim.ready()) << sim.error();
    TempDir home;
    AddFleetObjects(home.path(), fleet);
    const ReadingRun run = RunReading(home.path(), sim.path(), true, 0);
    ASSERT_EQ(run.results.size(), fleet.objects.size());

    TempDir work;
    {
        std::ofstream out(work / "truth.jsonl");
        sim.reader().writeTruth(out);
    }
    const std::vector<TruthLine> truth = ReadTruth(work / "truth.jsonl");
    ASSERT_FALSE(truth.empty());

    Score score;
    report::ObjectReport r;
    const core::DateTime from = now - fleet.historyDays, to = now;
    for (size_t v = 0; v < fleet.objects.size(); ++v) {
        report::ReportRequest request;
        request.objectId = static_cast<int64_t>(v + 1);
        request.period = {from, to};
        ASSERT_EQ(report::AssembleObjectReport(store::DataPaths{home.path()}, request, r),
                  report::ReportResult::kOk);
        std::vector<TruthLine> own;
        for (const TruthLine& t : truth)
            if (t.serial == fleet.objects[v].sensors[0].serial) own.push_back(t);
        AddVehicle(own, FindingsOf(r, "Бак"), to - from, score);
    }
    std::string notes;
    for (const std::string& n : score.notes) notes += n + "\n";
    SCOPED_TRACE(notes);

    ASSERT_GE(score.bigDrains, 10u) << "the fleet should have been robbed often";
    EXPECT_GE(score.drainShare(), 0.9);
    EXPECT_LE(score.falseDrains, 1u);
    EXPECT_LE(score.medianVolumeError(), 0.05);
    EXPECT_GE(score.refuelShare(), 0.95);
    // The consumption is the fuel burnt, not the thefts: each vehicle within a few percent.
    EXPECT_LE(score.worstConsumption, 0.04);
    // Every fall of a counter is a new trip's interval, stored 0 or not.
    EXPECT_LE(std::abs(score.eventError()), 0.01);
}

// The readings of a week, each of the records that came since the one before: every drain is
// listed by the reading that brought its records, once, and a reading with nothing new lists
// nothing.
TEST(FuelTruth, EachDrainIsListedByOneReadingOnce) {
    const sim::Fleet fleet = TheftFleet();
    const core::DateTime now = *core::EncodeDateTime({2026, 6, 10, 0, 0, 0, 0});
    SimPort sim(fleet, now - 3);
    ASSERT_TRUE(sim.ready()) << sim.error();
    TempDir home;
    AddFleetObjects(home.path(), fleet);
    const ReadingRun first = RunReading(home.path(), sim.path(), true, 0);
    sim.setNow(now);
    const ReadingRun second = RunReading(home.path(), sim.path(), true, 0);
    const ReadingRun third = RunReading(home.path(), sim.path(), true, 0);
    ASSERT_EQ(second.results.size(), fleet.objects.size());

    EXPECT_FALSE(first.newDrains.empty());
    ASSERT_FALSE(second.newDrains.empty());
    EXPECT_TRUE(third.newDrains.empty());
    for (const report::NewDrain& later : second.newDrains) {
        // The second reading's drains are in the records it brought.
        EXPECT_GT(later.end, now - 3 - 1.0 / 24) << report::DrainText(later);
        for (const report::NewDrain& earlier : first.newDrains)
            EXPECT_FALSE(report::SameDrain(earlier, later)) << report::DrainText(later);
    }
    const std::vector<report::NewDrain> record =
        report::LoadAnnouncedDrains(store::DataPaths{home.path()});
    EXPECT_EQ(record.size(), first.newDrains.size() + second.newDrains.size());
}

}  // namespace
}  // namespace tv::test
