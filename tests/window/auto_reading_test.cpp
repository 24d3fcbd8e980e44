// The automatic reading as the window sees it: the countdown thread runs on a clock that moves
// only when it sleeps, and what it posts runs when the test pumps the window's queue.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/journal.h"
#include "support/scripted_prompt.h"
#include "window/auto_reading.h"
#include "window/queue_thread.h"

namespace tv::window {
namespace {

struct Host : AutoReadingHost {
    bool startAllObjectsReading() override {
        ++readings;
        return startOk;
    }
    void automationChanged(Changes c) override { changes |= c; }
    int readings = 0;
    bool startOk = true;
    Changes changes;
};

class AutoReadingTest : public ::testing::Test {
  protected:
    AutoReadingTest() {
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        settings.autoread = true;
        settings.cycle = 0;
        settings.time = core::ParseTimeOfDay("10:00").value();
        // 06.03.2024 09:58:00 UTC; the reading is due two minutes on.
        clock = reading::InstantOf(core::ParseDateTime("06.03.2024 09:58:00").value());
        automation.setClock(
            [this] { return clock.load(); },
            [this](std::unique_lock<std::mutex>&, int ms) { clock = clock + ms / 1000.0; });
        automation.setReaderPresent(true);
    }
    ~AutoReadingTest() override {
        automation.stop();
        ::unsetenv("TZ");
        ::tzset();
    }
    std::string next() const { return core::FormatDateTime(automation.readingTime().value().wall); }
    bool journalHas(const std::string& text) const {
        for (const std::string& line : core::ProcessJournal().queued())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    core::Settings settings;
    test::ScriptedPrompt prompt;
    QueueThread thread;
    Host host;
    std::atomic<double> clock{0};
    AutoReading automation{settings, prompt, thread, host};
};

TEST_F(AutoReadingTest, TheCountdownHoldsTheWindowBackThenStartsTheReadingOnce) {
    automation.computeAtStart();
    EXPECT_EQ(automation.statusText(), "   Следующее считывание 06.03.2024 10:00:00");
    automation.startScheduler();
    thread.pumpUntil([&] { return automation.pending(); });
    EXPECT_TRUE(automation.countdownWindowShown());
    EXPECT_EQ(automation.statusText().rfind("   Считывание начнется через ", 0), 0u);
    EXPECT_TRUE(host.changes.has(Change::kCommands));
    thread.pumpUntil([&] { return host.readings == 1; });
    EXPECT_TRUE(journalHas("Запуск автоматического считывания"));
    EXPECT_FALSE(automation.countdownWindowShown());
    EXPECT_TRUE(automation.pending());  // until the reading ends

    automation.readingFinished();
    EXPECT_FALSE(automation.pending());
    EXPECT_EQ(next(), "07.03.2024 10:00:00");
    EXPECT_FALSE(automation.closeCountdownRunning());
    EXPECT_EQ(host.readings, 1);
}

TEST_F(AutoReadingTest, CancellingSkipsThisReadingAndKeepsTheNext) {
    automation.computeAtStart();
    automation.startScheduler();
    thread.pumpUntil([&] { return automation.pending(); });
    automation.cancelCountdown();
    EXPECT_FALSE(automation.pending());
    EXPECT_FALSE(automation.countdownWindowShown());
    EXPECT_EQ(next(), "07.03.2024 10:00:00");
    // What the cancelled countdown still had on its way is old news.
    const auto before = host.readings;
    thread.pumpUntil([&] { return automation.pending(); });  // the next day's countdown
    EXPECT_EQ(host.readings, before);
    EXPECT_EQ(next(), "07.03.2024 10:00:00");
}

TEST_F(AutoReadingTest, NoReaderAtTheTimeCancelsThisReadingAndWaitsForTheNext) {
    automation.setReaderPresent(false);
    automation.computeAtStart();
    automation.startScheduler();
    thread.pumpUntil([&] { return automation.pending(); });
    EXPECT_EQ(automation.countdownText().rfind("Ожидание готовности радиосчитывателя (", 0), 0u);
    thread.pumpUntil([&] { return !automation.pending(); });
    EXPECT_TRUE(journalHas("Радиосчитыватель не найден. Автоматическое считывание отменено"));
    EXPECT_EQ(host.readings, 0);
    EXPECT_EQ(next(), "07.03.2024 10:00:00");
}

TEST_F(AutoReadingTest, AWindowClosedDuringTheCountdownStartsNoReading) {
    automation.computeAtStart();
    automation.startScheduler();
    thread.pumpUntil([&] { return automation.pending(); });
    automation.stop();
    // Whatever the thread posted before it ended runs and does nothing.
    thread.runAll();
    EXPECT_EQ(host.readings, 0);
    EXPECT_FALSE(automation.schedulerRunning());
}

TEST_F(AutoReadingTest, TheCloseCountdownEndsTheProgramUnlessCancelled) {
    settings.autoclose = true;
    automation.readingFinished();  // a reading started by hand closes as well
    ASSERT_TRUE(automation.closeCountdownRunning());
    EXPECT_EQ(automation.takeBalloon(), "Выход из программы через: 20 с");
    automation.closeTick();
    EXPECT_EQ(automation.closeText(), "Выход из программы через: 20 с");
    for (int i = 0; i < 19; ++i) automation.closeTick();
    EXPECT_EQ(automation.closeText(), "Выход из программы через: 1 с");
    EXPECT_FALSE(automation.autoCloseDue());
    automation.hideClose();  // "Продолжить": it goes on unseen
    automation.closeTick();
    EXPECT_TRUE(automation.autoCloseDue());
    EXPECT_FALSE(automation.closeCountdownRunning());

    AutoReading other(settings, prompt, thread, host);
    other.readingFinished();
    other.closeTick();
    other.cancelClose();
    for (int i = 0; i < 30; ++i) other.closeTick();
    EXPECT_FALSE(other.autoCloseDue());
}

// A reading nobody watches ends with a battery warning: it goes to the journal and is given once
// as a notice, or rides with the close countdown, which still runs out. A reading started by
// hand, with nothing closing after it, keeps its usual box.
TEST_F(AutoReadingTest, AnUnattendedReadingsWarningsNeverWaitForAClick) {
    const std::string battery =
        "Внимание!\rУ следующих датчиков снижен заряд батареи:\r000123\r000124.\r";
    const std::string shown =
        "Внимание!\nУ следующих датчиков снижен заряд батареи:\n000123\n000124.";
    automation.computeAtStart();
    automation.startScheduler();
    thread.pumpUntil([&] { return host.readings == 1; });
    EXPECT_TRUE(automation.unattended("Внимание!", battery, false, true));
    EXPECT_TRUE(journalHas("Внимание! У следующих датчиков снижен заряд батареи: 000123 000124."));
    automation.readingFinished();
    EXPECT_FALSE(automation.closeCountdownRunning());
    EXPECT_EQ(automation.takeNotice(), shown);
    EXPECT_EQ(automation.takeNotice(), std::nullopt);

    // "Закрывать после считывания": the warnings show above the countdown, which runs out.
    settings.autoclose = true;
    // A reading pressed that cannot start is answered in a box as usual.
    EXPECT_FALSE(automation.unattended("Ошибка", "Не выбран объект для считывания", true, false));
    EXPECT_TRUE(automation.unattended("Внимание!", battery, false, true));
    EXPECT_TRUE(automation.unattended("Ошибка", "Ошибка 1", true, true));
    automation.readingFinished();
    ASSERT_TRUE(automation.closeCountdownRunning());
    EXPECT_EQ(automation.closeText(), shown + "\n\nОшибка 1\n\nВыход из программы через: 20 с");
    for (int i = 0; i <= kCloseCountdownSeconds; ++i) automation.closeTick();
    EXPECT_TRUE(automation.autoCloseDue());
    EXPECT_EQ(automation.takeNotice(), std::nullopt);
    EXPECT_TRUE(prompt.shown.empty());

    settings.autoclose = false;
    EXPECT_FALSE(automation.unattended("Внимание!", battery, false, true));
    automation.readingFinished();
    EXPECT_EQ(automation.takeNotice(), std::nullopt);
}

TEST_F(AutoReadingTest, SettingsThatFormNoScheduleAreSaid) {
    settings.cycle = 1;
    settings.ofWeek = 0;
    automation.computeAtStart();
    automation.cancelCountdown();
    automation.settingsSaved();
    EXPECT_EQ(prompt.lines(), (std::vector<std::string>{
                                  "Ошибка|Ошибка 465. Автоматическое считывание невозможно",
                                  "Ошибка|Ошибка 466. Автоматическое считывание невозможно",
                                  "Ошибка|Ошибка 464. Автоматическое считывание невозможно"}));
    EXPECT_FALSE(automation.schedulerRunning());
    EXPECT_EQ(automation.statusText(), "");
}

}  // namespace
}  // namespace tv::window
