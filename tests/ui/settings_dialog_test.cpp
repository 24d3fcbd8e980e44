// The settings dialog's widgets over their model: the pages, the Linux label of the scheduler
// check box, the enabling rules and the immediate effects as the controls show them, and "OK".
#include "ui/settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include "core/datetime.h"
#include "store/main_db.h"
#include "store/paths.h"
#include "support/scripted_prompt.h"
#include "support/temp_dir.h"
#include "ui/application.h"

namespace tv::ui {
namespace {

// Every override returns a fixed value and touches neither autostart nor the scheduler, so the
// dialog's immediate effects reach only the settings file.
struct NoSystem : platform::SystemAutomation {
    bool setAutostart(bool) override { return true; }
    int deleteSchedulerTask() override { return 0; }
    platform::SchedulerOutcome addSchedulerTask(const core::Settings&) override { return {}; }
    int restoreSchedulerTask() override { return 0; }
};

// Counts scheduleChanged calls in saved; the end of the test expects exactly one, from OK.
struct NoHost : window::SettingsDialogHost {
    void stopScheduler() override {}
    void scheduleChanged() override { ++saved; }
    int saved = 0;
};

TEST(SettingsDialogWidgets, ShowTheModelsRulesAndSaveOnOk) {
    test::TestApplication();
    test::TempDir dir;
    const store::DataPaths paths{dir.path()};
    std::filesystem::create_directories(paths.sensors());
    // The model is given this database's path, so the database and the sensors folder are made
    // before it.
    ASSERT_EQ(store::CreateMainDatabase(paths.mainDatabase()), store::CreateDatabaseResult::kOk);
    core::SettingsFile file(dir / "Config.ini");
    core::Settings settings;
    test::ScriptedPrompt prompt;
    NoSystem system;
    NoHost host;
    // The dialog binds its widgets to this model, which writes to file; the checks read the
    // widgets first and the file at the end.
    window::SettingsDialogModel model(file, settings, paths.mainDatabase(), prompt, system, host);
    SettingsDialog dialog(model, nullptr);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Общие настройки"));
    ASSERT_EQ(dialog.pages->count(), 4);
    EXPECT_EQ(dialog.pages->tabText(1), QStringLiteral("Автоматизация"));
    EXPECT_EQ(dialog.pages->currentIndex(), 0);
    EXPECT_EQ(dialog.scheduler->text(),
              QStringLiteral("Использовать планировщик задач для запуска приложения"));
    EXPECT_EQ(dialog.time->text(), QStringLiteral("00:00"));

    // Automatic reading off: the schedule cannot be edited.
    EXPECT_FALSE(dialog.cycle->isEnabled());
    EXPECT_FALSE(dialog.scheduler->isEnabled());
    dialog.autoread->click();
    EXPECT_TRUE(dialog.cycle->isEnabled());
    EXPECT_TRUE(dialog.time->isEnabled());
    EXPECT_FALSE(dialog.week->isEnabled());
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the test emits it to reach the dialog's handler.
    dialog.cycle->setCurrentIndex(1);
    emit dialog.cycle->activated(1);
    EXPECT_TRUE(dialog.week->isEnabled());
    EXPECT_FALSE(dialog.day->isEnabled());
    // Checking the scheduler and then turning automatic reading off clears and disables the
    // scheduler again.
    dialog.scheduler->click();
    dialog.autoread->click();
    EXPECT_FALSE(dialog.scheduler->isChecked());
    EXPECT_FALSE(dialog.scheduler->isEnabled());

    // Immediate effects.
    EXPECT_FALSE(dialog.duration->isEnabled());
    // setText would not emit textEdited, so the edit is emitted directly; 25 is shown back as 20,
    // the value saved below as baloonTimeOut.
    emit dialog.duration->textEdited(QStringLiteral("25"));
    EXPECT_EQ(dialog.duration->text(), QStringLiteral("20"));
    dialog.showPassword->click();
    EXPECT_EQ(dialog.newPassword->echoMode(), QLineEdit::Normal);
    // The password setting is written at once, before OK.
    EXPECT_TRUE(file.read(core::keys::kPasswordShow));

    // OK takes every control.
    dialog.autoread->click();
    // Week index 4 is saved as ofWeek 5, one above the index.
    dialog.week->setCurrentIndex(4);
    emit dialog.week->activated(4);
    dialog.time->setText(QStringLiteral("21:45"));
    emit dialog.time->textEdited(dialog.time->text());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.shown.empty()) << prompt.lines().front();
    const core::Settings saved = core::LoadSettings(file);
    EXPECT_TRUE(saved.autoread);
    EXPECT_EQ(saved.cycle, 1);
    EXPECT_EQ(saved.ofWeek, 5);
    EXPECT_EQ(core::FormatTimeOfDay(saved.time), "21:45:00");
    EXPECT_EQ(saved.baloonTimeOut, 20);
    EXPECT_EQ(host.saved, 1);
}

}  // namespace
}  // namespace tv::ui
