/*
 * Checks WriteReport's three output formats against one fixture report. The report has a refuels
 * tab with a sensor section, a plain row and a row whose note names missing records, plus a route
 * tab, a jammer tab that gets a row but is never shown, and one chart series. The text and CSV
 * tests compare the whole output, so any change to spacing, separators or line endings shows up;
 * the JSON test parses the document and checks chosen fields. Further tests load the English
 * catalogue to check the tab captions, and cover CsvField, TextWidth and ParseReportFormat on
 * their own.
 */
#include "report/report_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "core/translation.h"
#include "program_folder.h"
#include "support/in_english.h"

namespace tv::report {
namespace {

using analysis::ChartSeriesSpec;
using analysis::MakeChartRange;
using analysis::ReportTab;
using analysis::ReportTable;
using test::When;

// Builds one report that all three format tests share; written runs WriteReport into a string
// stream, so every format sees the same tabs, sensor and chart.
class ReportOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        report.sensors.push_back({"001501", "н/д", 15, 7, 1501, "Бак"});
        ReportTable& refuels = report.tabs.table(ReportTab::kRefuels);
        refuels.writeSection("Бак \"Левый\", 1");
        refuels.writeRow({"01.03.2024 08:20:00", "01.03.2024 08:30:00", "54.0 л", ""});
        refuels.writeRow({"01.03.2024 09:00:00", "01.03.2024 11:00:00", "45.0 л",
                          "нет данных с 01.03.2024 09:10:00 по 01.03.2024 10:50:00"});
        // Only tabs passed to show reach the output: the jammer table below gets a row but is
        // never shown, and the JSON test expects two tabs.
        report.tabs.show(ReportTab::kRefuels);
        ReportTable& route = report.tabs.table(ReportTab::kRoute);
        route.writeRow({"Количество поездок", "1"});
        report.tabs.show(ReportTab::kRoute);
        report.tabs.table(ReportTab::kJammer).writeNothingFound();  // hidden: not written
        // The active tab is what the JSON names as activeTab; it does not set the block order,
        // since the route block comes first in every format although refuels was shown first.
        report.tabs.activate(ReportTab::kRefuels);

        ChartSeriesSpec level;
        level.title = "Уровень Бак (x2)";
        level.x = {1, 2, 3};
        level.y = {10, 20, 30};
        level.colour = 255;
        report.chart.series.push_back(level);
        report.chart.infos.push_back({level.title, "Уровень", 1, 15, 2, true, 250, 0});
        report.chart.range = MakeChartRange(500, 0);
        // The axes come from the chart range and the heading's period; the JSON test reads them
        // back as a left axis from -50 to 550 and a bottom axis ending at the period's end.
        report.axes = SetChartAxes(report.chart.range, heading.period, {}, false);
        report.noChartData = false;
    }

    std::string written(ReportFormat format) {
        std::ostringstream out;
        WriteReport(out, format, heading, report);
        return out.str();
    }

    ObjectReport report;
    ReportHeading heading{1, "Камаз", {When("01.03.2024 08:00"), When("01.03.2024 12:00")}};
};

TEST_F(ReportOutput, TextAlignsColumnsByCharactersAndWritesJoinedRowsAcross) {
    // Columns are padded by characters, not bytes. "Количество поездок" is 18 characters, so
    // "Параметр" (8) gets 10 spaces and the rule is 18 + 3 + 8 = 29 dashes. In the refuels block
    // the widths are 19, 19, 6 and the 55-character note, giving 108 dashes. The last column is
    // never padded, a row with an empty note stops after "54.0 л", and the section row is written
    // across the columns as "[ ... ]".
    EXPECT_EQ(written(ReportFormat::kText),
              "Камаз (1), 01.03.2024 08:00:00 - 01.03.2024 12:00:00\n"
              "\n"
              "== Информация по маршруту ==\n"
              "Параметр           | Значение\n"
              "-----------------------------\n"
              "Количество поездок | 1\n"
              "\n"
              "== Заправки ==\n"
              "Начало              | Конец               | Объём  | Примечание\n"
              "------------------------------------------------------------------------------------"
              "------------------------\n"
              "[ Бак \"Левый\", 1 ]\n"
              "01.03.2024 08:20:00 | 01.03.2024 08:30:00 | 54.0 л\n"
              "01.03.2024 09:00:00 | 01.03.2024 11:00:00 | 45.0 л | нет данных с 01.03.2024 "
              "09:10:00 по 01.03.2024 10:50:00\n");
}

TEST_F(ReportOutput, CsvHasABlockPerShownTab) {
    // Lines end in CRLF, and the heading row puts name, number, start and end in four fields. The
    // section's quotes are doubled and the field is quoted because it holds a comma; the empty
    // note leaves a trailing comma.
    EXPECT_EQ(written(ReportFormat::kCsv),
              "Камаз,1,01.03.2024 08:00:00,01.03.2024 12:00:00\r\n"
              "\r\n"
              "Информация по маршруту\r\n"
              "Параметр,Значение\r\n"
              "Количество поездок,1\r\n"
              "\r\n"
              "Заправки\r\n"
              "Начало,Конец,Объём,Примечание\r\n"
              "\"Бак \"\"Левый\"\", 1\"\r\n"
              "01.03.2024 08:20:00,01.03.2024 08:30:00,54.0 л,\r\n"
              "01.03.2024 09:00:00,01.03.2024 11:00:00,45.0 л,нет данных с 01.03.2024 09:10:00 по "
              "01.03.2024 10:50:00\r\n");
}

