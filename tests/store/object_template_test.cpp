#include "store/object_template.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/small_filesystem.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

TEST(ObjectTemplate, RoundTripAndMissingKeysTakeTheirDefaults) {
    test::TempDir dir;
    const DraftThresholds t{20, 30, 60, 12, 3, ""};
    const auto file = TemplateFolder(DataPaths{dir.path()}) / TemplateFileName("Автобус");
    ASSERT_TRUE(SaveThresholdTemplate(file, t));
    EXPECT_EQ(file.filename().string(), "Шаблон настроек для Автобус.aft");
    EXPECT_EQ(LoadThresholdTemplate(file), t);

    // Only the refuelling threshold: the rest as a template without them says (filter 4).
    test::WriteFileBytes(dir / "part.aft", "[Fuel]\r\nUp=25\r\n");
    EXPECT_EQ(LoadThresholdTemplate(dir / "part.aft"),
              (DraftThresholds{25, 15, 50, 4, 1, ""}));
}

// The numbers are written as the decimal texts they always were, and a template written by hand
// with leading zeros reads as its numbers.
TEST(ObjectTemplate, TheFileHoldsThePlainDecimalTexts) {
    test::TempDir dir;
    ASSERT_TRUE(SaveThresholdTemplate(dir / "t.aft", DraftThresholds{20, 0, 600, 9, 12, ""}));
    EXPECT_EQ(test::ReadFileBytes(dir / "t.aft"),
              "[Fuel]\nUp = 20\nDown = 0\nRDown = 600\nWindow = 9\n\n\n[Passenger]\nMinTime = 12\n");

    test::WriteFileBytes(dir / "zeros.aft",
                         "[Fuel]\r\nUp=0025\r\nWindow=07\r\n[Passenger]\r\nMinTime=00\r\n");
    EXPECT_EQ(LoadThresholdTemplate(dir / "zeros.aft"), (DraftThresholds{25, 15, 50, 7, 0, ""}));
}

// A template that cannot be written whole is not written: on a full disk the older template of the
// name keeps every threshold, and the failure says why. A template of the folder that is a link
// gives way to the new file, and what it named stays as it was.
TEST(ObjectTemplate, AFailedSaveLeavesTheOlderTemplateAndALinkIsNotFollowed) {
    test::SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const auto file = disk / "bus.aft";
    const DraftThresholds old{20, 30, 60, 12, 3, ""};
    ASSERT_TRUE(SaveThresholdTemplate(file, old));
    disk.fill();
    core::FileError error;
    EXPECT_FALSE(SaveThresholdTemplate(file, DraftThresholds{25, 35, 65, 9, 2, ""}, &error));
    EXPECT_EQ(error.error, ENOSPC);
    EXPECT_EQ(error.file, file);
    EXPECT_EQ(LoadThresholdTemplate(file), old);

    test::TempDir dir;
    test::WriteFileBytes(dir / "outside.ini", "[Fuel]\r\nUp=1\r\n");
    std::filesystem::create_directories(dir / "Templ");
    std::filesystem::create_symlink(dir / "outside.ini", dir / "Templ" / "bus.aft");
    ASSERT_TRUE(SaveThresholdTemplate(dir / "Templ" / "bus.aft", old));
    EXPECT_EQ(test::ReadFileBytes(dir / "outside.ini"), "[Fuel]\r\nUp=1\r\n");
    EXPECT_EQ(LoadThresholdTemplate(dir / "Templ" / "bus.aft"), old);
}

// A template holds numbers only, as it always did: taking one keeps the object's own rules of
// finding refuellings and drains, whichever they are.
TEST(ObjectTemplate, TakingATemplateKeepsTheObjectsRules) {
    test::TempDir dir;
    const DraftThresholds classic{20, 30, 60, 12, 3, "classic"};
    ASSERT_TRUE(SaveThresholdTemplate(dir / "t.aft", classic));
    EXPECT_EQ(test::ReadFileBytes(dir / "t.aft").find("classic"), std::string::npos);
    const auto numbers = LoadThresholdTemplate(dir / "t.aft");
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->FuelEvents, "");

    test::WriteFileBytes(dir / "other.aft", "[Fuel]\r\nUp=25\r\n");
    const auto other = LoadThresholdTemplate(dir / "other.aft");
    ASSERT_TRUE(other);
    EXPECT_EQ(WithTemplate(classic, *other),
              (DraftThresholds{25, 15, 50, 4, 1, "classic"}));
    EXPECT_EQ(WithTemplate(DraftThresholds{}, *other), *other);
}

TEST(ObjectTemplate, FilesThatAreNoTemplateAreRefused) {
    test::TempDir dir;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another program's settings", "[Main]\nLeft=10\n"},
        {"binary", std::string("\x03\x00\x01\x02", 4)},
        {"cut in a line", "[Fuel]\nUp=15\nDo"},
        {"letters in a value", "[Fuel]\nUp=abc\n"},
        {"five digits", "[Fuel]\nUp=12345\n"},
        {"a filter above 15", "[Fuel]\nWindow=16\n"},
    };
    for (const auto& c : cases) {
        test::WriteFileBytes(dir / "t.aft", c.bytes);
        EXPECT_FALSE(LoadThresholdTemplate(dir / "t.aft")) << c.what;
    }
    EXPECT_FALSE(LoadThresholdTemplate(dir / "missing.aft"));
}

}  // namespace
}  // namespace tv::store
