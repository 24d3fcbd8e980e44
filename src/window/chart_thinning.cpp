#include "window/chart_thinning.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tv::window {

void ThinToColumns(std::span<const double> x, std::span<const float> y, double from, double to,
                   int columns, ThinnedSeries& out) {
    out.clear();
    const size_t n = std::min(x.size(), y.size());
    if (n == 0 || !(to > from)) return;
    columns = std::max(columns, 1);
    // One point either side of the range keeps the lines running to the edges.
    size_t first =
        static_cast<size_t>(std::lower_bound(x.begin(), x.begin() + n, from) - x.begin());
    size_t last = static_cast<size_t>(std::upper_bound(x.begin(), x.begin() + n, to) - x.begin());
    if (first > 0) --first;
    if (last < n) ++last;
    auto put = [&](size_t i) {
        out.x.push_back(x[i]);
        out.y.push_back(y[i]);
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
        const double column = std::floor((x[i] - from) / perColumn);
        const double columnEnd = from + (column + 1) * perColumn;
        const size_t end = std::max(
            i + 1,
            static_cast<size_t>(std::lower_bound(x.begin() + static_cast<long>(i) + 1,
                                                 x.begin() + static_cast<long>(last), columnEnd) -
                                x.begin()));
        size_t lo = i, hi = i;
        for (size_t k = i + 1; k < end; ++k) {
            if (y[k] < y[lo]) lo = k;
            if (y[k] > y[hi]) hi = k;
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

}  // namespace tv::window
