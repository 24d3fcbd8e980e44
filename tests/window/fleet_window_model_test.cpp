#include "window/fleet_window_model.h"

#include <gtest/gtest.h>

#include "queue_thread.h"
#include "report/program_folder.h"

namespace tv::window {
namespace {

using report::FleetColumn;
using test::When;

const analysis::ReportPeriod kWeek{When("01.03.2024 00:00"), When("08.03.2024 00:00")};

// Two vehicles with a calibrated tank each: the truck lost 100 litres in ten minutes.
class FleetWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        vehicle(1, "Автобус", 100001, {{"01.03.2024 08:00", 600}, {"01.03.2024 10:00", 590}});
        vehicle(2, "Бензовоз", 100002,
                {{"01.03.2024 08:00", 800}, {"01.03.2024 09:30", 796}, {"01.03.2024 09:40", 596},
                 {"01.03.2024 10:00", 596}});
    }

    void vehicle(int64_t id, const std::string& name, uint32_t serial,
                 const std::vector<std::pair<const char*, double>>& levels) {
        folder.addObject(id, name);
        folder.setThresholds(id, 15, 15, 50, 0, 1);  // unfiltered levels
        folder.addSensor(id, serial, 14, "Бак", {{0, 0.0}, {1000, 500.0}});
        folder.addReport(id, serial, 2);
        std::vector<std::vector<store::SqlValue>> rows;
        for (const auto& [time, raw] : levels) rows.push_back({std::string(time), 15, raw});
        folder.addRecords(14, serial, core::ArchiveTable::kFuelShort, rows);
    }

    void build(FleetWindowModel& model) {
        model.start(kWeek, When("02.03.2024 00:00"), 7);
        EXPECT_TRUE(model.building());
        EXPECT_TRUE(model.stopEnabled());
        EXPECT_FALSE(model.startEnabled());
        thread.pumpUntil([&] { return !model.building(); });
    }

    test::ProgramFolder folder;
    QueueThread thread;
};

TEST_F(FleetWindow, BuildsShowsProgressSortsAndNamesTheObjectOfARow) {
    FleetWindowModel model(folder.paths, thread);
    std::vector<std::string> progress;
    model.onChanged = [&] { progress.push_back(model.statusText()); };
    build(model);
    EXPECT_TRUE(model.startEnabled());
    EXPECT_FALSE(model.stopEnabled());
    EXPECT_EQ(model.done(), 2u);
    EXPECT_EQ(model.total(), 2u);
    EXPECT_EQ(progress, (std::vector<std::string>{"Объектов обработано: 0 из 0",
                                                  "Объектов обработано: 1 из 2",
                                                  "Объектов обработано: 2 из 2", "Объектов: 2"}));
    // Drains first.
    ASSERT_EQ(model.rowCount(), 2u);
    EXPECT_EQ(model.rowTexts(0)[0], "Бензовоз");
    EXPECT_EQ(model.objectAt(0), 2);
    EXPECT_EQ(model.objectAt(2), std::nullopt);  // the totals row
    EXPECT_EQ(model.totalTexts()[0], "Итого: 2");
    EXPECT_EQ(model.headers().size(), report::kFleetColumnCount);

    // By name from A; the same header again turns the order round.
    model.sortBy(FleetColumn::kName);
    EXPECT_FALSE(model.sortDescending());
    EXPECT_EQ(model.rowTexts(0)[0], "Автобус");
    model.sortBy(FleetColumn::kName);
    EXPECT_EQ(model.rowTexts(0)[0], "Бензовоз");
}

TEST_F(FleetWindow, AStopEndsTheBuildWithTheRowsDone) {
    FleetWindowModel model(folder.paths, thread);
    model.start(kWeek, When("02.03.2024 00:00"), 7);
    model.stop();
    EXPECT_FALSE(model.stopEnabled());
    EXPECT_EQ(model.statusText(), "Остановка…");
    thread.pumpUntil([&] { return !model.building(); });
    // The objects under way when the stop came are finished and shown; none is started after
    // it (a worker that was through before the stop reached it finished the whole fleet).
    EXPECT_TRUE(model.startEnabled());
    const std::string stopped =
        "Остановлено: обработано объектов " + std::to_string(model.rowCount());
    EXPECT_TRUE(model.statusText() == stopped ||
                (model.rowCount() == 2 && model.statusText() == "Объектов: 2"))
        << model.statusText();
}

TEST_F(FleetWindow, AWindowClosedWhileBuildingWaitsForItsWorker) {
    {
        FleetWindowModel model(folder.paths, thread);
        model.onChanged = [] {};
        model.start(kWeek, When("02.03.2024 00:00"), 7);
    }
    // What the worker posted after the window closed finds no model and does nothing.
    thread.runAll();
}

}  // namespace
}  // namespace tv::window
