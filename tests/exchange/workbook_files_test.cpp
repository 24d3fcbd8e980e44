// The written files read back by readers that are not ours: openpyxl for xlsx, python's zipfile
// and ElementTree for ods (tests/exchange/read_workbook.py, which answers in JSON).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "exchange/report_fixture.h"
#include "exchange/workbook.h"
#include "exchange/workbook_export.h"
#include "report/report_rows.h"
#include "support/comma_locale.h"
#include "support/small_filesystem.h"
#include "support/temp_dir.h"

namespace tv::exchange {
namespace {

namespace fs = std::filesystem;
using analysis::ReportTab;
using nlohmann::json;

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A cell of a sheet as the reader gives it: its text and fill; nullptr for none.
struct Cell {
    size_t row, column;
    const char* text;
    const char* fill;
};

void ExpectCells(const json& rows, std::span<const Cell> cells) {
    for (const Cell& c : cells) {
        SCOPED_TRACE(std::to_string(c.row) + ":" + std::to_string(c.column));
        const json& cell = rows[c.row][c.column];
        if (c.text)
            EXPECT_EQ(cell["text"], c.text);
        else
            EXPECT_TRUE(cell["text"].is_null() || cell["text"] == "");
        if (c.fill)
            EXPECT_EQ(cell["fill"], c.fill);
        else
            EXPECT_TRUE(cell["fill"].is_null());
    }
}

// A figure of a sheet as the reader gives it: a number (hours for a duration) in its format, as
// xlsx writes the format's code and as ods's data style reads in order.
struct Number {
    size_t row, column;
    double value;
    bool duration;
    const char* xlsxFormat;
    const char* odsFormat;
};

void ExpectNumbers(const json& rows, std::span<const Number> numbers, bool xlsx) {
    for (const Number& n : numbers) {
        SCOPED_TRACE(std::to_string(n.row) + ":" + std::to_string(n.column));
        const json& cell = rows[n.row][n.column];
        ASSERT_EQ(cell["type"], "n") << cell.dump();
        // xlsx keeps a duration in days.
        const double value = cell["value"].get<double>() * (xlsx && n.duration ? 24.0 : 1.0);
        EXPECT_NEAR(value, n.value, 1e-9);
        EXPECT_EQ(cell["format"], xlsx ? n.xlsxFormat : n.odsFormat);
    }
}

json ReadBack(const fs::path& file, std::string_view password) {
    const std::string command = Quoted(TANKVIEW_SYSTEM_PYTHON) + " " +
                                Quoted(TANKVIEW_WORKBOOK_READER) + " " + Quoted(file.string()) +
                                " " + Quoted(std::string(password));
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
    return json::parse(out, nullptr, false);
}

report::ReportHeading Heading() {
    return test::BusHeading();
}

// The route tabs, the containers' tab that is not exported and the trips of a driving-quality
// sensor.
analysis::ReportTabs Tabs() {
    analysis::ReportTabs tabs = test::RouteTabs();
    tabs.show(ReportTab::kContainers);
    tabs.show(ReportTab::kTripsWithoutFuel);
    tabs.table(ReportTab::kContainers).writeRow({"01.03.2026 10:00:00"});
    tabs.table(ReportTab::kTripsWithoutFuel).writeRow({"  1  2", "007", "1e3"});
    return tabs;
}

struct Format {
    ExportTarget target;
    const char* extension;
    double columnWidth;  // characters in xlsx, millimetres in ods
};

class WorkbookFiles : public ::testing::TestWithParam<Format> {
  protected:
    fs::path write(const std::string& name, ExportResult expected = ExportResult::kDone) {
        const fs::path path = dir_ / (name + "." + GetParam().extension);
        EXPECT_EQ(ExportReport(GetParam().target, Heading(), Tabs(), path), expected);
        return path;
    }
    std::string_view password() const {
        return kSheetPasswords[static_cast<size_t>(GetParam().target)];
    }
    test::TempDir dir_;
};

TEST_P(WorkbookFiles, SheetsTitleBlockMergesFillsAndProtection) {
    const json book = ReadBack(write("Отчет по Автобус 12"), password());
    ASSERT_TRUE(book.is_object());
    if (GetParam().target == ExportTarget::kCalc) {
        EXPECT_TRUE(book["mimetype_first_stored"]);
    }
    const json& sheets = book["sheets"];
    ASSERT_EQ(sheets.size(), 4u);
    std::vector<std::string> names;
    for (const json& s : sheets) {
        names.push_back(s["name"]);
        EXPECT_TRUE(s["protected"]) << s["name"];
        EXPECT_TRUE(s["password_ok"]) << s["name"];
        if (GetParam().target == ExportTarget::kExcel) {
            EXPECT_TRUE(s["objects_locked"]) << s["name"];
            EXPECT_TRUE(s["scenarios_locked"]) << s["name"];
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Информация по маршруту", "Поездки", "Стоянки",
                                               "Поездки без данных о топливе"}));

