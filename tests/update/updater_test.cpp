/*
 * Tests InstallUpdate and its helpers against a LoopbackServer: the fixture writes an old build, a
 * shell script that prints its version, as the executable, and the server hands out a CP1251
 * description with numbered entries and the program bodies it points to. Each test sets routes,
 * runs an install, and checks the step, code or message that comes back, the observer's lines and
 * the server's hit counts. expectUntouched is the shared check after each failure: the old
 * executable is still in place and nothing from the update is left. Routes stay set on the server
 * for the rest of a test, so later cases in a table can see routes that earlier cases set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>

#include "core/codepage.h"
#include "core/digest.h"
#include "core/settings.h"
#include "core/translation.h"
#include "support/in_english.h"
#include "support/temp_dir.h"
#include "update/loopback_server.h"
#include "update/server.h"
#include "update/updater.h"

namespace tv::update {
namespace {

namespace fs = std::filesystem;
using tv::test::Body;
using tv::test::CutShort;
using tv::test::Endless;
using tv::test::LoopbackServer;
using tv::test::Redirect;
using tv::test::Trickle;
using namespace std::chrono_literals;

// Two builds of the program as scripts that say their version: runnable, and told apart.
std::string Build(const std::string& version) {
    return "#!/bin/sh\necho Tankview v." + version + "\n";
}

// The command is run through popen with stderr joined to stdout, so a script that cannot run shows
// its error in the output and fails the version match. It reads 256-byte pieces with fgets, and
// returns an empty string if popen fails.
std::string RunProgram(const fs::path& exe) {
    std::string out;
    if (FILE* p = ::popen((exe.string() + " 2>&1").c_str(), "r")) {
        std::array<char, 256> buf{};
        while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
        ::pclose(p);
    }
    return out;
}

// Hash values go into the description as upper-case hex; the "digest in lower case" case expects
// the same digest in lower case to be refused.
std::string Md5Upper(const std::string& bytes) {
    return UpperHex(core::Md5Hex(bytes));
}

std::string Entry(int n, const std::string& version, const std::string& url,
                  const std::string& hash, const std::string& changes = "Изменения") {
    const auto v = *ParseVersion(version);
    return "[" + std::to_string(n) + "]\nMajor=" + std::to_string(v.major) +
           "\nMinor=" + std::to_string(v.minor) + "\nRelease=" + std::to_string(v.release) +
           "\nBuild=" + std::to_string(v.build) + "\nChanges=" + changes + "\nurl=" + url +
           "\nHash=" + hash + "\n";
}

class Update : public ::testing::Test {
  protected:
    // The assertion checks that the old build really runs, so that later comparisons of RunProgram
    // output have a known starting point.
    void SetUp() override {
        fs::create_directories(dir_ / "home");
        test::WriteFileBytes(exe(), kOld);
        ::chmod(exe().c_str(), 0755);
        ASSERT_EQ(RunProgram(exe()), "Tankview v.1.16.9.2\n");
    }
    fs::path exe() const { return dir_ / "tankview"; }
    // The third field is the installed flag; InstalledProgramIsNotReplaced sets it to true.
    UpdateTarget target() const { return {dir_ / "home", exe(), false}; }
    // Count is passed apart from the entries, and the whole text, Cyrillic Changes included, is
    // converted to CP1251 before the server serves it.
    void describe(const std::string& entries, int count) {
        server_.set(kDescriptionPath,
                    Body(core::ToCp1251("[Inf]\nCount=" + std::to_string(count) + "\n" + entries)));
    }
    InstallResult install(const std::string& server, const UpdateLimits& limits = {}) {
        return InstallUpdate(server, target(), {1, 16, 9, 2}, observer_, limits);
    }
    // The old program is still there, byte for byte, and runs; nothing else was left beside it.
    void expectUntouched() {
        EXPECT_EQ(test::ReadFileBytes(exe()), kOld);
        EXPECT_EQ(RunProgram(exe()), "Tankview v.1.16.9.2\n");
        EXPECT_FALSE(fs::exists(NewVersionFile(target())));
        EXPECT_FALSE(fs::exists(exe().string() + ".bak"));
        // A copy of the description kept under home/Tmp must not survive a failed install.
        EXPECT_FALSE(fs::exists(dir_ / "home" / "Tmp" / kDescriptionFileName));
    }

    const std::string kOld = Build("1.16.9.2");
    const std::string kNew = Build("1.17.0.0");
    test::TempDir dir_;
    LoopbackServer server_;
    std::vector<std::string> lines_;
    // Only the text-line callback is set, so lines_ gathers the messages; the progress callback is
    // left empty.
    DownloadObserver observer_{[this](const std::string& l) { lines_.push_back(l); }, {}};
};

TEST_F(Update, TwoEntriesInstallTheNewestAndKeepTheOldAsBak) {
    server_.set("/files/tankview-1.16.9.3", Body(Build("1.16.9.3")));
    server_.set("/files/tankview-1.17.0.0", Body(kNew));
    describe(
        Entry(1, "1.16.9.3", server_.address() + "/files/tankview-1.16.9.3",
              Md5Upper(Build("1.16.9.3"))) +
            Entry(2, "1.17.0.0", server_.address() + "/files/tankview-1.17.0.0", Md5Upper(kNew)),
        2);
    const auto r = install(server_.address());
    ASSERT_EQ(r.step, InstallResult::Step::kInstalled) << r.error;
    EXPECT_EQ(r.version, (Version{1, 17, 0, 0}));
    EXPECT_EQ(RunProgram(exe()), "Tankview v.1.17.0.0\n");
    EXPECT_EQ(test::ReadFileBytes(exe().string() + ".bak"), kOld);
    EXPECT_FALSE(fs::exists(NewVersionFile(target())));
    // Only the newest entry is fetched: the older entry's file gets no request at all.
    EXPECT_EQ(server_.requests("/files/tankview-1.16.9.3"), 0);
    EXPECT_EQ(lines_, (std::vector<std::string>{kVerifyingText, kVerifiedText}));
    // The next update replaces the .bak of the one before.
    const std::string newer = Build("1.18.0.0");
    server_.set("/files/tankview-1.18", Body(newer));
    describe(Entry(1, "1.18.0.0", server_.address() + "/files/tankview-1.18", Md5Upper(newer)), 1);
    ASSERT_EQ(install(server_.address()).step, InstallResult::Step::kInstalled);
    EXPECT_EQ(test::ReadFileBytes(exe().string() + ".bak"), kNew);
}

TEST_F(Update, FailuresLeaveTheOldProgramIntact) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        InstallResult::Step step;
        UpdateCode code;
    };
    // Routes set by one case stay for the cases after it, so this path keeps serving kNew once a
    // case has put it there.
    const std::string file = "/files/tankview-1.17";
    auto url = [&](const std::string& path) { return server_.address() + path; };
    const Case cases[] = {
        {"no update", [&] { describe(Entry(1, "1.16.9.2", url(file), Md5Upper(kNew)), 1); },
         InstallResult::Step::kNoUpdate, UpdateCode::kOk},
        {"digest mismatch",
         [&] {
             server_.set(file, Body(kNew));
             describe(Entry(1, "1.17.0.0", url(file), Md5Upper(kOld)), 1);
         },
         InstallResult::Step::kDownload, update::UpdateCode::kDownloadFailed},
        {"digest in lower case",
         [&] {
             server_.set(file, Body(kNew));
             describe(Entry(1, "1.17.0.0", url(file), core::Md5Hex(kNew)), 1);
         },
         InstallResult::Step::kDownload, update::UpdateCode::kDownloadFailed},
        {"interrupted download",
         [&] {
             server_.set(file, CutShort(kNew, kNew.size() / 2));
             describe(Entry(1, "1.17.0.0", url(file), Md5Upper(kNew)), 1);
         },
         InstallResult::Step::kDownload, update::UpdateCode::kDownloadFailed},
        {"name of another program",
         [&] { describe(Entry(1, "1.17.0.0", url("/files/gone-tankview"), Md5Upper(kNew)), 1); },
         InstallResult::Step::kRefused, update::UpdateCode::kNoAddress},
        {"missing on the server",
         [&] { describe(Entry(1, "1.17.0.0", url("/files/tankview-9"), Md5Upper(kNew)), 1); },
         InstallResult::Step::kDownload, update::UpdateCode::kDownloadFailed},
        {"hostile name",
         [&] {
             server_.set("/.tankview-1", Body(kNew));
             describe(Entry(1, "1.17.0.0", url("/.tankview-1"), Md5Upper(kNew)), 1);
         },
         InstallResult::Step::kRefused, update::UpdateCode::kNoAddress},
        {"the running name",
         [&] {
             // The last part of the path is "tankview", the executable's own name; the expected
             // result is a refusal with code kOk.
             server_.set("/x/tankview", Body(kNew));
             describe(Entry(1, "1.17.0.0", url("/x/tankview"), Md5Upper(kNew)), 1);
         },
         InstallResult::Step::kRefused, UpdateCode::kOk},
        {"no digest",
         [&] {
             server_.set(file, Body(kNew));
             // This raw description has no Hash and only Major among the version keys; it is plain
             // ASCII, so it needs no CP1251 conversion.
             server_.set(kDescriptionPath,
                         Body("[Inf]\nCount=1\n[1]\nMajor=2\nChanges=x\nurl=" + url(file) + "\n"));
         },
         InstallResult::Step::kRefused, update::UpdateCode::kNoAddress},
        // A redirect may not change the scheme: http never becomes https, nor the reverse.
        {"redirect to another scheme",
         [&] {
             server_.set(file, Redirect(302, "https://127.0.0.1:" + std::to_string(server_.port()) +
                                                 "/files/tankview-1.17"));
             describe(Entry(1, "1.17.0.0", url(file), Md5Upper(kNew)), 1);
         },
         InstallResult::Step::kDownload, update::UpdateCode::kDownloadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto r = install(server_.address());
        EXPECT_EQ(r.step, c.step) << r.error;
        EXPECT_EQ(r.code, c.code);
        // Every case runs in the same fixture, so this check also shows that an earlier failure
        // left nothing behind for the next case to find.
        expectUntouched();
    }
}

TEST_F(Update, WhatTheServerSendsIsBounded) {
    // Small bounds, so that the test is quick: a description of 4 KB, a program of four times
    // the old one; and a fraction of a second for a server that trickles (it would take seconds).
    UpdateLimits small;
    // With programFloor at 0 the program bound is four times the old executable. kOld is 35 bytes,
    // so programLimit is 140.
    small.descriptionBytes = 4096;
    small.programFloor = 0;
    UpdateLimits slow = small;
    // Each trickle sends one byte every 50 ms. The 35 bytes of kNew would take about 1750 ms, well
    // past the 300 ms allowed.
    slow.descriptionTime = 300ms;
    slow.programTime = 300ms;
    const uint64_t programLimit = 4 * kOld.size();
    const std::string file = "/files/tankview-1.17";
    const std::string description =
        "[Inf]\nCount=1\n" + Entry(1, "1.17.0.0", server_.address() + file, Md5Upper(kNew));
    auto describeWith = [&](test::Route route) { server_.set(kDescriptionPath, std::move(route)); };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        UpdateLimits limits;
        InstallResult::Step step;
        std::string message;
    };
    // A program refusal message is the download error text, then CRLF, then the reason.
    const std::string downloadError = std::string(kDownloadErrorText) + "\r\n";
    const Case cases[] = {
        {"description longer than its bound, its length told",
         [&] { describeWith(Body(description + std::string(8192, ';'))); }, small,
         InstallResult::Step::kUnreachable, DescriptionTooLargeText(4096)},
        {"description without end",
         [&] { describeWith(Endless(description + std::string(1000, ';'))); }, small,
         InstallResult::Step::kUnreachable, DescriptionTooLargeText(4096)},
        // The bound that the program itself uses: a description is never near a megabyte.
        {"description without end, the program's own bound",
         [&] { describeWith(Endless(std::string(65536, ';'))); }, UpdateLimits{},
         InstallResult::Step::kUnreachable, DescriptionTooLargeText(core::kMaxSettingsBytes)},
        // Whole, but larger than a settings file is read: refused as too large, never taken for
        // a server without updates.
        {"description larger than a settings file, whole",
         [&] { describeWith(Body(description + std::string(300 << 10, ';'))); }, UpdateLimits{},
         InstallResult::Step::kUnreachable, DescriptionTooLargeText(core::kMaxSettingsBytes)},
        {"description larger than a settings file, a larger bound asked for",
         [&] { describeWith(Body(description + std::string(300 << 10, ';'))); },
         [] {
             // The bound asked for here is 1 MB, yet the expected message names kMaxSettingsBytes,
             // so the smaller settings bound applies.
             UpdateLimits large;
             large.descriptionBytes = uint64_t{1} << 20;
             return large;
         }(),
         InstallResult::Step::kUnreachable, DescriptionTooLargeText(core::kMaxSettingsBytes)},
        // A few bytes at a time: never a stall, only the total bound ends it.
        {"description that trickles", [&] { describeWith(Trickle(description, 50ms)); }, slow,
         InstallResult::Step::kUnreachable, DescriptionTooSlowText(300ms)},
        {"program larger than its bound, its length told",
         [&] {
             describeWith(Body(description));
             // The 141 bytes are one over programLimit, and the size is given in Content-Length
             // before any body is sent.
             server_.set(file, Body(std::string(programLimit + 1, 'x')));
         },
         small, InstallResult::Step::kDownload, downloadError + ProgramTooLargeText(programLimit)},
        {"program without end",
         [&] {
             describeWith(Body(description));
             // The 35-byte kNew is sent again and again with no length given, so the stream passes
             // the 140-byte bound after the fifth copy.
             server_.set(file, Endless(kNew));
         },
         small, InstallResult::Step::kDownload, downloadError + ProgramTooLargeText(programLimit)},
        {"program that trickles",
         [&] {
             describeWith(Body(description));
             server_.set(file, Trickle(kNew, 50ms));
         },
         slow, InstallResult::Step::kDownload, downloadError + ProgramTooSlowText(300ms)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto r = install(server_.address(), c.limits);
        EXPECT_EQ(r.step, c.step) << r.error;
        EXPECT_EQ(r.message, c.message) << r.error;
        expectUntouched();
    }
    // Within the bounds the same server's program is installed.
    describeWith(Body(description));
    // The same routes, within bounds: 35 bytes is under 140, so the small limits let the install
    // go ahead.
    server_.set(file, Body(kNew));
    EXPECT_EQ(install(server_.address(), small).step, InstallResult::Step::kInstalled);
}

TEST(UpdateLimits, TheProgramBoundFollowsTheExecutableReplaced) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "tankview", std::string(1000, 'x'));
    UpdateLimits limits;
    limits.programFloor = 0;
    // A 1000-byte executable times four gives 4000; a floor of 10000 is larger, so the floor is
    // the bound.
    EXPECT_EQ(ProgramSizeLimit({dir.path(), dir / "tankview", false}, limits), 4000u);
    limits.programFloor = 10000;
    EXPECT_EQ(ProgramSizeLimit({dir.path(), dir / "tankview", false}, limits), 10000u);
    // An executable that cannot be measured: the floor.
    EXPECT_EQ(ProgramSizeLimit({dir.path(), dir / "gone", false}, limits), 10000u);
}

TEST_F(Update, RedirectsWithinTheSchemeAreFollowed) {
    server_.set(kDescriptionPath, Redirect(301, server_.address() + "/moved.ini"));
    server_.set("/moved.ini",
                Body("[Inf]\nCount=1\n" +
                     Entry(1, "1.17.0.0", server_.address() + "/old/tankview-2", Md5Upper(kNew))));
    // A relative Location is expected to resolve against the same server, and an absolute 301 is
    // followed for the description.
    server_.set("/old/tankview-2", Redirect(302, "/new/tankview-2"));
    server_.set("/new/tankview-2", Body(kNew));
    const auto r = install(server_.address());
    ASSERT_EQ(r.step, InstallResult::Step::kInstalled) << r.error;
    EXPECT_EQ(RunProgram(exe()), "Tankview v.1.17.0.0\n");
}

TEST_F(Update, ServerDownIsTheUnreachableMessage) {
    int port;
    {
        // The server is built and destroyed inside this block, so its port is taken from a
        // listening socket that is closed by the time install connects.
        LoopbackServer gone;
        port = gone.port();
    }
    const auto r = install("http://127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(r.step, InstallResult::Step::kUnreachable);
    EXPECT_EQ(r.message, kServerUnreachableText);
    expectUntouched();
}

TEST_F(Update, LeftoversThatCannotBeRemovedStopTheUpdate) {
    const std::string file = "/files/tankview-1.17";
    server_.set(file, Body(kNew));
    describe(Entry(1, "1.17.0.0", server_.address() + file, Md5Upper(kNew)), 1);
    // A folder in the way of the download's file: 215, nothing downloaded.
    fs::create_directories(NewVersionFile(target()) / "x");
    auto r = install(server_.address());
    EXPECT_EQ(r.code, update::UpdateCode::kLeftover);
    EXPECT_EQ(lines_, (std::vector<std::string>{kLeftoverErrorText}));
    // The leftover is found before any download starts, so the program file gets no request.
    EXPECT_EQ(server_.requests(file), 0);
    // Removing the folder lets the second stage get past the download and reach the replacement
    // step.
    fs::remove_all(NewVersionFile(target()));
    // A folder in the way of the .bak: 214, the old executable stays where it was.
    fs::create_directories(exe().string() + ".bak/x");
    r = install(server_.address());
    EXPECT_EQ(r.code, update::UpdateCode::kReplaceFailed);
    EXPECT_EQ(r.message, kReplaceErrorText);
    // The replacement fails, but the old executable's bytes stay where they were.
    EXPECT_EQ(test::ReadFileBytes(exe()), kOld);
}

// The update's files are created new in the program's folders: a symbolic link someone put at the
// description's name or at the download's never leads the server's bytes into the file it names.
TEST_F(Update, LinksAtTheUpdatesFilesAreNotFollowed) {
    const std::string file = "/files/tankview-1.17";
    server_.set(file, Body(kNew));
    describe(Entry(1, "1.17.0.0", server_.address() + file, Md5Upper(kNew)), 1);
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    fs::create_directories(dir_ / "home" / "Tmp");
    const fs::path links[] = {dir_ / "home" / "Tmp" / kDescriptionFileName,
                              NewVersionFile(target())};
    for (const fs::path& link : links) {
        const fs::path named = outside / link.filename();
        test::WriteFileBytes(named, "someone else's");
        // Each link points to a file outside the program's folders that holds a marker text.
        fs::create_symlink(named, link);
    }
    // The check runs first, so the description's link is met by CheckForUpdate as well as by the
    // install.
    const auto checked = CheckForUpdate(server_.address(), dir_ / "home", {1, 16, 9, 2});
    ASSERT_TRUE(checked.reached) << checked.error;
    const auto r = install(server_.address());
    ASSERT_EQ(r.step, InstallResult::Step::kInstalled) << r.error;
    EXPECT_EQ(RunProgram(exe()), "Tankview v.1.17.0.0\n");
    for (const fs::path& link : links) {
        SCOPED_TRACE(link.string());
        EXPECT_EQ(test::ReadFileBytes(outside / link.filename()), "someone else's");
        // The marker files keep their text, and each link's place now holds a file that is not a
        // symbolic link.
        EXPECT_FALSE(fs::is_symlink(link));
    }
}

TEST_F(Update, InstalledProgramIsNotReplaced) {
    // /tankview-1 is never set; an installed program is expected to be refused before anything is
    // downloaded.
    describe(Entry(1, "1.17.0.0", server_.address() + "/tankview-1", Md5Upper(kNew)), 1);
    auto t = target();
    t.installed = true;
    const auto r = InstallUpdate(server_.address(), t, {1, 16, 9, 2}, observer_);
    EXPECT_EQ(r.step, InstallResult::Step::kRefused);
    EXPECT_EQ(r.message, kInstalledText);
    expectUntouched();
}

TEST_F(Update, AbortedDownloadLeavesNothing) {
    // 3 << 20 is 3145728 bytes, large enough that the transfer is still running when progress is
    // first reported.
    const std::string body(3 << 20, 'x');
    server_.set("/tankview-big", Body(body));
    UpdateDescription d;
    d.url = server_.address() + "/tankview-big";
    d.hash = Md5Upper(body);
    std::atomic<bool> abort{false};
    // The window's "Отмена" while the transfer runs.
    DownloadObserver o{{}, [&](uint64_t, uint64_t) { abort = true; }};
    const auto r = DownloadNewVersion(d, target(), o, &abort);
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.code, UpdateCode::kOk);
    expectUntouched();
}

// In English the update's messages are English: the refusals of what the server sent and of an
// address, the failures, the progress; the address and the setting's names stay as they are.
TEST_F(Update, InEnglishTheMessagesAreEnglish) {
    // The messages are made while English is loaded, so each result carries the English text.
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    UpdateLimits small;
    small.descriptionBytes = 4096;
    small.programFloor = 0;
    const std::string file = "/files/tankview-1.17";
    const std::string description =
        "[Inf]\nCount=1\n" + Entry(1, "1.17.0.0", server_.address() + file, Md5Upper(kNew));
    server_.set(kDescriptionPath, Body(description + std::string(8192, ';')));
    const InstallResult tooLarge = install(server_.address(), small);
    int port;
    {
        LoopbackServer gone;
        port = gone.port();
    }
    const InstallResult down = install("http://127.0.0.1:" + std::to_string(port));
    test::TempDir dir;
    core::SettingsFile settings(dir / "Config.ini");
    // An ftp address in the settings file, which UpdateServer is expected to refuse with the key,
    // section and file named in the message.
    ASSERT_TRUE(settings.write(kUpdateServerKey, "ftp://mirror.example"));

    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"description too large", tooLarge.message,
         "The update description is refused: the server sent more than 4 KB, and a description "
         "takes a few kilobytes."},
        {"server down", down.message, "Error. Cannot connect to the update server"},
        {"address refused", UpdateServer(settings, nullptr).refusal,
         "The update server address from the key UpdateServer of the section Options of the file "
         "Config.ini is refused (ftp://mirror.example): the address must start with http:// or "
         "https://."},
        {"progress", ProgressText(1572864, 3145728), "Downloading 1.50 MB of 3.00 MB (50%)"},
        {"heading", VersionHeading({1, 17, 0, 0}), "Version 1.17.0.0"},
        {"too slow", DescriptionTooSlowText(std::chrono::minutes(1)),
         "The update description is refused: the server did not send it within 1 min."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(UpdateTexts, ProgressAndHeading) {
    // 1572864 bytes is 1.5 × 1048576, and 3145728 is 3 × 1048576, which gives 1.50 MB of 3.00 MB
    // and 50%.
    EXPECT_EQ(ProgressText(1572864, 3145728), "Загрузка 1.50 MB из 3.00 MB (50%)");
    // Zero of zero gives 0% rather than a division by zero.
    EXPECT_EQ(ProgressText(0, 0), "Загрузка 0.00 MB из 0.00 MB (0%)");
    EXPECT_EQ(VersionHeading({1, 17, 0, 0}), "Версия 1.17.0.0");
}

}  // namespace
}  // namespace tv::update
