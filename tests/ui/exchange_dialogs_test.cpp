// The import wizard, the backup window and the journal viewer over their models.
#include "ui/exchange_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>

#include "core/codepage.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/scripted_prompt.h"
#include "ui/application.h"
#include "window/window_fixture.h"

namespace tv::ui {
namespace {

namespace fs = std::filesystem;

// The test drives the wizard through its Next button, and the checks between clicks pin what the
// wizard shows at each step. The import runs on a thread, so the result page is awaited by polling
// the model rather than read straight after the last click.
TEST(ExchangeDialogs, TheImportWizardRunsItsImportOnAThread) {
    test::TestApplication();
    test::WindowFolder folder({"Автобус"});
    core::SettingsFile settings(folder.dir / "Config.ini");
    const fs::path file = folder.dir / "copy.db";
    // The sensor file for serial 100100 is copied, so the wizard imports from a file of its own
    // rather than from the archive it adds to.
    fs::copy_file(store::SensorFilePath(folder.paths, 15, 100100), file);
    {
        // The connection is scoped so that it is destroyed before the wizard opens the copy.
        store::Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        // This row is the one record the import adds. The preview shows its value 4 in column 1,
        // and the result page reports one record, while the count line names 0 for the level
        // archive.
        ASSERT_EQ(db.exec("INSERT INTO Emer VALUES ('2026-03-01 10:00:00', 4);"), SQLITE_OK);
    }
    test::ScriptedPrompt prompt;
    window::ImportWizardModel model(folder.paths, prompt);
    ASSERT_TRUE(model.open());
    ImportWizardDialog dialog(model, settings, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Мастер импорта данных"));
    EXPECT_EQ(dialog.sensors->item(0, 0)->text(), QStringLiteral("100100"));
    // On the first page there is nothing to go back to, so Back starts disabled.
    EXPECT_FALSE(dialog.back->isEnabled());
    dialog.next->click();
    dialog.file->setText(QString::fromStdString(file.string()));
    dialog.next->click();
    EXPECT_EQ(dialog.countLine->text(),
              QStringLiteral("0 записей будут добавлены в архив: Архив уровня топлива"));
    dialog.next->click();
    dialog.next->click();
    EXPECT_EQ(dialog.rows->model()->rowCount(), 1);
    EXPECT_EQ(dialog.rows->model()->index(0, 1).data().toString(), QStringLiteral("4"));
    dialog.next->click();
    EXPECT_NE(dialog.confirmation->text().indexOf(QStringLiteral("Автобус")), -1);
    dialog.next->click();
    // Only after the import thread has moved the model to the result page are the button captions
    // and the result text checked.
    ASSERT_TRUE(test::WaitFor([&] { return model.page() == model.kResultPage; }, 10000));
    EXPECT_EQ(dialog.next->text(), QStringLiteral("Завершить"));
    EXPECT_EQ(dialog.back->text(), QStringLiteral("В начало"));
    EXPECT_TRUE(dialog.result->text().startsWith(
        QStringLiteral("В базу данных датчика №100100  успешно добавлена 1 запись.")));
    // On the result page Back takes the wizard to its start, page index 0.
    dialog.back->click();
    EXPECT_EQ(dialog.pages->currentIndex(), 0);
    // The whole walk-through raised no message box.
    EXPECT_TRUE(prompt.lines().empty());
}

// The name field is filtered on textEdited, which Qt emits for user edits and not for setText, so
// the test emits that signal directly to stand for typing.
TEST(ExchangeDialogs, TheBackupWindowRemovesForbiddenCharactersAsTheyAreTyped) {
    test::TestApplication();
    test::WindowFolder folder({"Автобус"});
    fs::create_directories(folder.paths.backups());
    core::SettingsFile settings(folder.dir / "Config.ini");
    test::ScriptedPrompt prompt;
    window::BackupWindowModel model(
        folder.paths, prompt, [] { return false; }, core::Now);
    BackupDialog dialog(model, settings, nullptr);
    EXPECT_FALSE(dialog.name->isEnabled());
    EXPECT_EQ(dialog.create->text(), QStringLiteral("Создать"));
    // The first Create click only enables the name field and fills in a default name; the second
    // click, after the edit, makes the copy.
    dialog.create->click();
    EXPECT_TRUE(dialog.name->isEnabled());
    EXPECT_TRUE(dialog.name->text().startsWith(QStringLiteral("Backup_")));
    emit dialog.name->textEdited(QStringLiteral("a/b:c"));
    // The slash and the colon are dropped and the other characters kept in order.
    EXPECT_EQ(dialog.name->text(), QStringLiteral("abc"));
    dialog.create->click();
    ASSERT_EQ(dialog.list->count(), 1);
    EXPECT_EQ(dialog.list->item(0)->text(), QStringLiteral("abc"));
    EXPECT_EQ(prompt.lines(), std::vector<std::string>{"Выполнено|Резервная копия создана"});
    // The list's one entry is not selected, so restore refuses with an error instead of using the
    // only copy.
    dialog.restore->click();  // nothing selected
    EXPECT_EQ(prompt.lines().back(), "Ошибка|Выберите запись для восстановления");
}

TEST(ExchangeDialogs, TheJournalViewerFiltersThroughItsLists) {
    test::TestApplication();
    test::TempDir dir;
    // The log is written as CP1251 bytes. Each line has five semicolon-separated fields, which the
    // table shows as columns 0 to 4, with the message in column 4.
    test::WriteFileBytes(dir / "Log.log",
                         core::ToCp1251("01.03.2026 08:00:00;5;0;0;Запуск программы\n"
                                        "01.03.2026 08:01:00;2;1;000011;Датчик не найден\n"
                                        "01.03.2026 08:02:00;4;2;000022;Датчик найден\n"));
    core::SettingsFile settings(dir / "Config.ini");
    window::JournalViewerModel model;
    ASSERT_TRUE(
        model.open(dir / "Log.log", {{"1", "Автобус"}, {"2", "Самосвал"}}, {"Самосвал", "2", "0"}));
    // A size and place remembered on a larger screen.
    settings.write(core::keys::kLogViewerWidth, 1600);
    settings.write(core::keys::kLogViewerHeight, 1200);
    settings.write(core::keys::kLogViewerLeft, 900);
    settings.write(core::keys::kLogViewerTop, 700);
    QWidget owner;  // the main window
    owner.show();
    QApplication::processEvents();
    // The owner is shown first so that the stored geometry meets a real screen; the check below
    // requires the dialog to be pulled back inside the available area.
    JournalViewerDialog dialog(model, settings, &owner);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(
        QGuiApplication::primaryScreen()->availableGeometry().contains(dialog.frameGeometry()));
    // Date, type, object and sensor as wide as they need, the message the rest.
    const QAbstractItemView* view = dialog.table;
    for (int c = 0; c < 4; ++c)
        EXPECT_GE(dialog.table->columnWidth(c), view->sizeHintForColumn(c)) << c;
    // The message column takes the width left over, so it must come out wider than the date
    // column.
    EXPECT_GT(dialog.table->columnWidth(4), dialog.table->columnWidth(0));
    EXPECT_EQ(dialog.objects->currentText(), QStringLiteral("Самосвал"));
    ASSERT_EQ(dialog.table->model()->rowCount(), 1);
    EXPECT_EQ(dialog.table->model()->index(0, 4).data().toString(),
              QStringLiteral("Датчик найден"));
    // Index 0 of the object list does not filter, so all three log lines show again.
    dialog.objects->setCurrentIndex(0);
    EXPECT_EQ(dialog.table->model()->rowCount(), 3);
    EXPECT_EQ(dialog.table->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Тип сообщения"));
    dialog.accept();
    // Accepting stores the window state, and a dialog that is not maximised is stored as wsNormal.
    EXPECT_EQ(settings.read(core::keys::kLogViewerState), "wsNormal");
}

}  // namespace
}  // namespace tv::ui
