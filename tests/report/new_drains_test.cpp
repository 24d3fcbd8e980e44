#include "report/new_drains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/journal.h"
#include "program_folder.h"
#include "report/report_rows.h"
#include "support/in_english.h"

namespace tv::report {
namespace {

using core::ArchiveTable;
using test::When;

NewDrain Drain(int64_t object, std::string sensor, const char* start, const char* end,
               double litres = 10, bool dismissed = false) {
    NewDrain d;
    d.objectId = object;
    d.objectName = "Объект " + std::to_string(object);
    d.sensor = std::move(sensor);
    d.serialText = "100001";
    d.start = When(start);
    d.end = When(end);
    d.litres = litres;
    d.dismissed = dismissed;
    return d;
}

TEST(NewDrains, ADrainIsNewUnlessTheSameOneWasAnnounced) {
    const std::vector<NewDrain> announced{Drain(1, "Бак", "01.03.2024 09:30", "01.03.2024 09:40")};
    struct Case {
        const char* what;
        NewDrain found;
        bool fresh;
    };
    const Case cases[] = {
        {"the same times", Drain(1, "Бак", "01.03.2024 09:30", "01.03.2024 09:40"), false},
        // The records of the first reading ended while fuel still went: the next reading
        // brings the rest of it.
        {"grown to a later end", Drain(1, "Бак", "01.03.2024 09:30", "01.03.2024 10:10"), false},
        {"started earlier with more context",
         Drain(1, "Бак", "01.03.2024 09:20", "01.03.2024 09:35"), false},
        {"another sensor", Drain(1, "Бак 2", "01.03.2024 09:30", "01.03.2024 09:40"), true},
        {"another object", Drain(2, "Бак", "01.03.2024 09:30", "01.03.2024 09:40"), true},
        {"later the same day", Drain(1, "Бак", "01.03.2024 09:41", "01.03.2024 09:50"), true},
    };
    for (const Case& c : cases) {
        std::vector<NewDrain> record = announced;
        const std::vector<NewDrain> fresh = TakeNewDrains({c.found}, record);
        EXPECT_EQ(fresh.size(), c.fresh ? 1u : 0u) << c.what;
        EXPECT_EQ(record.size(), c.fresh ? 2u : 1u) << c.what;
    }
}

TEST(NewDrains, TheRecordReadsBackAndSkipsWhatItCannotRead) {
    std::vector<NewDrain> drains{
        Drain(1, "Бак", "01.03.2024 09:30", "01.03.2024 09:40", 30.25),
        Drain(7, "Оба\tбака", "02.03.2024 01:00", "02.03.2024 01:15", 5, true)};
    drains[1].serialText.clear();
    drains[1].objectName = "Автобус\n№7";
    const std::string text = AnnouncedDrainsText(drains);
    const std::vector<NewDrain> back =
        ParseAnnouncedDrains("broken line\n1\tx\ty\t1\t0\t\t\t\n" + text + "\n");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], drains[0]);
    // A tab or a line break in a name would split the line: a space stands for it.
    EXPECT_EQ(back[1].sensor, "Оба бака");
    EXPECT_EQ(back[1].objectName, "Автобус №7");
    EXPECT_TRUE(back[1].dismissed);
    EXPECT_EQ(back[1].serialText, "");
}

// A drain found across missing records keeps its hole in the record and says so wherever it is
// told; a record written before holes were kept reads as drains without one.
TEST(NewDrains, ADrainAcrossMissingRecordsKeepsItsHole) {
    NewDrain across = Drain(1, "Бак", "02.03.2024 01:00", "02.03.2024 05:00", 45);
    across.objectName = "Бензовоз";
    across.holeStart = When("02.03.2024 01:10");
    across.holeEnd = When("02.03.2024 04:50");
    const NewDrain plain = Drain(1, "Бак", "01.03.2024 09:30", "01.03.2024 09:40", 30.25);
    const std::string text = AnnouncedDrainsText({plain, across});
    const std::vector<NewDrain> back = ParseAnnouncedDrains(
        text + "1\t2024-03-02 01:00:00\t2024-03-02 05:00:00\t45\t0\t\tБак\tА\tx\ty\n");
    ASSERT_EQ(back.size(), 2u) << text;
    EXPECT_EQ(back[0], plain);
    EXPECT_FALSE(back[0].acrossHole());
    EXPECT_EQ(back[1], across);
    // The line of a record without holes: the eight fields of the drain alone.
    const std::string oldLine = text.substr(0, text.find('\n'));
    EXPECT_EQ(std::count(oldLine.begin(), oldLine.end(), '\t'), 7);

    EXPECT_EQ(DrainText(across),
              "«Бензовоз», Бак (№100001): слив 45.0 л, 02.03.2024 01:00:00 – 02.03.2024 05:00:00 "
              "(нет данных с 02.03.2024 01:10:00 по 02.03.2024 04:50:00)");
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    EXPECT_EQ(DrainText(across),
              "“Бензовоз”, Бак (No. 100001): drain of 45.0 l, 02.03.2024 01:00:00 – 02.03.2024 "
              "05:00:00 (no data from 02.03.2024 01:10:00 to 02.03.2024 04:50:00)");
}

