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

// A name is stored in Windows-1251: what the code page cannot hold would come back as '?', so it is
// found, named by its code and its place, and can be taken out.
TEST(Codepage, CharactersANameCannotBeStoredWithAreFoundWithTheirPlace) {
    using enum CharacterProblem;
    struct Case {
        const char* text;
        char32_t code;  // 0: the whole text is stored as it is
        size_t position;
        CharacterProblem problem;
    } cases[] = {
        {"Бак №1 — «A» €", 0, 0, kControl},
        {"Бак 🚌", 0x1F68C, 5, kOutsideCodePage},
        {"خزان", 0x062E, 1, kOutsideCodePage},
        {"油箱 2", 0x6CB9, 1, kOutsideCodePage},
        {"ab\u202Ec", 0x202E, 3, kOutsideCodePage},  // right-to-left override
        {"a\u200Bb", 0x200B, 2, kOutsideCodePage},   // zero-width space
        {"Бак\u00ADБак", 0xAD, 4, kInvisible},       // the soft hyphen 1251 has
        {"x\xC2\x85", 0x85, 2, kControl},            // C1 next line
        {"\xC2\x9B"
         "1m",
         0x9B, 1, kControl},  // C1 control sequence introducer
        {"a\tb", 0x09, 2, kControl},
        {"ab\xFF", 0xFFFD, 3, kOutsideCodePage},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        SCOPED_TRACE(text);
        const auto refused = FirstRefusedCharacter(text);
        if (c.code == 0) {
            EXPECT_FALSE(refused);
            EXPECT_EQ(FromCp1251(ToCp1251(text)), text);
            continue;
        }
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, c.code);
        EXPECT_EQ(refused->position, c.position);
        EXPECT_EQ(refused->problem, c.problem);
        EXPECT_FALSE(FirstRefusedCharacter(WithoutRefusedCharacters(text)));
    }
    EXPECT_EQ(WithoutRefusedCharacters("Бак 🚌\u202E№1\xC2\x85"), "Бак №1");
    EXPECT_EQ(CodePointText(0x202E), "U+202E");
    EXPECT_EQ(CodePointText(0x1F68C), "U+1F68C");
    EXPECT_EQ(CodePointText(0x85), "U+0085");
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
