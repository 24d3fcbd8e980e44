#include "analysis/trips.h"

#include <gtest/gtest.h>

#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::Cells;
using test::Times;
using test::TimesAt;

struct Span {
    double start;  // minutes
    double end;
    uint64_t minutes;
};

struct TripCase {
    const char* name;
    std::vector<uint8_t> movement;
    std::vector<double> minutes;
    std::vector<Span> trips;
    std::vector<Span> stops;
};

void ExpectSpans(const std::vector<TripStop>& got, const std::vector<Span>& want, const char* what,
                 const char* name) {
    ASSERT_EQ(got.size(), want.size()) << name << ": " << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].start, At(want[i].start)) << name << ": " << what << i;
        EXPECT_DOUBLE_EQ(got[i].end, At(want[i].end)) << name << ": " << what << i;
        EXPECT_EQ(got[i].minutes, want[i].minutes) << name << ": " << what << i;
    }
}

std::vector<double> Minutes(size_t n, double step = 1.0) {
    std::vector<double> m(n);
    for (size_t i = 0; i < n; ++i) m[i] = step * static_cast<double>(i);
    return m;
}

std::vector<uint8_t> Repeat(std::initializer_list<std::pair<uint8_t, size_t>> runs) {
    std::vector<uint8_t> v;
    for (const auto& [value, count] : runs) v.insert(v.end(), count, value);
    return v;
}

class FindTripsAndStopsCase : public ::testing::TestWithParam<TripCase> {};

