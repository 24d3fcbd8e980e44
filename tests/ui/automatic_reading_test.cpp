// The automatic reading end to end: the real main window on the demo fleet and the simulated
// reader, a schedule due a minute after the start on a clock that runs twenty times faster than
// the real one; the countdown shows, the reading of every object runs, and the close countdown
// ends the program without a question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>

#include <chrono>
#include <functional>
#include <thread>

#include "core/journal.h"
#include "reading/schedule.h"
#include "support/scripted_prompt.h"
#include "support/sim_port.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/auto_reading_windows.h"
#include "ui/demo_folder.h"
#include "ui/main_window.h"
#include "ui/window_title_fit.h"

namespace tv::ui {
namespace {

constexpr double kSpeed = 20.0;

using test::WaitFor;

bool JournalHas(const std::string& text) {
    for (const std::string& line : core::ProcessJournal().queued())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(AutomaticReading, ADueScheduleReadsTheFleetAndTheProgramClosesItself) {
    test::TestApplication();
    const sim::Fleet fleet = sim::DemoFleet();
    test::SimPort sim(fleet, core::Now());
    ASSERT_TRUE(sim.ready()) << sim.error();
    test::TempDir dir;
    test::AddFleetObjects(dir.path(), fleet);
    core::SettingsFile ini(dir / "Config.ini");
    ini.writeBool("Automat", "Autoread", true);
    ini.writeBool("Automat", "Autoclose", true);
    ini.writeInt("Automat", "Cycle", 0);
    ini.writeText("Automat", "Time", "10:00:00");

    // Today 09:59:00 on the program's clock, moving on twenty times faster than the real one.
    const core::DateTime today = std::floor(core::Now());
    const reading::Instant start = reading::InstantOf(today + 599.0 / 1440.0);
    const auto began = std::chrono::steady_clock::now();
    auto clock = [start, began] {
        const std::chrono::duration<double> real = std::chrono::steady_clock::now() - began;
        return start + real.count() * kSpeed;
    };

    test::ScriptedPrompt prompt;  // a question would fail the test
    const std::string port = sim.path();
    MainWindowOptions options{dir.path(), [port] { return std::vector<std::string>{port}; },
                              &prompt};
    options.closeTickMs = 20;
    auto window = std::make_unique<MainWindow>(options);
    window->model().automation().setClock(clock, [](std::unique_lock<std::mutex>& lock, int ms) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms / kSpeed));
        lock.lock();
    });
    ASSERT_TRUE(window->startWork());
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->model().reading().progress().readerPresent(); }));
    EXPECT_NE(
        window->actions().nextReadingLabel->text().toStdString().find("Следующее считывание "),
        std::string::npos);

    // The last minute: the countdown window, and the window's commands held back.
    ASSERT_TRUE(WaitFor([&] { return window->countdownWindow()->isVisible(); }));
    EXPECT_TRUE(window->model().reading().autoReadingPending());
    EXPECT_FALSE(window->readAllAction()->isEnabled());
    EXPECT_NE(
        window->countdownWindow()->text()->text().toStdString().find("Считывание начнется через "),
        std::string::npos);

    // The reading of every object, then the close countdown, then the end.
    ASSERT_TRUE(WaitFor([&] { return window->readingRunning(); }));
    EXPECT_FALSE(window->countdownWindow()->isVisible());
    EXPECT_TRUE(JournalHas("Запуск автоматического считывания"));
    ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }, 180000));
    EXPECT_TRUE(window->model().automation().autoCloseDue());
    EXPECT_TRUE(JournalHas("Выход из программы"));
    for (int row = 0; row < window->objectGrid()->rowCount(); ++row)
        EXPECT_EQ(window->objectGrid()->item(row, 3)->text().toStdString(), "Данные считаны")
            << row;
    // The demo fleet has a sensor with a wrong clock: its warning went to the journal and the
    // close countdown, never to a box that waits for a click, and nothing asked a question.
    EXPECT_TRUE(JournalHas("Время было синхронизировано."));
    for (const test::Shown& shown : prompt.shown) ADD_FAILURE() << shown.text;
    window.reset();
}

// A night's warnings in the close countdown on the offscreen 800 × 600 screen: the window stays
// on the screen, its text wrapped, and the countdown line is never the part cut away.
TEST(AutomaticReading, TheCloseCountdownFitsASmallScreenWithEveryWarning) {
    test::TestApplication();
    QWidget owner;
    owner.show();
    CloseWindow window(&owner);
    const QString warning = QStringLiteral(
        "Объект \"Самосвал\", датчик 000123: низкий заряд батареи, замените батарею при "
        "ближайшем обслуживании; часы датчика отставали на 00:05:00 и поставлены по компьютеру");
    const QString countdown = QStringLiteral("Выход из программы через: 60 с");
    for (const int warnings : {1, 40}) {
        SCOPED_TRACE(warnings);
        QStringList lines;
        for (int i = 0; i < warnings; ++i) lines << warning;
        window.showText(lines.join('\n') + "\n\n" + countdown);
        QApplication::processEvents();
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_LE(window.frameGeometry().width(), screen.width());
        EXPECT_LE(window.frameGeometry().height(), screen.height());
        const QLabel* text = window.text();
        EXPECT_TRUE(text->text().endsWith(countdown)) << text->text().toStdString();
        EXPECT_LE(text->heightForWidth(text->width()), text->height());
        if (warnings == 1) {
            EXPECT_TRUE(text->text().startsWith(warning));
        }
    }
    // A short text every second of the countdown: the window keeps room for its whole title.
    CountdownWindow before(&owner);
    before.showText(QStringLiteral("Считывание начнется через 40 с"), false);
    QApplication::processEvents();
    before.showText(QStringLiteral("Считывание начнется через 39 с"), false);
    QApplication::processEvents();
    EXPECT_GE(before.width(), WidthForTitle(before));
    EXPECT_GT(WidthForTitle(before), 0);
}

}  // namespace
}  // namespace tv::ui
