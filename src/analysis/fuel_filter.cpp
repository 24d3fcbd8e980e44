#include "analysis/fuel_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace tv::analysis {
namespace {

// Smoothed steps at least this large (raw units) are refuelling or drain edges.
constexpr float kJump = 5.0f;

// Samples around a jump that take the moving average: from 6 before it to 4 after it.
constexpr size_t kAverageAfterJump = 4;
constexpr size_t kAverageBeforeJump = 6;

float KernelWeight(float x) {
    if (std::fabs(x) > 2.0f) return 0.0f;
    const double xd = x;
    return static_cast<float>(1.078225241252897734 * std::exp(-3.652300949598247058 * xd * xd));
}

// The temperatures of the median window kept sorted: the window slides one temperature at a time,
// so each value is inserted and removed once instead of nine values being ordered per sample.
class SortedWindow {
  public:
    size_t size() const { return size_; }
    int8_t median() const { return v_[4]; }

    void insert(int8_t t) {
        size_t k = size_;
        for (; k > 0 && v_[k - 1] > t; --k) v_[k] = v_[k - 1];
        v_[k] = t;
        ++size_;
    }

    void remove(int8_t t) {
        size_t k = 0;
        while (k < size_ && v_[k] != t) ++k;
        if (k == size_) return;
        for (--size_; k < size_; ++k) v_[k] = v_[k + 1];
    }

  private:
    std::array<int8_t, 9> v_{};
    size_t size_ = 0;
};

// The median of nine temperatures by a fixed network of nineteen exchanges, without branches.
int8_t MedianOfNine(const int8_t* in) {
    std::array<int8_t, 9> p;
    std::copy(in, in + 9, p.begin());
    const auto order = [&p](size_t a, size_t b) {
        const int8_t low = std::min(p[a], p[b]);
        p[b] = std::max(p[a], p[b]);
        p[a] = low;
    };
    order(1, 2), order(4, 5), order(7, 8), order(0, 1), order(3, 4), order(6, 7);
    order(1, 2), order(4, 5), order(7, 8), order(0, 3), order(5, 8), order(4, 7);
    order(3, 6), order(1, 4), order(2, 5), order(4, 7), order(4, 2), order(6, 4);
    order(4, 2);
    return p[4];
}

// Kernel smoothing of q; the weights depend only on the distance |k - i|, so they are computed
// once.
std::vector<float> KernelSmooth(std::span<const float> q, float w) {
    const size_t m = q.size();
    // The window never needs to be wider than the series; the bound also keeps the conversion of a
    // huge bandwidth to an integer defined.
    const double reach = std::floor(static_cast<double>(w) * 2.0);
    const size_t a = reach >= static_cast<double>(m) ? m : static_cast<size_t>(reach);
    std::vector<float> weight(a + 1);
    for (size_t d = 0; d <= a; ++d) weight[d] = KernelWeight(static_cast<float>(d) / w);

    std::vector<float> s(m);
    const auto one = [&](size_t k) {
        const size_t first = k >= a ? k - a : 0;
        const size_t last = std::min(k + a, m);  // k + a itself is not part of the window
        float sumW = 0.0f;
        float sumWQ = 0.0f;
        for (size_t i = first; i < last; ++i) {
            const float wi = weight[k >= i ? k - i : i - k];
            sumW += wi;
            sumWQ += wi * q[i];
        }
        s[k] = sumW != 0.0f ? sumWQ / sumW : q[k];
    };
    // Inside the series every window is whole: its weights sum to the same total, and the sums of
    // eight neighbouring samples are taken side by side, each added up in the same order as one
    // alone, so that they give the same values to the bit (a sum alone waits on each addition).
    constexpr size_t kSide = 8;
    // Samples a .. m - a have whole windows (none past the last sample when a is 0).
    const size_t insideEnd = m >= a ? std::min(m, m - a + 1) : 0;
    size_t k = 0;
    for (; k < std::min(a, m); ++k) one(k);
    if (k < insideEnd) {
        float total = 0.0f;
        for (size_t j = 0; j < 2 * a; ++j) total += weight[j < a ? a - j : j - a];
        for (; k + kSide <= insideEnd; k += kSide) {
            std::array<float, kSide> sums{};
            const float* window = q.data() + (k - a);
            for (size_t j = 0; j < 2 * a; ++j) {
                const float wj = weight[j < a ? a - j : j - a];
                for (size_t l = 0; l < kSide; ++l) sums[l] += wj * window[j + l];
            }
            for (size_t l = 0; l < kSide; ++l)
                s[k + l] = total != 0.0f ? sums[l] / total : q[k + l];
        }
    }
    for (; k < m; ++k) one(k);
    return s;
}

}  // namespace