TEST_F(ReportOutput, JsonHoldsTabsSeriesAndAxes) {
    const auto doc = nlohmann::json::parse(written(ReportFormat::kJson));
    EXPECT_EQ(doc["object"]["name"], "Камаз");
    EXPECT_EQ(doc["period"]["minText"], "01.03.2024 08:00:00");
    EXPECT_EQ(doc["sensors"][0]["serial"], "001501");
    EXPECT_EQ(doc["sensors"][0]["model"], "QX-145");
    EXPECT_EQ(doc["activeTab"], "Заправки");
    // Only the two shown tabs are written, and tabs[1] is refuels because the route tab comes
    // first.
    ASSERT_EQ(doc["tabs"].size(), 2u);
    const auto& refuels = doc["tabs"][1];
    EXPECT_EQ(refuels["number"], 4);
    EXPECT_EQ(refuels["headers"],
              (std::vector<std::string>{"Начало", "Конец", "Объём", "Примечание"}));
    EXPECT_EQ(refuels["columnShares"].size(), 4u);
    // rows holds the table without its header: rows[0] is the section and rows[1] and rows[2] are
    // the two refuels, so the note is cell 3 of rows[2].
    EXPECT_EQ(refuels["rows"][2]["cells"][3],
              "нет данных с 01.03.2024 09:10:00 по 01.03.2024 10:50:00");
    EXPECT_TRUE(refuels["rows"][0]["joined"]);
    // The section row is joined and carries its colour as a three-number array; a plain row's
    // colour is null.
    EXPECT_EQ(refuels["rows"][0]["colour"], (std::vector<int>{192, 220, 192}));
    EXPECT_TRUE(refuels["rows"][1]["colour"].is_null());
    const auto& chart = doc["chart"];
    EXPECT_EQ(chart["top"], 500);
    // With a range top of 500, the axis reaches 50 below zero and 50 above the top, hence -50 and
    // 550 on the left axis.
    EXPECT_EQ(chart["axisMinimum"], -50);
    const auto& level = chart["series"][0];
    EXPECT_EQ(level["title"], "Уровень Бак (x2)");
    EXPECT_EQ(level["kind"], "line");
    EXPECT_EQ(level["axis"], "left");
    EXPECT_EQ(level["scale"], 2);
    // points is the series' sample count, here its three x values.
    EXPECT_EQ(level["points"], 3);
    EXPECT_EQ(chart["axes"]["left"]["min"], -50);
    EXPECT_EQ(chart["axes"]["left"]["max"], 550);
    EXPECT_EQ(chart["axes"]["bottom"]["maxText"], "01.03.2024 12:00:00");
}

// The tabs' captions are the user's, in every format, like the rows under them.
TEST(ReportOutputLanguage, TabCaptionsInEnglish) {
    // Every caption checked below comes from the English catalogue, so the ASSERT stops the test
    // when it did not load.
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    ObjectReport report;
    report.tabs.table(ReportTab::kRefuels).writeNothingFound();
    report.tabs.show(ReportTab::kRefuels);
    report.tabs.activate(ReportTab::kRefuels);
    const ReportHeading heading{1, "Камаз", {When("01.03.2024 08:00"), When("01.03.2024 12:00")}};
    std::ostringstream text, csv, json;
    WriteReport(text, ReportFormat::kText, heading, report);
    WriteReport(csv, ReportFormat::kCsv, heading, report);
    WriteReport(json, ReportFormat::kJson, heading, report);
    EXPECT_NE(text.str().find("\n== Refuelling ==\n"), std::string::npos) << text.str();
    EXPECT_NE(csv.str().find("\r\nRefuelling\r\n"), std::string::npos) << csv.str();
    const auto doc = nlohmann::json::parse(json.str());
    EXPECT_EQ(doc["activeTab"], "Refuelling");
    EXPECT_EQ(doc["tabs"][0]["caption"], "Refuelling");
}

TEST(ReportOutputPieces, CsvFieldsAndTextWidths) {
    // Each pair is a cell and the field CsvField must make of it. A field is quoted when it holds
    // a comma, a quote, a line break or a leading space, and inner quotes are doubled. A cell
    // starting with =, +, -, @ or a tab gets a leading apostrophe unless it reads as a number:
    // "-12.5" and "+3" stay as they are, but a lone "-" gets one. A sign later in the text, as in
    // "Бак =1", is left alone, and the HYPERLINK cell gets both the apostrophe and the quoting.
    const std::pair<std::string_view, std::string_view> fields[] = {
        {"54.0 л", "54.0 л"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {" edge", "\" edge\""},
        {"", ""},
        // What a spreadsheet would run is text; a number stays a number.
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+7 (900) 1", "'+7 (900) 1"},
        {"-Бак", "'-Бак"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"\t=1+1", "'\t=1+1"},
        {"-12.5", "-12.5"},
        {"+3", "+3"},
        {"-", "'-"},
        {"Бак =1", "Бак =1"},
    };
    for (const auto& [text, field] : fields) EXPECT_EQ(CsvField(text), field) << text;
    // TextWidth counts characters, so "Объём" is 5 although it takes ten bytes in UTF-8.
    EXPECT_EQ(TextWidth("Объём"), 5u);
    EXPECT_EQ(TextWidth("GPS/ГЛОНАСС"), 11u);
    EXPECT_EQ(ParseReportFormat("csv"), ReportFormat::kCsv);
    // A name that matches no format gives no value rather than a default format.
    EXPECT_EQ(ParseReportFormat("xls"), std::nullopt);
}

}  // namespace
}  // namespace tv::report
