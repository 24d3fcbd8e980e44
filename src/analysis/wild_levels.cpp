#include "analysis/wild_levels.h"

#include <algorithm>
#include <cmath>

#include "analysis/fuel_filter.h"

namespace tv::analysis {
namespace {

double MedianOf(std::vector<double> v) {
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

}  // namespace

std::vector<size_t> FindWildLevels(std::span<const float> levels) {
    std::vector<size_t> valid;
    for (size_t i = 0; i < levels.size(); ++i)
        if (HasLevel(levels[i])) valid.push_back(i);
    const size_t m = valid.size();
    std::vector<bool> wild(m, false);
    const auto at = [&](size_t k) { return static_cast<double>(levels[valid[k]]); };
    std::vector<double> before, after, spread;
    size_t lastTrue = 0;  // the last level before k that is no wild one
    for (size_t k = 1; k + 1 < m;) {
        if (!wild[k - 1]) lastTrue = k - 1;
        // A run starts further than kWildLitres from the true level before it, or it cannot lie
        // beyond the levels around it: most records are let go here.
        if (std::abs(at(k) - at(lastTrue)) <= kWildLitres) {
            ++k;
            continue;
        }
        size_t found = 0;
        // The longest run from k that stands out of the levels on both sides of it while the
        // level after it does not. Where the tank was is their median, and how far it strays
        // their spread about it, so that another wild run among them (a loose contact seldom lets
        // go once) does not hide this one.
        for (size_t len = kMaxWildRun; len >= 1 && found == 0; --len) {
            if (k + len >= m) continue;
            before.clear();
            after.clear();
            for (size_t j = k; j-- > 0 && before.size() < kWildEnvelope;)
                if (!wild[j]) before.push_back(at(j));
            for (size_t j = k + len; j < m && after.size() < kWildEnvelope; ++j)
                after.push_back(at(j));
            const double b = MedianOf(before), a = MedianOf(after);
            spread.clear();
            for (const double x : before) spread.push_back(std::abs(x - b));
            for (const double x : after) spread.push_back(std::abs(x - a));
            const double margin = std::max(kWildLitres, kWildSpreads * MedianOf(spread));
            const auto beyond = [&](double x) {
                return x < std::min(a, b) - margin || x > std::max(a, b) + margin;
            };
            bool out = !beyond(at(k + len));
            for (size_t j = k; j < k + len && out; ++j) out = beyond(at(j));
            if (out) found = len;
        }
        if (found == 0) {
            ++k;
            continue;
        }
        for (size_t j = k; j < k + found; ++j) wild[j] = true;
        k += found;
    }
    std::vector<size_t> out;
    for (size_t k = 0; k < m; ++k)
        if (wild[k]) out.push_back(valid[k]);
    return out;
}

}  // namespace tv::analysis
