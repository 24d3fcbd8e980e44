#include "exchange/print_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/datetime.h"
#include "exchange/fixed_measure.h"
#include "exchange/report_fixture.h"
#include "support/in_english.h"

namespace tv::exchange {
namespace {

using analysis::ReportTab;
using test::FixedMeasure;

report::ReportHeading Heading() {
    return {1, "Автобус", {*core::ParseDateTime("01.03.2026"), *core::ParseDateTime("08.03.2026")}};
}

// A page of 2100 × 2970 pixels: 10 pixels to the millimetre.
constexpr PageGeometry kA4{2100, 2970};

analysis::ReportTabs TripsWith(int rows) {
    analysis::ReportTabs tabs;
    tabs.show(ReportTab::kTrips);
    auto& t = tabs.table(ReportTab::kTrips);
    for (int i = 0; i < rows; ++i) t.writeRow({std::to_string(i), "b", "c", "d", "e"});
    return tabs;
}

// The texts of a page, in order.
std::vector<std::string> Texts(const PrintPage& page) {
    std::vector<std::string> out;
    for (const PrintText& t : page.texts) out.push_back(t.text);
    return out;
}

TEST(PrintLayout, MarginsInDevicePixels) {
    struct Case {
        PageGeometry page;
        int mm;
        int left, top;
    } cases[] = {
        {{4960, 7016}, 10, 236, 236},          // 10 × 4960 ÷ 210 = 236.19
        {{4960, 7016, 50, 40}, 10, 186, 196},  // less the printer's offsets
        {{4960, 7016, 500, 500}, 10, 0, 0},    // never below 0
        {kA4, 50, 500, 500},
        {{7016, 4960}, 10, 236, 236},  // landscape: the same millimetres
    };
    for (const Case& c : cases) {
        PrintSettings s;
        s.leftMm = s.topMm = s.rightMm = s.bottomMm = c.mm;
        const PageMargins m = MarginsOf(s, c.page);
        EXPECT_EQ(m.left, c.left);
        EXPECT_EQ(m.right, c.left);
        EXPECT_EQ(m.top, c.top);
        EXPECT_EQ(m.bottom, c.top);
    }
}

// A section of a sensor named "Нет" is green like any section; only the marked row of nothing
// found stays white.
TEST(PrintLayout, ASectionNamedLikeNothingFoundIsStillFilled) {
    FixedMeasure measure;
    const PrintSettings s;
    analysis::ReportTabs tabs;
    tabs.show(ReportTab::kDrains);
    tabs.table(ReportTab::kDrains).writeSection("Нет");
    const auto pages = LayOutReport(Heading(), tabs, s, kA4, measure);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_FALSE(pages[0].boxes.empty());
    EXPECT_EQ(pages[0].boxes.back().fill, kPrintMergedFill);
}

TEST(PrintLayout, ALongTableRunsOnToTheNextPagesWithoutItsHeaderAgain) {
    FixedMeasure measure;
    const PrintSettings s;  // rows of 3 × 20 pixels, page number band of 24
    const auto pages = LayOutReport(Heading(), TripsWith(100), s, kA4, measure);
    ASSERT_EQ(pages.size(), 3u);
    int rowsSeen = 0, headers = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        for (const PrintBox& b : pages[p].boxes) {
            EXPECT_LE(b.rect.bottom, 2970 - 100 - 24) << p;  // above the page number's band
            EXPECT_GE(b.rect.top, 100);
        }
        for (const PrintText& t : pages[p].texts) {
            if (t.text == "Начало") ++headers;
            if (t.text == "b") ++rowsSeen;
        }
        // Each page's number at its bottom right.
        const PrintText& number = pages[p].texts.back();
        EXPECT_EQ(number.text, PageNumberText(static_cast<int>(p) + 1, 3));
        EXPECT_EQ(number.placement, TextPlacement::kBottomRight);
        EXPECT_EQ(number.rect.bottom, 2970 - 100);
    }
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(rowsSeen, 100);
    EXPECT_EQ(Texts(pages[0])[0], "Отчет по Автобус c 01.03.2026 00:00 по 08.03.2026 00:00");
    EXPECT_EQ(Texts(pages[0])[1], "Поездки");
    // The next page goes on with the next row, at the top margin.
    EXPECT_EQ(pages[1].boxes.front().rect.top, 100);
}

// Printed in English: the title, every table's name (the tab's English caption, the same the
// window and the sheet show) and the page numbers. The object's name is the user's own.
TEST(PrintLayout, InEnglishTheTitleTableNamesAndPageNumbersAreEnglish) {
    const test::InEnglish english;
    ASSERT_TRUE(english.loaded);
    FixedMeasure measure;
    const PrintSettings s;
    analysis::ReportTabs tabs = TripsWith(100);
    for (ReportTab tab : {ReportTab::kRoute, ReportTab::kTripsWithoutFuel, ReportTab::kRefuels})
        tabs.show(tab);
    const auto pages = LayOutReport(Heading(), tabs, s, kA4, measure);
    ASSERT_GT(pages.size(), 1u);
    EXPECT_EQ(Texts(pages[0])[0], "Report on Автобус from 01.03.2026 00:00 to 08.03.2026 00:00");
    std::vector<std::string> names;
    for (const PrintPage& page : pages)
        for (const PrintText& t : page.texts)
            if (t.placement == TextPlacement::kLeftMiddle) names.push_back(t.text);
    EXPECT_EQ(names, (std::vector<std::string>{"Route summary", "Trips", "Refuelling",
                                               "Trips without fuel data"}));
    const std::string count = std::to_string(pages.size());
    EXPECT_EQ(pages.front().texts.back().text, "Page 1 of " + count);
    EXPECT_EQ(pages.back().texts.back().text, "Page " + count + " of " + count);
}

TEST(PrintLayout, MarginsFontsAndNumberingChangeThePageCount) {
    FixedMeasure measure;
    const analysis::ReportTabs tabs = TripsWith(100);
    struct Case {
        int mm, font;
        bool numbers;
        size_t pages;
    } cases[] = {
        {10, 10, true, 3},                    // 2770 pixels of 59-pixel rows
        {50, 10, true, 4},                    // wide margins
        {1, 10, true, 3},  {10, 5, true, 2},  // small rows
        {10, 20, true, 5},                    // large rows
        {10, 1, false, 1},                    // nothing reserved for the number
    };
    for (const Case& c : cases) {
        PrintSettings s;
        s.leftMm = s.topMm = s.rightMm = s.bottomMm = c.mm;
        s.tableFont = c.font;
        s.pageNumbers = c.numbers;
        const auto pages = LayOutReport(Heading(), tabs, s, kA4, measure);
        EXPECT_EQ(pages.size(), c.pages) << c.mm << " mm, " << c.font << " pt";
        if (!c.numbers) {
            for (const PrintPage& p : pages)
                EXPECT_EQ(Texts(p).back().rfind("Страница", 0), std::string::npos);
        }
    }
}

TEST(PrintLayout, ARowTallerThanThePageStillEnds) {
    FixedMeasure measure;
    PrintSettings s;
    s.tableFont = 20;  // rows of 120 pixels, and 24 for the number, on 140 between the margins
    const auto pages = LayOutReport(Heading(), TripsWith(3), s, {210, 150}, measure);
    // The title's page, then one page per row (the header row first).
    EXPECT_EQ(pages.size(), 1u + 4u);
    for (size_t p = 1; p < pages.size(); ++p) EXPECT_EQ(pages[p].boxes.size(), 5u) << p;
}

TEST(PrintLayout, ACaptionGoesToTheNextPageWithItsFirstRow) {
    FixedMeasure measure;
    const PrintSettings s;
    analysis::ReportTabs tabs = TripsWith(43);
    tabs.show(ReportTab::kRefuels);
    tabs.table(ReportTab::kRefuels).writeRow({"x", "y", "z"});
    // Trips end 44 rows of 59 pixels below their caption: too low for the next caption and a row.
    const auto pages = LayOutReport(Heading(), tabs, s, kA4, measure);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Texts(pages[1])[0], "Заправки");
    EXPECT_EQ(pages[1].texts[0].rect.top, 100);
    EXPECT_EQ(pages[1].texts[0].placement, TextPlacement::kLeftMiddle);
}