    const json& trips = sheets[1];
    EXPECT_EQ(trips["merged"], (json{"A1:E1", "A2:E2", "A3:E3", "A4:E4", "A7:E7"}));
    for (const json& w : trips["widths"]) EXPECT_NEAR(w.get<double>(), GetParam().columnWidth, 1);
    const json& rows = trips["rows"];
    ASSERT_EQ(rows.size(), 8u);
    const Cell cells[] = {
        {0, 0, "Отчет по Автобус 12 c 01.03.2026 08:05 по 08.03.2026 17:30", "ccffcc"},
        {0, 4, nullptr, "ccffcc"},
        {1, 0, nullptr, nullptr},
        {2, 0, "Поездки", "ccffff"},
        {4, 0, "Начало", "ffff99"},
        {4, 2, "Продолжительность", "ffff99"},
        {5, 2, "5 ч 07 мин", "ccffcc"},  // the row the window marks money green
        {5, 1, nullptr, "ccffcc"},
        {6, 0, "ДУТ 100200", "ffd75c"},  // a section title
        {7, 4, "4.8 л/ч", nullptr},
    };
    ExpectCells(rows, cells);
    for (const json& row : rows)
        for (const json& cell : row) {
            EXPECT_EQ(cell["h"], "center");
            EXPECT_EQ(cell["v"], "center");
            EXPECT_TRUE(cell["wrap"]);
            EXPECT_EQ(cell["type"], "text");
        }

    // "Нет" in row 6, merged across the columns, without fill.
    const json& stops = sheets[2];
    EXPECT_EQ(stops["merged"].back(), "A6:E6");
    EXPECT_EQ(stops["rows"][5][0]["text"], "Нет");
    EXPECT_TRUE(stops["rows"][5][0]["fill"].is_null());

