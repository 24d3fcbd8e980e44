// The desktop program runs under the user's locale; numbers typed into its windows read the same
// under a locale with a decimal comma as under the C locale.
#include <gtest/gtest.h>

#include "support/comma_locale.h"
#include "support/scripted_prompt.h"
#include "window/calibration_editor_model.h"

namespace tv::window {
namespace {

TEST(LocaleNumbers, CalibrationLitresReadAPointOrACommaUnderARussianLocale) {
    test::CommaLocale comma;
    if (!comma.available()) GTEST_SKIP() << comma.reason();
    ASSERT_TRUE(comma.apply());
    CalibrationDraft table;
    test::ScriptedPrompt prompt;
    CalibrationEditorModel cal(table, "000042", 15, prompt);
    cal.show();
    cal.setUsed(true);
    const struct {
        const char* raw;
        const char* liter;
        bool taken;
    } cases[] = {
        {"100", "10.5", true}, {"200", "20,25", true}, {"300", " 30.5", true},
        {"400", "inf", false}, {"400", "4O", false},   {"400", "40.5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.liter);
        if (cal.rows().empty() || !cal.rows().back().liter.empty()) cal.add();
        const size_t row = cal.rows().size() - 1;
        ASSERT_TRUE(cal.commitRaw(row, c.raw));
        EXPECT_EQ(cal.commitLiter(row, c.liter), c.taken);
    }
    ASSERT_TRUE(cal.ok());
    EXPECT_EQ(table.points, (std::vector<store::CalibrationPoint>{
                                {100, 10.5}, {200, 20.25}, {300, 30.5}, {400, 40.5}}));
}

}  // namespace
}  // namespace tv::window