TEST(PrintLayout, MergedRowsFillsAndWrappedHeaders) {
    FixedMeasure measure;
    PrintSettings s;
    s.pageNumbers = false;
    analysis::ReportTabs tabs;
    tabs.show(ReportTab::kTrips);
    tabs.show(ReportTab::kDrains);
    auto& trips = tabs.table(ReportTab::kTrips);
    trips.writeRow({"Всего", "", "1 ч 00 мин", "", ""});  // the window's money-green row
    trips.writeSection("ДУТ 100200");
    tabs.table(ReportTab::kDrains).writeNothingFound();
    // A narrow page: "Продолжительность" (17 × 10 pixels) does not fit 20 % of 724.
    const auto pages = LayOutReport(Heading(), tabs, s, {800, 29700}, measure);
    ASSERT_EQ(pages.size(), 1u);
    const PrintPage& page = pages[0];
    const int left = 38;

    std::vector<std::optional<analysis::Rgb>> fills;
    for (const PrintBox& b : page.boxes) fills.push_back(b.fill);
    const std::optional<analysis::Rgb> none, yellow = kPrintHeaderFill, green = kPrintMergedFill;
    EXPECT_EQ(fills, (std::vector<std::optional<analysis::Rgb>>{
                         yellow, yellow, yellow, yellow, yellow,  // trips' header
                         green, green, green, green, green,       // the marked first row
                         green,                                   // the section, merged
                         yellow, yellow, yellow, yellow,          // drains' header
                         none}));                                 // "Нет", merged, white
    // A merged cell spans the whole table.
    const PrintRect section = page.boxes[10].rect;
    EXPECT_EQ(section.left, left);
    EXPECT_EQ(section.right, page.boxes[4].rect.right);
    EXPECT_EQ(page.boxes[15].rect.right, page.boxes[14].rect.right);

    const auto header = std::find_if(page.texts.begin(), page.texts.end(), [](const PrintText& t) {
        return t.text.find("тельность") != std::string::npos;
    });
    ASSERT_NE(header, page.texts.end());
    EXPECT_EQ(header->text, "Продолжи- тельность");
    EXPECT_EQ(header->placement, TextPlacement::kWrapped);
}