    // Texts that look like numbers stay texts, blanks and all.
    const json& row = sheets[3]["rows"][5];
    EXPECT_EQ(row[0]["text"], "  1  2");
    EXPECT_EQ(row[1]["text"], "007");
    EXPECT_EQ(row[2]["text"], "1e3");
}

TEST_P(WorkbookFiles, FailuresLeaveNoPartialFileAndKeepWhatWasThere) {
    const std::string message(
        ExportMessage(GetParam().target, exchange::ExportResult::kSheetFailed));
    EXPECT_EQ(message, GetParam().target == ExportTarget::kExcel ? "Ошибка при работе сервера Excel"
                                                                 : "Невозможно сохранить файл");

    // A folder that does not exist.
    const fs::path missing = dir_ / "нет" / (std::string("a.") + GetParam().extension);
    const ExportResult rc = ExportReport(GetParam().target, Heading(), Tabs(), missing);
    EXPECT_NE(rc, exchange::ExportResult::kDone);
    EXPECT_EQ(ExportMessage(GetParam().target, rc), message);
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // A target that cannot be replaced: a folder with something in it stays as it was.
    const fs::path folder = dir_ / (std::string("b.") + GetParam().extension);
    fs::create_directory(folder);
    test::WriteFileBytes(folder / "keep", "x");
    EXPECT_NE(ExportReport(GetParam().target, Heading(), Tabs(), folder),
              exchange::ExportResult::kDone);
    EXPECT_EQ(test::ReadFileBytes(folder / "keep"), "x");

    // An existing file is replaced whole by a complete export.
    const fs::path file = dir_ / (std::string("c.") + GetParam().extension);
    test::WriteFileBytes(file, "old");
    write("c");
    EXPECT_EQ(ReadBack(file, password())["sheets"].size(), 4u);

    // Nothing exported: no file at all.
    analysis::ReportTabs none;
    none.show(ReportTab::kContainers);
    const fs::path empty = dir_ / (std::string("d.") + GetParam().extension);
    EXPECT_EQ(ExportReport(GetParam().target, Heading(), none, empty),
              exchange::ExportResult::kNoData);
    EXPECT_EQ(ExportMessage(GetParam().target, exchange::ExportResult::kNoData),
              "Нет данных для экспорта");

    // Only what was written is left: no temporary file beside the targets.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_.path())) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{folder.filename(), file.filename()}));
}

TEST_P(WorkbookFiles, ARefusedTargetOrAFullDiskIsToldWithTheFileAndChangesNothing) {
    const std::string message(
        ExportMessage(GetParam().target, exchange::ExportResult::kSaveFailed));
    // A read-only file, through a link to it as well.
    const fs::path mine = dir_ / (std::string("mine.") + GetParam().extension);
    test::WriteFileBytes(mine, "mine");
    fs::permissions(mine, fs::perms::owner_read | fs::perms::group_read);
    const fs::path link = dir_ / (std::string("link.") + GetParam().extension);
    fs::create_symlink(mine.filename(), link);
    for (const fs::path& target : {mine, link}) {
        FileError error;
        const ExportResult rc = ExportReport(GetParam().target, Heading(), Tabs(), target, &error);
        EXPECT_NE(rc, exchange::ExportResult::kDone);
        EXPECT_EQ(ExportMessage(GetParam().target, rc, error),
                  message + "\nФайл «" + target.string() + "»: файл только для чтения");
    }
    EXPECT_EQ(test::ReadFileBytes(mine), "mine");
    EXPECT_TRUE(fs::is_symlink(link));

    test::SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const fs::path good = disk / (std::string("good.") + GetParam().extension);
    test::WriteFileBytes(good, "good");
    disk.fill();
    FileError error;
    const ExportResult rc = ExportReport(GetParam().target, Heading(), Tabs(), good, &error);
    EXPECT_NE(rc, exchange::ExportResult::kDone);
    EXPECT_EQ(error.error, ENOSPC);
    EXPECT_EQ(ExportMessage(GetParam().target, rc, error),
              message + "\nФайл «" + good.string() + "»: нет места на устройстве");
    EXPECT_EQ(test::ReadFileBytes(good), "good");
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(disk.path())) ++files;
    EXPECT_EQ(files, 2u);  // the good file and the filler, nothing partial
}

// The desktop program runs under the user's locale; a Russian one prints numbers with a decimal
// comma, which must not reach the file's own numbers (widths, heights).
TEST_P(WorkbookFiles, ReadsBackUnderALocaleWithADecimalComma) {
    test::CommaLocale comma;
    if (!comma.available()) GTEST_SKIP() << comma.reason();
    ASSERT_TRUE(comma.apply());
    const json book = ReadBack(write("Отчет под русской локалью"), password());
    ASSERT_TRUE(book.is_object()) << "the reader could not open the file";
    ASSERT_EQ(book["sheets"].size(), 4u);
    for (const json& w : book["sheets"][1]["widths"])
        EXPECT_NEAR(w.get<double>(), GetParam().columnWidth, 1);
    EXPECT_EQ(book["sheets"][1]["rows"][7][4]["text"], "4.8 л/ч");
}

