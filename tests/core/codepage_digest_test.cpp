#include <gtest/gtest.h>

#include "core/codepage.h"
#include "core/digest.h"
#include "support/temp_dir.h"

namespace tv::core {
namespace {

TEST(Codepage, EveryRussianLetterAndNumeroSignRoundTrip) {
    const std::string letters =
        "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№";
    const std::string cp = ToCp1251(letters);
    ASSERT_EQ(cp.size(), 67u);                      // one byte per character
    EXPECT_EQ(static_cast<uint8_t>(cp[0]), 0xC0);   // А
    EXPECT_EQ(static_cast<uint8_t>(cp[6]), 0xA8);   // Ё
    EXPECT_EQ(static_cast<uint8_t>(cp[66]), 0xB9);  // №
    EXPECT_EQ(FromCp1251(cp), letters);
}

TEST(Codepage, EveryByteSurvivesTheRoundTripExceptTheUnassignedOne) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string back = ToCp1251(FromCp1251(one));
        if (b == 0x98)
            EXPECT_EQ(back, "?");
        else
            EXPECT_EQ(back, one) << b;
    }
}

TEST(Codepage, TextsWithoutABytePositionBecomeQuestionMarks) {
    EXPECT_EQ(ToCp1251("a€b"),
              "a\x88"
              "b");                             // the euro sign exists in 1251
    EXPECT_EQ(ToCp1251("日本"), "??");          // no byte for it
    EXPECT_EQ(ToCp1251("x\xFFy\xC3"), "x?y?");  // broken UTF-8, cut sequence
    EXPECT_EQ(ToCp1251(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Digest, Md5AndPasswordDigest) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The digest is of the Windows-1251 bytes, not of the UTF-8 ones.
    EXPECT_EQ(PasswordDigest("пароль"), Md5Hex(ToCp1251("пароль")));
    EXPECT_NE(PasswordDigest("пароль"), Md5Hex("пароль"));
}

TEST(Digest, FileDigestReadInPiecesIsTheDigestOfItsBytes) {
    test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 256));
    test::WriteFileBytes(dir / "file", bytes);
    EXPECT_EQ(Md5HexOfFile(dir / "file"), Md5Hex(bytes));
    EXPECT_EQ(Md5HexOfFile(dir / "missing"), std::nullopt);
}

TEST(Digest, Crc16Xmodem) {
    EXPECT_EQ(Crc16Xmodem("123456789"), 0x31C3);
    EXPECT_EQ(Crc16Xmodem(""), 0);
    // Computing in pieces gives the same as at once (firmware is checked page by page).
    const std::string s = "123456789";
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const uint16_t part = Crc16Xmodem(std::span<const uint8_t>(p, 4));
    EXPECT_EQ(Crc16Xmodem(std::span<const uint8_t>(p + 4, 5), part), 0x31C3);
}

}  // namespace
}  // namespace tv::core
