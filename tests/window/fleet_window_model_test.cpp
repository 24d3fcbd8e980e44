/*
 * Tests FleetWindowModel, which builds a fleet summary for a period on a QueueThread and then
 * shows, sorts, exports and prints it. A fixture fills a test program folder with two objects,
 * each with one calibrated tank sensor and short fuel records. Each test calls start, then pumps
 * the queue thread until building() turns false, and only then reads rows or output. The tests
 * cover progress text, which buttons are enabled, row order, the totals row, export and print
 * before and after a build, a stop, and a model destroyed while its build runs.
 */
#include "window/fleet_window_model.h"

#include <gtest/gtest.h>

#include "queue_thread.h"
#include "report/program_folder.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

namespace tv::window {
namespace {

using report::FleetColumn;
using test::When;

// The report period of every build here; its two ends appear in the suggested export and print
// names checked below.
const analysis::ReportPeriod kWeek{When("01.03.2024 00:00"), When("08.03.2024 00:00")};

// Two vehicles with a calibrated tank each: the truck lost 100 litres in ten minutes.
class FleetWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        vehicle(1, "Автобус", 100001, {{"01.03.2024 08:00", 600}, {"01.03.2024 10:00", 590}});
        // The calibration maps raw 1000 to 500 litres, so the raw drop from 796 to 596 between
        // 09:30 and 09:40 is the 100 litres named above.
        vehicle(2, "Бензовоз", 100002,
                {{"01.03.2024 08:00", 800},
                 {"01.03.2024 09:30", 796},
                 {"01.03.2024 09:40", 596},
                 {"01.03.2024 10:00", 596}});
    }

    // Registers one object with its thresholds, one sensor, a report for that sensor and its fuel
    // records. Each pair in levels is a time and a raw level.
    void vehicle(int64_t id, const std::string& name, uint32_t serial,
                 const std::vector<std::pair<const char*, double>>& levels) {
        folder.addObject(id, name);
        folder.setThresholds(id, 15, 15, 50, 0, 1);  // unfiltered levels
        folder.addSensor(id, serial, 14, "Бак", {{0, 0.0}, {1000, 500.0}});
        folder.addReport(id, serial, 2);
        std::vector<std::vector<store::SqlValue>> rows;
        // Each record row holds the time text, the value 15 and the raw level, in the order given.
        for (const auto& [time, raw] : levels) rows.push_back({std::string(time), 15, raw});
        // The records go under the same 14 and serial that the sensor was added with.
        folder.addRecords(14, serial, core::ArchiveTable::kFuelShort, rows);
    }

    // Checks the button states while the build runs, then waits for it to end, so callers see the
    // finished rows.
    void build(FleetWindowModel& model) {
        model.start(kWeek, When("02.03.2024 00:00"), 7);
        EXPECT_TRUE(model.building());
        EXPECT_TRUE(model.stopEnabled());
        EXPECT_FALSE(model.startEnabled());
        // Runs posted work on the queue thread until the model reports that building has ended.
        thread.pumpUntil([&] { return !model.building(); });
    }

    test::ProgramFolder folder;
    QueueThread thread;
};

