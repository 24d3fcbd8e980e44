/*
 * Tests the update description layer piece by piece: version text parsed into four numbers and
 * ordered by the first that differs, change text split into lines, and the Windows-1251
 * description file read into the newer entries to show plus one address and digest to download.
 * Other tests judge the download's file name against the running program's name and compare
 * digests as exact upper-case text. They also choose the server from the environment variable,
 * then the setting, then the default, and turn control characters and broken UTF-8 into U+FFFD
 * before any text is shown.
 */
#include <gtest/gtest.h>

#include "core/codepage.h"
#include "support/temp_dir.h"
#include "update/description.h"
#include "update/server.h"

namespace tv::update {
namespace {

// Missing trailing parts read as 0; an empty part, a fifth part, letters, a sign or a trailing
// blank give nullopt.
TEST(UpdateVersion, ParsedAndCompared) {
    EXPECT_EQ(ParseVersion("1.16.9.2"), (Version{1, 16, 9, 2}));
    EXPECT_EQ(ParseVersion("0.1.0"), (Version{0, 1, 0, 0}));
    for (const char* bad : {"", "1..2", "1.2.3.4.5", "a.b", "1.-2", "1.2 "})
        EXPECT_EQ(ParseVersion(bad), std::nullopt) << bad;
    // The first differing number decides.
    EXPECT_LT((Version{1, 16, 9, 3}), (Version{1, 17, 0, 0}));
    EXPECT_LT((Version{1, 16, 9, 2}), (Version{1, 16, 9, 3}));
    // Parts compare as numbers in order, so 99 in a later part never outweighs a larger first
    // part.
    EXPECT_GT((Version{2, 0, 0, 0}), (Version{1, 99, 99, 99}));
    EXPECT_EQ(VersionText({1, 17, 0, 0}), "1.17.0.0");
}

// Splitting goes left to right at each pair of number signs: "a####b#" gives a, an empty line
// between the two pairs, and b# with its single sign kept.
TEST(UpdateDescription, ChangesAreSplitAtTwoNumberSigns) {
    EXPECT_EQ(ChangeLines("a##b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ChangeLines("one"), (std::vector<std::string>{"one"}));
    EXPECT_EQ(ChangeLines("a####b#"), (std::vector<std::string>{"a", "", "b#"}));
}

class Description : public ::testing::Test {
  protected:
    UpdateDescription read(const std::string& utf8Ini, Version running = {1, 16, 9, 2}) {
        test::WriteFileBytes(dir_ / "TankviewUpdate.ini", core::ToCp1251(utf8Ini));
        return ReadUpdateDescription(dir_ / "TankviewUpdate.ini", running);
    }
    test::TempDir dir_;
};

TEST_F(Description, TwoNewerEntriesAreShownAndTheNewestIsDownloaded) {
    const auto d = read(
        "[Inf]\nCount=2\n"
        "[1]\nMajor=1\nMinor=16\nRelease=9\nBuild=3\nChanges=Исправлен отчёт##Быстрее\n"
        "url=http://h/tankview-1.16.9.3\nHash=AAAA\n"
        "[2]\nMajor=1\nMinor=17\nChanges=Новое окно\nurl=http://h/tankview-1.17\nHash=BBBB\n");
    ASSERT_EQ(d.newer.size(), 2u);
    EXPECT_EQ(d.newer[0].version, (Version{1, 16, 9, 3}));
    EXPECT_EQ(d.newer[0].changes, (std::vector<std::string>{"Исправлен отчёт", "Быстрее"}));
    EXPECT_EQ(d.newer[1].version, (Version{1, 17, 0, 0}));
    EXPECT_EQ(d.url, "http://h/tankview-1.17");
    EXPECT_EQ(d.hash, "BBBB");
}

// Each control byte becomes one U+FFFD, and the text after the last number-sign pair gives a
// second line.
TEST_F(Description, ChangesAreShownWithoutControlCharacters) {
    // Windows-1251 on the wire: ESC and BEL pass the code page as they are.
    const auto d = read(
        "[Inf]\nCount=1\n[1]\nMajor=2\nChanges=\x1B]0;Окно\x07Исправлено##\x1B[2J\n"
        "url=u\nHash=h\n");
    ASSERT_EQ(d.newer.size(), 1u);
    EXPECT_EQ(
        d.newer[0].changes,
        (std::vector<std::string>{"\xEF\xBF\xBD]0;Окно\xEF\xBF\xBDИсправлено", "\xEF\xBF\xBD[2J"}));
}

// Each case gives the number of entries shown and the address chosen; "url missing" expects the
// text error as the address.
TEST_F(Description, WhatIsNotShownAndWhatIsDownloaded) {
    struct Case {
        const char* name;
        std::string ini;
        size_t shown;
        std::string url;
    };
    // An entry without Changes is not shown; in "newest not last" the higher version, not the
    // file's order, picks the address, and an entry below the running version lends nothing.
    const Case cases[] = {
        {"count 0", "[Inf]\nCount=0\n[1]\nMajor=9\nChanges=x\nurl=u1\nHash=h\n", 0, ""},
        {"no count", "[1]\nMajor=9\nChanges=x\nurl=u1\nHash=h\n", 0, ""},
        {"no file content", "", 0, ""},
        {"equal version",
         "[Inf]\nCount=1\n[1]\nMajor=1\nMinor=16\nRelease=9\nBuild=2\n"
         "Changes=x\nurl=u1\nHash=h\n",
         0, ""},
        {"changes missing", "[Inf]\nCount=1\n[1]\nMajor=9\nurl=u1\nHash=h\n", 0, ""},
        // The last entry of the file is older than the one before it: no downgrade.
        {"newest not last",
         "[Inf]\nCount=2\n[1]\nMajor=2\nChanges=x\nurl=u2\nHash=h\n"
         "[2]\nMajor=1\nMinor=17\nChanges=y\nurl=u117\nHash=h\n",
         2, "u2"},
        // An older entry last, not shown, must not lend its address either.
        {"older last",
         "[Inf]\nCount=2\n[1]\nMajor=2\nChanges=x\nurl=u2\nHash=h\n"
         "[2]\nMajor=1\nChanges=y\nurl=old\nHash=h\n",
         1, "u2"},
        {"url missing", "[Inf]\nCount=1\n[1]\nMajor=2\nChanges=x\nHash=h\n", 1, "error"},
    };
    for (const auto& c : cases) {
        const auto d = read(c.ini);
        EXPECT_EQ(d.newer.size(), c.shown) << c.name;
        EXPECT_EQ(d.url, c.url) << c.name;
    }
}

TEST(UpdateFileName, TakenFromTheAddressAndChecked) {
    // The address's last path segment is taken, without query or fragment; an address ending in a
    // slash gives an empty name.
    EXPECT_EQ(DownloadFileName("https://h/a/b/tankview-1.17?x=/y#z"), "tankview-1.17");
    EXPECT_EQ(DownloadFileName("https://h/a/"), "");
    struct Case {
        const char* name;
        NameVerdict verdict;
    };
    // Passing names are the running name followed by a dash, underscore or dot and more text; the
    // bare running name is kSameAsRunning, names that are empty, start with a dot, hold a double
    // dot, a slash, a backslash or a newline are kUnsafe, and other prefixes, an empty suffix or a
    // blank are kNotProgram.
    const Case cases[] = {
        {"tankview-1.17.0.0", NameVerdict::kOk},
        {"tankview_1.17", NameVerdict::kOk},
        {"tankview.new", NameVerdict::kOk},
        {"tankview", NameVerdict::kSameAsRunning},
        {"", NameVerdict::kUnsafe},
        {"..", NameVerdict::kUnsafe},
        {".tankview-1", NameVerdict::kUnsafe},
        {"tankview-1/../../x", NameVerdict::kUnsafe},
        {"tankview..1", NameVerdict::kUnsafe},
        {"tankview-1\\x", NameVerdict::kUnsafe},
        {"tankview-1\nx", NameVerdict::kUnsafe},
        {"evil", NameVerdict::kNotProgram},
        {"tankviewer", NameVerdict::kNotProgram},
        {"tankview-", NameVerdict::kNotProgram},
        {"tankview-1 2", NameVerdict::kNotProgram},
        {"xtankview", NameVerdict::kNotProgram},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckDownloadName(c.name, "tankview"), c.verdict) << c.name;
}

TEST(UpdateDigest, UpperCaseTextComparedExactly) {
    // The computed digest is lower case and the description's upper case; the comparison trims
    // nothing, and two empty texts do not match.
    const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";  // as core computes it
    EXPECT_TRUE(DigestMatches(md5, "900150983CD24FB0D6963F7D28E17F72"));
    // The description's digest in lower case does not match: its format is upper case.
    EXPECT_FALSE(DigestMatches(md5, md5));
    EXPECT_FALSE(DigestMatches(md5, " 900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_FALSE(DigestMatches("", ""));
}

TEST(UpdateServerAddress, VariableThenSettingThenOurs) {
    test::TempDir dir;
    core::SettingsFile settings(dir / "Config.ini");
    // A null variable means it is not set, and with no setting either the default server is used.
    EXPECT_EQ(UpdateServer(settings, nullptr).server, kDefaultUpdateServer);
    EXPECT_EQ(DescriptionUrl(kDefaultUpdateServer).rfind("https://", 0), 0u);
    ASSERT_TRUE(settings.write(kUpdateServerKey, "https://mirror.example:8443/"));
    // An empty variable counts as unset too, and the setting's trailing slash is dropped.
    EXPECT_EQ(UpdateServer(settings, "").server, "https://mirror.example:8443");
    EXPECT_EQ(UpdateServer(settings, "http://127.0.0.1:8080").server, "http://127.0.0.1:8080");
    EXPECT_EQ(DescriptionUrl("http://127.0.0.1:8080"),
              "http://127.0.0.1:8080/wp-content/products/44/TankviewUpdate.ini");
}

// A refused address yields an empty server and a refusal naming its source, the address and the
// reason: a path or query, a user name, another scheme, no host, or a port that is not a number.
TEST(UpdateServerAddress, AnAddressThatNamesNoServerIsRefusedNotReplaced) {
    test::TempDir dir;
    core::SettingsFile settings(dir / "Config.ini");
    struct Case {
        const char* address;
        const char* why;
    };
    const Case cases[] = {
        {"http://h/path", "не может содержать путь"},
        {"https://h:8443/wp-content/products/44/TankviewUpdate.ini", "не может содержать путь"},
        {"http://h?x=1", "не может содержать путь"},
        {"http://u@h", "имя пользователя"},
        {"ftp://h", "http:// или https://"},
        {"h:80", "http:// или https://"},
        {"http://", "нет имени сервера"},
        {"http://h:x", "номер порта"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // From the variable: neither the setting's server nor ours is asked instead.
        ASSERT_TRUE(settings.write(kUpdateServerKey, "https://mirror.example"));
        auto choice = UpdateServer(settings, c.address);
        EXPECT_EQ(choice.server, "");
        EXPECT_NE(choice.refusal.find(kUpdateServerVariable), std::string::npos) << choice.refusal;
        EXPECT_NE(choice.refusal.find(c.address), std::string::npos) << choice.refusal;
        EXPECT_NE(choice.refusal.find(c.why), std::string::npos) << choice.refusal;
        // From the setting, the same.
        ASSERT_TRUE(settings.write(kUpdateServerKey, c.address));
        choice = UpdateServer(settings, nullptr);
        EXPECT_EQ(choice.server, "");
        EXPECT_NE(choice.refusal.find("UpdateServer"), std::string::npos) << choice.refusal;
        EXPECT_NE(choice.refusal.find(c.why), std::string::npos) << choice.refusal;
    }
}

// Control characters, DEL, the 8-bit introducer and the right-to-left override each become one
// U+FFFD while a tab becomes a blank; broken UTF-8 gives one U+FFFD per bad byte, so the overlong
// pair gives two, and valid Cyrillic, the euro sign and emoji pass unchanged.
TEST(UpdateServerText, ControlCharactersNeverReachTheScreen) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Новое окно", "Новое окно"},
        // The title of a terminal window, a colour, a cleared screen.
        {"\x1B]0;pwned\x07"
         "a",
         r + "]0;pwned" + r + "a"},
        {"\x1B[31mred\x1B[2J", r + "[31mred" + r + "[2J"},
        {"a\rb\nc\bd\x7F", "a" + r + "b" + r + "c" + r + "d" + r},
        {"a\tb", "a b"},
        // The 8-bit introducer of a control sequence, and a right-to-left override.
        {"\xC2\x9B"
         "31m",
         r + "31m"},
        {"x\xE2\x80\xAEy", "x" + r + "y"},
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong "/".
        {"\x80"
         "a",
         r + "a"},
        {"\xD0", r},
        {"\xC0\xAF", r + r},
        {"ё€😀", "ё€😀"},
    };
    // The inputs are not streamed to the test's own output: they would reach its terminal.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(PrintableText(cases[i].in), cases[i].out) << "case " << i;
}

}  // namespace
}  // namespace tv::update
