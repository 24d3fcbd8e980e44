#include <gtest/gtest.h>

#include "core/codepage.h"
#include "support/temp_dir.h"
#include "update/description.h"
#include "update/server.h"

namespace tv::update {
namespace {

TEST(UpdateVersion, ParsedAndCompared) {
    EXPECT_EQ(ParseVersion("1.16.9.2"), (Version{1, 16, 9, 2}));
    EXPECT_EQ(ParseVersion("0.1.0"), (Version{0, 1, 0, 0}));
    for (const char* bad : {"", "1..2", "1.2.3.4.5", "a.b", "1.-2", "1.2 "})
        EXPECT_EQ(ParseVersion(bad), std::nullopt) << bad;
    // The first differing number decides.
    EXPECT_LT((Version{1, 16, 9, 3}), (Version{1, 17, 0, 0}));
    EXPECT_LT((Version{1, 16, 9, 2}), (Version{1, 16, 9, 3}));
    EXPECT_GT((Version{2, 0, 0, 0}), (Version{1, 99, 99, 99}));
    EXPECT_EQ(VersionText({1, 17, 0, 0}), "1.17.0.0");
}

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

TEST_F(Description, WhatIsNotShownAndWhatIsDownloaded) {
    struct Case {
        const char* name;
        std::string ini;
        size_t shown;
        std::string url;
    };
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
    EXPECT_EQ(DownloadFileName("https://h/a/b/tankview-1.17?x=/y#z"), "tankview-1.17");
    EXPECT_EQ(DownloadFileName("https://h/a/"), "");
    struct Case {
        const char* name;
        NameVerdict verdict;
    };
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
    EXPECT_EQ(UpdateServer(settings, nullptr), kDefaultUpdateServer);
    EXPECT_EQ(DescriptionUrl(kDefaultUpdateServer).rfind("https://", 0), 0u);
    ASSERT_TRUE(settings.write(kUpdateServerKey, "https://mirror.example:8443/"));
    EXPECT_EQ(UpdateServer(settings, ""), "https://mirror.example:8443");
    EXPECT_EQ(UpdateServer(settings, "http://127.0.0.1:8080"), "http://127.0.0.1:8080");
    EXPECT_EQ(DescriptionUrl("http://127.0.0.1:8080"),
              "http://127.0.0.1:8080/wp-content/products/44/TankviewUpdate.ini");
    // Not a server address: the next one in line.
    for (const char* bad :
         {"ftp://h", "http://", "http://h/path", "http://u@h", "http://h:x", "h:80"})
        EXPECT_EQ(UpdateServer(settings, bad), "https://mirror.example:8443") << bad;
}

}  // namespace
}  // namespace tv::update
