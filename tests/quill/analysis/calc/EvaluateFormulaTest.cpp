// Every evaluated function on small blocks with known results, the refusals,
// and the moving averages against direct sums on longer blocks.
#include "ChannelFormula.h"
#include "EvaluateFormula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr float Rate = 1000;

struct Outcome {
    bool ok = false;
    std::vector<float> result;  // b(1..n)
};

// a and b are the values of samples 1..n; the rate goes into element 0.
Outcome Evaluate(const char* func, std::vector<float> a, std::vector<float> b = {}, std::int32_t N = 0, float v = 0) {
    ChannelFormula f;
    f.Func = QString::fromLatin1(func);
    f.IntParam = N;
    f.FloatParam = v;
    a.insert(a.begin(), Rate);
    if (b.empty()) b.assign(a.size() - 1, 0.0f);
    b.insert(b.begin(), Rate);
    Outcome run;
    run.ok = EvaluateFormula(f, a, b);
    run.result.assign(b.begin() + 1, b.end());
    return run;
}

void ExpectValues(const Outcome& run, const std::vector<float>& want, const char* what, float tolerance = 1e-6f) {
    ASSERT_TRUE(run.ok) << what;
    ASSERT_EQ(run.result.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(run.result[i], want[i], tolerance) << what << " sample " << i + 1;
}

const float e = static_cast<float>(std::numbers::e);

}  // namespace

TEST(EvaluateFormula, OperatorsTakeTheDestinationOnTheLeft) {
    struct Case {
        const char* func;
        std::vector<float> source, destination, want;
    } cases[] = {
        {"+", {1, 2, -3}, {10, 20, 30}, {11, 22, 27}},
        {"-", {1, 2, -3}, {10, 20, 30}, {9, 18, 33}},
        {"*", {1, 2, -3}, {10, 20, 30}, {10, 40, -90}},
        {"/", {4, 0, -3}, {10, 20, 30}, {2.5f, 0, -10}},
        {"\\", {4, 0, -4, 0.5f}, {10, 20, 30, 3e9f}, {2, 20, -7, 3e9f}},  // zero source and overflow keep y
        {"Mod", {5, 3, 0, -3, 3, 2.5f}, {3, 10, 7, 10, -10, 7}, {3, 1, 7, 1, -1, 2}},
        {"^", {2, 2, 3, 0.5f}, {-2, 3, 0, 16}, {-4, 9, 0, 4}},
        {"<", {2, 1, 1}, {1, 1, 2}, {1, 0, 0}},
        {"<=", {2, 1, 1}, {1, 1, 2}, {1, 1, 0}},
        {">", {2, 1, 1}, {1, 1, 2}, {0, 0, 1}},
        {">=", {2, 1, 1}, {1, 1, 2}, {0, 1, 1}},
        {"=", {2, 1, 1}, {1, 1, 2}, {0, 1, 0}},
        {"<>", {2, 1, 1}, {1, 1, 2}, {1, 0, 1}},
    };
    for (const Case& c : cases) ExpectValues(Evaluate(c.func, c.source, c.destination), c.want, c.func);
}

TEST(EvaluateFormula, ElementWiseFunctions) {
    const float pi = 3.14159265358979f;
    struct Case {
        const char* func;
        std::vector<float> source, want;
        float tolerance;
    } cases[] = {
        {"Positive", {-1, 0, 2}, {0, 0, 2}, 0},
        {"Negative", {-1, 0, 2}, {-1, 0, 0}, 0},
        {"Sign", {-3, 0, 0.5f}, {-1, 0, 1}, 0},
        {"Abs", {-3, 0, 0.5f}, {3, 0, 0.5f}, 0},
        {"Sqrt", {4, -9, 0}, {2, -3, 0}, 1e-6f},
        {"SqrtPI", {1 / pi, -4 / pi}, {1, -2}, 1e-6f},
        {"Round", {0.5f, 1.5f, 2.5f, -0.5f, -1.6f}, {0, 2, 2, 0, -2}, 0},
        {"Int", {1.7f, -1.2f, 3}, {1, -2, 3}, 0},
        {"Sin", {0, pi / 2}, {0, 1}, 1e-6f},
        {"Cos", {0, pi}, {1, -1}, 1e-6f},
        {"Tan", {0, pi / 4}, {0, 1}, 1e-6f},
        {"ATan", {0, 1}, {0, pi / 4}, 1e-6f},
        {"RadToDeg", {pi, -pi / 2}, {180, -90}, 1e-4f},
        {"DegToRad", {180, 90}, {pi, pi / 2}, 1e-6f},
        {"Ln", {e, 0, -e, 1}, {1, 0, -1, 0}, 1e-6f},
        {"Log10", {100, -1000, 0}, {2, -3, 0}, 1e-6f},
        {"Exp", {0, 1}, {1, e}, 1e-6f},
    };
    for (const Case& c : cases) ExpectValues(Evaluate(c.func, c.source), c.want, c.func, c.tolerance);

    const Outcome rand = Evaluate("Rand", {2, 2, 2, 2, -1});
    ASSERT_TRUE(rand.ok);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(rand.result[i] >= 0 && rand.result[i] < 2) << rand.result[i];
    EXPECT_TRUE(rand.result[4] <= 0 && rand.result[4] > -1);
}

