// The help of the main window: the first help file that exists, and what is said without one.
#include "window/help_model.h"

#include <gtest/gtest.h>

#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

namespace tv::window {
namespace {

TEST(HelpModel, HelpOpensTheFirstFileThatExists) {
    test::TempDir dir;
    test::ScriptedPrompt prompt;
    HelpModel help(dir.path(), prompt);
    EXPECT_FALSE(help.fileToOpen());
    ASSERT_EQ(prompt.lines().size(), 1u);
    EXPECT_NE(prompt.lines()[0].find("Файл справки не найден"), std::string::npos);
    const auto folder = dir.path() / "Help";
    std::filesystem::create_directories(folder);
    test::WriteFileBytes(folder / "Polarmark_rus.pdf", "%PDF");
    EXPECT_EQ(help.fileToOpen(), folder / "Polarmark_rus.pdf");
    test::WriteFileBytes(folder / "Polarmark_rus.exe", "MZ");
    EXPECT_EQ(help.file(), folder / "Polarmark_rus.exe");
    // A desktop without a viewer for it: the user learns where the file is.
    help.notOpened(folder / "Polarmark_rus.html");
    ASSERT_EQ(prompt.lines().size(), 2u);
    EXPECT_NE(prompt.lines()[1].find((folder / "Polarmark_rus.html").string()), std::string::npos);
}

}  // namespace
}  // namespace tv::window
