// The stretches a sensor recorded nothing: measured against its own pace, so that a sensor
// recording every ten minutes has no holes between its records.
#include "analysis/record_holes.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/series.h"

namespace tv::analysis {
namespace {

using test::At;
using test::Times;
using test::TimesAt;

// Records every `step` minutes from 0 to `until`, none from `holeFrom` to `holeTo`.
std::vector<core::DateTime> WithHole(double step, double until, double holeFrom, double holeTo) {
    std::vector<double> minutes;
    for (double m = 0; m <= until; m += step)
        if (m <= holeFrom || m >= holeTo) minutes.push_back(m);
    return TimesAt(minutes);
}

TEST(FindRecordHoles, GapsLongerThanTheSensorsPaceAndTheBound) {
    struct Case {
        const char* what;
        std::vector<core::DateTime> times;
        double longerThan;
        std::vector<RecordHole> holes;
    };
    const Case cases[] = {
        {"a steady pace", Times(50, 10.0), 0, {}},
        {"too few records", TimesAt({0}), 0, {}},
        {"two hours dark in a minute's pace", WithHole(1, 300, 100, 220), 0, {{At(100), At(220)}}},
        // Three intervals of its pace are no hole yet; five are.
        {"three intervals", WithHole(10, 300, 100, 130), 0, {}},
        {"five intervals", WithHole(10, 300, 100, 150), 0, {{At(100), At(150)}}},
        // Never a gap under a quarter of an hour, however quick the pace.
        {"under a quarter of an hour", WithHole(1, 100, 40, 54), 0, {}},
        {"within the reports' hour", WithHole(1, 600, 100, 159), kLongHoleMinutes, {}},
        // A sensor's hourly heartbeat between its quicker records, however its times round.
        {"exactly the reports' hour", WithHole(1, 600, 102, 162), kLongHoleMinutes, {}},
        {"an hour a second after", TimesAt({0, 1, 2, 3, 4, 64 + 1.0 / 60, 65, 66}),
         kLongHoleMinutes, {{At(4), At(64 + 1.0 / 60)}}},
        {"longer than the bound",
         WithHole(1, 600, 100, 161),
         kLongHoleMinutes,
         {{At(100), At(161)}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRecordHoles(c.times, c.longerThan), c.holes) << c.what;

    const auto twice = TimesAt({0, 1, 2, 3, 4, 5, 95, 96, 97, 98, 99, 100, 400, 401, 402});
    EXPECT_EQ(FindRecordHoles(twice, kLongHoleMinutes),
              (std::vector<RecordHole>{{At(5), At(95)}, {At(100), At(400)}}));
}

TEST(FindRecordHoles, TotalsCountAndAddTheirMinutes) {
    const std::vector<RecordHole> holes{{At(5), At(95)}, {At(100), At(400)}};
    const HoleTotals t = TotalOf(holes);
    EXPECT_EQ(t.count, 2u);
    EXPECT_NEAR(t.minutes, 390.0, 1e-6);
    EXPECT_EQ(TotalOf(std::vector<RecordHole>{}), HoleTotals{});
}

}  // namespace
}  // namespace tv::analysis
