#pragma once
// Widgets need an application; no screen is needed. One for the whole test program, created on
// first use, offscreen whatever the environment says.
#include <QApplication>

#include <cstdlib>

#include "ui/translations.h"

namespace tv::test {

inline QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "tests_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto* app = new QApplication(argc, argv);
        // As the program runs: Qt's own texts in Russian.
        ui::InstallRussian(*app);
        return app;
    }();
    return *app;
}

}  // namespace tv::test
