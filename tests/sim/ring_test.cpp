#include <gtest/gtest.h>
#include "sim/ring.h"
TEST(ArchiveRing, Builds) { tv::sim::ArchiveRing r(3, 6); EXPECT_EQ(r.stored(), 0u); }
