#include "exchange/workbook.h"
#include "core/translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "exchange/backup.h"
#include "exchange/fixed_measure.h"
#include "exchange/import.h"
#include "exchange/print_layout.h"
#include "exchange/report_fixture.h"
#include "exchange/workbook_export.h"
#include "support/in_english.h"

namespace tv::exchange {
namespace {

using analysis::ReportTab;

using test::RouteTabs;

report::ReportHeading Heading() {
    return test::BusHeading();
}

TEST(Workbook, RouteTabsMakeThreeSheetsWithTheTitleBlock) {
    const Workbook book = BuildWorkbook(Heading(), RouteTabs());
    ASSERT_EQ(book.sheets.size(), 3u);
    EXPECT_EQ(book.sheets[0].name, "Информация по маршруту");
    EXPECT_EQ(book.sheets[1].name, "Поездки");
    EXPECT_EQ(book.sheets[2].name, "Стоянки");

    const Sheet& trips = book.sheets[1];
    EXPECT_EQ(trips.columnCount, 5u);
    ASSERT_EQ(trips.rows.size(), 4 + 4u);  // title block, header and three rows
    const std::string title = "Отчет по Автобус 12 c 01.03.2026 08:05 по 08.03.2026 17:30";
    struct Block {
        size_t row;
        std::string text;
        std::optional<Rgb> fill;
    } block[] = {{0, title, kTitleFill},
                 {1, "", std::nullopt},
                 {2, "Поездки", kSheetNameFill},
                 {3, "", std::nullopt}};
    for (const Block& b : block) {
        SCOPED_TRACE(b.row);
        EXPECT_TRUE(trips.rows[b.row].merged);
        EXPECT_EQ(trips.rows[b.row].cells.size(), 5u);
        EXPECT_EQ(trips.rows[b.row].cells[0].text, b.text);
        EXPECT_EQ(trips.rows[b.row].cells[0].fill, b.fill);
    }
    const SheetRow& header = trips.rows[kTableFirstRow];
    EXPECT_FALSE(header.merged);
    EXPECT_EQ(header.cells[2].text, "Продолжительность");
    for (const SheetCell& c : header.cells) EXPECT_EQ(c.fill, kHeaderFill);
}

TEST(Workbook, SectionNothingFoundAndMarkedRows) {
    const Workbook book = BuildWorkbook(Heading(), RouteTabs());
    const Sheet& trips = book.sheets[1];
    // The window marks the first trips row money green: every cell of it gets the light green.
    const SheetRow& total = trips.rows[5];
    EXPECT_FALSE(total.merged);
    EXPECT_EQ(total.cells[2].text, "5 ч 07 мин");
    for (const SheetCell& c : total.cells) EXPECT_EQ(c.fill, kMarkedCellFill);
    // A section title: merged, gold.
    EXPECT_TRUE(trips.rows[6].merged);
    EXPECT_EQ(trips.rows[6].cells[0].text, "ДУТ 100200");
    EXPECT_EQ(trips.rows[6].cells[0].fill, kSectionFill);
    // A plain row: no fill.
    EXPECT_FALSE(trips.rows[7].cells[0].fill);
    EXPECT_EQ(trips.rows[7].cells[4].text, "4.8 л/ч");

    // Stops found nothing: "Нет" in sheet row 6, merged, without fill.
    const Sheet& stops = book.sheets[2];
    ASSERT_EQ(stops.rows.size(), 6u);
    EXPECT_TRUE(stops.rows[5].merged);
    EXPECT_EQ(stops.rows[5].cells[0].text, "Нет");
    EXPECT_FALSE(stops.rows[5].cells[0].fill);
}

// In English the row says "None": it is still the row of nothing found, merged and without the
// fill of a section title, in the sheet as on the printed page.
TEST(Workbook, NothingFoundKeepsItsLookInEnglish) {
    ASSERT_TRUE(core::UseLanguage(core::Language::kEnglish, {TANKVIEW_CATALOGUES}));
    const Workbook book = BuildWorkbook(Heading(), RouteTabs());
    core::UseLanguage(core::Language::kRussian, {});
    const SheetRow& nothing = book.sheets[2].rows.back();
    EXPECT_TRUE(nothing.merged);
    EXPECT_EQ(nothing.cells[0].text, "None");
    EXPECT_FALSE(nothing.cells[0].fill);
}

// The row of nothing found is known by its mark, not its text: a section of a sensor that the user
// named "Нет" is a section like any other, gold in the sheet (and green on the printed page).
TEST(Workbook, ASectionNamedLikeNothingFoundIsStillASection) {
    analysis::ReportTabs tabs;
    tabs.show(ReportTab::kDrains);
    tabs.table(ReportTab::kDrains).writeSection("Нет");
    tabs.table(ReportTab::kDrains).writeRow({"01.12.2026 10:00:00", "12.0 л"});
    const Workbook book = BuildWorkbook(Heading(), tabs);
    const SheetRow& section = book.sheets[0].rows[kTableFirstRow + 1];
    EXPECT_TRUE(section.merged);
    EXPECT_EQ(section.cells[0].fill, kSectionFill);
}

// The note of a drain found across missing records is a column of the drains' own, in the sheet and
// on the printed page alike; the drains without one leave it empty.
TEST(Workbook, TheNoteOfADrainAcrossMissingRecordsHasItsColumn) {
    const std::string note = "нет данных с 01.12.2026 01:10:00 по 01.12.2026 04:50:00";
    analysis::ReportTabs tabs;
    tabs.show(ReportTab::kDrains);
    auto& drains = tabs.table(ReportTab::kDrains);
    drains.writeSection("Бак");
    drains.writeRow({"01.12.2026 00:00:00", "01.12.2026 00:10:00", "12.0 л", ""});
    drains.writeRow({"01.12.2026 01:00:00", "01.12.2026 05:00:00", "45.0 л", note});
    const Workbook book = BuildWorkbook(Heading(), tabs);
    const Sheet& sheet = book.sheets[0];
    ASSERT_EQ(sheet.columnCount, 4u);
    EXPECT_EQ(sheet.rows[kTableFirstRow].cells[3].text, "Примечание");
    EXPECT_EQ(sheet.rows[kTableFirstRow + 2].cells[3].text, "");
    EXPECT_EQ(sheet.rows[kTableFirstRow + 3].cells[3].text, note);
    EXPECT_FALSE(sheet.rows[kTableFirstRow + 3].merged);

    test::FixedMeasure measure;
    const auto pages = LayOutReport(Heading(), tabs, PrintSettings{}, {2100, 2970}, measure);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> texts;
    for (const PrintText& t : pages[0].texts) texts.push_back(t.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Примечание"), texts.end());
    const auto at = std::find_if(pages[0].texts.begin(), pages[0].texts.end(),
                                 [&](const PrintText& t) { return t.text == note; });
    ASSERT_NE(at, pages[0].texts.end());
    // In the last column, within the page's margins.
    const auto header = std::find_if(pages[0].texts.begin(), pages[0].texts.end(),
                                     [](const PrintText& t) { return t.text == "Объём"; });
    ASSERT_NE(header, pages[0].texts.end());
    EXPECT_GT(at->rect.left, header->rect.right - 2);
    EXPECT_LE(at->rect.right, 2100);
}

// In English the sheets, the printed pages, the messages of imports, exports and backups and the
// file name offered for an export are English.
TEST(ExchangeTexts, InEnglishCaptionsAndMessagesAreEnglishAndStoredTextsRussian) {
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    const Workbook book = BuildWorkbook(Heading(), RouteTabs());
    ASSERT_EQ(book.sheets.size(), 3u);
    const FileError full{"/out/report.xlsx", ENOSPC};
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"sheet name", book.sheets[0].name, "Route summary"},
        {"sheet title", book.sheets[1].rows[0].cells[0].text,
         "Report on Автобус 12 from 01.03.2026 08:05 to 08.03.2026 17:30"},
        {"sheet caption", book.sheets[1].rows[2].cells[0].text, "Trips"},
        {"page number", PageNumberText(2, 5), "Page 2 of 5"},
        {"export failure", ExportMessage(ExportTarget::kCalc, ExportResult::kSaveFailed, full),
         "Cannot save the file\nFile “/out/report.xlsx”: no space left on the device"},
        {"import check", ImportCheckMessage(ImportCheck::kOutdated, "/a/b.db"),
         "The database “/a/b.db” is outdated.\r\nCannot continue"},
        {"import plural", NewRowsLine(21, ArchiveDisplayName(core::ArchiveTable::kRide)),
         "21 records will be added to the archive: Driving quality archive"},
        {"import result", ImportResultText(ImportResult::kOk, 1, "004711", 2),
         "Sensor No. 004711 database: 1 record added successfully. Records with invalid values "
         "skipped: 2. Press “Finish” to exit or “Start over” for a new import."},
        {"restore refused", RestoreFailedText("old", RestoreResult::kNewerBackup),
         "The backup “old” was made by a newer version of the program.\nUpdate the program. "
         "The data are unchanged"},
        {"restored", RestoredMessage("old"), "Data restored from the backup “old”"},
        {"file name", SuggestedExportName(Heading()),
         "Report on Автобус 12 from 1-03-2026 8-05 to 8-03-2026 17-30"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(Workbook, ContainersLeftOutAndEverySheetNamedAsItsTab) {
    analysis::ReportTabs tabs;
    for (ReportTab t : {ReportTab::kTrips, ReportTab::kJammer, ReportTab::kContainers,
                        ReportTab::kTripsWithoutFuel, ReportTab::kPassengers})
        tabs.show(t);
    const Workbook book = BuildWorkbook(Heading(), tabs);
    std::vector<std::string> names;
    for (const Sheet& s : book.sheets) names.push_back(s.name);
    // Each sheet is named as its tab: the driving-quality sensor's trips apart from the fuel
    // sensor's, the jammer's caption without the slash a sheet name may not hold.
    EXPECT_EQ(names, (std::vector<std::string>{"Поездки", "Пассажиры", "GPS ГЛОНАСС подавитель",
                                               "Поездки без данных о топливе"}));
    EXPECT_EQ(book.sheets[3].tab, ReportTab::kTripsWithoutFuel);
    EXPECT_EQ(book.sheets[3].columnCount, 3u);

    analysis::ReportTabs onlyContainers;
    onlyContainers.show(ReportTab::kContainers);
    EXPECT_TRUE(BuildWorkbook(Heading(), onlyContainers).sheets.empty());
}

TEST(Workbook, SheetNamesStayWithinTheLimitAndUnique) {
    const std::string long31 = "Состояние выхода 1 наклона Пять";  // 31 characters
    ASSERT_EQ(Utf8Prefix(long31, 100), long31);
    struct Case {
        std::vector<std::string_view> wanted;
        std::vector<std::string> names;
    } cases[] = {
        {{"Состояние выхода 1", "Состояние выхода 1", "Состояние выхода 1"},
         {"Состояние выхода 1", "Состояние выхода 1 (2)", "Состояние выхода 1 (3)"}},
        {{long31, long31}, {long31, "Состояние выхода 1 наклона (2)"}},
        {{"Стоянки", "СТОЯНКИ"}, {"Стоянки", "СТОЯНКИ (2)"}},  // letter case does not count
        {{"a/b:c", "[x]", "''"}, {"a b c", "x", "Лист"}},
        {{"Ёлка", "ёлка"}, {"Ёлка", "ёлка (2)"}},
    };
    for (const Case& c : cases) {
        const auto names = UniqueSheetNames(c.wanted);
        EXPECT_EQ(names, c.names);
        for (const auto& n : names) EXPECT_EQ(Utf8Prefix(n, kMaxSheetNameLength), n);
    }
}

TEST(Workbook, SuggestedFileName) {
    EXPECT_EQ(SuggestedExportName(Heading()),
              "Отчет по Автобус 12 c 1-03-2026 8-05 по 8-03-2026 17-30");
    report::ReportHeading slash = Heading();
    slash.objectName = "А/Б";
    EXPECT_EQ(SuggestedExportName(slash).rfind("Отчет по А_Б c ", 0), 0u);
}

}  // namespace
}  // namespace tv::exchange