// The fleet overview is one sheet under the same title block: the columns titled as the window
// titles them, the objects in the order given, the failed one saying why, the totals row marked.
TEST_P(WorkbookFiles, TheFleetOverviewIsOneSheetOfItsRowsAndTotals) {
    const fs::path path = dir_ / (std::string("fleet.") + GetParam().extension);
    report::FleetOverview fleet = test::SmallFleet();
    fleet.rows[0].figures.drivingMinutes = 307;
    ASSERT_EQ(ExportFleet(GetParam().target, fleet, path), ExportResult::kDone);
    const json book = ReadBack(path, password());
    ASSERT_TRUE(book.is_object());
    ASSERT_EQ(book["sheets"].size(), 1u);
    const json& sheet = book["sheets"][0];
    EXPECT_EQ(sheet["name"], "Сводка по автопарку");
    EXPECT_TRUE(sheet["protected"]);
    EXPECT_EQ(sheet["merged"], (json{"A1:M1", "A2:M2", "A3:M3", "A4:M4"}));
    const json& rows = sheet["rows"];
    ASSERT_EQ(rows.size(), 8u);
    const std::vector<std::string> titles = {"Объект",
                                             "Последние данные",
                                             "Дней без данных",
                                             "Без учета сливов",
                                             "Заправки",
                                             "Заправлено",
                                             "Сливы",
                                             "Слито",
                                             "В движении",
                                             "На стоянке",
                                             "Расход в движении",
                                             "События вождения",
                                             "Предупреждения"};
    ASSERT_EQ(rows[4].size(), titles.size());
    for (size_t c = 0; c < titles.size(); ++c) {
        EXPECT_EQ(rows[4][c]["text"], titles[c]);
        EXPECT_EQ(rows[4][c]["fill"], "ffff99");
    }
    const Cell cells[] = {
        {0, 0, "Сводка по автопарку: 01.03.2026 08:05:00 - 08.03.2026 17:30:00", "ccffcc"},
        {2, 0, "Сводка по автопарку", "ccffff"},
        {5, 0, "Грузовик 3", nullptr},
        {5, 1, "08.03.2026 17:00:00", nullptr},
        {5, 12, "№100200: нет данных более 7 дн.", nullptr},
        {6, 0, "Автобус 12", nullptr},
        {6, 7, nullptr, nullptr},  // no figures for a report that failed
        {6, 12, "отчёт не построен (код 12)", nullptr},
        {7, 0, "Итого: 2", "ccffcc"},
        {7, 12, nullptr, "ccffcc"},
    };
    ExpectCells(rows, cells);
    EXPECT_EQ(rows[7][7]["fill"], "ccffcc");
    // The figures are numbers, their unit in their format: a column of them adds up.
    const Number numbers[] = {
        {5, 2, 1, false, "0", "0"},
        {5, 6, 2, false, "0", "0"},
        {5, 7, 35.5, false, "0.0\" л\"", "0.0 л"},
        {5, 8, 307 / 60.0, true, "[h]:mm", "h:mm"},
        {7, 7, 35.5, false, "0.0\" л\"", "0.0 л"},
        {7, 8, 307 / 60.0, true, "[h]:mm", "h:mm"},
    };
    ExpectNumbers(rows, numbers, GetParam().target == ExportTarget::kExcel);
    EXPECT_EQ(rows[6][7]["type"], "text");
}