// The night's drains are read off what the report found, the hole with them.
TEST(NewDrains, TheDrainsOfTheReportCarryTheirHole) {
    ObjectReport report;
    SensorListRow tank;
    tank.name = "Бак";
    tank.serialText = "100001";
    report.sensors.push_back(tank);
    SensorFindings& finding = report.findings.emplace_back();
    finding.name = tank.name;
    finding.serialText = tank.serialText;
    analysis::FuelEvent across{When("02.03.2024 01:00"), When("02.03.2024 05:00"), 45.0};
    across.holeStart = When("02.03.2024 01:10");
    across.holeEnd = When("02.03.2024 04:50");
    finding.fuel.emplace();
    finding.fuel->drains = {{When("01.03.2024 21:00"), When("01.03.2024 21:10"), 20.0}, across};

    const std::vector<NewDrain> found =
        DrainsEndingIn(report, When("01.03.2024 20:00"), When("02.03.2024 06:00"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_FALSE(found[0].acrossHole());
    EXPECT_TRUE(found[1].acrossHole());
    EXPECT_EQ(found[1].serialText, "100001");
    EXPECT_DOUBLE_EQ(found[1].litres, 45.0);
    EXPECT_EQ(core::FormatDateTime(found[1].holeStart), "02.03.2024 01:10:00");
    EXPECT_EQ(core::FormatDateTime(found[1].holeEnd), "02.03.2024 04:50:00");
    // The overview counts it as any other drain.
    const FleetFigures figures = FiguresOf(report);
    EXPECT_EQ(figures.drains, 2u);
    EXPECT_DOUBLE_EQ(figures.drainLitres, 65.0);
}

// The record keeps drains by age, never by count: a big reading's drains all stay, and a drain
// the user has not dismissed stays however old it is; only dismissed ones too old to be found
// again go.
TEST(NewDrains, TheRecordIsBoundedByAgeNotByCount) {
    std::vector<NewDrain> record;
    for (int i = 0; i < 900; ++i)
        record.push_back(Drain(i, "Бак", "01.03.2024 09:30", "01.03.2024 09:40", 1, i % 2 == 0));
    BoundAnnouncedDrains(record, When("02.03.2024 00:00"));
    EXPECT_EQ(record.size(), 900u);

    record = {Drain(1, "Бак", "01.01.2022 09:30", "01.01.2022 09:40", 1, true),
              Drain(2, "Бак", "01.01.2022 09:30", "01.01.2022 09:40", 1, false),
              Drain(3, "Бак", "25.11.2023 09:30", "25.11.2023 09:40", 1, true),
              Drain(4, "Бак", "01.03.2024 09:30", "01.03.2024 09:40", 1, false)};
    BoundAnnouncedDrains(record, When("02.03.2024 00:00"));
    std::vector<int64_t> kept;
    for (const NewDrain& d : record) kept.push_back(d.objectId);
    EXPECT_EQ(kept, (std::vector<int64_t>{2, 3, 4}));
    // A clock far ahead of the records' does not empty the record: ages count to the newest drain.
    BoundAnnouncedDrains(record, When("01.01.2030 00:00"));
    EXPECT_EQ(record.size(), 3u);
}

// A program folder with one vehicle whose tank is read again and again, as readings store its
// records.
class Readings : public ::testing::Test {
  protected:
    static constexpr int kTank = 14;
    static constexpr uint32_t kSerial = 100001;

    void SetUp() override {
        folder.addObject(1, "Бензовоз");
        folder.setThresholds(1, 15, 15, 50, 0, 1);  // unfiltered levels
        folder.addSensor(1, kSerial, kTank, "Бак", {{0, 0.0}, {1000, 500.0}});
        folder.addReport(1, kSerial, 2);
    }

    // A reading that stored these records: its new drains.
    NewDrainsOutcome read(const std::vector<std::pair<const char*, double>>& levels) {
        std::vector<std::vector<store::SqlValue>> rows;
        for (const auto& [time, raw] : levels) rows.push_back({std::string(time), 15, raw});
        folder.addRecords(kTank, kSerial, ArchiveTable::kFuelShort, rows);
        return AnnounceNewDrains(folder.paths, 1, When(levels.front().first),
                                 When(levels.back().first));
    }

    test::ProgramFolder folder;
};

TEST_F(Readings, ADrainIsListedByTheReadingThatBroughtItAndNeverAgain) {
    const size_t journalBefore = core::ProcessJournal().queued().size();
    // A drain of 100 litres in the night.
    const NewDrainsOutcome first = read({{"01.03.2024 20:00", 800},
                                         {"01.03.2024 22:00", 800},
                                         {"02.03.2024 01:00", 800},
                                         {"02.03.2024 01:10", 600},
                                         {"02.03.2024 03:00", 600}});
    EXPECT_EQ(first.result, NewDrainsResult::kOk);
    ASSERT_EQ(first.drains.size(), 1u);
    const NewDrain& drain = first.drains.front();
    EXPECT_EQ(drain.objectName, "Бензовоз");
    EXPECT_EQ(drain.sensor, "Бак");
    EXPECT_EQ(drain.serialText, "100001");
    EXPECT_NEAR(drain.litres, 100.0, 1.0);
    EXPECT_LE(drain.start, When("02.03.2024 01:00"));
    EXPECT_GE(drain.end, When("02.03.2024 01:10"));
    // One journal entry for it, of the object and the sensor.
    const std::vector<std::string> journal = core::ProcessJournal().queued();
    ASSERT_EQ(journal.size(), journalBefore + 1);
    EXPECT_NE(journal.back().find(";1;100001;" + DrainText(drain)), std::string::npos)
        << journal.back();

    // The next reading brings the day: the night's drain is in its report's context, not new.
    const NewDrainsOutcome second =
        read({{"02.03.2024 08:00", 600}, {"02.03.2024 09:00", 596}, {"02.03.2024 10:00", 592}});
    EXPECT_EQ(second.result, NewDrainsResult::kOk);
    EXPECT_TRUE(second.drains.empty());
    EXPECT_EQ(core::ProcessJournal().queued().size(), journalBefore + 1);

    // The sensor's ring was found reset and everything came again: nothing new either.
    EXPECT_TRUE(
        AnnounceNewDrains(folder.paths, 1, When("01.03.2024 20:00"), When("02.03.2024 10:00"))
            .drains.empty());

    // The next night's drain is new, and only it.
    const NewDrainsOutcome third = read({{"02.03.2024 20:00", 592},
                                         {"03.03.2024 02:00", 592},
                                         {"03.03.2024 02:10", 392},
                                         {"03.03.2024 04:00", 392}});
    ASSERT_EQ(third.drains.size(), 1u);
    EXPECT_GT(third.drains.front().start, When("02.03.2024 20:00"));

    // Both wait for the user in the record until dismissed.
    EXPECT_EQ(PendingDrains(folder.paths).size(), 2u);
    EXPECT_FALSE(DismissDrains(folder.paths));
    EXPECT_TRUE(PendingDrains(folder.paths).empty());
    EXPECT_EQ(LoadAnnouncedDrains(folder.paths).size(), 2u);
}

TEST_F(Readings, ARecordThatCannotBeUsedIsToldAndTheDrainsStillListed) {
    // A folder where the record should be: it can be neither read nor replaced.
    std::filesystem::create_directories(AnnouncedDrainsPath(folder.paths) / "x");
    const NewDrainsOutcome outcome = read({{"01.03.2024 20:00", 800},
                                           {"02.03.2024 01:00", 800},
                                           {"02.03.2024 01:10", 600},
                                           {"02.03.2024 03:00", 600}});
    EXPECT_EQ(outcome.result, NewDrainsResult::kRecordFailed);
    EXPECT_EQ(outcome.drains.size(), 1u);
    // Said to the reading (its output, the window), not only to the journal.
    EXPECT_NE(outcome.problem.find(AnnouncedDrainsPath(folder.paths).string()), std::string::npos)
        << outcome.problem;
    const std::vector<std::string> journal = core::ProcessJournal().queued();
    EXPECT_NE(journal.back().find("Не удалось прочитать список найденных сливов"),
              std::string::npos)
        << journal.back();
    EXPECT_TRUE(std::filesystem::is_directory(AnnouncedDrainsPath(folder.paths) / "x"));
}

// A reading killed after it stored an object's records and before it looked at them for drains:
// the span noted before the store brings them to the next reading, which stores nothing newer
// of that night, and the note goes once they are told.
TEST_F(Readings, RecordsAKilledReadingNeverLookedAtAreLookedAtByTheNext) {
    ASSERT_FALSE(
        NoteRecordsToCheck(folder.paths, 1, {When("01.03.2024 20:00"), When("02.03.2024 03:00")}));
    folder.addRecords(kTank, kSerial, ArchiveTable::kFuelShort,
                      {{std::string("01.03.2024 20:00"), 15, 800},
                       {std::string("02.03.2024 01:00"), 15, 800},
                       {std::string("02.03.2024 01:10"), 15, 600},
                       {std::string("02.03.2024 03:00"), 15, 600}});
    // ... killed here. The next reading finds nothing new on the sensor.
    EXPECT_TRUE(RecordsToCheck(folder.paths, 1).has_value());
    const NewDrainsOutcome next = AnnounceNewDrains(folder.paths, 1, std::nullopt);
    EXPECT_EQ(next.result, NewDrainsResult::kOk);
    ASSERT_EQ(next.drains.size(), 1u);
    EXPECT_NEAR(next.drains.front().litres, 100.0, 1.0);
    EXPECT_FALSE(RecordsToCheck(folder.paths, 1).has_value());
    EXPECT_FALSE(std::filesystem::exists(DrainsToCheckPath(folder.paths)));
    // Told once: the reading after finds it announced.
    EXPECT_TRUE(read({{"02.03.2024 08:00", 600}}).drains.empty());

    // Notes of two readings of the same object add up; another object's note is its own.
    ASSERT_FALSE(
        NoteRecordsToCheck(folder.paths, 1, {When("03.03.2024 01:00"), When("03.03.2024 02:00")}));
    ASSERT_FALSE(
        NoteRecordsToCheck(folder.paths, 1, {When("02.03.2024 23:00"), When("03.03.2024 01:30")}));
    ASSERT_FALSE(
        NoteRecordsToCheck(folder.paths, 2, {When("05.03.2024 01:00"), When("05.03.2024 02:00")}));
    EXPECT_EQ(RecordsToCheck(folder.paths, 1),
              (StoredSpan{When("02.03.2024 23:00"), When("03.03.2024 02:00")}));
    EXPECT_EQ(RecordsToCheck(folder.paths, 2),
              (StoredSpan{When("05.03.2024 01:00"), When("05.03.2024 02:00")}));
}

// A record too large to be one of ours is neither taken for an empty one in silence nor written
// over: the reading says so, and the drains are told (perhaps again) rather than lost.
TEST_F(Readings, ARecordThatCannotBeReadIsSaidAndKept) {
    const std::filesystem::path record = AnnouncedDrainsPath(folder.paths);
    std::ofstream(record, std::ios::binary)
        << "1\t2024-03-02 01:00:00\t2024-03-02 01:10:00\t100.000\t0\t100001\tБак\tБензовоз\n";
    std::filesystem::resize_file(record, uintmax_t{100} << 20);
    const NewDrainsOutcome outcome = read({{"01.03.2024 20:00", 800},
                                           {"02.03.2024 01:00", 800},
                                           {"02.03.2024 01:10", 600},
                                           {"02.03.2024 03:00", 600}});
    EXPECT_EQ(outcome.result, NewDrainsResult::kRecordFailed);
    EXPECT_EQ(outcome.drains.size(), 1u);
    EXPECT_NE(outcome.problem.find("файл слишком велик"), std::string::npos) << outcome.problem;
    EXPECT_NE(outcome.problem.find(record.string()), std::string::npos) << outcome.problem;
    EXPECT_EQ(std::filesystem::file_size(record), uintmax_t{100} << 20);
}

TEST_F(Readings, AReportThatCannotBeBuiltAnnouncesNothing) {
    std::ofstream(folder.sensorFile(kTank, kSerial), std::ios::binary | std::ios::trunc)
        << std::string(4096, 'x');
    const NewDrainsOutcome outcome =
        AnnounceNewDrains(folder.paths, 1, When("01.03.2024 20:00"), When("02.03.2024 03:00"));
    EXPECT_EQ(outcome.result, NewDrainsResult::kReportFailed);
    EXPECT_TRUE(outcome.drains.empty());
    EXPECT_FALSE(std::filesystem::exists(AnnouncedDrainsPath(folder.paths)));
}

}  // namespace
}  // namespace tv::report
