/*
 * Pure pixel arithmetic for the windows, with no window-system calls and no state kept between
 * calls. PanelsFor turns the settings' ratios into panel sizes, and RatiosOf turns the sizes the
 * panels really got back into ratios, so the two stay in step across resizes. Placement runs from
 * ReadPlacement through MainWindowClientRect or DialogClientRect. These build on
 * MinimumWindowSize, FirstPlacement, ClientRectFor and FitToScreen, and PlaceOf turns a window's
 * inside back into what WritePlacement stores.
 */
#include "window/layout.h"

#include <algorithm>
#include <cmath>

namespace tv::window {
namespace {

// Rounds v to a pixel within lo..hi; max(lo, hi) keeps std::clamp's bounds in order when hi falls
// below lo, as with a negative size, and lo then wins.
int Clamp(double v, double lo, double hi) {
    return static_cast<int>(std::lround(std::clamp(v, lo, std::max(lo, hi))));
}

}  // namespace

bool BelowMinimumSize(int width, int height) {
    return width < kMinWindowWidth || height < kMinWindowHeight;
}

// Example: 1000 × 600 with the default ratios gives objects 1000/4.26 = 234.7 → 235, period
// 1000/2.27 = 440.5 → 441 (within the 765 the objects leave) and upper 600/2.11 = 284.4 → 284.
PanelSizes PanelsFor(int width, int height, const LayoutRatios& r) {
    const double w = width, h = height;
    PanelSizes s;
    s.upperHeight = Clamp(h / r.upper, 0.2 * h, 0.8 * h);
    s.objectsWidth = Clamp(w / r.objects, 0.2 * w, 0.8 * w);
    s.periodWidth = Clamp(w / r.period, 0.25 * w, 0.8 * w);
    s.periodWidth = std::max(0, std::min(s.periodWidth, width - s.objectsWidth));
    return s;
}

// Example: width 1000, default ratios, needs 300 and 400: objects 300 and period 441 leave 259 for
// the sensors, under their 400. Stacked, the column takes max(300, 400) = 400, within 1000 − 250,
// and the period panel takes the other 600.
PanelSizes PanelsFor(int width, int height, const LayoutRatios& ratios, const PanelNeeds& needs) {
    PanelSizes s = PanelsFor(width, height, ratios);
    s.objectsWidth = std::max(s.objectsWidth, needs.objects);
    // Widening the object panel to its need can leave less room, so the period cap is taken again.
    s.periodWidth = std::max(0, std::min(s.periodWidth, width - s.objectsWidth));
    if (width - s.objectsWidth - s.periodWidth >= needs.sensors) return s;
    s.listsStacked = true;
    // The period panel keeps its least, 0.25 of the width: beyond that the sensor list scrolls.
    const int periodLeast = static_cast<int>(std::lround(0.25 * width));
    s.objectsWidth = std::min(width - periodLeast, std::max(needs.objects, needs.sensors));
    s.periodWidth = width - s.objectsWidth;
    return s;
}

// Example: width 1000 with an object panel of 400 gives 2.5; a size of 0 keeps the earlier ratio,
// so a collapsed panel never divides by zero.
LayoutRatios RatiosOf(int width, int height, const PanelSizes& s, const LayoutRatios& before) {
    LayoutRatios r = before;
    if (s.objectsWidth > 0) r.objects = static_cast<float>(double(width) / s.objectsWidth);
    if (s.periodWidth > 0) r.period = static_cast<float>(double(width) / s.periodWidth);
    if (s.upperHeight > 0) r.upper = static_cast<float>(double(height) / s.upperHeight);
    return r;
}

// Example with reader 200 whole, 80 least, next 150 whole: a room of 300 gives next 150 and reader
// 150; 100 gives 20 and 80; 50 gives 0 and 50.
ToolbarLabels ToolbarLabelWidths(int room, int readerWhole, int readerLeast, int nextWhole) {
    room = std::max(room, 0);
    readerLeast = std::min(readerLeast, readerWhole);
    ToolbarLabels w;
    w.nextReading = std::clamp(room - readerLeast, 0, nextWhole);
    w.reader = std::clamp(room - w.nextReading, std::min(readerLeast, room), readerWhole);
    return w;
}

PeriodRow PeriodRowFor(int panelWidth, int captionWidth, int toLabelWidth, int fromLabelWidth,
                       int pickerMinWidth, int choiceMinWidth) {
    constexpr int kGap = 5;
    PeriodRow row;
    // Example: panel 600, caption 60, labels 20 and 15, least picker 100, least choice 120:
    // pickers 180, end at 420, "по" at 395, start at 210, "с" at 190, choice from 65 and 190 − 5 −
    // 65 = 120 wide, enough for one row.
    row.pickerWidth = std::max(static_cast<int>(std::lround(0.3 * panelWidth)), pickerMinWidth);
    // Lays the controls out leftwards from the right edge for the current pickerWidth; called
    // again once the second row narrows it.
    const auto fromRight = [&](PeriodRow& r) {
        r.endX = panelWidth - r.pickerWidth;
        r.toLabelX = r.endX - kGap - toLabelWidth;
        r.startX = r.toLabelX - kGap - r.pickerWidth;
        r.fromLabelX = r.startX - kGap - fromLabelWidth;
    };
    fromRight(row);
    row.choiceX = captionWidth + kGap;
    row.choiceWidth = std::max(0, row.fromLabelX - kGap - row.choiceX);
    if (row.choiceWidth >= choiceMinWidth) return row;
    // Two rows: the choice takes the whole first; the pickers share the second.
    row.choiceWidth = std::max(0, panelWidth - row.choiceX);
    row.startRow = row.endRow = 1;
    row.rows = 2;
    const int room = (panelWidth - fromLabelWidth - toLabelWidth - 3 * kGap) / 2;
    if (room >= pickerMinWidth) {
        row.pickerWidth = std::max(std::min(room, row.pickerWidth), pickerMinWidth);
        fromRight(row);
        return row;
    }
    // Three rows: each picker on its own, after its label, to the right edge.
    row.rows = 3;
    row.endRow = 2;
    const int label = std::max(fromLabelWidth, toLabelWidth);
    // Both pickers start at one x after the wider label, each label right-aligned to it. Example:
    // panel 200, labels 15 and 20 give pickers from 25, 175 wide, "с" at 5, "по" at 0.
    row.startX = row.endX = std::min(label + kGap, panelWidth);
    row.pickerWidth = std::max(0, panelWidth - row.startX);
    row.fromLabelX = row.startX - kGap - fromLabelWidth;
    row.toLabelX = row.endX - kGap - toLabelWidth;
    return row;
}

// Example: 300 available, shares 0.5 and 0.5, minimums 200 and 50: widths 200 and 150 make 350;
// only the second has spare (100), so it gives all 50 of the excess and ends at 100.
std::vector<int> ColumnWidths(int available, std::span<const double> shares,
                              std::span<const int> minimums) {
    const size_t n = shares.size();
    std::vector<int> widths(n, 0);
    if (n == 0) return widths;
    auto minimum = [&](size_t i) { return i < minimums.size() ? std::max(0, minimums[i]) : 0; };
    long total = 0;
    for (size_t i = 0; i < n; ++i) {
        const int share = static_cast<int>(std::lround(shares[i] * available));
        widths[i] = std::max(minimum(i), share);
        total += widths[i];
    }
    if (total > available) {
        // Taken from what each column has beyond its minimum, in proportion.
        long spare = 0;
        for (size_t i = 0; i < n; ++i) spare += widths[i] - minimum(i);
        // Capped at the spare so no column falls below its minimum; when the minimums alone exceed
        // available, the total stays above it.
        const long excess = std::min<long>(total - available, spare);
        long given = 0;
        for (size_t i = 0; i < n && spare > 0; ++i) {
            const long part = (widths[i] - minimum(i)) * excess / spare;
            widths[i] -= static_cast<int>(part);
            given += part;
        }
        // Rounding leaves a pixel or two: the first columns that still can give them do.
        for (size_t i = 0; i < n && given < excess; ++i) {
            const long more = std::min<long>(excess - given, widths[i] - minimum(i));
            widths[i] -= static_cast<int>(more);
            given += more;
        }
        total -= given;
    }
    // The last column takes whatever is left.
    if (total < available) widths[n - 1] += static_cast<int>(available - total);
    return widths;
}

// Takes one pixel at a time from the column standing highest above its floor, ties going to the
// first. Example: available 250, minimums 150 and 150, floors 100 and 50: the second stands 100
// above and the first 50, so all 50 pixels come from the second, giving 150 and 100.
std::vector<int> SqueezeMinimums(int available, std::span<const int> minimums,
                                 std::span<const int> floors) {
    std::vector<int> out(minimums.begin(), minimums.end());
    auto above = [&](size_t i) { return out[i] - (i < floors.size() ? floors[i] : 0); };
    long total = 0;
    for (int v : out) total += v;
    for (long cut = total - available; cut > 0; --cut) {
        size_t widest = 0;
        for (size_t i = 1; i < out.size(); ++i)
            if (above(i) > above(widest)) widest = i;
        // Stops once every column sits at its floor, so the result may still exceed available; the
        // empty check comes before out[widest] is read.
        if (out.empty() || above(widest) <= 0) break;
        --out[widest];
    }
    return out;
}

// Example: a 1920 × 1080 screen at 0, 0 with kTypicalFrame: the least inside is 800 × 600, the
// frame 1728 × 972, centred at 96, 54, so the inside is 97, 84, 1726 × 941.
ScreenRect FirstPlacement(const ScreenRect& screen, const FrameMargins& margins) {
    const WindowSize least = MinimumWindowSize(screen, margins);
    const int across = margins.left + margins.right, down = margins.top + margins.bottom;
    const int width =
        std::max(least.width + across, static_cast<int>(std::lround(0.9 * screen.width)));
    const int height =
        std::max(least.height + down, static_cast<int>(std::lround(0.9 * screen.height)));
    return {screen.left + std::max(0, (screen.width - width) / 2) + margins.left,
            screen.top + std::max(0, (screen.height - height) / 2) + margins.top, width - across,
            height - down};
}

ScreenRect FitToScreen(const ScreenRect& frame, const ScreenRect& available) {
    if (available.width <= 0 || available.height <= 0) return frame;
    ScreenRect r = frame;
    r.width = std::clamp(r.width, 0, available.width);
    r.height = std::clamp(r.height, 0, available.height);
    // Width and height are already capped to the area, so these bounds stay in order and the frame
    // moves only as far as it overflows.
    r.left = std::clamp(r.left, available.left, available.left + available.width - r.width);
    r.top = std::clamp(r.top, available.top, available.top + available.height - r.height);
    return r;
}

ScreenRect ClientRectFor(const ScreenRect& place, const FrameMargins& margins,
                         const ScreenRect& available) {
    // Example: place 100, 50, 800 × 600 with margins 1, 30, 1, 1 is the frame 100, 50, 802 × 631;
    // where it fits, the inside is 101, 80, 800 × 600, and PlaceOf gives back 100, 50.
    const ScreenRect outer =
        FitToScreen({place.left, place.top, place.width + margins.left + margins.right,
                     place.height + margins.top + margins.bottom},
                    available);
    return {outer.left + margins.left, outer.top + margins.top,
            std::max(0, outer.width - margins.left - margins.right),
            std::max(0, outer.height - margins.top - margins.bottom)};
}

ScreenRect PlaceOf(const ScreenRect& client, const FrameMargins& margins) {
    return {client.left - margins.left, client.top - margins.top, client.width, client.height};
}

WindowSize MinimumWindowSize(const ScreenRect& available, const FrameMargins& margins) {
    if (available.width <= 0 || available.height <= 0) return {kMinWindowWidth, kMinWindowHeight};
    // Never so small that the panels cannot be laid out at all.
    constexpr int kFloorWidth = 400, kFloorHeight = 300;
    const int width = available.width - margins.left - margins.right;
    const int height = available.height - margins.top - margins.bottom;
    // Example: an 800 × 600 area with kTypicalFrame leaves 798 × 569; a tiny area still gets 400 ×
    // 300.
    return {std::clamp(width, kFloorWidth, kMinWindowWidth),
            std::clamp(height, kFloorHeight, kMinWindowHeight)};
}

WindowPlacement ReadPlacement(const core::SettingsFile& file, const PlaceKeys& keys) {
    WindowPlacement p;
    p.left = file.read(keys.left);
    p.top = file.read(keys.top);
    p.width = keys.width ? file.read(*keys.width) : 0;
    p.height = keys.height ? file.read(*keys.height) : 0;
    p.maximized = keys.state && file.read(*keys.state) == "wsMaximized";
    switch (keys.unset) {
        case PlaceUnset::kNever:
            p.remembered = true;
            break;
        case PlaceUnset::kEitherZero:
            p.remembered = p.left != 0 && p.top != 0;
            break;
        case PlaceUnset::kBothNegative:
            p.remembered = p.left >= 0 || p.top >= 0;
            break;
        case PlaceUnset::kNotWritten: {
            const auto& [section, key] = keys.state
                                             ? std::pair{keys.state->section, keys.state->key}
                                             : std::pair{keys.left.section, keys.left.key};
            // The value's presence, not its content, decides: a written 0 still counts as
            // remembered.
            p.remembered = file.readRaw(section, key).has_value();
            break;
        }
    }
    return p;
}

bool WritePlacement(core::SettingsFile& file, const PlaceKeys& keys, const WindowPlacement& p) {
    // Only the state is written; the size and place already in the file stay as they were.
    if (keys.state && p.maximized) return file.write(*keys.state, "wsMaximized");
    bool ok = true;
    // &= on bool does not short-circuit, so every key is still written after one write fails, and
    // the result reports any failure.
    if (keys.state) ok &= file.write(*keys.state, "wsNormal");
    if (keys.width) ok &= file.write(*keys.width, p.width);
    if (keys.height) ok &= file.write(*keys.height, p.height);
    ok &= file.write(keys.top, p.top);
    ok &= file.write(keys.left, p.left);
    return ok;
}

std::optional<ScreenRect> DialogClientRect(const WindowPlacement& placement, const WindowSize& own,
                                           const FrameMargins& margins,
                                           const ScreenRect& available) {
    if (!placement.remembered) return std::nullopt;
    return ClientRectFor(
        {placement.left, placement.top, placement.width > 0 ? placement.width : own.width,
         placement.height > 0 ? placement.height : own.height},
        margins, available);
}

ScreenRect MainWindowClientRect(const WindowPlacement& placement, const FrameMargins& margins,
                                const ScreenRect& available) {
    if (!placement.remembered) return FirstPlacement(available, margins);
    const WindowSize least = MinimumWindowSize(available, margins);
    // A remembered size smaller than this screen's minimum is raised before the frame is fitted.
    return ClientRectFor({placement.left, placement.top, std::max(placement.width, least.width),
                          std::max(placement.height, least.height)},
                         margins, available);
}

}  // namespace tv::window
