/*
 * Tests the import wizard and the backup window models against a temporary program folder, with a
 * scripted prompt that records every message and supplies the answers to questions in order. The
 * import tests drive the wizard page by page through next(). They check where it stays when the
 * file is missing or a foreign file is declined, then poll the worker-thread import until it ends.
 * The backup fixture builds a model whose reading flag and clock are read from fixture fields, so
 * each test can change them between presses and match the exact sequence of messages.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/catalogue.h"
#include "core/datetime.h"
#include "store/backup.h"
#include "store/sensor_db.h"
#include "store/sqlite.h"
#include "support/in_english.h"
#include "support/scripted_prompt.h"
#include "window/backup_window_model.h"
#include "window/import_wizard_model.h"
#include "window_fixture.h"

namespace tv::window {
namespace {

namespace fs = std::filesystem;
using core::PromptAnswer;
using Page = ImportWizardModel::Page;

// A folder without objects gives the wizard no sensors, so open() fails and the only trace is the
// error passed to the prompt.
TEST(ImportWizard, WithoutSensorsItDoesNotOpen) {
    test::WindowFolder folder;
    test::ScriptedPrompt prompt;
    ImportWizardModel wizard(folder.paths, prompt);
    EXPECT_FALSE(wizard.open());
    EXPECT_EQ(prompt.lines(), std::vector<std::string>{"Ошибка|Нет датчиков для импорта"});
}

// Two objects give two sensors. The second one, serial 100101, is imported into through every page
// and then a second time with nothing new.
TEST(ImportWizard, PagesFromTheSensorToTheResult) {
    test::WindowFolder folder({"Автобус", "Самосвал"});
    test::ScriptedPrompt prompt;
    ImportWizardModel wizard(folder.paths, prompt);
    ASSERT_TRUE(wizard.open());
    ASSERT_EQ(wizard.sensors().size(), 2u);
    EXPECT_EQ(wizard.sensors()[1].serialText, "100101");
    EXPECT_EQ(wizard.sensors()[1].objectName, "Самосвал");
    EXPECT_EQ(wizard.heading(), "Выберите датчик для импортирования данных");

    // A copy of the second sensor's file with three records more.
    const fs::path file = folder.dir / "copy.db";
    // The copy starts with the same records as the stored sensor file, so only the rows inserted
    // below count as new.
    fs::copy_file(store::SensorFilePath(folder.paths, 15, 100101), file);
    {
        store::Connection db;
        ASSERT_EQ(db.open(file, store::OpenMode::kExisting), SQLITE_OK);
        // Builds the times 10:00:00, 10:01:00 and 10:02:00; the single-digit minute only works
        // while m stays below 10.
        for (int m = 0; m < 3; ++m)
            ASSERT_EQ(db.exec("INSERT INTO Fuel VALUES (?1, 20, 1, 2, 100.5);",
                              "2026-03-01 10:0" + std::to_string(m) + ":00"),
                      SQLITE_OK);
    }
    wizard.selectSensor(1);
    wizard.next();
    EXPECT_EQ(wizard.page(), Page::kFilePage);
    // A path to no file keeps the wizard on the file page and produces the "file not found" error
    // checked at the end.
    wizard.setFile((folder.dir / "missing.db").string());
    wizard.next();
    EXPECT_EQ(wizard.page(), Page::kFilePage);
    wizard.setFile(file.string());
    wizard.next();
    ASSERT_EQ(wizard.page(), Page::kCountPage);
    EXPECT_EQ(wizard.countLine(), "3 записи будут добавлены в архив: Архив уровня топлива");
    // The new rows under the program's own captions, their times as the program shows times.
    EXPECT_EQ(wizard.shownHeaders(),
              (std::vector<std::string>{"Время", "Температура", "Угол тангажа", "Угол крена",
                                        "Уровень топлива"}));
    EXPECT_EQ(wizard.shownRow(0),
              (std::vector<std::string>{"01.03.2026 10:00:00", "20", "1", "2", "100.5"}));
    // Index 3 is past the three new rows, so no cells come back.
    EXPECT_TRUE(wizard.shownRow(3).empty());
    // The following presses show the other archives' counts, here zero, before the confirmation
    // page.
    wizard.next();
    EXPECT_EQ(wizard.countLine(), "0 записей будут добавлены в архив: Архив качества вождения");
    wizard.next();
    wizard.next();
    ASSERT_EQ(wizard.page(), Page::kConfirmPage);
    EXPECT_EQ(wizard.confirmation()[0].second, "100101");
    wizard.next();
    ASSERT_EQ(wizard.page(), Page::kImportPage);
    // The import runs on its worker thread while the window's timer polls its progress.
    size_t lastDone = 0;
    // pollImport() returns false while the worker runs. Meanwhile progress may only grow and the
    // page must stay on the import page.
    while (!wizard.pollImport()) {
        EXPECT_GE(wizard.progressDone(), lastDone);
        lastDone = wizard.progressDone();
        EXPECT_EQ(wizard.page(), Page::kImportPage);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(wizard.progressDone(), wizard.progressTotal());
    EXPECT_EQ(wizard.page(), Page::kResultPage);
    EXPECT_EQ(wizard.resultText(),
              "В базу данных датчика №100101  успешно добавлены 3 записи. Нажмите ''Завершить'' "
              "для выхода или ''В начало'' для нового импорта.");
    // Over the whole walk the prompt saw one message, from the missing file; the successful import
    // adds none.
    EXPECT_EQ(prompt.lines(), std::vector<std::string>{
                                  "Ошибка|Файл не найден.\r\nПроверьте правильность пути к файлу"});

    // Again: nothing new, straight from the counts to the result.
    wizard.restart();
    // setFile() is not called again, so the earlier file stays chosen. Its rows are already in the
    // archive, so every count is zero and the wizard skips the import.
    wizard.selectSensor(1);
    wizard.next();
    wizard.next();
    for (int i = 0; i < 3; ++i) wizard.next();
    EXPECT_EQ(wizard.page(), Page::kResultPage);
    // rfind with position 0 matches only at the start, so this checks that the result text begins
    // with the phrase.
    EXPECT_EQ(wizard.resultText().rfind("Нет данных для импорта.", 0), 0u);
}

// A file written by another sensor is imported only when the user says so.
// In English the sensors page and the confirmation name a type by the catalogue's English name;
// the list keeps the stored Russian one.
TEST(ImportWizard, InEnglishTheSensorTypeIsEnglish) {
    test::WindowFolder folder;
    store::ObjectList list;
    // The sensor's type is set to the temperature sensor's code before the object is stored, while
    // the stored names are still Russian.
    store::ObjectDraft object = test::SmallObject("Рефрижератор", 1, 100300);
    object.sensors[0].DataCode = core::CodeFromModelName("QU-310 (Датчик температуры)");
    ASSERT_EQ(store::AddObject(folder.paths, list, object), store::AddObjectResult::kOk);
    // English is switched on only after the object is stored, so the list keeps the Russian name
    // and only the wizard's cells translate it.
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    test::ScriptedPrompt prompt;
    ImportWizardModel wizard(folder.paths, prompt);
    ASSERT_TRUE(wizard.open());
    EXPECT_EQ(
        wizard.sensorCells(0),
        (std::vector<std::string>{"100300", "Бак", "QU-310 (Temperature sensor)", "Рефрижератор"}));
    // The folder holds one sensor, so row 1 has no cells.
    EXPECT_TRUE(wizard.sensorCells(1).empty());
    wizard.selectSensor(0);
    EXPECT_EQ(wizard.confirmation()[1],
              (std::pair<std::string, std::string>{"Sensor type:", "QU-310 (Temperature sensor)"}));
}

TEST(ImportWizard, AFileOfAnotherSensorIsAskedAbout) {
    test::WindowFolder folder({"Автобус", "Самосвал"});
    // The first question is answered No and the second Yes.
    test::ScriptedPrompt prompt({PromptAnswer::kNo, PromptAnswer::kYes});
    ImportWizardModel wizard(folder.paths, prompt);
    ASSERT_TRUE(wizard.open());
    const fs::path file = folder.dir / "other.db";
    // A database made with the chosen sensor's code but serial 999, so only the serial differs.
    ASSERT_EQ(store::CreateSensorDatabase(file, wizard.sensors()[1].code, 999, {}),
              store::SensorFileResult::kOk);
    wizard.selectSensor(1);
    wizard.next();
    wizard.setFile(file.string());
    const std::string question =
        "?Внимание!|Файл записан датчиком №000999, а выбран датчик №100101.\nДобавить записи "
        "файла в базу данных датчика №100101?";
    // The No keeps the wizard on the file page; the next press asks the same question again and
    // the Yes moves on.
    wizard.next();
    EXPECT_EQ(wizard.page(), Page::kFilePage);
    wizard.next();
    EXPECT_EQ(wizard.page(), Page::kCountPage);
    EXPECT_EQ(prompt.lines(), (std::vector<std::string>{question, question}));
    // allAnswered() shows that both scripted answers were used, one per question.
    EXPECT_TRUE(prompt.allAnswered());
}

struct BackupWindow : ::testing::Test {
    test::WindowFolder folder{{"Автобус"}};
    bool reading = false;
    // The fixed time the clock lambda returns; the proposed backup name is built from it.
    core::DateTime now = *core::ParseDateTime("07.03.2026 09:05:04");
    // The lambdas capture this and read reading and now on every call, so a test changes them
    // between presses. open() runs before the model is handed back.
    BackupWindowModel model(test::ScriptedPrompt& prompt) {
        BackupWindowModel m(
            folder.paths, prompt, [this] { return reading; }, [this] { return now; });
        m.open();
        return m;
    }
};

TEST_F(BackupWindow, CreateTakesTwoPressesAndAFreeName) {
    fs::create_directories(folder.paths.backups());
    test::ScriptedPrompt prompt;
    BackupWindowModel m = model(prompt);
    // The first press enables the name field and proposes a name from the clock; the second press
    // creates the backup.
    EXPECT_FALSE(m.nameEnabled());
    m.pressCreate();
    EXPECT_TRUE(m.nameEnabled());
    EXPECT_EQ(m.createCaption(), "OK");
    EXPECT_EQ(m.name(), "Backup_07_03_2026_09_05_04");
    // The '/' and ':' are dropped from the edited name, leaving "abc", and editName() still
    // reports success.
    EXPECT_TRUE(m.editName("a/b:c"));
    EXPECT_EQ(m.name(), "abc");
    m.pressCreate();
    EXPECT_EQ(m.createCaption(), "Создать");
    EXPECT_EQ(m.backups(), std::vector<std::string>{"abc"});
    // The same name again is refused, and the first backup stays as it was.
    m.pressCreate();
    m.editName("abc");
    m.pressCreate();
    EXPECT_EQ(prompt.lines(), (std::vector<std::string>{
                                  "Выполнено|Резервная копия создана",
                                  "Внимание!|Произошла ошибка при создании резервной копии"}));
}

TEST_F(BackupWindow, RestoreAsksWaitsForTheReadingAndMarksTheReload) {
    fs::create_directories(folder.paths.backups());
    ASSERT_EQ(store::CreateBackup(folder.paths, "b"), store::BackupResult::kOk);
    test::ScriptedPrompt prompt({PromptAnswer::kNo, PromptAnswer::kYes, PromptAnswer::kYes});
    BackupWindowModel m = model(prompt);
    m.pressCreate();
    // With no row selected (-1), restore asks for a selection and also closes the open create
    // step.
    m.pressRestore(-1);  // also ends the create step
    EXPECT_EQ(m.createCaption(), "Создать");
    reading = true;
    // While a reading runs, restore is refused before any question, so no scripted answer is used.
    m.pressRestore(0);
    reading = false;
    m.pressRestore(0);  // No
    EXPECT_FALSE(m.restored());
    m.pressRestore(0);  // Yes
    EXPECT_TRUE(m.restored());
    m.pressDelete(0);  // Yes
    EXPECT_TRUE(m.backups().empty());
    EXPECT_EQ(prompt.lines(),
              (std::vector<std::string>{
                  "Ошибка|Выберите запись для восстановления",
                  "Внимание!|Идет считывание данных. Восстановление возможно после его окончания",
                  "?Внимание!|Все несохраненные данные будут потеряны.\nПродолжить?",
                  "?Внимание!|Все несохраненные данные будут потеряны.\nПродолжить?",
                  "Выполнено|Данные восстановлены из резервной копии ''b''",
                  "?Внимание!|Данные будут удалены без возможности восстановления.\nПродолжить?",
                  "Выполнено|Запись удалена"}));
}

// A name the store could never make is refused with its reason, and no backup appears; a backup
// that is damaged is refused with its reason, and the program need not load the data again.
TEST_F(BackupWindow, UnfitNamesAndDamagedBackupsAreRefusedWithTheirReason) {
    fs::create_directories(folder.paths.backups());
    ASSERT_EQ(store::CreateBackup(folder.paths, "b"), store::BackupResult::kOk);
    // The backup's database file is overwritten with bytes that are no database, so the restore
    // must fail.
    test::WriteFileBytes(folder.paths.backups() / "b" / "Base.db", "not a database");
    test::ScriptedPrompt prompt({PromptAnswer::kYes});
    BackupWindowModel m = model(prompt);
    // A name with a newline and a 250-byte name are each refused by editName() with their own
    // message. The second press then makes no backup.
    for (const std::string& name : {std::string("nl\nname"), std::string(250, 'a')}) {
        m.pressCreate();
        EXPECT_FALSE(m.editName(name));
        m.pressCreate();
    }
    EXPECT_EQ(m.backups(), std::vector<std::string>{"b"});
    // The damaged backup is still asked about; after the Yes the restore fails, and restored()
    // stays false, so no reload is marked.
    m.pressRestore(0);
    EXPECT_FALSE(m.restored());
    EXPECT_EQ(prompt.lines(),
              (std::vector<std::string>{
                  "Внимание!|Имя не может содержать управляющих символов (перевод строки, "
                  "табуляцию и т. п.)",
                  "Внимание!|Имя слишком длинное: допускается не более 249 байт (латинская буква "
                  "занимает 1 байт, русская — 2)",
                  "?Внимание!|Все несохраненные данные будут потеряны.\nПродолжить?",
                  "Ошибка|Резервная копия ''b'' повреждена или не является резервной копией "
                  "программы.\nДанные не изменены"}));
}

}  // namespace
}  // namespace tv::window