TEST(PrintLayout, AtTheLargestSettingsNoWordIsWiderThanItsCell) {
    FixedMeasure measure;
    analysis::ReportTabs tabs;
    tabs.show(ReportTab::kTrips);
    tabs.table(ReportTab::kTrips)
        .writeRow(
            {"01.03.2026 08:10:00", "01.03.2026 09:00:00", "1 ч 50 мин", "1330.7 л", "4.8 л/ч"});
    struct Case {
        int mm, font;
    } cases[] = {{kMaxMargin, kMaxFont}, {10, kMaxFont}, {kMaxMargin, 10}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mm) + " mm, " + std::to_string(c.font) + " pt");
        PrintSettings s;
        s.leftMm = s.topMm = s.rightMm = s.bottomMm = c.mm;
        s.tableFont = s.headFont = s.tableHeadFont = c.font;
        const auto pages = LayOutReport(Heading(), tabs, s, kA4, measure);
        bool seen = false;
        for (const PrintPage& page : pages)
            for (const PrintText& t : page.texts) {
                seen = seen || t.text == "1330.7 л";
                // Each word within its rectangle less the cell's borders; a wrapped text's lines
                // within the row's height.
                size_t i = 0;
                while (i < t.text.size()) {
                    const size_t end = std::min(t.text.find(' ', i), t.text.size());
                    const std::string word = t.text.substr(i, end - i);
                    EXPECT_LE(measure.textWidth(word, t.points), t.rect.width() - 2)
                        << word << " of " << t.text;
                    i = end + 1;
                }
                if (t.placement == TextPlacement::kWrapped && t.text != Texts(pages[0])[0]) {
                    EXPECT_LE(measure.wrappedHeight(t.text, t.rect.width(), t.points),
                              3 * measure.lineHeight(s.tableFont))
                        << t.text;
                }
            }
        EXPECT_TRUE(seen);
    }
}

// A week's chart: a fuel line in steps from the first moment at the top of the value axis to the
// last at its bottom, an ignition band and a temperature on the right axis.
PrintChart WeekChart() {
    const double from = Heading().period.from, to = Heading().period.to;
    PrintChart chart;
    chart.time = {from, to};
    chart.value = {-10, 110};
    chart.right = analysis::AxisRange{-50, 100};
    chart.series.push_back({"Топливо, л",
                            {255, 0, 0},
                            analysis::SeriesKind::kLine,
                            analysis::SeriesAxis::kLeft,
                            true,
                            {from, (from + to) / 2, to},
                            {110, 50, -10}});
    chart.series.push_back({"Зажигание",
                            {0, 0, 255},
                            analysis::SeriesKind::kBand,
                            analysis::SeriesAxis::kLeft,
                            false,
                            {from + 1, from + 2, from + 3},
                            {50, 50, -20}});
    chart.series.push_back({"Температура, °C",
                            {0, 128, 0},
                            analysis::SeriesKind::kLine,
                            analysis::SeriesAxis::kRight,
                            false,
                            {from, to},
                            {100, -50}});
    return chart;
}