// The figures the report's rows are written with are numbers in a format that shows their unit;
// the window's texts say the same, and the rest stays text.
TEST_P(WorkbookFiles, AReportsFiguresAreNumbersInTheirUnits) {
    analysis::ReportTabs tabs;
    for (ReportTab tab :
         {ReportTab::kDrains, ReportTab::kTrips, ReportTab::kStops, ReportTab::kRoute})
        tabs.show(tab);
    const report::ReportHeading heading = Heading();
    const core::DateTime from = heading.period.from;
    report::WriteFuelEventSection(tabs.table(ReportTab::kDrains), "Бак",
                                  {{from + 0.1, from + 0.11, 1034.94}});
    analysis::TripsAndStops found;
    found.hasMovement = found.withFuel = true;
    found.trips.push_back({from, from + 307 / 1440.0, 307, 20.0});
    found.stops.push_back({from + 307 / 1440.0, from + 367 / 1440.0, 60, 0.0});
    found.totals = {1, 1, 307, 307, 60, 60, 20.0, 0.0};
    report::WriteTripsAndStops({tabs.table(ReportTab::kTrips), tabs.table(ReportTab::kStops),
                                tabs.table(ReportTab::kRoute), report::kLitres, "Бак"},
                               found, heading.period);
    const fs::path path = dir_ / (std::string("figures.") + GetParam().extension);
    ASSERT_EQ(ExportReport(GetParam().target, heading, tabs, path), ExportResult::kDone);
    const json book = ReadBack(path, password());
    ASSERT_TRUE(book.is_object());
    const auto sheet = [&](ReportTab tab) -> const json& {
        for (const json& s : book["sheets"])
            if (s["name"] == analysis::TabCaption(tab)) return s["rows"];
        ADD_FAILURE() << "no sheet " << analysis::TabCaption(tab);
        static const json none = json::array();
        return none;
    };
    const bool xlsx = GetParam().target == ExportTarget::kExcel;
    // Rows 0 to 3 the title block, 4 the header, 5 the sensor's section.
    const json& drains = sheet(ReportTab::kDrains);
    ExpectNumbers(drains, std::vector<Number>{{6, 2, 1034.9, false, "0.0\" л\"", "0.0 л"}}, xlsx);
    EXPECT_EQ(drains[6][0]["type"], "text");
    const json& trips = sheet(ReportTab::kTrips);
    ExpectNumbers(trips,
                  std::vector<Number>{{6, 2, 307 / 60.0, true, "[h]:mm", "h:mm"},
                                      {6, 3, 20.0, false, "0.0\" л\"", "0.0 л"},
                                      {6, 4, 3.9, false, "0.0\" л/ч\"", "0.0 л/ч"},
                                      {7, 3, 20.0, false, "0.0\" л\"", "0.0 л"}},
                  xlsx);
    EXPECT_EQ(trips[6][0]["type"], "text");  // "Итого с …"
    const json& route = sheet(ReportTab::kRoute);
    ExpectNumbers(
        route,
        std::vector<Number>{{6, 1, 1, false, "0", "0"}, {7, 1, 307 / 60.0, true, "[h]:mm", "h:mm"}},
        xlsx);
    EXPECT_EQ(route[6][0]["type"], "text");
}

TEST_P(WorkbookFiles, AFleetWithoutObjectsOrAFolderThatIsNotThereWritesNothing) {
    const fs::path empty = dir_ / (std::string("empty.") + GetParam().extension);
    report::FleetOverview none = test::SmallFleet();
    none.rows.clear();
    EXPECT_EQ(ExportFleet(GetParam().target, none, empty), ExportResult::kNoData);
    const fs::path missing = dir_ / "нет" / (std::string("a.") + GetParam().extension);
    FileError error;
    const ExportResult rc = ExportFleet(GetParam().target, test::SmallFleet(), missing, &error);
    EXPECT_NE(rc, ExportResult::kDone);
    EXPECT_NE(rc, ExportResult::kNoData);
    EXPECT_EQ(error.file, missing);
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

INSTANTIATE_TEST_SUITE_P(Formats, WorkbookFiles,
                         ::testing::Values(Format{ExportTarget::kExcel, "xlsx", 30.7},
                                           Format{ExportTarget::kCalc, "ods", 50}),
                         [](const auto& info) { return std::string(info.param.extension); });

}  // namespace
}  // namespace tv::exchange
