#include "core/program_folder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/prompt.h"
#include "support/temp_dir.h"

namespace tv::core {
namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(ResolveProgramFolder("demo", nullptr, exe), fs::current_path() / "demo");
    EXPECT_EQ(JournalFilePath("/srv/fleet"), fs::path("/srv/fleet/Logs/Log.log"));
}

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
}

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
    EXPECT_EQ(first.acquire(a / "no such folder"), InstanceLock::State::kNoFile);
}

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
        EXPECT_EQ(out.str().rfind("Внимание!: Продолжить? [y/n", 0), 0u) << out.str();
    }
    std::istringstream in("n\n");
    std::ostringstream out;
    StreamPrompt yes(in, out, PromptAnswer::kYes);
    EXPECT_EQ(yes.ask(PromptIcon::kWarning, "Внимание!", "Продолжить?"), PromptAnswer::kYes);
    yes.message(PromptIcon::kError, "Ошибка", "Введите имя");
    EXPECT_EQ(out.str(), "Внимание!: Продолжить? [y/n] y\nОшибка: Введите имя\n");
}

}  // namespace
}  // namespace tv::core
