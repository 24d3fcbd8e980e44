#include "window/layout.h"

#include <algorithm>
#include <cmath>

namespace tv::window {
namespace {

int Clamp(double v, double lo, double hi) {
    return static_cast<int>(std::lround(std::clamp(v, lo, std::max(lo, hi))));
}

}  // namespace

bool BelowMinimumSize(int width, int height) {
    return width < kMinWindowWidth || height < kMinWindowHeight;
}

PanelSizes PanelsFor(int width, int height, const LayoutRatios& r) {
    const double w = width, h = height;
    PanelSizes s;
    s.upperHeight = Clamp(h / r.upper, 0.2 * h, 0.8 * h);
    s.objectsWidth = Clamp(w / r.objects, 0.2 * w, 0.8 * w);
    s.periodWidth = Clamp(w / r.period, 0.25 * w, 0.8 * w);
    s.periodWidth = std::max(0, std::min(s.periodWidth, width - s.objectsWidth));
    return s;
}

LayoutRatios RatiosOf(int width, int height, const PanelSizes& s, const LayoutRatios& before) {
    LayoutRatios r = before;
    if (s.objectsWidth > 0) r.objects = static_cast<float>(double(width) / s.objectsWidth);
    if (s.periodWidth > 0) r.period = static_cast<float>(double(width) / s.periodWidth);
    if (s.upperHeight > 0) r.upper = static_cast<float>(double(height) / s.upperHeight);
    return r;
}

PeriodRow PeriodRowFor(int panelWidth, int captionWidth, int toLabelWidth, int fromLabelWidth) {
    constexpr int kGap = 5;
    PeriodRow row;
    row.pickerWidth = static_cast<int>(std::lround(0.3 * panelWidth));
    row.endX = panelWidth - row.pickerWidth;
    row.toLabelX = row.endX - kGap - toLabelWidth;
    row.startX = row.toLabelX - kGap - row.pickerWidth;
    row.fromLabelX = row.startX - kGap - fromLabelWidth;
    row.choiceX = captionWidth + kGap;
    row.choiceWidth = std::max(0, row.fromLabelX - kGap - row.choiceX);
    return row;
}

}  // namespace tv::window
