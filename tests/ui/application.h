#pragma once
// Widgets need an application; no screen is needed. One for the whole test program, created on
// first use, offscreen whatever the environment says.
#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "ui/translations.h"
#include "ui/window_title_fit.h"

namespace tv::test {

inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "tests_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* app = new QApplication(argc, argv);
        // As the program runs: Qt's own texts in Russian.
        ui::InstallLanguage(*app, core::Language::kRussian);
        ui::FitDialogsToTheirTitles(*app);
        return app;
    }();
    return *app;
}

// Runs the event loop until `done` holds; false when it did not within the time.
inline bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace tv::test
