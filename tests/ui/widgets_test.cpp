#include "ui/message_box_prompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "core/version.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/main_window.h"

namespace tv::ui {
namespace {

QApplication& App() {
    return test::TestApplication();
}

struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
    Qt::WindowModality modality = Qt::NonModal;
};

// Presses `button` on the message box as soon as it is shown, and tells what it showed.
void PressWhenShown(QMessageBox::StandardButton button, Seen& seen) {
    QTimer::singleShot(0, &App(), [button, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            PressWhenShown(button, seen);  // not up yet
            return;
        }
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.modality = box->windowModality();
        for (QAbstractButton* b : box->buttons()) seen.buttons.push_back(box->standardButton(b));
        box->button(button)->click();
    });
}

TEST(MessageBoxPrompt, ShowsTheTextsAndReturnsThePressedButton) {
    App();
    MessageBoxPrompt prompt;
    struct Case {
        QMessageBox::StandardButton press;
        bool withCancel;
        core::PromptAnswer answer;
    } cases[] = {{QMessageBox::Yes, false, core::PromptAnswer::kYes},
                 {QMessageBox::No, false, core::PromptAnswer::kNo},
                 {QMessageBox::Cancel, true, core::PromptAnswer::kCancel}};
    for (const Case& c : cases) {
        Seen seen;
        PressWhenShown(c.press, seen);
        EXPECT_EQ(prompt.ask(core::PromptIcon::kWarning, "Внимание!",
                             "База данных устарела.\nПродолжить?", c.withCancel),
                  c.answer);
        EXPECT_EQ(seen.title, QStringLiteral("Внимание!"));
        EXPECT_EQ(seen.text, QStringLiteral("База данных устарела.\nПродолжить?"));
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.modality, Qt::ApplicationModal);
        EXPECT_EQ(seen.buttons.size(), c.withCancel ? 3 : 2);
    }

    Seen seen;
    PressWhenShown(QMessageBox::Ok, seen);
    prompt.message(core::PromptIcon::kError, "Ошибка", "Невозможно создать папку /x.");
    EXPECT_EQ(seen.title, QStringLiteral("Ошибка"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

TEST(MainWindow, CaptionNamesTheProgramAndItsVersion) {
    App();
    test::TempDir dir;
    test::ScriptedPrompt prompt({core::PromptAnswer::kYes});
    MainWindow window({dir.path(), [] { return std::vector<std::string>{}; }, &prompt});
    EXPECT_EQ(window.windowTitle().toStdString(), "Tankview v." + core::ProgramVersion());
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    window.close();
}

}  // namespace
}  // namespace tv::ui

// Qt, fontconfig and the platform plugins keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6\nleak:libfontconfig\nleak:libglib\nleak:libdbus\n";
}
