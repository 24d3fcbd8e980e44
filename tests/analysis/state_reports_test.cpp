#include "analysis/state_reports.h"

#include <gtest/gtest.h>

#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::Cells;
using test::TimesAt;
using Row = std::vector<std::string>;

ReportTable ThreeColumns() {
    return ReportTable({"Начало", "Конец", "Продолжительность"});
}
ReportTable FourColumns() {
    return ReportTable({"Начало", "Конец", "Продолжительность", "Состояние"});
}

TEST(StateReports, EachKindsBitsGoToTheirOwnTables) {
    using K = core::SensorKind;
    using T = StateTable;
    struct Case {
        K kind;
        std::vector<std::optional<T>> byBit;  // bits 0 to 3
    };
    const Case cases[] = {
        {K::kTilt, {T::kTiltOutput1, T::kTiltOutput2, {}, {}}},
        {K::kExcavator, {T::kTiltOutput1, T::kTiltOutput2, {}, {}}},
        {K::kTemperature, {T::kTemperatureOutput1, T::kTemperatureOutput2, {}, {}}},
        {K::kRotation, {T::kRotationOutput1, T::kRotationOutput2, {}, {}}},
        {K::kEngineHours, {T::kEngineHoursOutput, {}, {}, {}}},
        {K::kDiscreteInput,
         {T::kDiscreteOutput1, T::kDiscreteOutput2, T::kDiscreteInput1, T::kDiscreteInput2}},
        {K::kJammerDetector, {{}, {}, {}, {}}},
        {K::kFuelLevel, {{}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        for (int bit = 0; bit < 4; ++bit)
            EXPECT_EQ(StateTableFor(c.kind, bit), c.byBit[bit]) << bit;
        EXPECT_EQ(StateTableFor(c.kind, 4), std::nullopt);
    }
    EXPECT_EQ(StateTableCaption(T::kEngineHoursOutput), "Состояние выхода");
    EXPECT_EQ(StateTableCaption(T::kRotationOutput2), "Состояние выхода 2");
    EXPECT_EQ(StateTableCaption(T::kDiscreteOutput1), "Состояние выхода 1");
    EXPECT_EQ(StateTableCaption(T::kDiscreteInput2), "Состояние входа 2");
}

TEST(StateReports, ShortDurationText) {
    EXPECT_EQ(ShortDurationText(0), "< 1 мин");
    EXPECT_EQ(ShortDurationText(5), "05 мин");
    EXPECT_EQ(ShortDurationText(61), "1 ч 01 мин");
}

TEST(StateReports, IntervalsOfOneBit) {
    struct Iv {
        double start;
        double end;
        bool on;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> states;
        std::vector<double> minutes;
        int bit;
        std::vector<Iv> expected;
        int64_t on;
        int64_t off;
    };
    const Case cases[] = {
        {"never changes: one interval over the whole series",
         {1, 1, 1},
         {0, 7, 30},
         0,
         {{0, 30, true}},
         30,
         0},
        {"changes at every sample",
         {0, 1, 0, 1},
         {0, 2, 5, 9},
         0,
         {{0, 2, false}, {2, 5, true}, {5, 9, false}, {9, 9, true}},
         3,
         6},
        {"ends on a change at the last sample",
         {0, 0, 1},
         {0, 5, 7},
         0,
         {{0, 7, false}, {7, 7, true}},
         0,
         7},
        {"only the asked bit counts",
         {0b0001, 0b0011, 0b0010, 0b1000},
         {0, 1, 2, 3},
         1,
         {{0, 1, false}, {1, 3, true}, {3, 3, false}},
         2,
         1},
        {"input 2",
         {0b1000, 0b0111, 0b1000},
         {0, 10, 20},
         kInput2Bit,
         {{0, 10, true}, {10, 20, false}, {20, 20, true}},
         10,
         10},
        {"one sample", {4}, {3}, kInput1Bit, {{3, 3, true}}, 0, 0},
        {"a bit outside the byte is never set", {0xFF, 0xFF}, {0, 1}, 9, {{0, 1, false}}, 0, 1},
        {"whole minutes per interval, not of the sum",
         {1, 0, 1},
         {0, 1.5, 3},
         0,
         {{0, 1.5, true}, {1.5, 3, false}, {3, 3, true}},
         1,
         1},
        {"empty", {}, {}, 0, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = FindStateIntervals(c.states, TimesAt(c.minutes), c.bit);
        ASSERT_EQ(got.intervals.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(got.intervals[i].start, At(c.expected[i].start)) << i;
            EXPECT_DOUBLE_EQ(got.intervals[i].end, At(c.expected[i].end)) << i;
            EXPECT_EQ(got.intervals[i].on, c.expected[i].on) << i;
        }
        EXPECT_EQ(got.onMinutes, c.on);
        EXPECT_EQ(got.offMinutes, c.off);
    }
}

TEST(StateReports, StateTableHasSectionSummariesAndRows) {
    auto t = FourColumns();
    const std::vector<uint8_t> states{0, 0, 1, 0, 0};
    ListStateIntervals(t, states, TimesAt({0.5, 10, 20, 90, 95}), kOutput1Bit, "Кузов");
    ASSERT_EQ(t.rowCount(), 7u);
    EXPECT_TRUE(t.row(1).joined);
    EXPECT_EQ(t.row(1).colour, kSandHeader);
    EXPECT_EQ(t.cell(1, 0), "Кузов");
    // Both summary rows carry the green colour without being joined; the first shows the end
    // without seconds.
    EXPECT_EQ(Cells(t, 2),
              (Row{"15.03.2024 00:00:30", "15.03.2024 01:35", "1 ч 10 мин", "Включен"}));
    EXPECT_EQ(Cells(t, 3),
              (Row{"15.03.2024 00:00:30", "15.03.2024 01:35:00", "24 мин", "Выключен"}));
    for (size_t r : {2u, 3u}) {
        EXPECT_FALSE(t.row(r).joined);
        EXPECT_EQ(t.row(r).colour, kGreenHeader);
    }
    EXPECT_EQ(Cells(t, 4),
              (Row{"15.03.2024 00:00:30", "15.03.2024 00:20:00", "19 мин", "Выключен"}));
    EXPECT_EQ(Cells(t, 5),
              (Row{"15.03.2024 00:20:00", "15.03.2024 01:30:00", "1 ч 10 мин", "Включен"}));
    EXPECT_EQ(Cells(t, 6),
              (Row{"15.03.2024 01:30:00", "15.03.2024 01:35:00", "05 мин", "Выключен"}));
    EXPECT_FALSE(t.row(6).colour.has_value());
}

TEST(StateReports, AStateThatNeverChangesShowsUnderAMinuteForTheOtherTotal) {
    auto t = FourColumns();
    ListStateIntervals(t, std::vector<uint8_t>{2, 2}, TimesAt({0, 45}), kOutput2Bit, "Кузов");
    ASSERT_EQ(t.rowCount(), 5u);
    EXPECT_EQ(t.cell(2, 2), "45 мин");
    EXPECT_EQ(t.cell(3, 2), "< 1 мин");
    EXPECT_EQ(Cells(t, 4),
              (Row{"15.03.2024 00:00:00", "15.03.2024 00:45:00", "45 мин", "Включен"}));
}

TEST(StateReports, EmptyStateSeriesSaysNoUnderItsSection) {
    auto t = FourColumns();
    ListStateIntervals(t, {}, {}, kOutput1Bit, "Кузов");
    ASSERT_EQ(t.rowCount(), 3u);
    EXPECT_EQ(t.cell(1, 0), "Кузов");
    EXPECT_EQ(t.cell(2, 0), "Нет");
}

TEST(Jammer, ActivityIntervals) {
    struct Case {
        const char* name;
        std::vector<uint8_t> states;
        std::vector<double> minutes;
        std::vector<Row> rows;  // after the section row
    };
    const Case cases[] = {
        {"two activities, any non-zero state",
         {0, 1, 3, 0, 0, 7, 0},
         {0, 1, 2, 3, 4, 5, 6},
         {{"15.03.2024 00:01:00", "15.03.2024 00:03:00", "02 мин"},
          {"15.03.2024 00:05:00", "15.03.2024 00:06:00", "01 мин"}}},
        {"shorter than a minute",
         {1, 0},
         {0, 0.5},
         {{"15.03.2024 00:00:00", "15.03.2024 00:00:30", "< 1 мин"}}},
        {"still active at the end: up to the last sample",
         {0, 1, 1},
         {0, 10, 75},
         {{"15.03.2024 00:10:00", "15.03.2024 01:15:00", "1 ч 05 мин"}}},
        {"begins at the last sample: no row, and no \"Нет\" either", {0, 0, 1}, {0, 1, 2}, {}},
        {"never active", {0, 0}, {0, 1}, {{"Нет", "", ""}}},
        {"no samples", {}, {}, {{"Нет", "", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = ThreeColumns();
        ListJammerActivity(t, c.states, TimesAt(c.minutes), "Подавитель");
        ASSERT_EQ(t.rowCount(), 2 + c.rows.size());
        EXPECT_EQ(t.cell(1, 0), "Подавитель");
        EXPECT_EQ(t.row(1).colour, kSandHeader);
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Cells(t, 2 + i), c.rows[i]) << i;
    }
}

TEST(Jammer, NoGoesUnderTheQuietDetectorsOwnSection) {
    auto t = ThreeColumns();
    EXPECT_FALSE(ListJammerActivity(t, std::vector<uint8_t>{0, 0}, TimesAt({0, 1}), "Кабина"));
    EXPECT_TRUE(ListJammerActivity(t, std::vector<uint8_t>{1, 0}, TimesAt({0, 2}), "Кузов"));
    EXPECT_FALSE(ListJammerActivity(t, std::vector<uint8_t>{0}, TimesAt({0}), "Прицеп"));
    ASSERT_EQ(t.rowCount(), 7u);
    const std::vector<std::string> firstCells{"Кабина", "Нет", "Кузов", "15.03.2024 00:00:00",
                                              "Прицеп", "Нет"};
    for (size_t r = 1; r < t.rowCount(); ++r) EXPECT_EQ(t.cell(r, 0), firstCells[r - 1]) << r;
    EXPECT_TRUE(t.row(2).joined);
    EXPECT_FALSE(t.row(2).colour.has_value());
}

TEST(Containers, OneRowPerUnloadAndTheCountInTheTitle) {
    ReportTable t({"Время выгрузки"});
    EXPECT_EQ(ListContainerUnloads(t, std::vector<uint8_t>{0, 2, 0, 1}, TimesAt({0, 1, 2, 3}),
                                   "Мусоровоз"),
              2u);
    EXPECT_EQ(ListContainerUnloads(t, std::vector<uint8_t>{0}, TimesAt({0}), "Погрузчик"), 0u);
    ASSERT_EQ(t.rowCount(), 5u);
    EXPECT_EQ(t.cell(1, 0), "Мусоровоз (Всего выгрузок: 2)");
    EXPECT_EQ(t.row(1).colour, kGreenHeader);
    EXPECT_TRUE(t.row(1).joined);
    EXPECT_EQ(t.cell(2, 0), "15.03.2024 00:01:00");
    EXPECT_EQ(t.cell(3, 0), "15.03.2024 00:03:00");
    EXPECT_EQ(t.cell(4, 0), "Погрузчик (Всего выгрузок: 0)");
}

}  // namespace
}  // namespace tv::analysis
