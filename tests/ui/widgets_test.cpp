#include "ui/message_box_prompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "core/version.h"
#include "store/main_db.h"
#include "store/paths.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/file_dialog.h"
#include "ui/grid_columns.h"
#include "ui/main_window.h"
#include "ui/window_title_fit.h"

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

TEST(Dialogs, AreAsWideAsTheirTitle) {
    App();
    const QString title = QStringLiteral("Информация о радиосчитывателе");
    QDialog dialog;
    dialog.setWindowTitle(title);
    dialog.resize(120, 80);
    dialog.show();
    QApplication::processEvents();
    const int titleWidth =
        QFontMetrics(QApplication::font("QWorkspaceTitleBar")).horizontalAdvance(title);
    const int screen = dialog.screen()->availableGeometry().width();
    EXPECT_GE(dialog.width(), std::min(titleWidth + kTitleDecorationWidth, screen));
    // A dialog already wider keeps its width.
    QDialog wide;
    wide.setWindowTitle(title);
    wide.resize(std::min(700, screen), 80);
    wide.show();
    QApplication::processEvents();
    EXPECT_EQ(wide.width(), std::min(700, screen));
}

// A grid's header captions wrap between their words only: however narrow the grid, each column
// is as wide as the longest word of its caption, and where the columns need more than the grid
// has it scrolls.
TEST(GridColumns, HeaderCaptionsNeverBreakInsideAWord) {
    App();
    const QStringList captions = {QStringLiteral("Пароль на считывании архива"),
                                  QStringLiteral("Идентификатор"), QStringLiteral("Имя")};
    for (const int width : {120, 220, 600}) {
        SCOPED_TRACE(width);
        QTableWidget grid(2, 3);
        WrapHeaders(&grid);
        grid.setHorizontalHeaderLabels(captions);
        SetCellText(&grid, 0, 2, QStringLiteral("Бак 1"));
        grid.resize(width, 200);
        grid.show();
        QApplication::processEvents();
        const std::array<int, 3> columns = {0, 1, 2};
        const std::array<double, 3> shares = {0.3, 0.3, 0.4};
        FitColumns(&grid, columns, shares);
        const QFontMetrics fm(grid.horizontalHeader()->font());
        int total = 0;
        for (int c : columns) {
            int lines = 0, lineWidth = 0;
            // The label is drawn 2 pixels in from each side of its section.
            const int room = grid.columnWidth(c) - 4;
            for (const QString& word : captions[c].split(' ')) {
                EXPECT_GE(room, fm.horizontalAdvance(word)) << captions[c].toStdString();
                const int with = lineWidth + (lineWidth > 0 ? fm.horizontalAdvance(' ') : 0) +
                                 fm.horizontalAdvance(word);
                if (lineWidth == 0 || with > room) {
                    ++lines;
                    lineWidth = fm.horizontalAdvance(word);
                } else {
                    lineWidth = with;
                }
            }
            // The header is as tall as the caption's lines of whole words.
            EXPECT_GE(grid.horizontalHeader()->height(), lines * fm.height()) << c;
            total += grid.columnWidth(c);
        }
        // The columns fill a wide grid; a narrow one scrolls to show them.
        if (total > grid.viewport()->width())
            EXPECT_GT(grid.horizontalScrollBar()->maximum(), 0);
        else
            EXPECT_GE(total, grid.viewport()->width() - 1);
    }
}

