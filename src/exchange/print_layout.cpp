#include "exchange/print_layout.h"

#include <algorithm>
#include <cmath>

#include "core/translation.h"
#include "exchange/workbook.h"

namespace tv::exchange {
namespace {

// A header too wide for its column, and how it is broken (both source texts of the catalogue).
constexpr std::string_view kLongHeader = core::TranslateLater("Продолжительность");
constexpr std::string_view kLongHeaderBroken = core::TranslateLater("Продолжи- тельность");

class Pages {
  public:
    Pages(const PageMargins& m, int contentBottom, int numberHeight)
        : margins_(m), contentBottom_(contentBottom), numberHeight_(numberHeight) {
        pages_.emplace_back();
        y = m.top;
    }

    // Starts a new page when `height` does not fit above the page number's band; a page that has
    // nothing yet takes whatever comes, so that a row taller than a page cannot go on for ever.
    void fit(int height) {
        if (y + height + numberHeight_ > contentBottom_ && y > margins_.top) {
            pages_.emplace_back();
            y = margins_.top;
        }
    }
    // The rest of the page stays empty.
    void next() {
        pages_.emplace_back();
        y = margins_.top;
    }
    PrintPage& page() { return pages_.back(); }
    std::vector<PrintPage> take() { return std::move(pages_); }

    int y = 0;

