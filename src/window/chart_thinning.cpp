#include "window/chart_thinning.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tv::window {

namespace {

// The first index of [first, last) whose time is not below t (above t when `after`).
template <class X>
size_t Bisect(const X& x, size_t first, size_t last, double t, bool after) {
    while (first < last) {
        const size_t mid = first + (last - first) / 2;
        if (after ? !(t < x(mid)) : x(mid) < t)
            first = mid + 1;
        else
            last = mid;
    }
    return first;
}

// x(i) and y(i) give the time and the drawn value of point i of the n points.
template <class X, class Y>
void Thin(const X& x, size_t n, const Y& y, double from, double to, int columns,
          ThinnedSeries& out) {
    out.clear();
    if (n == 0 || !(to > from)) return;
    columns = std::max(columns, 1);
    // One point either side of the range keeps the lines running to the edges.
    size_t first = Bisect(x, 0, n, from, false);
    size_t last = Bisect(x, 0, n, to, true);
    if (first > 0) --first;
    if (last < n) ++last;
    auto put = [&](size_t i) {
        out.x.push_back(x(i));
        out.y.push_back(y(i));
    };
    if (last - first <= 4 * static_cast<size_t>(columns)) {
        out.x.reserve(last - first);
        out.y.reserve(last - first);
        for (size_t i = first; i < last; ++i) put(i);
        return;
    }
    out.x.reserve(4 * static_cast<size_t>(columns) + 2);
    out.y.reserve(4 * static_cast<size_t>(columns) + 2);
    const double perColumn = (to - from) / columns;
    size_t i = first;
    while (i < last) {
        // The column's end found by bisection, then one pass for its extremes: a division per
        // column instead of one per point.
        const double column = std::floor((x(i) - from) / perColumn);
        const double columnEnd = from + (column + 1) * perColumn;
        const size_t end = std::max(i + 1, Bisect(x, i + 1, last, columnEnd, false));
        size_t lo = i, hi = i;
        float lowest = y(i), highest = lowest;
        for (size_t k = i + 1; k < end; ++k) {
            const float v = y(k);
            if (v < lowest) lo = k, lowest = v;
            if (v > highest) hi = k, highest = v;
        }
        // First, extremes in time order, last: no index twice.
        std::array<size_t, 4> picks{i, std::min(lo, hi), std::max(lo, hi), end - 1};
        size_t previous = static_cast<size_t>(-1);
        for (size_t k : picks) {
            if (k == previous) continue;
            put(k);
            previous = k;
        }
        i = end;
    }
}

}  // namespace

void ThinToColumns(std::span<const double> x, std::span<const float> y, double from, double to,
                   int columns, ThinnedSeries& out) {
    const auto time = [x](size_t i) { return x[i]; };
    const auto value = [y](size_t i) { return y[i]; };
    Thin(time, std::min(x.size(), y.size()), value, from, to, columns, out);
}

void ThinValuesToColumns(const analysis::PointTimes& x, const analysis::PointValues& y, double from,
                         double to, int columns, ThinnedSeries& out) {
    const size_t n = std::min(x.size(), y.size());
    x.visit([&](const auto& time) {
        y.visit([&](const auto& value) { Thin(time, n, value, from, to, columns, out); });
    });
}

}  // namespace tv::window