TEST(EvaluateFormula, ShiftsDifferencesAndSums) {
    struct Case {
        const char* func;
        std::int32_t N;
        std::vector<float> source, want;
    } cases[] = {
        {"ShiftLeft", 1, {1, 2, 3, 4}, {2, 3, 4, 1}},
        {"ShiftRight", 1, {1, 2, 3, 4}, {4, 1, 2, 3}},
        {"ShiftLeft", 5, {1, 2, 3, 4}, {2, 3, 4, 1}},
        {"ShiftRight", 4, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"Diff", 0, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}},
        {"Diff3Pt", 0, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}},
        {"Diff5Pt", 0, {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 1, 1}},
        {"Diff", 0, {3, 5}, {2, 2}},
        {"Diff3Pt", 0, {3, 5, 9}, {3, 3, 3}},
        {"DiffRC", 1, {1, 3, 2, 6}, {0, 2, -1, 4}},
        {"DiffRC", 2, {0, 2, 2, 2}, {0, 2, 1, 0.5f}},
        {"Integral", 0, {1, 1, 1}, {1, 2, 3}},
        {"IntegralRC", 1, {1, 5, -2}, {1, 5, -2}},
        {"IntegralRC", 2, {0, 4, 4}, {0, 2, 3}},
        {"Smooth", 3, {1, 2, 3, 4, 5}, {1.5f, 2, 3, 4, 4.5f}},
        {"SmoothTriangle", 2, {4, 0, 8, 0, 4}, {4, 3, 4, 3, 4}},
        {"NoiseFilter", 0, {0, 0, 5, 0, 0}, {0, 0, 0, 0, 0}},
        // No spike in a step; the smoothing (b(i-1) + b(i+1) + 2 b(i)) / 4 runs
        // left to right on values already smoothed: 1 = 4/4, 3.25 = (1 + 4 + 8)/4,
        // 3.8125 = (3.25 + 4 + 8)/4.
        {"NoiseFilter", 0, {0, 0, 4, 4, 4}, {0, 1, 3.25f, 3.8125f, 4}},
        // The spike's +4 -3 merge into +1: 1 1 2 2 2 2, then smoothed.
        {"NoiseFilter", 0, {1, 1, 5, 2, 2, 2}, {1, 1.25f, 1.8125f, 1.953125f, 1.98828125f, 2}},
        // Pairs start at every other difference, in the first pass the second
        // and in the next the third: +3 -4 and +6 -7 merge first, so -2 +6 is
        // never a pair (stepping by one would merge it): 2 2 1 -2 -4 -4 -5, then smoothed.
        {"NoiseFilter", 0, {2, 5, 1, -2, -4, 2, -5}, {2, 1.75f, 0.4375f, -1.890625f, -3.47265625f, -4.1181640625f, -5}},
        // i^3: inside, the five-point difference is the exact slope 3 i^2 (27,
        // 48, 75); next to the ends the central difference, (27 - 1)/2 and
        // (343 - 125)/2, copied onto the end samples.
        {"Diff5Pt", 0, {1, 8, 27, 64, 125, 216, 343}, {13, 13, 27, 48, 75, 109, 109}},
        {"CyclicMax", 0, {0.5f, -1, 2, 1, -1, 3, -2}, {0.5f, 0.5f, 2, 2, 2, 3, 3}},
        {"CyclicMax", 0, {-1, -2, -3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.func) + " N " + std::to_string(c.N);
        ExpectValues(Evaluate(c.func, c.source, {}, c.N), c.want, what.c_str(), 1e-5f);
    }
}

TEST(EvaluateFormula, TrendAndNoTrendSplitTheSignal) {
    const std::vector<float> a{1, 4, 3, 6};
    const Outcome trend = Evaluate("Trend", a);
    const Outcome rest = Evaluate("NoTrend", a);
    ASSERT_TRUE(trend.ok && rest.ok);
    // Least squares through (0,1) (1,4) (2,3) (3,6): slope 1.4, intercept 1.4.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(trend.result[i], 1.4f + 1.4f * i, 1e-5f) << i;
        EXPECT_NEAR(trend.result[i] + rest.result[i], a[i], 1e-5f) << i;
    }
}