// The chart's parts stand where they belong: its series mapped onto the plot by the axes, the
// value labels left of it, the time labels and the legend under it, all within its area.
TEST(PrintLayout, TheChartMapsItsSeriesOntoThePlotWithLabelsAndLegendAround) {
    FixedMeasure measure;
    const PrintRect area{100, 200, 2000, 1600};
    PrintPage page;
    const ChartFrame f = LayOutChart(WeekChart(), area, 10, measure, page);
    EXPECT_GT(f.plot.left, area.left);
    EXPECT_LT(f.plot.right, area.right);  // the right axis's labels beside it
    EXPECT_GT(f.plot.top, area.top);
    EXPECT_LT(f.plot.bottom, f.legend.top);
    EXPECT_EQ(f.legend.bottom, area.bottom);

    const auto lineOf = [&](analysis::Rgb colour) {
        const auto it = std::find_if(page.lines.begin(), page.lines.end(),
                                     [&](const PrintLine& l) { return l.colour == colour; });
        return it == page.lines.end() ? PrintLine{} : *it;
    };
    const PrintLine fuel = lineOf({255, 0, 0});
    EXPECT_EQ(fuel.clip, f.plot);
    const int middle = static_cast<int>(std::lround(f.plot.left + 0.5 * f.plot.width()));
    const int half = static_cast<int>(std::lround(f.plot.bottom - 0.5 * f.plot.height()));
    // Steps: each value held until the next point's time.
    EXPECT_EQ(fuel.points, (std::vector<PrintPoint>{{f.plot.left, f.plot.top},
                                                    {middle, f.plot.top},
                                                    {middle, half},
                                                    {f.plot.right, half},
                                                    {f.plot.right, f.plot.bottom}}));
    // The temperature on its own axis: 100 °C at the top, −50 °C at the bottom.
    EXPECT_EQ(lineOf({0, 128, 0}).points,
              (std::vector<PrintPoint>{{f.plot.left, f.plot.top}, {f.plot.right, f.plot.bottom}}));
    // The band: its "on" days filled down to the bottom of the plot in its paler colour, without
    // a border; its "off" step below the axis not drawn.
    std::vector<PrintBox> band;
    for (const PrintBox& b : page.boxes)
        if (b.fill == BandColour({0, 0, 255})) band.push_back(b);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_FALSE(band[0].border);
    EXPECT_EQ(band[0].rect.top, half);
    EXPECT_EQ(band[0].rect.bottom, f.plot.bottom - 1);
    EXPECT_EQ(BandColour({0, 0, 255}), (analysis::Rgb{179, 179, 255}));
    // A strip of its own colour along the bottom of the plot tells it from a band over it.
    std::vector<PrintBox> strips;
    for (const PrintBox& b : page.boxes)
        if (b.fill == analysis::Rgb{0, 0, 255} && !b.border) strips.push_back(b);
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].rect.bottom, f.plot.bottom - 1);
    EXPECT_EQ(strips[0].rect.left, band[0].rect.left);
    EXPECT_EQ(strips[0].rect.right, band[0].rect.right);

    std::vector<std::string> texts;
    for (const PrintText& t : page.texts) {
        texts.push_back(t.text);
        EXPECT_GE(t.rect.left, area.left) << t.text;
        EXPECT_LE(t.rect.right, area.right) << t.text;
        EXPECT_GE(t.rect.top, area.top) << t.text;
        EXPECT_LE(t.rect.bottom, area.bottom) << t.text;
        if (t.placement == TextPlacement::kRightMiddle) {
            EXPECT_LE(t.rect.right, f.plot.left) << t.text;  // a value label
        }
    }
    for (const char* expected : {"Топливо, л", "Зажигание", "Температура, °C", "°C", "100", "-50"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    // The first time label, at the period's start, says its date.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.rfind("01.03.2026", 0) == 0; }),
              texts.end());
}

