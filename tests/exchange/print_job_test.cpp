// The job that tankview-cli hands to tankview-pdf: the pages drawn from it are the report's own,
// and anything else on the program's input is refused.
#include "exchange/print_job.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>

#include "exchange/fixed_measure.h"
#include "exchange/report_fixture.h"

namespace tv::exchange {
namespace {

using analysis::ReportTab;
using nlohmann::json;

// The bus report with a state tab whose rows carry their own colours, a row the window joins
// on a colour, a long name and texts that are not plain: quotes, a line break, a lone byte.
analysis::ReportTabs MixedTabs() {
    // The route fixture supplies the base tabs; the tilt tab is shown explicitly because its row
    // colours and section texts must reach the printed pages.
    analysis::ReportTabs tabs = test::RouteTabs();
    tabs.show(ReportTab::kTiltOutput1);
    auto& tilt = tabs.table(ReportTab::kTiltOutput1);
    // writeRow returns the new row's index, which setColour needs to colour that same row.
    const size_t r = tilt.writeRow({"01.03.2026 08:00:00", "01.03.2026 09:00:00", "1 ч"});
    tilt.setColour(r, analysis::Rgb{255, 0, 7});
    tilt.writeSection("Кузов \"поднят\"\nдолго", analysis::kSandHeader);
    // Six hundred trip rows give the layout something to split across pages; the round-trip test
    // below requires more than one page. Each first cell ends in the lone byte.
    for (int i = 0; i < 600; ++i) tabs.table(ReportTab::kTrips).writeRow({"a\xff", "", "", "", ""});
    // Hidden: neither drawn nor carried.
    tabs.table(ReportTab::kDrains).writeRow({"x", "y", "z", "w"});
    // The tabs are built afresh on each call, so each use in a loop starts from the same content.
    return tabs;
}

// Every field is moved away from its default so that a decoder which dropped or defaulted a
// setting would show up as different pages.
PrintSettings OddSettings() {
    PrintSettings s;
    // The comma operator sets all four margins in one statement. The left margin of 1 sits just
    // above the 0 that the refusal cases reject.
    s.leftMm = 1, s.topMm = 50, s.rightMm = 7, s.bottomMm = 33;
    // A table font of 1 and a heading font of 20 sit inside the range, next to the 21 that the
    // refusal cases reject.
    s.tableFont = 1, s.headFont = 20, s.tableHeadFont = 9;
    s.pageNumbers = false;
    return s;
}

// Compares two layouts element by element: boxes, then lines, then texts. The sizes are asserted
// first so that the indexed loops never read past the shorter page, and each failure streams the
// page and element index.
void ExpectSamePages(const std::vector<PrintPage>& a, const std::vector<PrintPage>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t p = 0; p < a.size(); ++p) {
        ASSERT_EQ(a[p].boxes.size(), b[p].boxes.size()) << p;
        for (size_t i = 0; i < a[p].boxes.size(); ++i) {
            EXPECT_EQ(a[p].boxes[i].rect, b[p].boxes[i].rect) << p << "/" << i;
            EXPECT_EQ(a[p].boxes[i].fill, b[p].boxes[i].fill) << p << "/" << i;
        }
        ASSERT_EQ(a[p].lines.size(), b[p].lines.size()) << p;
        for (size_t i = 0; i < a[p].lines.size(); ++i) {
            EXPECT_EQ(a[p].lines[i].points, b[p].lines[i].points) << p << "/" << i;
            EXPECT_EQ(a[p].lines[i].colour, b[p].lines[i].colour) << p << "/" << i;
        }
        ASSERT_EQ(a[p].texts.size(), b[p].texts.size()) << p;
        for (size_t i = 0; i < a[p].texts.size(); ++i) {
            // Page a comes from the original report and page b from the decoded job. Only b's text
            // is expected to carry the replacement character.
            const PrintText &x = a[p].texts[i], &y = b[p].texts[i];
            EXPECT_EQ(x.rect, y.rect) << x.text;
            EXPECT_EQ(x.points, y.points) << x.text;
            EXPECT_EQ(x.placement, y.placement) << x.text;
            // A byte that is not UTF-8 travels as the replacement character it is drawn as.
            std::string expected = x.text;
            // The assignment in the condition finds each remaining 0xFF byte. The loop stops once
            // none is left, and every byte it finds is swapped for the three-byte sequence.
            for (size_t at; (at = expected.find('\xff')) != std::string::npos;)
                expected.replace(at, 1, "\xef\xbf\xbd");
            EXPECT_EQ(y.text, expected);
        }
    }
}

// Round-trips a report through the text encoding and checks both the decoded fields and the pages
// drawn from them, under default and odd settings.
TEST(PrintJob, ThePagesOfTheDecodedJobAreTheReportsPages) {
    test::FixedMeasure measure;
    const PageGeometry a4{2100, 2970};
    report::ReportHeading heading = test::BusHeading();
    // A third is not exact in binary floating point, so the exact equality check on from below
    // passes only if the encoding keeps every bit of the time.
    heading.period.from += 1.0 / 3;  // no fraction of a second lost
    for (const PrintSettings& settings : {PrintSettings{}, OddSettings()}) {
        const analysis::ReportTabs tabs = MixedTabs();
        // The encoded job is a string. DecodePrintJob returns something testable for truth, and
        // empty means refused.
        const auto job = DecodePrintJob(EncodePrintJob(heading, tabs, settings));
        ASSERT_TRUE(job);
        EXPECT_EQ(job->heading.objectId, heading.objectId);
        EXPECT_EQ(job->heading.objectName, heading.objectName);
        EXPECT_EQ(job->heading.period.from, heading.period.from);
        EXPECT_EQ(job->heading.period.to, heading.period.to);
        EXPECT_EQ(job->tabs.visibleTabs(), tabs.visibleTabs());
        // The drains rows were written while the tab stayed hidden, so after decoding that table
        // holds only its header.
        EXPECT_TRUE(job->tabs.table(ReportTab::kDrains).hasOnlyHeader());
        // Both layouts use the same FixedMeasure and A4 geometry, so any difference between them
        // comes from the job alone.
        const auto original = LayOutReport(heading, tabs, settings, a4, measure);
        ASSERT_GT(original.size(), 1u);
        ExpectSamePages(original,
                        LayOutReport(job->heading, job->tabs, job->settings, a4, measure));
    }
}

// The bus's chart: a line in steps, a band and a temperature on the right axis.
PrintChart BusChart() {
    // Every series spans the heading's period, so its points fall on the chart's time axis.
    const report::ReportHeading h = test::BusHeading();
    PrintChart chart;
    chart.time = {h.period.from, h.period.to};
    chart.value = {-1.5, 110};
    // The right axis has its own range, used by the series placed on kRight.
    chart.right = analysis::AxisRange{-50, 100};
    // In each series the list of times and the list of values have equal length; the refusal cases
    // show the decoder rejects a series with more times than values.
    chart.series.push_back({"Бак «1», л",
                            {255, 0, 7},
                            analysis::SeriesKind::kLine,
                            analysis::SeriesAxis::kLeft,
                            true,
                            {h.period.from, h.period.from + 0.25, h.period.to},
                            {3.25f, 80, 0}});
    chart.series.push_back({"Зажигание",
                            {0, 0, 255},
                            analysis::SeriesKind::kBand,
                            analysis::SeriesAxis::kLeft,
                            false,
                            {h.period.from, h.period.to},
                            {12, -1}});
    chart.series.push_back({"Температура",
                            {0, 128, 0},
                            analysis::SeriesKind::kPoints,
                            analysis::SeriesAxis::kRight,
                            false,
                            {h.period.from},
                            {21.5f}});
    return chart;
}

// The chart travels with the job: its pages are drawn from the decoded job as from the report.
TEST(PrintJob, TheChartTravelsWithTheJob) {
    test::FixedMeasure measure;
    const PageGeometry a4{2100, 2970};
    const analysis::ReportTabs tabs = test::RouteTabs();
    const PrintChart chart = BusChart();
    // The chart is passed by pointer after default settings. A null pointer, as in the last check,
    // means no chart.
    const auto job = DecodePrintJob(EncodePrintJob(test::BusHeading(), tabs, {}, &chart));
    ASSERT_TRUE(job);
    ASSERT_TRUE(job->chart);
    ASSERT_EQ(job->chart->series.size(), 3u);
    EXPECT_EQ(job->chart->right, chart.right);
    // Kind and axis are checked on the third series because it is the only one using kPoints and
    // the right axis.
    EXPECT_EQ(job->chart->series[2].kind, analysis::SeriesKind::kPoints);
    EXPECT_EQ(job->chart->series[2].axis, analysis::SeriesAxis::kRight);
    EXPECT_EQ(job->chart->series[0].y, chart.series[0].y);
    const auto original = LayOutReport(test::BusHeading(), tabs, {}, a4, measure, &chart);
    ExpectSamePages(
        original, LayOutReport(job->heading, job->tabs, job->settings, a4, measure, &*job->chart));
    // A job without a chart has none, and no page for it.
    EXPECT_FALSE(DecodePrintJob(EncodePrintJob(test::BusHeading(), tabs, {}))->chart);
}

// Each case breaks one field of a valid job, so a passing decode would mean that rule is not
// enforced.
TEST(PrintJob, AnythingButAJobIsRefused) {
    const PrintChart chart = BusChart();
    // The good job includes a chart and MixedTabs, so the chart, colour and section fields exist
    // for the cases to break.
    const json good = json::parse(EncodePrintJob(test::BusHeading(), MixedTabs(), {}, &chart));
    // The unchanged job must decode; otherwise every refusal below would pass for the wrong
    // reason.
    ASSERT_TRUE(DecodePrintJob(good.dump()));
    // These helpers return references into the json they are given, so the mutations land in the
    // copy under test.
    const auto tab = [](json& j, size_t k) -> json& { return j["tabs"][k]; };
    const auto series = [](json& j, size_t k) -> json& { return j["chart"]["series"][k]; };
    const std::pair<const char*, std::function<void(json&)>> cases[] = {
        {"no object", [](json& j) { j.erase("object"); }},
        {"a name of another type", [](json& j) { j["object"]["name"] = 5; }},
        {"a period of text", [](json& j) { j["from"] = "01.03.2026"; }},
        {"a margin of 0", [](json& j) { j["settings"]["left"] = 0; }},
        {"a font of 21", [](json& j) { j["settings"]["tableFont"] = 21; }},
        {"a fraction of a point", [](json& j) { j["settings"]["headFont"] = 10.5; }},
        {"page numbers of text", [](json& j) { j["settings"]["pageNumbers"] = "yes"; }},
        {"tabs not a list", [](json& j) { j["tabs"] = json::object(); }},
        {"no such tab", [&](json& j) { tab(j, 0)["tab"] = 24; }},
        {"a tab below 0", [&](json& j) { tab(j, 0)["tab"] = -1; }},
        {"a tab twice", [&](json& j) { j["tabs"].push_back(tab(j, 1)); }},
        {"a tab without rows", [&](json& j) { tab(j, 0)["rows"] = json::array(); }},
        {"fewer columns than drawn", [&](json& j) { tab(j, 1)["rows"][0]["cells"].erase(4); }},
        {"a row short of a cell", [&](json& j) { tab(j, 1)["rows"][1]["cells"].erase(4); }},
        {"a cell of another type", [&](json& j) { tab(j, 1)["rows"][1]["cells"][0] = 1; }},
        {"a row without joined", [&](json& j) { tab(j, 1)["rows"][1].erase("joined"); }},
        {"a colour beyond 255", [&](json& j) { tab(j, 1)["rows"][2]["colour"][0] = 256; }},
        {"a colour of two parts", [&](json& j) { tab(j, 1)["rows"][2]["colour"].erase(2); }},
        {"a chart of text", [](json& j) { j["chart"] = "chart"; }},
        {"a chart without its time", [](json& j) { j["chart"].erase("time"); }},
        {"a value range of one end", [](json& j) { j["chart"]["value"].erase(1); }},
        {"a right axis of text", [](json& j) { j["chart"]["right"] = "°C"; }},
        {"series not a list", [](json& j) { j["chart"]["series"] = json::object(); }},
        {"a series of no known kind", [&](json& j) { series(j, 0)["kind"] = "pie"; }},
        {"a series of no known axis", [&](json& j) { series(j, 0)["axis"] = "top"; }},
        {"more times than values", [&](json& j) { series(j, 0)["x"].push_back(1.0); }},
        {"a value of text", [&](json& j) { series(j, 1)["y"][0] = "12"; }},
        {"a series without a title", [&](json& j) { series(j, 2).erase("title"); }},
        {"a series' colour beyond 255", [&](json& j) { series(j, 2)["colour"][1] = 300; }},
    };
    // Each case starts from a fresh copy of good, so exactly one fault is present when
    // DecodePrintJob runs.
    for (const auto& [what, change] : cases) {
        json bad = good;
        change(bad);
        EXPECT_FALSE(DecodePrintJob(bad.dump())) << what;
    }
    // These inputs fail before any field check: empty text, broken JSON, a top level that is not
    // an object, and an object whose fields are wrong.
    for (const char* text : {"", "{", "[]", "null", "{\"object\":1}"})
        EXPECT_FALSE(DecodePrintJob(text)) << text;
}

// A document of its own (the fleet overview) travels as its title and tables: its pages are drawn
// from the decoded job as from the document.
TEST(PrintJob, ADocumentsPagesTravelWithItsJob) {
    // Same round trip for a table document: title, tables, marks and shares must survive, and the
    // pages must match.
    test::FixedMeasure measure;
    const PageGeometry a4{2100, 2970};
    const TableDocument doc = FleetDocument(test::SmallFleet());
    for (const PrintSettings& settings : {PrintSettings{}, OddSettings()}) {
        const auto job = DecodePrintJob(EncodeDocumentJob(doc, settings));
        ASSERT_TRUE(job);
        ASSERT_TRUE(job->document);
        EXPECT_EQ(job->document->title, doc.title);
        ASSERT_EQ(job->document->tables.size(), 1u);
        EXPECT_EQ(job->document->tables[0].marked, doc.tables[0].marked);
        EXPECT_EQ(job->document->tables[0].shares, doc.tables[0].shares);
        // A document job carries no report tabs, so no tab pages are drawn for it.
        EXPECT_TRUE(job->tabs.visibleTabs().empty());
        ExpectSamePages(LayOutDocument(doc, settings, a4, measure),
                        LayOutDocument(*job->document, job->settings, a4, measure));
    }

    // The document refusals start from default settings and change one field at a time, as in the
    // job refusals.
    const json good = json::parse(EncodeDocumentJob(doc, {}));
    const auto table = [](json& j) -> json& { return j["tables"][0]; };
    const std::pair<const char*, std::function<void(json&)>> cases[] = {
        {"no title", [](json& j) { j.erase("title"); }},
        {"no settings", [](json& j) { j.erase("settings"); }},
        {"tables not a list", [](json& j) { j["tables"] = json::object(); }},
        {"a table without a caption", [&](json& j) { table(j).erase("caption"); }},
        {"a share fewer than the columns", [&](json& j) { table(j)["shares"].erase(0); }},
        {"a share above the page", [&](json& j) { table(j)["shares"][0] = 1.5; }},
        {"a share of text", [&](json& j) { table(j)["shares"][0] = "0.1"; }},
        {"the header marked", [&](json& j) { table(j)["marked"].push_back(0); }},
        {"a mark past the rows", [&](json& j) { table(j)["marked"].push_back(4); }},
        {"a table without rows", [&](json& j) { table(j)["rows"] = json::array(); }},
        {"a row short of a cell", [&](json& j) { table(j)["rows"][1]["cells"].erase(0); }},
    };
    // Checked again here because good is a document job, not the report job used in the earlier
    // test.
    ASSERT_TRUE(DecodePrintJob(good.dump()));
    for (const auto& [what, change] : cases) {
        json bad = good;
        change(bad);
        EXPECT_FALSE(DecodePrintJob(bad.dump())) << what;
    }
}

TEST(PrintJob, TheAnswerIsAPageCountAndAPdf) {
    // The length is given because the literal holds a NUL. Without it the string would stop at
    // that byte, and the test would not show that binary content survives.
    const std::string pdf = std::string("%PDF-1.4\n\0\xff end", 15);
    // The answer is the page count followed by the PDF bytes. The refused forms show the count
    // must be positive and written in digits, then a newline, then data starting with %PDF.
    const std::string encoded = EncodePdfAnswer(3, pdf);
    const auto answer = DecodePdfAnswer(encoded);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->pages, 3);
    EXPECT_EQ(answer->pdf, pdf);
    // Refused forms include a count without data, a zero or negative count, a space before the
    // newline, a missing count, data that is not a PDF, and a missing newline.
    for (const char* bad : {"", "3", "3\n", "0\n%PDF-1.4", "-2\n%PDF-1.4", "3 \n%PDF-1.4",
                            "x\n%PDF-1.4", "\n%PDF-1.4", "3\nnot a pdf", "3%PDF-1.4"})
        EXPECT_FALSE(DecodePdfAnswer(bad)) << bad;
}

}  // namespace
}  // namespace tv::exchange
