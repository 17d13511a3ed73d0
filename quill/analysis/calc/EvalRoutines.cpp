// The evaluator's larger routines: moving averages, the spike filter, trend,
// envelopes and cycle maxima. Running sums are kept in double; every stored
// element is a float.
#include "EvaluateFormula.h"

#include "LinearRegression.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

std::int64_t Count(std::span<const float> a) { return static_cast<std::int64_t>(a.size()) - 1; }

int SignOf(float d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// A triangle of half-width r - 1 whose window starts at the array's first
// element: sum over t = 1..2r-1 of (r - |t - r|) x(t), where x(t) is
// at(t - 1). s0 and s1 hold the running sums of x(t) and t x(t).
template <typename At>
void EdgeTriangles(At at, std::int64_t h, const std::function<void(std::int64_t, double)>& store) {
    std::vector<double> s0(2 * h + 1, 0.0), s1(2 * h + 1, 0.0);
    for (std::int64_t t = 1; t <= 2 * h; ++t) {
        s0[t] = s0[t - 1] + at(t - 1);
        s1[t] = s1[t - 1] + static_cast<double>(t) * at(t - 1);
    }
    for (std::int64_t r = 1; r <= h; ++r) {
        const double rising = s1[r];
        const double falling = 2.0 * r * (s0[2 * r - 1] - s0[r]) - (s1[2 * r - 1] - s1[r]);
        store(r, (rising + falling) / (static_cast<double>(r) * r));
    }
}

bool Envelope(std::span<const float> a, std::span<float> b, bool upper) {
    const std::int64_t n = Count(a);
    std::int64_t last = 0;
    for (std::int64_t i = 2; i < n; ++i) {
        const float d1 = a[i] - a[i - 1];
        const float d2 = a[i + 1] - a[i];
        const bool extremum = upper ? (d1 > 0 && d2 <= 0) || (d1 >= 0 && d2 < 0)
                                    : (d1 < 0 && d2 >= 0) || (d1 <= 0 && d2 > 0);
        if (!extremum) continue;
        if (last == 0) {
            std::fill(b.begin() + 1, b.begin() + i, a[i]);
        } else {
            const double from = a[last];
            const double rise = static_cast<double>(a[i]) - from;
            for (std::int64_t j = last + 1; j < i; ++j)
                b[j] = static_cast<float>(from + rise * static_cast<double>(j - last) / static_cast<double>(i - last));
        }
        b[i] = a[i];
        last = i;
    }
    if (n < 1) return true;
    // Without an interior extremum the envelope is the signal's extreme value throughout.
    const float hold = last > 0 ? a[last]
                                : (upper ? *std::max_element(a.begin() + 1, a.end())
                                         : *std::min_element(a.begin() + 1, a.end()));
    std::fill(b.begin() + last + 1, b.end(), hold);
    return true;
}

}  // namespace

bool EvalSmooth(std::span<const float> a, std::span<float> b, std::int32_t N) {
    const std::int64_t n = Count(a);
    if (N < 2 || n < 2) return false;
    std::int64_t m = std::min<std::int64_t>(N, n);
    if (m % 2 == 0) m = m < n ? m + 1 : m - 1;
    const std::int64_t h = (m - 1) / 2;
    double sum = 0;
    for (std::int64_t i = 1; i <= h; ++i) sum += a[i];
    for (std::int64_t i = h + 1; i <= m; ++i) {
        sum += a[i];
        b[i - h] = static_cast<float>(sum / static_cast<double>(i));
    }
    for (std::int64_t i = m + 1; i <= n; ++i) {
        sum += static_cast<double>(a[i]) - a[i - m];
        b[i - h] = static_cast<float>(sum / static_cast<double>(m));
    }
    for (std::int64_t i = n - h + 1; i <= n; ++i) {
        sum -= a[i - h - 1];
        b[i] = static_cast<float>(sum / static_cast<double>(n - i + h + 1));
    }
    return true;
}

