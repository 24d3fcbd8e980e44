#pragma once
// A printed page as positioned boxes, lines and texts in the output device's pixels, and the text
// measure that places them: what the report's pages (print_layout.h) and its chart
// (chart_layout.h) are laid out as, and what src/print draws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/report_table.h"

namespace tv::exchange {

// Text sizes on the output device, in its pixels, for a font of the given point size.
class TextMeasure {
  public:
    virtual ~TextMeasure() = default;
    // The height of a line of text.
    virtual int lineHeight(int points) = 0;
    virtual int textWidth(std::string_view text, int points) = 0;
    // The height of the text broken into lines at word boundaries to fit the width.
    virtual int wrappedHeight(std::string_view text, int width, int points) = 0;
};

// The printable area of the output, in device pixels; the offsets are where it starts on the
// sheet, which the margins of a printer account for.
struct PageGeometry {
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
};

struct PrintRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const PrintRect&, const PrintRect&) = default;
};

enum class TextPlacement : uint8_t {
    kCentred,      // one line, centred both ways
    kWrapped,      // broken into lines and centred across, from the top of the rectangle
    kLeftMiddle,   // one line, left and centred down
    kBottomRight,  // one line at the bottom right
    kRightMiddle,  // one line, right and centred down
};

struct PrintText {
    PrintRect rect;
    std::string text;
    int points = 10;
    TextPlacement placement = TextPlacement::kCentred;
};

// A cell: its border, one device pixel, around a fill (white when none); a box without a border
// is its fill alone.
struct PrintBox {
    PrintRect rect;
    std::optional<analysis::Rgb> fill;
    bool border = true;
};

struct PrintPoint {
    int x = 0, y = 0;
    friend bool operator==(const PrintPoint&, const PrintPoint&) = default;
};

// A line through its points, `width` device pixels wide, drawn only within `clip`.
struct PrintLine {
    std::vector<PrintPoint> points;
    analysis::Rgb colour{0, 0, 0};
    int width = 1;
    PrintRect clip;
};

struct PrintPage {
    std::vector<PrintBox> boxes;  // drawn first
    std::vector<PrintLine> lines;
    std::vector<PrintText> texts;
};

}  // namespace tv::exchange