// The chart has the first page to itself, under the title; the tables begin on the next one, and
// the page numbers count it. A chart without series is no page at all.
TEST(PrintLayout, TheChartIsAPageOfItsOwnCountedWithTheTables) {
    FixedMeasure measure;
    const PrintSettings s;
    const analysis::ReportTabs tabs = TripsWith(100);
    const auto without = LayOutReport(Heading(), tabs, s, kA4, measure);
    const PrintChart chart = WeekChart();
    const auto pages = LayOutReport(Heading(), tabs, s, kA4, measure, &chart);
    ASSERT_EQ(pages.size(), without.size() + 1);
    const std::string count = std::to_string(pages.size());
    EXPECT_EQ(Texts(pages[0]).front(), Texts(without[0]).front());  // the title
    EXPECT_EQ(Texts(pages[0]).back(), "Страница 1 из " + count);
    EXPECT_FALSE(pages[0].lines.empty());
    for (const PrintBox& b : pages[0].boxes) EXPECT_NE(b.fill, kPrintHeaderFill);
    // The tables as they were, from the next page on.
    EXPECT_EQ(Texts(pages[1])[0], analysis::TabCaption(ReportTab::kTrips));
    const auto cells = [](auto from, auto to) {
        size_t n = 0;
        for (; from != to; ++from) n += from->boxes.size();
        return n;
    };
    EXPECT_EQ(cells(pages.begin() + 1, pages.end()), cells(without.begin(), without.end()));
    EXPECT_EQ(Texts(pages.back()).back(), "Страница " + count + " из " + count);
    // No taller than three quarters of its width: landscape, as the window shows it.
    int lowest = 0;
    for (const PrintText& t : pages[0].texts)
        if (t.placement != TextPlacement::kBottomRight) lowest = std::max(lowest, t.rect.bottom);
    const PageMargins m = MarginsOf(s, kA4);
    const int width = kA4.width - m.left - m.right;
    EXPECT_LE(lowest, m.top + measure.wrappedHeight(Texts(pages[0]).front(), width, s.headFont) +
                          4 + width * 3 / 4);

    const PrintChart empty;
    EXPECT_EQ(LayOutReport(Heading(), tabs, s, kA4, measure, &empty).size(), without.size());
    // Only the chart: one page.
    EXPECT_EQ(LayOutReport(Heading(), {}, s, kA4, measure, &chart).size(), 1u);
}

}  // namespace
}  // namespace tv::exchange

namespace tv::exchange {
namespace {

// The fleet overview prints as one table under its title: the window's column titles, a row per
// object and the totals row marked as a report's marked row is.
TEST(PrintLayout, TheFleetOverviewIsOneTableWithItsTotalsMarked) {
    FixedMeasure measure;
    PrintSettings s;
    const TableDocument doc = FleetDocument(test::SmallFleet());
    const auto pages = LayOutDocument(doc, s, kA4, measure);
    ASSERT_EQ(pages.size(), 1u);
    const PrintPage& page = pages[0];
    const std::vector<std::string> texts = Texts(page);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Сводка по автопарку: 01.03.2026 08:05:00 - 08.03.2026 17:30:00");
    EXPECT_EQ(texts[1], "Сводка по автопарку");
    EXPECT_EQ(texts.back(), "Страница 1 из 1");
    for (const char* shown :
         {"Объект", "Предупреждения", "Грузовик 3", "отчёт не построен (код 12)", "Итого: 2"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;

    // Thirteen columns: printed across landscape pages; a report's tabs on portrait ones.
    EXPECT_TRUE(PrintedLandscape(doc));
    analysis::ReportTabs tabs;
    tabs.show(ReportTab::kTrips);
    EXPECT_FALSE(PrintedLandscape(ReportDocument(Heading(), tabs, false)));

    // Header, two objects and the totals: 13 cells each, the columns across the content width.
    ASSERT_EQ(page.boxes.size(), 4 * report::kFleetColumnCount);
    const std::optional<analysis::Rgb> yellow = kPrintHeaderFill, green = kPrintMergedFill;
    for (size_t c = 0; c < report::kFleetColumnCount; ++c) {
        EXPECT_EQ(page.boxes[c].fill, yellow) << c;
        EXPECT_EQ(page.boxes[report::kFleetColumnCount + c].fill, std::nullopt) << c;
        EXPECT_EQ(page.boxes[3 * report::kFleetColumnCount + c].fill, green) << c;
    }
    const PageMargins m = MarginsOf(s, kA4);
    EXPECT_EQ(page.boxes.front().rect.left, m.left);
    EXPECT_NEAR(page.boxes[report::kFleetColumnCount - 1].rect.right, kA4.width - m.right,
                report::kFleetColumnCount);
}

// The report's pages are its document's: the tables are its shown tabs under their captions.
TEST(PrintLayout, AReportIsLaidOutAsTheDocumentOfItsShownTabs) {
    FixedMeasure measure;
    const analysis::ReportTabs tabs = test::RouteTabs();
    const TableDocument doc = ReportDocument(test::BusHeading(), tabs, false);
    ASSERT_EQ(doc.tables.size(), 3u);
    EXPECT_EQ(doc.tables[1].caption, "Поездки");
    EXPECT_EQ(doc.tables[1].marked, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(LayOutReport(test::BusHeading(), tabs, {}, kA4, measure).front().boxes.size(),
              LayOutDocument(doc, {}, kA4, measure).front().boxes.size());
}

}  // namespace
}  // namespace tv::exchange
