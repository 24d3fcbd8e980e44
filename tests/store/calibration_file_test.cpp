#include "store/calibration_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include "core/digest.h"

#include "support/small_filesystem.h"
#include "support/temp_dir.h"

namespace tv::store {
namespace {

TEST(CalibrationFile, RoundTripIsLittleEndianWithItsCheckSum) {
    const std::vector<CalibrationPoint> points = {{0, -1.5}, {300, 20.0}, {65535, 350.25}};
    const std::vector<uint8_t> bytes = CalibrationFileBytes(points);
    ASSERT_EQ(bytes.size(), 2u + 16 * 3 + 2);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0);
    // Point 2: raw 300 = 0x012C as a 32-bit little-endian number.
    EXPECT_EQ(bytes[2 + 16], 0x2C);
    EXPECT_EQ(bytes[2 + 16 + 1], 0x01);
    const uint16_t crc = core::Crc16Xmodem(std::span(bytes).subspan(2, 48));
    EXPECT_EQ(bytes[50], crc & 0xFF);
    EXPECT_EQ(bytes[51], crc >> 8);

    test::TempDir dir;
    ASSERT_TRUE(WriteCalibrationFile(dir / "t.tankviewtt", points));
    const CalibrationFileRead read = ReadCalibrationFile(dir / "t.tankviewtt");
    ASSERT_TRUE(read.points) << read.error;
    EXPECT_EQ(*read.points, points);

    // No points: the count and the check sum of no bytes.
    EXPECT_EQ(CalibrationFileBytes({}), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(ParseCalibrationFile(std::vector<uint8_t>{0, 0, 0, 0}).points,
              std::vector<CalibrationPoint>{});
}

// On a full disk the older table of the name stays whole, and the failure says why.
TEST(CalibrationFile, AFailedWriteLeavesTheOlderFile) {
    test::SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const auto file = disk / "t.tankviewtt";
    const std::vector<CalibrationPoint> old = {{0, 0.0}, {4095, 400.0}};
    ASSERT_TRUE(WriteCalibrationFile(file, old));
    disk.fill();
    std::vector<CalibrationPoint> many;
    for (int raw = 0; raw < 600; ++raw) many.push_back({static_cast<uint16_t>(raw), raw * 0.5});
    core::FileError error;
    EXPECT_FALSE(WriteCalibrationFile(file, many, &error));
    EXPECT_EQ(error.error, ENOSPC);
    EXPECT_EQ(ReadCalibrationFile(file).points, old);
}

TEST(CalibrationFile, DamagedTruncatedOrForeignFilesAreRefused) {
    const std::vector<uint8_t> good =
        CalibrationFileBytes(std::vector<CalibrationPoint>{{1, 1.0}, {2, 2.0}});
    std::vector<uint8_t> flipped = good;
    flipped[10] ^= 0x40;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> negativeRaw = CalibrationFileBytes(std::vector<CalibrationPoint>{{1, 1.0}});
    negativeRaw[5] = 0xFF;  // raw becomes negative; the check sum is made to fit again
    const uint16_t crc = core::Crc16Xmodem(std::span(negativeRaw).subspan(2, 16));
    negativeRaw[18] = crc & 0xFF;
    negativeRaw[19] = crc >> 8;
    const std::string foreignText = "[Fuel]\nUp=15\n";
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a flipped bit", flipped},
        {"cut short", {good.begin(), good.end() - 3}},
        {"a byte too many", longer},
        {"a raw value outside 0..65535", negativeRaw},
        {"another program's file", {foreignText.begin(), foreignText.end()}},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        const CalibrationFileRead read = ParseCalibrationFile(c.bytes);
        EXPECT_FALSE(read.points) << c.what;
        EXPECT_EQ(read.error, "Файл поврежден") << c.what;
    }
    EXPECT_EQ(ReadCalibrationFile("/nonexistent/t.tankviewtt").error, "Невозможно открыть файл");
}

TEST(CalibrationFile, TablesThatCannotBeStoredAreRefusedWithTheEditorsWords) {
    std::vector<CalibrationPoint> many;
    for (uint16_t i = 0; i < 201; ++i) many.push_back({i, double(i)});
    const struct {
        std::vector<CalibrationPoint> points;
        std::string fault;
    } cases[] = {
        {{{5, 1.0}, {9, 2.0}}, ""},
        {{{9, 2.0}, {5, 1.0}}, ""},    // order does not matter: stored sorted by raw
        {{{5, -3.0}, {9, -1.0}}, ""},  // negative litres are a tank's business
        {{{5, 1.0}, {9, 1.0}}, ""},    // a flat step
        {{{5, 1.0}, {5, 2.0}}, "Значение ''5'' уже есть в таблице"},
        {{{5, 3.0}, {9, 2.0}}, "Каждое следующее значение должно быть больше предыдущего"},
        {many, "Тарировочная таблица может содержать не более 200 точек"},
        // Litres a tank can hold, either side of zero; beyond that every figure of the table
        // would drown in the rounding (1e308 litres made every consumption 0.0 l).
        {{{5, -1e6}, {9, 1e6}}, ""},
        {{{5, 0.0}, {9, 1e308}},
         "Значение ''1e+308'' вне допустимых пределов: от -1000000 до 1000000 л"},
        {{{5, -2e6}, {9, 0.0}},
         "Значение ''-2000000'' вне допустимых пределов: от -1000000 до 1000000 л"},
    };
    for (const auto& c : cases) EXPECT_EQ(CalibrationFault(c.points), c.fault);

    // A calibration file of such a table is refused with the same words.
    const CalibrationFileRead read = ParseCalibrationFile(
        CalibrationFileBytes(std::vector<CalibrationPoint>{{1, 0.0}, {2, 1e308}}));
    EXPECT_FALSE(read.points);
    EXPECT_EQ(read.error, "Значение ''1e+308'' вне допустимых пределов: от -1000000 до 1000000 л");
}

}  // namespace
}  // namespace tv::store