// Qt's file dialog writes sizes, dates and a folder's type by the system locale, English on a
// machine with only the C locale; the program's dialogs show them in its own language.
TEST(FileDialog, SizesDatesAndTypesAreShownInTheProgramsLanguage) {
    App();
    test::TempDir dir;
    test::WriteFileBytes(dir / "Отчёт.xlsx", std::string(3000, 'x'));
    std::filesystem::create_directories(dir / "Архив");
    QFileDialog dialog(nullptr, QStringLiteral("Файл"), QString::fromStdString(dir.path()));
    ShowListInProgramLanguage(dialog);
    QAbstractProxyModel* list = dialog.proxyModel();
    ASSERT_NE(list, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(list->sourceModel());
    ASSERT_NE(files, nullptr);
    const QModelIndex folder =
        list->mapFromSource(files->index(QString::fromStdString(dir.path())));
    ASSERT_TRUE(test::WaitFor([&] { return list->rowCount(folder) == 2; }));
    std::map<QString, QStringList> rows;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            rows[list->index(r, 0, folder).data().toString()]
                << list->index(r, c, folder).data().toString();
    ASSERT_EQ(rows.size(), 2u);
    const QStringList& file = rows[QStringLiteral("Отчёт.xlsx")];
    const QStringList& sub = rows[QStringLiteral("Архив")];
    EXPECT_EQ(file[2], QStringLiteral("Файл «xlsx»"));
    EXPECT_EQ(sub[2], QStringLiteral("Папка"));
    EXPECT_EQ(sub[1], QString());
    for (const QString& text : {file[1], file[3], sub[3]}) {
        EXPECT_FALSE(text.isEmpty());
        // No English unit or month name: only digits, Cyrillic, blanks and punctuation.
        for (QChar ch : text)
            EXPECT_FALSE(ch.isLetter() && ch.unicode() < 0x80) << text.toStdString();
    }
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

TEST(MainWindow, SpeaksRussianShowsItsStatesAndSaysWhatIsMissing) {
    App();
    // Qt's own texts: the buttons of its dialogs and the calendar's months.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Да"));
    EXPECT_EQ(QLocale().standaloneMonthName(3), QStringLiteral("март"));

    test::TempDir dir;
    const store::DataPaths paths{dir.path()};
    std::filesystem::create_directories(paths.sensors());
    ASSERT_EQ(store::CreateMainDatabase(paths.mainDatabase()), store::CreateDatabaseResult::kOk);
    test::ScriptedPrompt prompt({core::PromptAnswer::kYes});
    MainWindow window({dir.path(), [] { return std::vector<std::string>{}; }, &prompt});
    ASSERT_TRUE(window.startWork());
    const MainActions& actions = window.actions();
    // The menus write the shortcut themselves, once.
    EXPECT_EQ(actions.print->text(), QStringLiteral("Печать отчёта"));
    EXPECT_EQ(actions.print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(actions.help->text(), QStringLiteral("Помощь"));
    // Without objects the object buttons are off, and look it.
    for (QAction* a : {actions.edit, actions.remove}) {
        EXPECT_FALSE(a->isEnabled());
        EXPECT_NE(a->icon().pixmap(32, QIcon::Disabled).toImage(),
                  a->icon().pixmap(32, QIcon::Normal).toImage());
    }
    // F1 without a help file says so.
    actions.help->trigger();
    ASSERT_EQ(prompt.lines().size(), 1u);
    EXPECT_EQ(prompt.lines()[0].rfind("Внимание|Файл справки не найден.", 0), 0u)
        << prompt.lines()[0];
    // Without an object, the report area says what to do first.
    EXPECT_TRUE(window.reportView()->noteShown());
    EXPECT_TRUE(window.reportView()->noteText().startsWith(QStringLiteral("Объектов пока нет.")));
    window.closeFromTray();
}

// A place remembered on a larger screen: the main window comes back with its title bar and its
// bottom edge on this one (the offscreen screen), never a size taller than the screen.
TEST(MainWindow, ARememberedPlaceComesBackWithinTheScreen) {
    App();
    test::TempDir dir;
    const store::DataPaths paths{dir.path()};
    std::filesystem::create_directories(paths.sensors());
    ASSERT_EQ(store::CreateMainDatabase(paths.mainDatabase()), store::CreateDatabaseResult::kOk);
    core::SettingsFile settings(dir / "Config.ini");
    settings.writeText("MainForm", "State", "wsNormal");
    settings.writeInt("MainForm", "Width", 1600);
    settings.writeInt("MainForm", "Height", 1200);
    settings.writeInt("MainForm", "Left", 300);
    settings.writeInt("MainForm", "Top", -40);
    test::ScriptedPrompt prompt({core::PromptAnswer::kYes});
    MainWindow window({dir.path(), [] { return std::vector<std::string>{}; }, &prompt});
    ASSERT_TRUE(window.startWork());
    window.show();
    QApplication::processEvents();
    const QRect screen = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_GE(frame.top(), screen.top());
    EXPECT_LE(frame.bottom(), screen.bottom());
    EXPECT_GE(frame.left(), screen.left());
    window.closeFromTray();
}

}  // namespace
}  // namespace tv::ui

// Qt, fontconfig and the platform plugins keep allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6\nleak:libfontconfig\nleak:libglib\nleak:libdbus\n";
}