TEST_P(FindTripsAndStopsCase, Cuts) {
    const auto& c = GetParam();
    const auto r = FindTripsAndStops(c.movement, TimesAt(c.minutes));
    ExpectSpans(r.trips, c.trips, "trip ", c.name);
    ExpectSpans(r.stops, c.stops, "stop ", c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTripsAndStopsCase,
    ::testing::Values(
        // Standing at 2 and 3 minutes is within the trip's first 4.8 minutes: ignored; the last
        // sample closes the 5-minute trip.
        TripCase{
            "early stop samples are absorbed", {1, 1, 0, 0, 1, 1}, Minutes(6), {{0, 5, 5}}, {}},
        TripCase{"ten minutes standing, then moving",
                 Repeat({{0, 10}, {1, 10}}),
                 Minutes(20),
                 {{10, 19, 9}},
                 {{0, 10, 10}}},
        TripCase{"a short stop early in a trip",
                 {1, 1, 0, 0, 1, 1, 1, 0, 0, 0},
                 {0, 1, 2, 3, 3.5, 5, 8, 10, 15, 20},
                 {{0, 10, 10}},
                 {{10, 20, 10}}},
        // A moving sample 1.5 minutes into a stop does not end it; the next one, 2 minutes in,
        // does.
        TripCase{"stop shorter than 1.8 minutes goes on",
                 {1, 1, 0, 1, 1, 1, 0},
                 {0, 5, 6, 7.5, 8, 10, 16},
                 {{0, 6, 6}, {8, 16, 8}},
                 {{6, 8, 2}}},
        // Thresholds compare exact minutes, rows show whole minutes rounded down.
        TripCase{"a trip of 4.9 minutes", {1, 0, 0}, {0, 4.9, 6}, {{0, 4.9, 4}}, {}},
        TripCase{"last sample too early closes nothing", {1, 1, 1, 0}, {0, 1, 2, 4}, {}, {}},
        TripCase{"leading and inner absent values",
                 {255, 255, 0, 255, 1, 1, 255},
                 {0, 1, 2, 3, 5, 6, 12},
                 {{5, 12, 7}},
                 {{2, 5, 3}}},
        TripCase{"other non-zero values mean moving",
                 {1, 2, 2, 0, 0},
                 {0, 2, 4, 6, 9},
                 {{0, 6, 6}},
                 {{6, 9, 3}}},
        TripCase{"all absent", {255, 255, 255}, {0, 10, 20}, {}, {}},
        TripCase{"one sample", {1}, {0}, {}, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FindTripsAndStops, TotalsAndLongest) {
    const auto r = FindTripsAndStops(Repeat({{1, 10}, {0, 20}, {1, 70}, {0, 3}}), Times(103));
    ASSERT_TRUE(r.hasMovement);
    EXPECT_EQ(r.totals.trips, 2u);
    EXPECT_EQ(r.totals.stops, 2u);  // the last two minutes standing are a stop of their own
    EXPECT_EQ(r.totals.tripMinutes, 10u + 70u);
    EXPECT_EQ(r.totals.longestTrip, 70u);
    EXPECT_EQ(r.totals.stopMinutes, 20u + 2u);
    EXPECT_EQ(r.totals.longestStop, 20u);
}

// The report tables of a fuel sensor.
struct FuelTables {
    ReportTable trips{{"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"}};
    ReportTable stops{{"Начало", "Конец", "Продолжительность", "Расход", "Средний расход"}};
    ReportTable route{{"Параметр", "Значение"}};
    TripTables refs(std::string title = {}) { return {trips, stops, route, kLitres, title}; }
};

const ReportPeriod kDay{At(0), At(24 * 60 - 1)};

TEST(DetectTripsAndStops, FuelRowsSummariesAndRoute) {
    // Ten minutes of driving using 1 l a minute, then 65 minutes parked with a flat level.
    std::vector<uint8_t> movement = Repeat({{1, 10}, {0, 66}});
    std::vector<float> levels;
    for (int i = 0; i <= 10; ++i) levels.push_back(100.0f - static_cast<float>(i));
    levels.insert(levels.end(), 65, 90.0f);
    FuelTables t;
    const double fuel =
        DetectTripsAndStops(levels, movement, Times(76), FuelSettings{}, kDay, t.refs());
    EXPECT_NEAR(fuel, 10.0, 1e-4);

    ASSERT_EQ(t.trips.rowCount(), 3u);
    EXPECT_EQ(Cells(t.trips, 1),
              (std::vector<std::string>{"Итого с 15.03.2024 00:00:00", "15.03.2024 23:59:00",
                                        "10 мин", "10.0 л", "60.0 л/ч"}));
    EXPECT_EQ(Cells(t.trips, 2),
              (std::vector<std::string>{"15.03.2024 00:00:00", "15.03.2024 00:10:00", "10 мин",
                                        "10.0 л", "60.0 л/ч"}));
    ASSERT_EQ(t.stops.rowCount(), 3u);
    EXPECT_EQ(Cells(t.stops, 2),
              (std::vector<std::string>{"15.03.2024 00:10:00", "15.03.2024 01:15:00", "1 ч 05 мин",
                                        "0.0 л", "0.0 л/ч"}));
    EXPECT_EQ(Cells(t.stops, 1)[2], "1 ч 05 мин");

    ASSERT_EQ(t.route.rowCount(), 7u);
    const std::vector<std::vector<std::string>> route{
        {"Количество поездок", "1"},
        {"Общая продолжительность поездок", "10 мин"},
        {"Максимальная продолжительность поездки", "10 мин"},
        {"Количество стоянок", "1"},
        {"Общая продолжительность стоянок", "1 ч 05 мин"},
        {"Максимальная продолжительность стоянки", "1 ч 05 мин"}};
    for (size_t i = 0; i < route.size(); ++i) EXPECT_EQ(Cells(t.route, i + 1), route[i]);
}

TEST(DetectTripsAndStops, NoTripGivesNothingFoundAndZeroRoute) {
    FuelTables t;
    const double fuel =
        DetectTripsAndStops({}, Repeat({{0, 11}}), Times(11), FuelSettings{}, kDay, t.refs());
    EXPECT_EQ(fuel, 0.0);
    ASSERT_EQ(t.trips.rowCount(), 2u);
    EXPECT_TRUE(t.trips.row(1).joined);
    EXPECT_EQ(t.trips.cell(1, 0), "Нет");
    ASSERT_EQ(t.stops.rowCount(), 3u);
    EXPECT_FALSE(t.stops.row(1).joined);
    EXPECT_EQ(t.stops.cell(1, 2), "10 мин");
    EXPECT_EQ(Cells(t.route, 1), (std::vector<std::string>{"Количество поездок", "0"}));
    EXPECT_EQ(Cells(t.route, 2),
              (std::vector<std::string>{"Общая продолжительность поездок", "00 мин"}));
}

TEST(DetectTripsAndStops, WithoutMovementOnlyTheReservedRows) {
    FuelTables t;
    const double fuel =
        DetectTripsAndStops(std::vector<float>{1, 2, 3}, std::vector<uint8_t>{255, 255, 255},
                            Times(3), FuelSettings{}, kDay, t.refs());
    EXPECT_EQ(fuel, 0.0);
    ASSERT_EQ(t.trips.rowCount(), 2u);
    ASSERT_EQ(t.stops.rowCount(), 2u);
    EXPECT_EQ(t.trips.cell(1, 0), "");
    EXPECT_EQ(t.stops.cell(1, 0), "");
    EXPECT_TRUE(t.route.hasOnlyHeader());
}

TEST(DetectTripsAndStops, SensorWithoutFuelWritesThreeCells) {
    ReportTable trips({"Начало", "Конец", "Продолжительность"});
    ReportTable stops({"Начало", "Конец", "Продолжительность"});
    ReportTable route({"Параметр", "Значение"});
    const double fuel = DetectTripsAndStops({}, Repeat({{1, 10}, {0, 5}}), Times(15),
                                            FuelSettings{}, kDay, {trips, stops, route});
    EXPECT_EQ(fuel, 0.0);
    EXPECT_EQ(Cells(trips, 2),
              (std::vector<std::string>{"15.03.2024 00:00:00", "15.03.2024 00:10:00", "10 мин"}));
}

TEST(DetectTripsAndStops, SecondSensorKeepsTheFirstOnesRowsAndReusesAnEmptyRouteRow) {
    FuelTables t;
    t.route.appendRow();  // an empty row left by an earlier report is taken by the first route row
    DetectTripsAndStops({}, Repeat({{1, 10}, {0, 5}}), Times(15), FuelSettings{}, kDay, t.refs());
    EXPECT_EQ(t.route.rowCount(), 7u);
    EXPECT_EQ(t.route.cell(1, 0), "Количество поездок");
    DetectTripsAndStops({}, Repeat({{0, 5}, {1, 10}, {0, 1}}), Times(16), FuelSettings{}, kDay,
                        t.refs());
    // First sensor: summary + one trip; second: its own summary + one trip.
    ASSERT_EQ(t.trips.rowCount(), 5u);
    EXPECT_EQ(t.trips.cell(1, 2), "10 мин");
    EXPECT_EQ(t.trips.cell(2, 1), "15.03.2024 00:10:00");
    EXPECT_EQ(t.trips.cell(3, 0), "Итого с 15.03.2024 00:00:00");
    EXPECT_EQ(t.trips.cell(3, 2), "10 мин");
    EXPECT_EQ(t.trips.cell(4, 0), "15.03.2024 00:05:00");
    EXPECT_EQ(t.route.rowCount(), 13u);
}

// Blocks of several sensors say whose they are: each is headed with its sensor's name.
TEST(DetectTripsAndStops, EachSensorsBlockIsHeadedWithItsName) {
    FuelTables t;
    DetectTripsAndStops({}, Repeat({{1, 10}, {0, 5}}), Times(15), FuelSettings{}, kDay,
                        t.refs("Бак 1"));
    DetectTripsAndStops({}, Repeat({{0, 5}, {1, 10}, {0, 1}}), Times(16), FuelSettings{}, kDay,
                        t.refs("Бак 2"));
    for (const ReportTable* table : {&t.trips, &t.stops, &t.route}) {
        std::vector<std::string> headings;
        for (size_t r = 1; r < table->rowCount(); ++r)
            if (table->row(r).joined) headings.emplace_back(table->cell(r, 0));
        EXPECT_EQ(headings, (std::vector<std::string>{"Бак 1", "Бак 2"}));
    }
    EXPECT_EQ(t.trips.cell(2, 0), "Итого с 15.03.2024 00:00:00");  // under its heading
    EXPECT_EQ(t.route.cell(2, 0), "Количество поездок");
}

}  // namespace
}  // namespace tv::analysis
