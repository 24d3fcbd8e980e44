#pragma once
// A text measure of no device for the print layout's tests.
#include <string_view>

#include "exchange/print_layout.h"
#include "report/report_output.h"

namespace tv::test {

// Every character as wide as its font's points, lines twice as high; lines broken at blanks.
class FixedMeasure : public exchange::TextMeasure {
  public:
    int lineHeight(int points) override { return 2 * points; }
    int textWidth(std::string_view text, int points) override {
        return static_cast<int>(report::TextWidth(text)) * points;
    }
    int wrappedHeight(std::string_view text, int width, int points) override {
        int lines = 1, used = 0;
        size_t i = 0;
        while (i < text.size()) {
            size_t next = text.find(' ', i);
            if (next == std::string_view::npos) next = text.size();
            const int w = textWidth(text.substr(i, next - i), points);
            if (used > 0 && used + points + w > width) {
                ++lines;
                used = w;
            } else {
                used += (used > 0 ? points : 0) + w;
            }
            i = next + 1;
        }
        return lines * lineHeight(points);
    }
};

}  // namespace tv::test