TEST(EvaluateFormula, EnvelopesRunThroughTheExtremaAndNeverReadTheRate) {
    // Maxima at samples 2 (5) and 6 (9); minima at 4 (1) and 7 (0).
    const std::vector<float> a{0, 5, 3, 1, 4, 9, 0, 2};
    ExpectValues(Evaluate("Max", a), {5, 5, 6, 7, 8, 9, 9, 9}, "Max");
    ExpectValues(Evaluate("Min", a), {1, 1, 1, 1, 2.0f / 3, 1.0f / 3, 0, 0}, "Min", 1e-5f);
    // No interior extremum: the signal's own extreme value, never the rate in element 0.
    ExpectValues(Evaluate("Max", {1, 2, 3}), {3, 3, 3}, "Max of a ramp");
    ExpectValues(Evaluate("Min", {1, 2, 3}), {1, 1, 1}, "Min of a ramp");
    ExpectValues(Evaluate("Max", {7}), {7}, "Max of one sample");
}

TEST(EvaluateFormula, Refusals) {
    struct Case {
        const char* func;
        std::int32_t N;
        std::size_t samples;
        float v;
    } cases[] = {
        {"Smooth", 1, 10, 0},         {"Smooth", 5, 1, 0},          {"SmoothTriangle", 1, 10, 0},
        {"NoiseFilter", 0, 3, 0},     {"Diff", 0, 1, 0},            {"Diff3Pt", 0, 2, 0},
        {"Diff5Pt", 0, 4, 0},         {"Filter50Hz", 0, 4, 0},      {"FilterAC", 0, 100, 500},
        {"Copy", 0, 10, 0},           {"NoSuchFunction", 0, 10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Evaluate(c.func, std::vector<float>(c.samples, 1.0f), {}, c.N, c.v).ok)
            << c.func << " n " << c.samples;
    }
}

TEST(EvaluateFormula, MainsFilterRemovesFiftyHertz) {
    std::vector<float> a(2000);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<float>(0.25 + std::sin(2 * std::numbers::pi * 50 * i / Rate));
    const Outcome run = Evaluate("Filter50Hz", a);
    ASSERT_TRUE(run.ok);
    // 50 Hz lies between two bins of the 1024-point prefix: the two-bin
    // estimate takes the tone down more than tenfold, the offset stays.
    double worst = 0;
    for (float v : run.result) worst = std::max(worst, std::abs(v - 0.25));
    EXPECT_LT(worst, 0.1);
    const Outcome ac = Evaluate("FilterAC", a, {}, 0, 50);
    ASSERT_TRUE(ac.ok);
    EXPECT_EQ(ac.result, run.result);
}

TEST(EvaluateFormula, MovingAveragesMatchDirectSums) {
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> uniform(-100, 100);
    for (std::size_t n : {7u, 50u, 2001u}) {
        std::vector<float> a(n);
        for (float& x : a) x = uniform(generator);
        for (std::int32_t N : {2, 3, 4, 10, 1000}) {
            // Smooth: the centred mean over the odd window, cut at the ends.
            std::int64_t m = std::min<std::int64_t>(N, n);
            if (m % 2 == 0) m = m < static_cast<std::int64_t>(n) ? m + 1 : m - 1;
            const std::int64_t h = (m - 1) / 2;
            std::vector<float> box(n), tri(n);
            for (std::int64_t i = 0; i < static_cast<std::int64_t>(n); ++i) {
                double sum = 0;
                std::int64_t count = 0;
                for (std::int64_t j = std::max<std::int64_t>(0, i - h); j <= std::min<std::int64_t>(n - 1, i + h); ++j) {
                    sum += a[j];
                    ++count;
                }
                box[i] = static_cast<float>(sum / count);
            }
            // SmoothTriangle: weights r, r-1, ... over r^2, r the distance to the end at most N.
            const std::int64_t th = std::min<std::int64_t>(N - 1, n / 2);
            for (std::int64_t i = 0; i < static_cast<std::int64_t>(n); ++i) {
                const std::int64_t edge = std::min(i, static_cast<std::int64_t>(n) - 1 - i);
                const std::int64_t half = std::min(th, edge);
                double sum = 0;
                for (std::int64_t j = -half; j <= half; ++j) sum += (half + 1 - std::abs(j)) * static_cast<double>(a[i + j]);
                tri[i] = static_cast<float>(sum / ((half + 1) * (half + 1)));
            }
            const std::string what = "n " + std::to_string(n) + " N " + std::to_string(N);
            ExpectValues(Evaluate("Smooth", a, {}, N), box, ("Smooth " + what).c_str(), 1e-3f);
            ExpectValues(Evaluate("SmoothTriangle", a, {}, N), tri, ("SmoothTriangle " + what).c_str(), 1e-3f);
        }
    }
}
