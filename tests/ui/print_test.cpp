// The printed report as a PDF, rendered back by poppler's pdftoppm and counted by pdfinfo.
#include "print/report_painter.h"
#include "ui/print_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/datetime.h"
#include "exchange/report_fixture.h"
#include "exchange/table_document.h"
#include "exchange/workbook.h"
#include "support/scripted_prompt.h"
#include "support/small_filesystem.h"
#include "support/temp_dir.h"
#include "ui/application.h"

namespace tv::ui {
namespace {

using analysis::ReportTab;
using print::DeviceTextMeasure;
using print::WriteReportPdf;

std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

// A grey image of pdftoppm's: its width, height and the share of pixels that are not white.
struct Rendered {
    int width = 0, height = 0;
    double inked = 0;
};

Rendered Render(const std::filesystem::path& pdf, int page, const std::filesystem::path& prefix) {
    Output("pdftoppm -gray -r 30 -f " + std::to_string(page) + " -l " + std::to_string(page) +
           " -singlefile '" + pdf.string() + "' '" + prefix.string() + "'");
    // pgm: "P5\n<width> <height>\n255\n" and a byte per pixel.
    const std::string bytes = test::ReadFileBytes(prefix.string() + ".pgm");
    Rendered r;
    int max = 0, consumed = 0;
    if (sscanf(bytes.c_str(), "P5 %d %d %d%n", &r.width, &r.height, &max, &consumed) != 3) return r;
    const std::string pixels = bytes.substr(static_cast<size_t>(consumed) + 1);
    size_t dark = 0;
    for (char c : pixels) dark += static_cast<unsigned char>(c) < 200;
    r.inked = pixels.empty() ? 0 : static_cast<double>(dark) / pixels.size();
    return r;
}

// Trips of several pages and drains that found nothing.
analysis::ReportTabs LongReport() {
    analysis::ReportTabs tabs;
    tabs.show(ReportTab::kTrips);
    tabs.show(ReportTab::kDrains);
    auto& trips = tabs.table(ReportTab::kTrips);
    for (int i = 0; i < 120; ++i)
        trips.writeRow(
            {"01.03.2026 08:10:00", "01.03.2026 09:00:00", "50 мин", "4.0 л", "4.8 л/ч"});
    tabs.table(ReportTab::kDrains).writeNothingFound();
    return tabs;
}

const report::ReportHeading kHeading{
    1, "Автобус", {*core::ParseDateTime("01.03.2026"), *core::ParseDateTime("08.03.2026")}};

TEST(PrintedReport, APdfOfSeveralPagesWithTheirNumbers) {
    test::TestApplication();
    const analysis::ReportTabs tabs = LongReport();
    const report::ReportHeading heading = kHeading;

    test::TempDir dir;
    const auto pdf = dir / "отчёт.pdf";
    const int pages = WriteReportPdf(pdf, heading, tabs, exchange::PrintSettings{});
    ASSERT_GT(pages, 1);
    const std::string info = Output("pdfinfo '" + pdf.string() + "'");
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(at + 6)), pages);
    // A4 at 30 dots per inch, with ink on it: the table's borders and texts.
    const Rendered first = Render(pdf, 1, dir / "first");
    EXPECT_EQ(first.width, 248);
    EXPECT_EQ(first.height, 351);
    EXPECT_GT(first.inked, 0.02);
    // The last page holds only the rest of the table, less ink than a full one but some.
    const Rendered last = Render(pdf, pages, dir / "last");
    EXPECT_EQ(last.height, 351);
    EXPECT_GT(last.inked, 0.0);
    EXPECT_LT(last.inked, first.inked);

    // A target that cannot be written: nothing is left behind.
    EXPECT_EQ(WriteReportPdf(dir / "нет" / "a.pdf", heading, tabs, {}), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "нет"));
}

// The fleet overview's thirteen columns go across landscape pages, a report's tabs stay portrait.
TEST(PrintedReport, TheFleetOverviewIsPrintedOnLandscapePages) {
    test::TestApplication();
    test::TempDir dir;
    const auto pdf = dir / "сводка.pdf";
    ASSERT_GT(print::WriteDocumentPdf(pdf, exchange::FleetDocument(test::SmallFleet()), {}), 0);
    const Rendered page = Render(pdf, 1, dir / "page");
    EXPECT_EQ(page.width, 351);
    EXPECT_EQ(page.height, 248);
    EXPECT_GT(page.inked, 0.0);
}

TEST(PrintedReport, AtTheLargestSettingsEveryWordFitsItsCellInTheDevicesFont) {
    test::TestApplication();
    analysis::ReportTabs tabs;
    tabs.show(ReportTab::kTrips);
    tabs.table(ReportTab::kTrips)
        .writeRow(
            {"01.03.2026 08:10:00", "01.03.2026 09:00:00", "1 ч 50 мин", "1330.7 л", "4.8 л/ч"});
    exchange::PrintSettings s;
    s.leftMm = s.topMm = s.rightMm = s.bottomMm = exchange::kMaxMargin;
    s.tableFont = s.headFont = s.tableHeadFont = exchange::kMaxFont;
    // An A4 page at the PDF's 300 dots per inch.
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    DeviceTextMeasure measure(&page);
    bool seen = false;
    for (const exchange::PrintPage& p :
         exchange::LayOutReport(kHeading, tabs, s, {page.width(), page.height()}, measure))
        for (const exchange::PrintText& t : p.texts) {
            seen = seen || t.text == "1330.7 л";
            for (size_t i = 0; i < t.text.size();) {
                const size_t end = std::min(t.text.find(' ', i), t.text.size());
                EXPECT_LE(measure.textWidth(t.text.substr(i, end - i), t.points),
                          t.rect.width() - 2)
                    << t.text;
                i = end + 1;
            }
        }
    EXPECT_TRUE(seen);
}

