#include "analysis/classic_fuel_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::TimesAt;

// Expected event in minutes from the series' origin.
struct Ev {
    double start;
    double end;
    double volume;
};

struct EventCase {
    const char* name;
    std::vector<float> levels;
    std::vector<double> minutes;
    std::vector<Ev> expected;
};

void ExpectEvents(const std::vector<FuelEvent>& got, const EventCase& c) {
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].start, At(c.expected[i].start)) << c.name << " #" << i;
        EXPECT_DOUBLE_EQ(got[i].end, At(c.expected[i].end)) << c.name << " #" << i;
        EXPECT_NEAR(got[i].volume, c.expected[i].volume, 1e-4) << c.name << " #" << i;
    }
}

class RefuelCase : public ::testing::TestWithParam<EventCase> {};

TEST_P(RefuelCase, WithUp15) {
    const auto& c = GetParam();
    ExpectEvents(DetectRefuels(c.levels, TimesAt(c.minutes), 15.0f), c);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefuelCase,
    ::testing::Values(
        EventCase{"one rise", {100, 100, 130, 130}, {0, 1, 2, 3}, {{1, 2, 30}}},
        EventCase{"a rise of exactly Up", {100, 115, 115}, {0, 1, 2}, {}},
        EventCase{"rises split by an equal sample", {100, 110, 110, 120, 120}, {0, 1, 2, 3, 4}, {}},
        EventCase{"rise still going at the end", {100, 100, 130}, {0, 1, 2}, {}},
        // Unlike a drain, a refuelling needs no duration: a rise within one time stamp is closed
        // at the next sample.
        EventCase{"rise without duration is closed", {100, 130, 130}, {0, 0, 1}, {{0, 0, 30}}},
        EventCase{"absent samples are passed over",
                  {-2, 100, -2, 110, 125, -2, 125},
                  {0, 1, 2, 3, 4, 5, 6},
                  {{1, 4, 25}}},
        EventCase{"several samples in one run, two runs",
                  {50, 60, 80, 80, 70, 90, 110, 105},
                  {0, 10, 20, 30, 40, 50, 60, 70},
                  {{0, 20, 30}, {40, 60, 40}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class DrainCase : public ::testing::TestWithParam<EventCase> {};

TEST_P(DrainCase, WithDown15AndRDown50) {
    const auto& c = GetParam();
    ExpectEvents(DetectDrains(c.levels, TimesAt(c.minutes), 15.0f, 50.0f), c);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrainCase,
    ::testing::Values(EventCase{"40 l in 2 hours is consumption",
                                {200, 190, 180, 170, 160, 160},
                                {0, 30, 60, 90, 120, 150},
                                {}},
                      EventCase{"40 l in 30 minutes is a drain",
                                {200, 190, 180, 170, 160, 160},
                                {0, 7.5, 15, 22.5, 30, 37.5},
                                {{0, 30, 40}}},
                      EventCase{"a fall of exactly Down", {100, 85, 85}, {0, 1, 2}, {}},
                      EventCase{"fall still going at the end", {100, 100, 60}, {0, 1, 2}, {}},
                      // The run's first two samples share a time stamp: it is not judged at the
                      // flat sample but goes on, and the later fall belongs to it.
                      EventCase{"run without duration goes on",
                                {100, 80, 80, 60, 60},
                                {0, 0, 0, 10, 20},
                                {{0, 10, 40}}},
                      // Time stamps out of order: an end before the start passes the rate test.
                      EventCase{"end before start", {100, 50, 50}, {10, 5, 20}, {{10, 5, 50}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tv::analysis
