// Records no tank can have, told from those a tank can: a refuelling, a theft, sloshing.
#include "analysis/wild_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::analysis {
namespace {

// The cases flag records that leave a level the neighbours on both sides share and return to it
// within at most three records. One zero between 300s is flagged, and so are three 600s between
// 120 and 119.5, while four 600s are taken as the tank's own. A −2 marker next to the zero is not
// flagged. Steps that stay (a refuelling or a theft), sloshing as large as the neighbours' and a
// small 306 are not flagged either, and at either end there is no second side to compare.
TEST(WildLevels, OnlyRecordsThatLeaveTheTankAndComeBack) {
    struct Case {
        const char* name;
        std::vector<float> levels;
        std::vector<size_t> wild;
    };
    const std::vector<Case> cases = {
        {"a zero between quiet levels", {300, 300, 300, 0, 300, 300, 300}, {3}},
        {"three at full scale", {120, 120, 600, 600, 600, 119.5f, 119.5f}, {2, 3, 4}},
        {"a gap marker beside it", {200, 200, -2, 0, 200, 200}, {3}},
        {"four in a row are the tank's", {120, 120, 600, 600, 600, 600, 120, 120}, {}},
        {"a refuelling", {100, 100, 100, 140, 180, 180, 180}, {}},
        {"a fast theft", {300, 300, 300, 250, 250, 250}, {}},
        {"sloshing as far as its neighbours", {300, 280, 320, 285, 315, 290, 310}, {}},
        {"a little off a quiet level", {300, 300, 300, 306, 300, 300, 300}, {}},
        {"at the end nothing tells", {300, 300, 300, 300, 0}, {}},
        {"at the start nothing tells", {0, 300, 300, 300, 300}, {}},
    };
    // wild lists indices into levels in ascending order and is compared as a whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindWildLevels(c.levels), c.wild);
    }
}

}  // namespace
}  // namespace tv::analysis
