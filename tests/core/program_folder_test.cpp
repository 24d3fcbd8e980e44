/*
 * Tests how the program folder is chosen, where help is found, how a folder is emptied, the
 * per-folder InstanceLock, and StreamPrompt's console answers. The folder comes from the
 * command-line option, then an environment value, then the executable's folder; an installed copy
 * instead uses the user's data folder. InstalledPrefix builds a fake install tree in a temporary
 * folder, and its mark() turns that tree into an installed program. The installed-program test
 * sets XDG_DATA_HOME itself and puts the old value back.
 */
#include "core/program_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "core/prompt.h"
#include "support/temp_dir.h"

namespace tv::core {
namespace {

namespace fs = std::filesystem;

// An empty option counts as no option, and an empty environment value counts the same as an unset
// one. Paths are normalised: a trailing slash is dropped and "/srv/./fleet/../demo" becomes
// "/srv/demo".
TEST(ProgramFolder, OptionThenEnvironmentThenTheExecutablesFolder) {
    const fs::path exe = "/opt/tankview/bin/tankview";
    struct Case {
        const char* option;
        const char* env;
        fs::path expected;
    } cases[] = {
        {"/srv/fleet", "/home/u/tv", "/srv/fleet"},
        {"", "/home/u/tv", "/home/u/tv"},
        {"", "", "/opt/tankview/bin"},
        {"", nullptr, "/opt/tankview/bin"},
        {"/srv/fleet/", nullptr, "/srv/fleet"},
        {"/srv/./fleet/../demo", nullptr, "/srv/demo"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveProgramFolder(c.option, c.env, exe), c.expected);
    // A relative option is taken from the current working directory.
    EXPECT_EQ(ResolveProgramFolder("demo", nullptr, exe), fs::current_path() / "demo");
    EXPECT_EQ(JournalFilePath("/srv/fleet"), fs::path("/srv/fleet/Logs/Log.log"));
}

// A prefix as `cmake --install` or the package lays it out: bin/ and share/tankview/.
struct InstalledPrefix {
    // dir is declared first, so it is built before executable and data, which are initialised from
    // it.
    test::TempDir dir;
    fs::path executable = dir / "usr" / "bin" / "tankview";
    fs::path data = dir / "usr" / "share" / "tankview";
    InstalledPrefix() {
        fs::create_directories(executable.parent_path());
        fs::create_directories(data);
        // An empty file is enough for the executable to exist.
        test::WriteFileBytes(executable, "");
    }
    void mark() { test::WriteFileBytes(data / kInstalledMark, "installed"); }
};

TEST(ProgramFolder, AnInstalledProgramKeepsItsDataInTheUsersFolder) {
    InstalledPrefix prefix;
    EXPECT_EQ(InstalledDataFolder(prefix.executable), prefix.data);
    // Without the mark it is a program folder of its own, as a build tree is.
    EXPECT_FALSE(IsInstalledProgram(prefix.executable));
    EXPECT_EQ(ResolveProgramFolder("", nullptr, prefix.executable),
              prefix.executable.parent_path());

    // From here the prefix counts as installed, and the default folder moves to the user's data
    // folder.
    prefix.mark();
    EXPECT_TRUE(IsInstalledProgram(prefix.executable));
    // The value is copied into a string because setenv may invalidate the pointer getenv returned.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", (prefix.dir / "xdg").c_str(), 1);
    EXPECT_EQ(ResolveProgramFolder("", nullptr, prefix.executable),
              prefix.dir / "xdg" / "tankview");
    // The option and TANKVIEW_HOME still name any folder.
    EXPECT_EQ(ResolveProgramFolder("/srv/fleet", nullptr, prefix.executable), "/srv/fleet");
    EXPECT_EQ(ResolveProgramFolder("", "/home/u/tv", prefix.executable), "/home/u/tv");
    // Put the variable back as it was, or remove it, so later tests see the original environment.
    if (saved)
        ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");

    // A relative XDG_DATA_HOME is treated like an unset or empty one: HOME/.local/share is used.
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    } cases[] = {
        {"/data/u", "/home/u", "/data/u/tankview"},
        {nullptr, "/home/u", "/home/u/.local/share/tankview"},
        {"", "/home/u", "/home/u/.local/share/tankview"},
        {"relative/data", "/home/u", "/home/u/.local/share/tankview"},  // invalid: ignored
    };
    for (const Case& c : cases) EXPECT_EQ(UserProgramFolder(c.xdg, c.home), c.expected);
    // No HOME at all: the user's home from the user database.
    EXPECT_TRUE(UserProgramFolder(nullptr, nullptr).is_absolute());
}

// Help is found in the installed data folder even though this prefix was never marked. A file in
// the program folder wins over the installed one, and a .pdf wins over an .html in the same
// folder.
TEST(ProgramFolder, HelpIsLookedForInTheProgramFolderThenAmongTheInstalledFiles) {
    InstalledPrefix prefix;
    test::TempDir home;
    EXPECT_FALSE(FindHelpFile(home.path(), prefix.executable));
    fs::create_directories(prefix.data / kHelpFolder);
    test::WriteFileBytes(prefix.data / kHelpFolder / "Polarmark_rus.html", "<html>");
    EXPECT_EQ(FindHelpFile(home.path(), prefix.executable),
              prefix.data / kHelpFolder / "Polarmark_rus.html");
    // The program folder's own help comes first, its names in their order.
    fs::create_directories(home / kHelpFolder);
    test::WriteFileBytes(home / kHelpFolder / "Polarmark_rus.html", "<html>");
    EXPECT_EQ(FindHelpFile(home.path(), prefix.executable),
              home / kHelpFolder / "Polarmark_rus.html");
    test::WriteFileBytes(home / kHelpFolder / "Polarmark_rus.pdf", "%PDF");
    EXPECT_EQ(FindHelpFile(home.path(), prefix.executable),
              home / kHelpFolder / "Polarmark_rus.pdf");
}

// EmptyFolder removes everything under the folder but keeps the folder itself. The link inside it
// is removed as an entry, and outside/keep survives. A missing folder gives false.
TEST(ProgramFolder, EmptyingDeletesContentsButNeverFollowsALink) {
    test::TempDir dir;
    const fs::path tmp = dir / "Tmp", outside = dir / "outside";
    fs::create_directories(tmp / "a" / "b");
    fs::create_directories(outside);
    test::WriteFileBytes(tmp / "a" / "b" / "f", "x");
    test::WriteFileBytes(tmp / "g", "y");
    test::WriteFileBytes(outside / "keep", "z");
    fs::create_directory_symlink(outside, tmp / "link");
    EXPECT_TRUE(EmptyFolder(tmp));
    EXPECT_TRUE(fs::is_directory(tmp));
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_EQ(test::ReadFileBytes(outside / "keep"), "z");
    EXPECT_FALSE(EmptyFolder(dir / "missing"));
    // A folder that is itself a link is not emptied through it.
    fs::create_directory_symlink(outside, dir / "Tmp2");
    // The link is refused outright, and nothing behind it is touched.
    EXPECT_FALSE(EmptyFolder(dir / "Tmp2"));
    EXPECT_EQ(test::ReadFileBytes(outside / "keep"), "z");
}

// While a folder is held, a second acquire on it returns kHeld; another folder is locked on its
// own. Moving a lock keeps the folder held, release() frees it for the next acquire, and a missing
// folder gives kNoFile.
TEST(InstanceLock, OneHolderPerFolderUntilReleased) {
    test::TempDir a, b;
    InstanceLock first, second, other;
    EXPECT_EQ(first.acquire(a.path()), InstanceLock::State::kAcquired);
    EXPECT_EQ(second.acquire(a.path()), InstanceLock::State::kHeld);
    EXPECT_EQ(other.acquire(b.path()), InstanceLock::State::kAcquired);
    InstanceLock moved = std::move(first);
    EXPECT_EQ(second.acquire(a.path()), InstanceLock::State::kHeld);
    moved.release();
    EXPECT_EQ(second.acquire(a.path()), InstanceLock::State::kAcquired);
    // The moved-from lock can be used again.
    EXPECT_EQ(first.acquire(a / "no such folder"), InstanceLock::State::kNoFile);
}

// Answers are read with blanks trimmed and either case ignored, in English or Russian. Anything
// else, including empty input, gives kNo, and "c" gives kCancel only when a cancel choice is
// offered.
TEST(StreamPrompt, AnswersFromTheInputOrTheFixedAnswer) {
    struct Case {
        std::string input;
        bool withCancel;
        PromptAnswer answer;
    } cases[] = {
        {"y\n", false, PromptAnswer::kYes},  {" Yes \n", false, PromptAnswer::kYes},
        {"да\n", false, PromptAnswer::kYes}, {"Д\n", false, PromptAnswer::kYes},
        {"n\n", false, PromptAnswer::kNo},   {"maybe\n", false, PromptAnswer::kNo},
        {"", false, PromptAnswer::kNo},      {"c\n", true, PromptAnswer::kCancel},
        {"c\n", false, PromptAnswer::kNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        StreamPrompt prompt(in, out);
        EXPECT_EQ(prompt.ask(PromptIcon::kWarning, "Внимание!", "Продолжить?", c.withCancel),
                  c.answer);
        // Only the prefix is checked, because the rest of the prompt depends on withCancel.
        EXPECT_EQ(out.str().rfind("Внимание!: Продолжить? [y/n", 0), 0u) << out.str();
    }
    std::istringstream in("n\n");
    std::ostringstream out;
    // With a fixed answer the input is not read. The question is echoed with the answer "y", and
    // message() prints "title: text" on a line of its own.
    StreamPrompt yes(in, out, PromptAnswer::kYes);
    EXPECT_EQ(yes.ask(PromptIcon::kWarning, "Внимание!", "Продолжить?"), PromptAnswer::kYes);
    yes.message(PromptIcon::kError, "Ошибка", "Введите имя");
    EXPECT_EQ(out.str(), "Внимание!: Продолжить? [y/n] y\nОшибка: Введите имя\n");
}

}  // namespace
}  // namespace tv::core