void FillLevelGaps(std::span<float> levels, std::span<const double> times) {
    const size_t n = std::min(levels.size(), times.size());
    size_t i = 0;
    while (i < n && !HasLevel(levels[i])) ++i;
    if (i == n) return;
    size_t anchor = i;
    size_t next = i;  // first sample with a level after the current gap run
    for (++i; i < n; ++i) {
        if (HasLevel(levels[i])) {
            anchor = i;
            continue;
        }
        if (levels[i] != kLevelGap) continue;
        if (next <= i) {
            next = i + 1;
            while (next < n && !HasLevel(levels[next])) ++next;
            if (next == n) return;  // trailing gaps stay
        }
        const double a = levels[anchor];
        const double dt = times[next] - times[anchor];
        // Two neighbours with the same time stamp give no line to follow: the gap takes the
        // anchor's level instead of a division by zero.
        double v = a;
        if (dt != 0.0) v = a + (levels[next] - a) / dt * (times[i] - times[anchor]);
        if (std::isfinite(v)) levels[i] = static_cast<float>(v);
    }
}

void MedianFilterTemperature(std::span<int8_t> temperatures) {
    const size_t n = temperatures.size();
    if (n <= 9) return;
    const std::vector<int8_t> in(temperatures.begin(), temperatures.end());
    if (std::find(in.begin(), in.end(), kNoTemperature) == in.end()) {
        // Nothing absent: the window of sample i + 4 is the nine temperatures from sample i on,
        // until fewer than nine are left and a sample takes the value four places earlier.
        for (size_t i = 0; i + 9 <= n; ++i) temperatures[i + 4] = MedianOfNine(&in[i]);
        for (size_t i = n - 8; i + 4 < n; ++i) temperatures[i + 4] = in[i];
        return;
    }
    // For sample i the window holds the first nine temperatures from sample i on (absent ones
    // passed over); `next` is the first sample not looked at yet.
    SortedWindow window;
    size_t next = 0;
    for (size_t i = 0; i + 4 < n; ++i) {
        for (; window.size() < 9 && next < n; ++next)
            if (in[next] != kNoTemperature) window.insert(in[next]);
        int8_t& out = temperatures[i + 4];
        if (in[i] == kNoTemperature) {
            out = kNoTemperature;
            continue;
        }
        // too few temperatures left: the value four places earlier
        out = window.size() == 9 ? window.median() : in[i];
        window.remove(in[i]);  // the window's first value, about to slide out
    }
}

void SmoothLevels(std::span<float> levels, float bandwidth) {
    const float w = bandwidth > 0.0f ? bandwidth : 1.0f;
    const size_t m = static_cast<size_t>(std::count_if(levels.begin(), levels.end(), HasLevel));
    if (m == 0) return;
    // The levels present, in order; without absent samples the levels themselves, read before
    // they are overwritten.
    std::vector<float> present;
    std::span<const float> q = levels;
    if (m != levels.size()) {
        present.reserve(m);
        for (float level : levels)
            if (HasLevel(level)) present.push_back(level);
        q = present;
    }
    const std::vector<float> s = KernelSmooth(q, w);

    // A sample takes the five-sample average (the two first and the two last samples their own
    // value) when a jump lies from 4 samples before it to 6 samples after it; sample 0 always
    // keeps its smoothed value. The last jump up to 6 samples ahead is followed as the samples
    // go, and the two levels before the current one are kept as they were read.
    const auto isJump = [&s](size_t j) { return j >= 1 && std::fabs(s[j] - s[j - 1]) >= kJump; };
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    size_t lastJump = kNone;
    size_t scanned = 1;  // the samples before it have been looked at for a jump
    float twoBefore = 0.0f;
    float oneBefore = 0.0f;
    size_t k = 0;
    for (float& level : levels) {
        if (!HasLevel(level)) continue;
        for (const size_t to = std::min(k + kAverageBeforeJump, m - 1); scanned <= to; ++scanned)
            if (isJump(scanned)) lastJump = scanned;
        const size_t from = k >= kAverageAfterJump ? k - kAverageAfterJump : 0;
        const bool nearJump = k >= 1 && lastJump != kNone && lastJump >= from;
        const float own = q[k];
        float average = own;
        if (k >= 2 && k + 2 < m) {
            const double sum =
                static_cast<double>(twoBefore) + oneBefore + own + q[k + 1] + q[k + 2];
            average = static_cast<float>(sum / 5.0);
        }
        level = nearJump ? average : s[k];
        twoBefore = oneBefore;
        oneBefore = own;
        ++k;
    }
}

}  // namespace tv::analysis