TEST(PrintedReport, APdfOnAFullDiskKeepsTheOldFileAndTheWindowSaysWhy) {
    test::SmallFileSystem disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    test::TestApplication();
    const analysis::ReportTabs tabs = LongReport();
    const auto pdf = disk / "отчёт.pdf";
    test::WriteFileBytes(pdf, "good");
    disk.fill();
    core::FileError error;
    EXPECT_EQ(WriteReportPdf(pdf, kHeading, tabs, {}, &error), 0);
    EXPECT_EQ(error.error, ENOSPC);
    EXPECT_EQ(test::ReadFileBytes(pdf), "good");

    // The print dialog's "PDF" printer takes the same way, and says which file and why.
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    test::ScriptedPrompt prompt;
    window::PrintDialogModel model(file, {"Kitchen"});
    PrintDialog dialog(
        model, kHeading, tabs,
        {[&](QWidget*, const QString&, const QString&, const QString&, bool) { return pdf; }},
        prompt);
    dialog.printerBox()->setCurrentIndex(1);
    EXPECT_FALSE(dialog.printReport());
    EXPECT_EQ(prompt.lines(),
              (std::vector<std::string>{"Ошибка|Невозможно сохранить файл\nФайл «" + pdf.string() +
                                        "»: нет места на устройстве"}));
    EXPECT_EQ(test::ReadFileBytes(pdf), "good");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(disk.path()))
        left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "отчёт.pdf"}));
}

TEST(PrintedReport, ThePreviewPagesFollowTheChoicesAndPdfIsAPrinter) {
    test::TestApplication();
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    const analysis::ReportTabs tabs = LongReport();
    test::ScriptedPrompt prompt;
    std::vector<std::string> asked;
    window::PrintDialogModel model(file, {"Kitchen"});
    PrintDialog dialog(
        model, kHeading, tabs,
        {[&](QWidget*, const QString& title, const QString& start, const QString&, bool save) {
            asked.push_back(title.toStdString() + "|" +
                            std::filesystem::path(start.toStdString()).filename().string() +
                            (save ? "" : "|open"));
            return dir / "печать";
        }},
        prompt);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры печати"));
    EXPECT_EQ(dialog.printerBox()->count(), 2);
    const int pages = dialog.pageSlider()->maximum();
    ASSERT_GT(pages, 1);
    EXPECT_EQ(dialog.pageLabel()->text(), QStringLiteral("Страница 1/%1").arg(pages));
    dialog.pageSlider()->setValue(pages);
    EXPECT_EQ(dialog.pageLabel()->text(), QStringLiteral("Страница %1/%1").arg(pages));
    // A larger table font needs more pages; wide margins on top of it still more.
    dialog.field(window::PrintField::kTableFont)->setValue(16);
    const int larger = dialog.pageSlider()->maximum();
    EXPECT_GT(larger, pages);
    dialog.field(window::PrintField::kLeft)->setValue(80);  // past the limit: 50
    EXPECT_EQ(dialog.field(window::PrintField::kLeft)->value(), 50);
    // Smaller again: the selected page comes back within the pages.
    dialog.field(window::PrintField::kTableFont)->setValue(4);
    EXPECT_LT(dialog.pageSlider()->maximum(), pages);
    EXPECT_EQ(dialog.pageSlider()->value(), dialog.pageSlider()->maximum());
    dialog.numbering()->setChecked(false);

    // "PDF" prints to the file the user names, with the report's name offered.
    dialog.printerBox()->setCurrentIndex(1);
    dialog.show();
    dialog.printButton()->click();
    EXPECT_EQ(asked, (std::vector<std::string>{"Печать в PDF|" +
                                               exchange::SuggestedExportName(kHeading) + ".pdf"}));
    EXPECT_EQ(test::ReadFileBytes(dir / "печать.pdf").substr(0, 5), "%PDF-");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(prompt.shown.empty());
    // What was chosen is kept for the next time.
    EXPECT_EQ(file.readText("Print", "PrinterName", ""), "PDF");
    EXPECT_EQ(file.readInt("Print", "LeftIdent", 0), 50);
    EXPECT_EQ(file.readInt("Print", "TableFontSize", 0), 4);
    EXPECT_FALSE(file.readBool("Print", "PageNumMark", true));
}