bool EvalSmoothTriangle(std::span<const float> a, std::span<float> b, std::int32_t N) {
    const std::int64_t n = Count(a);
    if (N < 2) return false;
    const std::int64_t h = std::min<std::int64_t>(N - 1, n / 2);
    const std::int64_t L = h + 1;
    const double S = static_cast<double>(L) * static_cast<double>(L);

    // Middle: a triangle is a box of h + 1 samples summed over h + 1 boxes,
    // so two sliding sums give each point in constant time whatever N is.
    if (h + 1 <= n - h) {
        // The last L box sums, oldest at `slot`.
        std::vector<double> boxes(L);
        double box = 0;
        for (std::int64_t t = 1; t <= L; ++t) box += a[t];
        double triangle = 0;
        for (std::int64_t c = L; c <= 2 * h + 1; ++c) {
            if (c > L) box += static_cast<double>(a[c]) - a[c - L];
            boxes[c - L] = box;
            triangle += box;
        }
        const double scale = 1.0 / S;
        b[h + 1] = static_cast<float>(triangle * scale);
        std::int64_t slot = 0;
        for (std::int64_t i = h + 2; i <= n - h; ++i) {
            const std::int64_t c = i + h;
            box += static_cast<double>(a[c]) - a[c - L];
            triangle += box - boxes[slot];
            boxes[slot] = box;
            if (++slot == L) slot = 0;
            b[i] = static_cast<float>(triangle * scale);
        }
    }
    // Edges: at distance r from an end the triangle narrows to half-width r - 1.
    EdgeTriangles([&](std::int64_t k) { return static_cast<double>(a[1 + k]); }, h,
                  [&](std::int64_t r, double v) { b[r] = static_cast<float>(v); });
    EdgeTriangles([&](std::int64_t k) { return static_cast<double>(a[n - k]); }, h,
                  [&](std::int64_t r, double v) { b[n - r + 1] = static_cast<float>(v); });
    return true;
}

bool EvalNoiseFilter(std::span<const float> a, std::span<float> b) {
    const std::int64_t n = Count(a);
    if (n < 4) return false;
    for (std::int64_t i = 2; i <= n; ++i) b[i] = a[i] - a[i - 1];
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int64_t i = pass + 2; i <= n - 1; i += 2) {
            // A spike: two neighbouring differences of opposite sign (two zeros count too).
            if (SignOf(b[i]) != -SignOf(b[i + 1])) continue;
            if (std::fabs(b[i + 1]) <= std::fabs(b[i])) {
                b[i] += b[i + 1];
                b[i + 1] = 0;
            } else {
                b[i + 1] += b[i];
                b[i] = 0;
            }
        }
    }
    double level = a[1];
    b[1] = a[1];
    for (std::int64_t i = 2; i <= n; ++i) {
        level += b[i];
        b[i] = static_cast<float>(level);
    }
    for (std::int64_t i = 2; i <= n - 1; ++i)
        b[i] = static_cast<float>((static_cast<double>(b[i - 1]) + b[i + 1] + 2.0 * b[i]) / 4);
    return true;
}

bool EvalTrend(std::span<const float> a, std::span<float> b, bool removeTrend) {
    const std::int64_t n = Count(a);
    if (n < 1) return true;
    float slope = 0;
    float intercept = a[1];
    LinearRegression(a, slope, intercept, 1, static_cast<std::int32_t>(n));
    for (std::int64_t i = 1; i <= n; ++i) {
        const double line = intercept + static_cast<double>(slope) * static_cast<double>(i - 1);
        b[i] = static_cast<float>(removeTrend ? a[i] - line : line);
    }
    return true;
}

bool EvalMaxEnvelope(std::span<const float> a, std::span<float> b) { return Envelope(a, b, true); }
bool EvalMinEnvelope(std::span<const float> a, std::span<float> b) { return Envelope(a, b, false); }

bool EvalCyclicMax(std::span<const float> a, std::span<float> b) {
    const std::int64_t n = Count(a);
    std::int64_t start = 1;
    for (std::int64_t i = 2; i <= n + 1; ++i) {
        if (i <= n && !(a[i] > 0 && a[i - 1] <= 0)) continue;
        const float top = std::max(0.0f, *std::max_element(a.begin() + start, a.begin() + i));
        std::fill(b.begin() + start, b.begin() + i, top);
        start = i;
    }
    return true;
}
