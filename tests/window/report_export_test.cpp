/*
 * Tests the report export: the save dialog, the file path, the result messages, and the refusal
 * when nothing is shown. ExportDialogOf builds the dialog's title, filter, extension and suggested
 * file name from the report heading. WithExportExtension settles the path the user chose.
 * TellExportResult and FolderNotOpened report the outcome through a scripted prompt. StartExport
 * is run on a window with no objects, once in each language.
 */
#include "window/report_export.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/datetime.h"
#include "support/in_english.h"
#include "support/scripted_prompt.h"
#include "window/main_window_fixture.h"

namespace tv::window {
namespace {

using exchange::ExportTarget;

TEST(ReportExport, SaveDialogOffersTheTargetsFilesUnderTheReportsName) {
    // The heading holds a number, the object name, and the period's start and end.
    const report::ReportHeading heading{
        3,
        "Мусоровоз",
        {*core::ParseDateTime("05.01.2026 00:00"), *core::ParseDateTime("12.01.2026 09:30")}};
    const ExportDialog excel = ExportDialogOf(ExportTarget::kExcel, heading);
    EXPECT_EQ(excel.title, "Экспорт отчета");
    // Dates in the name drop the leading zero of day and hour and use dashes for colons, so
    // 05.01.2026 00:00 becomes 5-01-2026 0-00.
    EXPECT_EQ(excel.suggestedName, "Отчет по Мусоровоз c 5-01-2026 0-00 по 12-01-2026 9-30");
    EXPECT_EQ(excel.filter, ".xlsx (*.xlsx);;Все файлы (*)");
    EXPECT_EQ(ExportDialogOf(ExportTarget::kCalc, heading).extension, "ods");

    struct Case {
        const char* chosen;
        ExportTarget target;
        const char* path;
    } cases[] = {
        {"/tmp/отчет", ExportTarget::kExcel, "/tmp/отчет.xlsx"},
        {"/tmp/отчет", ExportTarget::kCalc, "/tmp/отчет.ods"},
        {"/tmp/отчет.ods", ExportTarget::kCalc, "/tmp/отчет.ods"},
        {"/tmp/отчет.xls", ExportTarget::kExcel, "/tmp/отчет.xls"},  // what the user typed stays
    };
    // The extension is added only when the chosen name has none. Any extension the user typed is
    // kept, even another target's.
    for (const Case& c : cases) EXPECT_EQ(WithExportExtension(c.chosen, c.target), c.path);
}

TEST(ReportExport, ResultsAreToldInTheProgramsWords) {
    // The scripted answers go to the two questions in order: the first kDone export gets yes and
    // returns true, the second gets no and returns false.
    test::ScriptedPrompt prompt({core::PromptAnswer::kYes, core::PromptAnswer::kNo});
    EXPECT_FALSE(TellExportResult(ExportTarget::kExcel, exchange::ExportResult::kNoData, prompt));
    EXPECT_FALSE(
        TellExportResult(ExportTarget::kExcel, exchange::ExportResult::kSaveFailed, prompt));
    EXPECT_FALSE(
        TellExportResult(ExportTarget::kCalc, exchange::ExportResult::kSheetFailed, prompt));
    EXPECT_TRUE(TellExportResult(ExportTarget::kCalc, exchange::ExportResult::kDone, prompt));
    EXPECT_FALSE(TellExportResult(ExportTarget::kExcel, exchange::ExportResult::kDone, prompt));
    EXPECT_EQ(prompt.lines(), (std::vector<std::string>{
                                  "Ошибка|Нет данных для экспорта",
                                  "Ошибка|Ошибка при работе сервера Excel",
                                  "Ошибка|Невозможно сохранить файл",
                                  "?Готово|Экспорт завершён. Открыть папку назначения?",
                                  "?Готово|Экспорт завершён. Открыть папку назначения?",
                              }));
    // The second message is shown with the error icon.
    EXPECT_EQ(prompt.shown[1].icon, core::PromptIcon::kError);

    // "Да" where nothing opens folders: the file's folder is said, and what would open it.
    prompt.shown.clear();
    FolderNotOpened(prompt, "/home/user/Отчёты");
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_NE(prompt.shown[0].text.find("/home/user/Отчёты"), std::string::npos);
    EXPECT_NE(prompt.shown[0].text.find("xdg-utils"), std::string::npos);
}

// With no object shown there is nothing to export: the save dialog never opens, and the message
// is in the user's language like every other result of the export.
TEST(ReportExport, NothingShownIsToldBeforeTheSaveDialog) {
    test_window::Window w({});
    w.start();
    // Both passes run on the same window. The optional holds the English setting only during the
    // second pass.
    for (const bool english : {false, true}) {
        std::optional<test::InEnglish> language;
        if (english) language.emplace();
        w.prompt.shown.clear();
        // StartExport returns false before any dialog opens.
        EXPECT_FALSE(StartExport(w.model, ExportTarget::kExcel, w.prompt));
        EXPECT_EQ(w.prompt.lines(),
                  std::vector<std::string>{english ? "Error|No data to export"
                                                   : "Ошибка|Нет данных для экспорта"});
    }
}

}  // namespace
}  // namespace tv::window
