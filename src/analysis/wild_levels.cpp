#include "analysis/wild_levels.h"

#include <algorithm>
#include <cmath>

#include "analysis/fuel_filter.h"

namespace tv::analysis {

std::vector<size_t> FindWildLevels(std::span<const float> levels) {
    std::vector<size_t> valid;
    for (size_t i = 0; i < levels.size(); ++i)
        if (HasLevel(levels[i])) valid.push_back(i);
    const size_t m = valid.size();
    std::vector<bool> wild(m, false);
    const auto at = [&](size_t k) { return static_cast<double>(levels[valid[k]]); };
    for (size_t k = 1; k + 1 < m;) {
        // A run starts further than kWildLitres from the level before it, or it cannot lie
        // beyond the levels around it: most records are let go here.
        if (std::abs(at(k) - at(k - 1)) <= kWildLitres) {
            ++k;
            continue;
        }
        size_t found = 0;
        // The shortest run from k that stands out of the levels around it.
        for (size_t len = 1; len <= kMaxWildRun && k + len < m && found == 0; ++len) {
            double lo = at(k - 1), hi = lo;
            size_t seen = 0;
            for (size_t j = k; j-- > 0 && seen < kWildEnvelope;) {
                if (wild[j]) continue;  // an earlier wild run says nothing of the tank
                lo = std::min(lo, at(j)), hi = std::max(hi, at(j));
                ++seen;
            }
            const size_t after = std::min(m, k + len + kWildEnvelope);
            for (size_t j = k + len; j < after; ++j) lo = std::min(lo, at(j)), hi = std::max(hi, at(j));
            const double margin = std::max(kWildLitres, hi - lo);
            bool out = true;
            for (size_t j = k; j < k + len && out; ++j)
                out = at(j) < lo - margin || at(j) > hi + margin;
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
