// The windows in English: with the English catalogue and Qt's English the main window and the
// settings dialog show English texts, and they still fit at the smallest size.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>

#include "core/translation.h"
#include "core/version.h"
#include "store/main_db.h"
#include "store/paths.h"
#include "support/in_english.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"
#include "ui/application.h"
#include "ui/demo_folder.h"
#include "ui/editor_dialogs.h"
#include "ui/main_actions.h"
#include "ui/main_window.h"
#include "ui/settings_dialog.h"
#include "ui/translations.h"

namespace tv::ui {
namespace {

// English for the test's span, Qt's texts included; Russian again after it, as the other tests
// expect.
struct English : test::InEnglish {
    English() { InstallLanguage(test::TestApplication(), core::Language::kEnglish); }
    ~English() { InstallLanguage(test::TestApplication(), core::Language::kRussian); }
};

QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* a : actions)
        if (!a->isSeparator() && !a->text().isEmpty()) texts << a->text();
    return texts;
}

TEST(EnglishWindows, TheMainWindowSpeaksEnglishAndFitsAtTheSmallestSize) {
    English english;
    ASSERT_TRUE(english.loaded);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    test::TempDir dir;
    test::AddFleetObjects(dir.path(), sim::DemoFleet());
    test::ScriptedPrompt prompt;
    MainWindow win({dir.path(), [] { return std::vector<std::string>{}; }, &prompt});
    ASSERT_TRUE(win.startWork());
    win.resize(800, 600);
    win.show();
    test::WaitFor([] { return false; }, 300);

    EXPECT_EQ(Texts(win.menuBar()->actions()), (QStringList{"File", "Tools", "Chart", "Help"}));
    const MainActions& a = win.actions();
    struct Case {
        QString shown, expected;
    };
    const Case cases[] = {
        {a.add->text(), "Add object"},
        {a.readAll->text(), "Read all objects"},
        {a.print->text(), "Print report"},
        // The export's items name the file they write.
        {a.exportExcel->text(), "Excel (.xlsx)"},
        {a.exportCalc->text(), "OpenDocument (.ods)"},
        {a.settingsItem->text(), "Settings"},
        {a.about->text(), "About"},
        {win.objectGrid()->horizontalHeaderItem(0)->text(), "Object name"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected);
    // No label of the window is left in Russian (the names in the grids are the user's data):
    // the reader's state, the panels' captions, the period's.
    const QRegularExpression cyrillic(QStringLiteral("[\u0400-\u04FF]"));
    for (const QLabel* l : win.findChildren<QLabel*>())
        if (l->isVisible()) EXPECT_FALSE(l->text().contains(cyrillic)) << l->text().toStdString();
    const auto* period = win.periodChoice();
    for (int i = 0; i < period->count(); ++i)
        EXPECT_FALSE(period->itemText(i).contains(cyrillic)) << period->itemText(i).toStdString();

    // Every menu title is in the bar, and every tool button in the toolbar, nothing folded away.
    for (QAction* m : win.menuBar()->actions())
        EXPECT_TRUE(win.menuBar()->rect().contains(win.menuBar()->actionGeometry(m)))
            << m->text().toStdString();
    auto* bar = win.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    for (QAction* t : {a.add, a.remove, a.edit, a.settings, a.readOne, a.readAll, a.exit}) {
        const QWidget* button = bar->widgetForAction(t);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << t->text().toStdString();
        EXPECT_TRUE(bar->rect().contains(button->geometry())) << t->text().toStdString();
    }
    const auto folder = std::filesystem::path(TANKVIEW_ARTIFACT_DIR);
    std::filesystem::create_directories(folder);
    win.grab().save(QString::fromStdString((folder / "main-window-en-800x600.png").string()));
    prompt = test::ScriptedPrompt({core::PromptAnswer::kYes});
    win.close();
}

// The About box shows the title bar's version, all four numbers, in either language.
TEST(EnglishWindows, TheAboutBoxAndTheTitleBarShowOneVersion) {
    const QString version = QString::fromStdString(core::ProgramVersion());
    EXPECT_EQ(version.count(QLatin1Char('.')), 3);
    EXPECT_EQ(MainWindowCaption(), QStringLiteral("Tankview v.") + version);
    EXPECT_TRUE(AboutText().contains(QStringLiteral("\nВерсия ") + version + QStringLiteral("\n")))
        << AboutText().toStdString();
    English english;
    ASSERT_TRUE(english.loaded);
    EXPECT_TRUE(AboutText().contains(QStringLiteral("\nVersion ") + version + QStringLiteral("\n")))
        << AboutText().toStdString();
}

// The object editor, the largest window, with its English tab and button captions: every page
// still fits the smallest screen.
TEST(EnglishWindows, TheObjectEditorFitsAtTheSmallestSizeInEnglish) {
    English english;
    ASSERT_TRUE(english.loaded);
    test::TempDir dir;
    const store::DataPaths paths{dir.path()};
    ASSERT_TRUE(test::MakeDataFolder(dir.path()));
    store::ObjectList list;
    test::ScriptedPrompt prompt;
    window::ObjectEditorModel model(paths, list, prompt);
    ASSERT_TRUE(model.open());
    ObjectEditorDialog e(model, prompt, {});
    QStringList tabs;
    for (int i = 0; i < e.pages()->count(); ++i) tabs << e.pages()->tabText(i).trimmed();
    EXPECT_EQ(tabs, (QStringList{"Connected sensors", "Combined sensors", "Available data",
                                 "Reports", "Settings"}));
    EXPECT_EQ(e.button("OK")->text(), QStringLiteral("OK"));
    EXPECT_EQ(e.button("Отмена")->text(), QStringLiteral("Cancel"));
    for (int i = 0; i < e.pages()->count(); ++i) {
        e.pages()->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_LE(e.minimumSizeHint().width(), 800) << i;
        EXPECT_LE(e.minimumSizeHint().height(), 600) << i;
    }
}

struct NoSystem : platform::SystemAutomation {
    bool setAutostart(bool) override { return true; }
    int deleteSchedulerTask() override { return 0; }
    platform::SchedulerOutcome addSchedulerTask(const core::Settings&) override { return {}; }
    int restoreSchedulerTask() override { return 0; }
};

struct NoHost : window::SettingsDialogHost {
    void stopScheduler() override {}
    void scheduleChanged() override {}
};

TEST(EnglishWindows, TheSettingsDialogOffersTheLanguagesAndSaysWhenTheyTakeEffect) {
    English english;
    ASSERT_TRUE(english.loaded);
    test::TempDir dir;
    const store::DataPaths paths{dir.path()};
    ASSERT_TRUE(test::MakeDataFolder(dir.path()));
    core::SettingsFile file(dir / "Config.ini");
    ASSERT_TRUE(file.write(core::keys::kLanguage, "en"));
    core::Settings settings;
    test::ScriptedPrompt prompt;
    NoSystem system;
    NoHost host;
    window::SettingsDialogModel model(file, settings, paths.mainDatabase(), prompt, system, host);
    SettingsDialog dialog(model, nullptr);

    QStringList tabs;
    for (int i = 0; i < dialog.pages->count(); ++i) tabs << dialog.pages->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"General settings", "Automation", "Interface", "Reading"}));
    // Opened at its own size, as a dialog without a remembered place opens, every tab is in
    // sight: none behind scroll arrows.
    dialog.adjustSize();
    dialog.show();
    QApplication::processEvents();
    const QTabBar* bar = dialog.pages->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << tabs[i].toStdString();
    EXPECT_EQ(dialog.autoread->text(), QStringLiteral("Turn on automatic reading"));
    // A button's "Отмена" is "Cancel", not the "Cancelled" of a reading's sensor.
    QStringList buttons;
    for (const QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
        buttons << b->text();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Cancel", "OK"}));
    QStringList languages;
    for (int i = 0; i < dialog.language->count(); ++i) languages << dialog.language->itemText(i);
    // Each language by its own name, whatever the program's language.
    EXPECT_EQ(languages, (QStringList{"As in the system", "Русский", "English"}));
    EXPECT_EQ(dialog.language->currentIndex(), 2);
    EXPECT_TRUE(dialog.languageNote->isHidden());

    // Russian is chosen: the note says when, and OK stores it for the next start.
    dialog.language->setCurrentIndex(1);
    emit dialog.language->activated(1);
    EXPECT_FALSE(dialog.languageNote->isHidden());
    EXPECT_EQ(dialog.languageNote->text(),
              QStringLiteral("The language changes at the next start of the program"));
    const QSize size = dialog.sizeHint();
    EXPECT_LE(size.width(), 800);
    EXPECT_LE(size.height(), 600);
    dialog.resize(size);
    std::filesystem::create_directories(TANKVIEW_ARTIFACT_DIR);
    dialog.grab().save(QString::fromStdString(
        (std::filesystem::path(TANKVIEW_ARTIFACT_DIR) / "settings-en.png").string()));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(file.read(core::keys::kLanguage), "ru");
}

}  // namespace
}  // namespace tv::ui
