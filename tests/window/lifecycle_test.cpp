/*
 * Tests the main window lifecycle. Main window settings round-trip through the MainForm section of
 * a settings file. Unusable panel ratios fall back to the defaults. MayClose asks before quitting
 * unless the close reason says otherwise.
 */
#include "window/lifecycle.h"

#include <gtest/gtest.h>

#include "support/scripted_prompt.h"
#include "support/temp_dir.h"

namespace tv::window {
namespace {

TEST(MainWindowSettings, AMaximisedWindowKeepsTheSizeOfAnEarlierExit) {
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    // Nothing stored yet: the defaults.
    MainWindowSettings s = LoadMainWindowSettings(file);
    // An empty file gives a default-constructed MainWindowSettings.
    EXPECT_EQ(s, MainWindowSettings{});

    s.placement = {false, 1024, 700, 30, 40, true};
    s.ratios = {3.5f, 2.5f, 1.75f};
    s.legendVisible = true;
    s.showPoints = true;
    s.period = 3;
    ASSERT_TRUE(SaveMainWindowSettings(file, s));
    // Every field set above, including placement, ratios and flags, reads back unchanged.
    EXPECT_EQ(LoadMainWindowSettings(file), s);

    MainWindowSettings maximised = s;
    maximised.placement = {true, 1920, 1080, 0, 0, true};
    // A maximised window writes only its state, so the 1024 × 700 size saved before survives.
    ASSERT_TRUE(SaveMainWindowSettings(file, maximised));
    EXPECT_EQ(file.readRaw("MainForm", "State"), "wsMaximized");
    const MainWindowSettings back = LoadMainWindowSettings(file);
    EXPECT_TRUE(back.placement.maximized);
    EXPECT_EQ(back.placement.width, 1024);
    EXPECT_EQ(back.placement.height, 700);
}

TEST(MainWindowSettings, UnusableRatiosFallBackToTheDefaults) {
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    // Zero, negative and non-numeric ratios are all written; the ratios as a whole read back as
    // the defaults.
    file.writeText("MainForm", "Pa1p", "0");
    file.writeText("MainForm", "Pa2p", "-3");
    file.writeText("MainForm", "Pa4p", "abc");
    EXPECT_EQ(LoadMainWindowSettings(file).ratios, LayoutRatios{});
}

TEST(MayClose, AsksUnlessAnUpdateACountdownOrTheTrayCloses) {
    struct Case {
        CloseReason reason;
        std::deque<core::PromptAnswer> answers;
        bool close;
        size_t questions;
    } cases[] = {
        {{}, {core::PromptAnswer::kYes}, true, 1}, {{}, {core::PromptAnswer::kNo}, false, 1},
        {{true, false, false}, {}, true, 0},       {{false, true, false}, {}, true, 0},
        {{false, false, true}, {}, true, 0},
    };
    for (const Case& c : cases) {
        test::ScriptedPrompt prompt(c.answers);
        EXPECT_EQ(MayClose(c.reason, prompt), c.close);
        ASSERT_EQ(prompt.shown.size(), c.questions);
        if (c.questions) {
            // The question carries a leading '?', its caption and text, and the question icon.
            EXPECT_EQ(prompt.lines()[0], "?Внимание|Вы действительно хотите выйти из программы?");
            EXPECT_EQ(prompt.shown[0].icon, core::PromptIcon::kQuestion);
        }
    }
}

}  // namespace
}  // namespace tv::window