// A week's fuel line for the chart page.
exchange::PrintChart WeekChart() {
    exchange::PrintChart chart;
    chart.time = {kHeading.period.from, kHeading.period.to};
    chart.value = {-10, 110};
    chart.series.push_back({"Топливо, л",
                            {255, 0, 0},
                            analysis::SeriesKind::kLine,
                            analysis::SeriesAxis::kLeft,
                            false,
                            {kHeading.period.from, kHeading.period.to},
                            {100, 0}});
    return chart;
}

// The preview takes the room its window gives it, zooms by its buttons and Ctrl + wheel, and the
// chart's page comes and goes with its check box.
TEST(PrintedReport, ThePreviewGrowsWithItsWindowZoomsAndShowsTheChartPage) {
    test::TestApplication();
    test::TempDir dir;
    core::SettingsFile file(dir / "Config.ini");
    const analysis::ReportTabs tabs = LongReport();
    test::ScriptedPrompt prompt;
    window::PrintDialogModel model(file, {});
    model.offerChart(WeekChart());
    PrintDialog dialog(model, kHeading, tabs, {}, prompt);
    const auto shown = [&] { return dialog.preview()->pixmap().size(); };
    const auto wheel = [&](int notches, Qt::KeyboardModifiers keys) {
        QWheelEvent e(QPointF(20, 20), QPointF(20, 20), {}, QPoint(0, notches * 120), Qt::NoButton,
                      keys, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dialog.previewArea()->viewport(), &e);
        QApplication::processEvents();
    };

    // The chart is printed: a page more than the tables alone.
    EXPECT_TRUE(dialog.chartBox()->isEnabled());
    EXPECT_TRUE(dialog.chartBox()->isChecked());
    const int pages = dialog.pageSlider()->maximum();
    dialog.chartBox()->setChecked(false);
    EXPECT_EQ(dialog.pageSlider()->maximum(), pages - 1);
    dialog.chartBox()->setChecked(true);
    EXPECT_EQ(dialog.pageSlider()->maximum(), pages);

    // Small, then large: the whole page in sight either way, larger in the larger window.
    dialog.resize(600, 450);
    dialog.show();
    QApplication::processEvents();
    const QSize small = shown();
    const QSize room = dialog.previewArea()->viewport()->size();
    EXPECT_LE(small.width(), room.width());
    EXPECT_LE(small.height(), room.height());
    dialog.resize(1300, 900);
    QApplication::processEvents();
    const QSize fitted = shown();
    EXPECT_GT(fitted.height(), small.height() * 3 / 2);
    EXPECT_LE(fitted.height(), dialog.previewArea()->viewport()->height());
    EXPECT_NEAR(fitted.width() * 297.0 / 210.0, fitted.height(), 2.0);
    EXPECT_FALSE(dialog.zoomFitButton()->isEnabled());

    // At the whole page the wheel turns the pages.
    wheel(-1, Qt::NoModifier);
    EXPECT_EQ(dialog.pageSlider()->value(), 2);
    wheel(1, Qt::NoModifier);
    EXPECT_EQ(dialog.pageSlider()->value(), 1);
    // Zoomed in by a button and by Ctrl + wheel the page outgrows the room and scrolls.
    dialog.zoomInButton()->click();
    EXPECT_EQ(shown().height(), static_cast<int>(std::lround(fitted.height() * 1.25)));
    wheel(2, Qt::ControlModifier);
    EXPECT_NEAR(shown().height(), fitted.height() * 1.25 * 1.25 * 1.25, 2.0);
    EXPECT_TRUE(dialog.previewArea()->verticalScrollBar()->isVisible());
    EXPECT_EQ(dialog.pageSlider()->value(), 1);
    dialog.zoomFitButton()->click();
    EXPECT_EQ(shown(), fitted);
    dialog.zoomOutButton()->click();
    EXPECT_LT(shown().height(), fitted.height());
    dialog.reject();

    // Without lines on the chart there is nothing to offer.
    window::PrintDialogModel bare(file, {});
    PrintDialog without(bare, kHeading, tabs, {}, prompt);
    EXPECT_FALSE(without.chartBox()->isEnabled());
    EXPECT_FALSE(without.chartBox()->isChecked());
    EXPECT_EQ(without.pageSlider()->maximum(), pages - 1);
}

// The PDF holds the chart's page first, with ink on it, and counts it.
TEST(PrintedReport, APdfWithTheChartOnItsFirstPage) {
    test::TestApplication();
    const analysis::ReportTabs tabs = LongReport();
    const exchange::PrintChart chart = WeekChart();
    test::TempDir dir;
    const int without = WriteReportPdf(dir / "без.pdf", kHeading, tabs, {});
    const int pages = WriteReportPdf(dir / "с графиком.pdf", kHeading, tabs, {}, nullptr, &chart);
    EXPECT_EQ(pages, without + 1);
    const Rendered first = Render(dir / "с графиком.pdf", 1, dir / "first");
    EXPECT_GT(first.inked, 0.005);
    const std::string text =
        Output("pdftotext -f 1 -l 1 '" + (dir / "с графиком.pdf").string() + "' -");
    for (const std::string expected : {std::string("Топливо, л"), std::string("01.03.2026"),
                                       "Страница 1 из " + std::to_string(pages)})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

}  // namespace
}  // namespace tv::ui
