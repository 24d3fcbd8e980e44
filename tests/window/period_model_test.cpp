// The period of the main window: the choice, the pickers, and the object's own period columns.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/scripted_prompt.h"
#include "window/main_window_fixture.h"
#include "window/period.h"

namespace tv::window {
namespace {

using namespace test_window;

TEST(PeriodModel, TheFreePeriodComesFromTheObjectsOwnColumns) {
    Window w({"Автобус", "Самосвал"});
    ASSERT_TRUE(w.model.loadObjectList());
    w.objects()[0].PeriodStartText = "01.05.2024 00:00:00";
    w.objects()[0].PeriodEndText = "10.05.2024 12:00:00";
    w.objects()[1].PeriodStartText = "31.02.2024 00:00:00";  // refused: the picker's value
    w.objects()[1].PeriodEndText = "11.05.2024 12:00:00";
    w.model.report().setInitialPeriodChoice(kPeriodFree, kNow);
    EXPECT_TRUE(w.period().pickersEnabled());
    w.model.selectObject(1, false);
    EXPECT_DOUBLE_EQ(w.period().start(), At(2024, 5, 1));
    EXPECT_DOUBLE_EQ(w.period().end(), At(2024, 5, 10, 12));
    w.model.selectObject(2);
    EXPECT_DOUBLE_EQ(w.period().start(), At(2024, 5, 1));
    EXPECT_EQ(w.objects()[1].PeriodStartText, "01.05.2024 00:00:00");
    EXPECT_DOUBLE_EQ(w.period().end(), At(2024, 5, 11, 12));
}

TEST(PeriodModel, ChangingThePeriodChoiceKeepsTheObjectsPeriodAndRebuilds) {
    Window w({"Автобус"});
    w.start(kPeriodFree);
    w.model.report().changeStartPicker(At(2024, 5, 2, 8));
    EXPECT_EQ(w.objects()[0].PeriodStartText, "02.05.2024 08:00:00");
    w.model.report().changePeriodChoice(kPeriodWeek, kNow);
    EXPECT_DOUBLE_EQ(w.period().start(), At(2024, 5, 13));
    EXPECT_DOUBLE_EQ(w.period().end(), kNow);
    EXPECT_FALSE(w.period().pickersEnabled());
    // The object keeps the free period it had; the choice is a setting.
    EXPECT_EQ(w.objects()[0].PeriodStartText, "02.05.2024 08:00:00");
    EXPECT_EQ(w.model.settings().read(core::keys::kPeriod), kPeriodWeek);
    const RebuildRequest last = w.report().lastRebuild().value();
    EXPECT_FALSE(last.objectChanged);
    EXPECT_FALSE(last.restoreView);
    EXPECT_TRUE(last.removeBars);
}

TEST(PeriodModel, APickerPastTheOtherIsPutBack) {
    Window w({"Автобус"});
    w.start(kPeriodFree);
    w.objects()[0].PeriodStartText = "01.05.2024 00:00:00";
    const size_t rebuilds = w.report().rebuildCount();
    EXPECT_FALSE(w.model.report().changeStartPicker(w.period().end() + 1).has(Change::kReport));
    EXPECT_EQ(w.report().rebuildCount(), rebuilds);
    // Back to the object's remembered start.
    EXPECT_DOUBLE_EQ(w.period().start(), At(2024, 5, 1));
    EXPECT_EQ(w.prompt.lines().back(), "Внимание|Начальная дата должна быть меньше конечной");
    // Without a readable remembered end, the end goes to a day after the start.
    w.objects()[0].PeriodEndText = "н/д";
    EXPECT_FALSE(w.model.report().changeEndPicker(At(2024, 4, 1)).has(Change::kReport));
    EXPECT_DOUBLE_EQ(w.period().end(), At(2024, 5, 2));
    EXPECT_EQ(w.objects()[0].PeriodEndText, "02.05.2024 00:00:00");
    EXPECT_EQ(w.prompt.lines().back(), "Внимание|Конечная дата должна быть больше начальной");
    // The calendar closing sets its own value again; the correction is made once more, once.
    w.model.report().pickerCalendarClosed(false);
    EXPECT_DOUBLE_EQ(w.period().end(), At(2024, 5, 2));
    // A value accepted before the calendar closes ends the correction: the picker keeps it.
    EXPECT_FALSE(w.model.report().changeEndPicker(At(2024, 4, 1)).has(Change::kReport));
    EXPECT_TRUE(w.model.report().changeEndPicker(At(2024, 5, 12)).has(Change::kReport));
    w.model.report().pickerCalendarClosed(false);
    EXPECT_DOUBLE_EQ(w.period().end(), At(2024, 5, 12));
    // A preset choice becomes the free one as soon as a picker is touched.
    w.model.report().changePeriodChoice(kPeriodMonth, kNow);
    EXPECT_TRUE(w.model.report().changeEndPicker(At(2024, 5, 10)).has(Change::kReport));
    EXPECT_EQ(w.period().choice(), kPeriodFree);
    EXPECT_EQ(w.model.settings().read(core::keys::kPeriod), kPeriodFree);
}

TEST(PeriodModel, WithoutAnObjectThePickersKeepADayApart) {
    test::ScriptedPrompt prompt;
    PeriodModel period(prompt);
    // The free choice starts as the last seven days; a preset ends now.
    period.setInitialChoice(kPeriodFree, kNow);
    EXPECT_DOUBLE_EQ(period.start(), kNow - 7);
    EXPECT_DOUBLE_EQ(period.end(), kNow);
    period.setChoice(kPeriodTwoWeeks, kNow);
    EXPECT_DOUBLE_EQ(period.start(), At(2024, 5, 6));
    period.setChoice(99, kNow);  // not a choice: the day
    EXPECT_EQ(period.choice(), kPeriodDay);
    EXPECT_DOUBLE_EQ(period.start(), At(2024, 5, 15));

    struct Case {
        bool startPicker;
        core::DateTime value;
        core::DateTime start, end;  // after the refusal
    } cases[] = {
        {true, kNow + 1, kNow - 1, kNow},
        {false, At(2024, 5, 14), At(2024, 5, 15), At(2024, 5, 16)},
    };
    for (const Case& c : cases) {
        period.setChoice(kPeriodDay, kNow);
        EXPECT_FALSE(period.setPicker(c.startPicker, c.value, nullptr));
        EXPECT_EQ(period.choice(), kPeriodFree);
        EXPECT_DOUBLE_EQ(period.start(), c.start);
        EXPECT_DOUBLE_EQ(period.end(), c.end);
    }
    EXPECT_EQ(prompt.lines().size(), 2u);
}

}  // namespace
}  // namespace tv::window