TEST_F(FleetWindow, BuildsShowsProgressSortsAndNamesTheObjectOfARow) {
    FleetWindowModel model(folder.paths, thread);
    std::vector<std::string> progress;
    // Records the status text at each change notification, so the whole progress sequence can be
    // compared at once.
    model.onChanged = [&] { progress.push_back(model.statusText()); };
    build(model);
    EXPECT_TRUE(model.startEnabled());
    EXPECT_FALSE(model.stopEnabled());
    EXPECT_EQ(model.done(), 2u);
    EXPECT_EQ(model.total(), 2u);
    // The counts start at 0 of 0, advance per object to 2 of 2, and end with the finished summary.
    EXPECT_EQ(progress, (std::vector<std::string>{"Объектов обработано: 0 из 0",
                                                  "Объектов обработано: 1 из 2",
                                                  "Объектов обработано: 2 из 2", "Объектов: 2"}));
    // Drains first.
    ASSERT_EQ(model.rowCount(), 2u);
    EXPECT_EQ(model.rowTexts(0)[0], "Бензовоз");
    EXPECT_EQ(model.objectAt(0), 2);
    // Index 2 equals rowCount(), which is the totals row, so it names no object.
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

// Export and print hand on the rows as the window shows them, in its order, with the totals: the
// same document tankview-cli's export --fleet writes.
TEST_F(FleetWindow, ExportAndPrintHandOnTheShownRowsOnceBuilt) {
    FleetWindowModel model(folder.paths, thread);
    // The single scripted kNo answers the "open folder?" question after the export, which is why
    // openFolder is false below.
    test::ScriptedPrompt prompt({core::PromptAnswer::kNo});
    EXPECT_FALSE(model.outputEnabled());
    EXPECT_EQ(model.startExport(exchange::ExportTarget::kExcel, prompt), std::nullopt);
    EXPECT_EQ(model.startPrint(prompt), std::nullopt);
    // Each recorded line is "caption|text", with a leading '?' for a question. Before a build,
    // neither refusal asks anything.
    EXPECT_EQ(prompt.lines(), (std::vector<std::string>{"Ошибка|Нет данных для экспорта",
                                                        "Внимание|Нет данных для печати"}));
    // Cleared so the later check sees only what the export says.
    prompt.shown.clear();

    build(model);
    ASSERT_TRUE(model.outputEnabled());
    model.sortBy(FleetColumn::kName);
    const auto dialog = model.startExport(exchange::ExportTarget::kCalc, prompt);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "Экспорт отчета");
    // The name is built from the period with unpadded day and hour, for example 01.03.2024 00:00
    // becomes "1-03-2024 0-00".
    EXPECT_EQ(dialog->suggestedName, "Сводка по автопарку 1-03-2024 0-00 - 8-03-2024 0-00");
    EXPECT_EQ(dialog->extension, "ods");
    test::TempDir out;
    const ExportOutcome done =
        model.exportTo(exchange::ExportTarget::kCalc, out / "сводка", prompt);
    EXPECT_EQ(done.file, out / "сводка.ods");
    EXPECT_FALSE(done.openFolder);
    EXPECT_TRUE(std::filesystem::exists(done.file));
    EXPECT_EQ(prompt.lines(),
              (std::vector<std::string>{"?Готово|Экспорт завершён. Открыть папку назначения?"}));

    const auto printed = model.startPrint(prompt);
    ASSERT_TRUE(printed);
    // The print title uses the full date and time form, unlike the file names.
    EXPECT_EQ(printed->name, "Сводка по автопарку: 01.03.2024 00:00:00 - 08.03.2024 00:00:00");
    EXPECT_EQ(printed->pdfName, "Сводка по автопарку 1-03-2024 0-00 - 8-03-2024 0-00.pdf");
    EXPECT_EQ(printed->document.title, printed->name);
    ASSERT_EQ(printed->document.tables.size(), 1u);
    const analysis::ReportTable& table = printed->document.tables[0].table;
    ASSERT_EQ(table.rowCount(), 4u);  // the header, two objects, the totals
    EXPECT_EQ(table.row(0).cells, model.headers());
    // Table row 0 holds the headers, so model row r is table row r + 1.
    for (size_t r = 0; r < model.rowCount(); ++r)
        EXPECT_EQ(table.row(r + 1).cells, model.rowTexts(r));
    EXPECT_EQ(table.row(1).cells[0], "Автобус");  // the shown order, by name
    EXPECT_EQ(table.row(3).cells, model.totalTexts());
}

TEST_F(FleetWindow, AFailedExportIsToldWithTheFileAndAStoppedBuildIsNotOffered) {
    FleetWindowModel model(folder.paths, thread);
    build(model);
    test::ScriptedPrompt prompt;
    test::TempDir out;
    // The folder "нет" is never created, so writing to this path must fail.
    const std::filesystem::path missing = out / "нет" / "сводка.xlsx";
    const ExportOutcome done = model.exportTo(exchange::ExportTarget::kExcel, missing, prompt);
    EXPECT_FALSE(done.openFolder);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].caption, "Ошибка");
    EXPECT_NE(prompt.shown[0].text.find(missing.string()), std::string::npos)
        << prompt.shown[0].text;
    // A failed export does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    // A new build hides the earlier rows from output while it runs.
    model.start(kWeek, When("02.03.2024 00:00"), 7);
    EXPECT_FALSE(model.outputEnabled());
    model.stop();
    thread.pumpUntil([&] { return !model.building(); });
    // After a stop, output is offered only if the build still finished every object.
    EXPECT_EQ(model.outputEnabled(), model.statusText() == "Объектов: 2") << model.statusText();
}

TEST_F(FleetWindow, AStopEndsTheBuildWithTheRowsDone) {
    FleetWindowModel model(folder.paths, thread);
    model.start(kWeek, When("02.03.2024 00:00"), 7);
    // Stops straight after starting, before any work has been pumped.
    model.stop();
    EXPECT_FALSE(model.stopEnabled());
    EXPECT_EQ(model.statusText(), "Остановка…");
    thread.pumpUntil([&] { return !model.building(); });
    // The objects under way when the stop came are finished and shown; none is started after
    // it (a worker that was through before the stop reached it finished the whole fleet).
    EXPECT_TRUE(model.startEnabled());
    const std::string stopped =
        "Остановлено: обработано объектов " + std::to_string(model.rowCount());
    // A worker may finish the whole fleet before the stop reaches it, so both the stopped and the
    // finished status are accepted.
    EXPECT_TRUE(model.statusText() == stopped ||
                (model.rowCount() == 2 && model.statusText() == "Объектов: 2"))
        << model.statusText();
}

TEST_F(FleetWindow, AWindowClosedWhileBuildingWaitsForItsWorker) {
    {
        FleetWindowModel model(folder.paths, thread);
        // Sets a change callback that posted work could still call after the model is gone.
        model.onChanged = [] {};
        model.start(kWeek, When("02.03.2024 00:00"), 7);
    }
    // What the worker posted after the window closed finds no model and does nothing.
    thread.runAll();
}

}  // namespace
}  // namespace tv::window
