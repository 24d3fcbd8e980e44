#include "report/sensor_facts.h"

#include <gtest/gtest.h>

#include "program_folder.h"

namespace tv::report {
namespace {

using test::When;

// The record reads back what was noted, skips what it cannot read, keeps a fact for
// kSensorFactsKeptDays after it and gives those of a period.
TEST(SensorFacts, NotedFactsReadBackByPeriodAndOldOnesGo) {
    const std::vector<SensorFact> facts{
        {1, "100001", SensorFactKind::kLowBattery, When("01.03.2024 08:00")},
        {2, "100002", SensorFactKind::kClockOff, When("02.03.2024 08:00")}};
    const std::string text = SensorFactsText(facts);
    EXPECT_EQ(
        ParseSensorFacts("broken\n1\tx\t100001\tlowBattery\n2\t" +
                         core::DatiText(When("02.03.2024 08:00")) + "\t100002\tsomething\n" + text),
        facts);

    test::ProgramFolder folder;
    const analysis::ReportPeriod march{When("01.03.2024 00:00"), When("08.03.2024 00:00")};
    EXPECT_TRUE(SensorFactsIn(folder.paths, march).empty());
    const SensorFact old{3, "100003", SensorFactKind::kLowBattery, When("01.06.2023 08:00")};
    for (const SensorFact& f : {old, facts[0], facts[1]})
        ASSERT_FALSE(NoteSensorFact(folder.paths, f));
    EXPECT_EQ(SensorFactsIn(folder.paths, march), facts);
    EXPECT_EQ(SensorFactsIn(folder.paths, {When("01.06.2023 00:00"), When("02.06.2023 00:00")}),
              std::vector<SensorFact>{old});
    // A fact more than kSensorFactsKeptDays later lets it go.
    const SensorFact later{1, "100001", SensorFactKind::kClockOff,
                           old.time + kSensorFactsKeptDays + 1};
    ASSERT_FALSE(NoteSensorFact(folder.paths, later));
    EXPECT_TRUE(
        SensorFactsIn(folder.paths, {When("01.06.2023 00:00"), When("02.06.2023 00:00")}).empty());
    EXPECT_EQ(SensorFactsIn(folder.paths, march), facts);
}

}  // namespace
}  // namespace tv::report