  private:
    PageMargins margins_;
    int contentBottom_;
    int numberHeight_;
    std::vector<PrintPage> pages_;
};

// The widest of the text's words, which a wrapped line cannot break.
int WidestWord(TextMeasure& measure, std::string_view text, int points) {
    int widest = 0;
    size_t i = 0;
    while (i <= text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        if (end > i) widest = std::max(widest, measure.textWidth(text.substr(i, end - i), points));
        i = end + 1;
    }
    return widest;
}

// The size of a wrapped cell text: the table's, or smaller where a word of it would not fit the
// cell's width or its lines the row's height. A word wider than its cell is drawn cut at both
// ends ("1330.7 л" as "330"), so a number is shrunk instead, down to the smallest size there is.
int WrappedCellFont(TextMeasure& measure, std::string_view text, int width, int rowHeight,
                    int points) {
    for (; points > kMinFont; --points) {
        if (WidestWord(measure, text, points) <= width - 2 &&
            measure.wrappedHeight(text, width, points) <= rowHeight)
            break;
    }
    return points;
}

// A cell's text: centred on one line when it fits, otherwise wrapped in a font small enough
// and centred across the row's height.
PrintText CellText(TextMeasure& measure, const std::string& text, const PrintRect& cell,
                   int rowHeight, int font) {
    if (measure.textWidth(text, font) <= cell.width() - 2)
        return {cell, text, font, TextPlacement::kCentred};
    const std::string shown = text == core::Translate(kLongHeader)
                                  ? core::Translate(kLongHeaderBroken)
                                  : std::string(text);
    const int points = WrappedCellFont(measure, shown, cell.width(), rowHeight, font);
    const int h = measure.wrappedHeight(shown, cell.width(), points);
    const int top = cell.top + rowHeight / 2 - h / 2;
    return {{cell.left, top, cell.right, std::max(top + h, cell.bottom)},
            shown,
            points,
            TextPlacement::kWrapped};
}

}  // namespace

PageMargins MarginsOf(const PrintSettings& s, const PageGeometry& page) {
    const bool landscape = page.width > page.height;
    const double across = page.width / (landscape ? 297.0 : 210.0);
    const double down = page.height / (landscape ? 210.0 : 297.0);
    const auto px = [](int mm, double scale, int offset) {
        return std::max(0, static_cast<int>(std::lround(mm * scale)) - offset);
    };
    return {px(s.leftMm, across, page.offsetX), px(s.topMm, down, page.offsetY),
            px(s.rightMm, across, page.offsetX), px(s.bottomMm, down, page.offsetY)};
}

std::string PageNumberText(int page, int count) {
    return core::TranslateFormat("Страница {} из {}", page, count);
}

std::vector<PrintPage> LayOutReport(const report::ReportHeading& heading,
                                    const analysis::ReportTabs& tabs, const PrintSettings& s,
                                    const PageGeometry& geometry, TextMeasure& measure,
                                    const PrintChart* chart) {
    return LayOutDocument(ReportDocument(heading, tabs, false), s, geometry, measure, chart);
}

std::vector<PrintPage> LayOutDocument(const TableDocument& document, const PrintSettings& s,
                                      const PageGeometry& geometry, TextMeasure& measure,
                                      const PrintChart* chart) {
    const PageMargins m = MarginsOf(s, geometry);
    const int contentWidth = geometry.width - m.left - m.right;
    const int contentBottom = geometry.height - m.bottom;
    const int rowHeight = 3 * measure.lineHeight(s.tableFont);
    const int nameHeight = 3 * measure.lineHeight(s.tableHeadFont);
    const int numberHeight =
        s.pageNumbers ? static_cast<int>(std::lround(measure.lineHeight(kPageNumberFont) * 1.2))
                      : 0;
    Pages pages(m, contentBottom, numberHeight);

    const std::string& title = document.title;
    const int titleHeight = measure.wrappedHeight(title, contentWidth, s.headFont);
    pages.page().texts.push_back({{m.left, m.top, m.left + contentWidth, m.top + titleHeight},
                                  title,
                                  s.headFont,
                                  TextPlacement::kWrapped});
    pages.y = m.top + titleHeight + 4;

    if (chart && !chart->series.empty()) {
        // Wider than tall, as the window shows it, on the first page with the title.
        const int bottom = std::min(contentBottom - numberHeight, pages.y + contentWidth * 3 / 4);
        LayOutChart(*chart, {m.left, pages.y, m.left + contentWidth, std::max(bottom, pages.y + 1)},
                    s.tableFont, measure, pages.page());
        if (!document.tables.empty()) pages.next();
    }

    for (const DocumentTable& shown : document.tables) {
        const analysis::ReportTable& table = shown.table;
        pages.fit(nameHeight + rowHeight);
        pages.page().texts.push_back(
            {{m.left, pages.y, m.left + contentWidth, pages.y + nameHeight},
             shown.caption,
             s.tableHeadFont,
             TextPlacement::kLeftMiddle});
        pages.y += nameHeight;

        const std::vector<double>& shares = shown.shares;
        std::vector<int> widths;
        int tableWidth = 0;
        for (double share : shares) {
            widths.push_back(static_cast<int>(std::lround(contentWidth * share)));
            tableWidth += widths.back() - 1;
        }
        for (size_t r = 0; r < table.rowCount(); ++r) {
            // The first row was measured with the caption: they stay together even when the row
            // alone is taller than a page.
            if (r > 0) pages.fit(rowHeight);
            const analysis::ReportRow& row = table.row(r);
            const bool marked = r > 0 && r < shown.marked.size() && shown.marked[r];
            int x = m.left;
            for (size_t c = 0; c < widths.size(); ++c) {
                const bool merged = r > 0 && row.joined;
                const std::string& text = row.cells[c];
                PrintBox box{{x, pages.y, merged ? m.left + tableWidth + 1 : x + widths[c],
                              pages.y + rowHeight},
                             std::nullopt};
                if (merged && !row.nothingFound) box.fill = kPrintMergedFill;
                if (r == 0) box.fill = kPrintHeaderFill;
                if (marked) box.fill = kPrintMergedFill;
                pages.page().boxes.push_back(box);
                if (!text.empty())
                    pages.page().texts.push_back(
                        CellText(measure, text, box.rect, rowHeight, s.tableFont));
                x += widths[c] - 1;
                if (merged) break;
            }
            pages.y += rowHeight - 1;
        }
    }

    std::vector<PrintPage> out = pages.take();
    if (s.pageNumbers) {
        const int count = static_cast<int>(out.size());
        for (int p = 0; p < count; ++p)
            out[static_cast<size_t>(p)].texts.push_back(
                {{m.left, contentBottom - numberHeight, m.left + contentWidth, contentBottom},
                 PageNumberText(p + 1, count),
                 kPageNumberFont,
                 TextPlacement::kBottomRight});
    }
    return out;
}

}  // namespace tv::exchange
