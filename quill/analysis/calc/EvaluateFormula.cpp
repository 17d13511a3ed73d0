/*
 * Runs one calculator formula over a whole block. EvaluateFormula looks up the formula's Func in a
 * name-to-routine map that is built once, then calls that routine with the source array a and the
 * destination array b. Both arrays count from 1, and element 0 is never read or written. Pointwise
 * routines compute b(i) from a(i) and b's current value, which is the left operand for operators.
 * Whole routines get both arrays, and WithCount routines also get IntParam as N. Each routine
 * returns false when it refuses its input.
 */
#include "EvaluateFormula.h"

#include "ChannelFormula.h"
#include "mFFT.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <random>

namespace {

constexpr double Pi = 3.14159265358979;
constexpr double DegreesPerRadian = 0.017453292519943278;

// b(i) := op(a(i), b(i)) for i = 1..n; the loop stays free of any dispatch.
template <typename Op>
bool Map(std::span<const float> a, std::span<float> b, Op op) {
    const std::size_t n = std::min(a.size(), b.size());
    const float* x = a.data();
    float* y = b.data();
    // Starts at 1 and stops at the shorter array, so a size mismatch never reads past either end.
    for (std::size_t i = 1; i < n; ++i) y[i] = op(x[i], y[i]);
    return true;
}

// Takes the root of the magnitude and keeps the sign: -4 gives -2.
float SignedSqrt(double x) { return static_cast<float>(x >= 0 ? std::sqrt(x) : -std::sqrt(-x)); }

// Takes the logarithm of the magnitude and keeps the sign, with 0 mapped to 0: -e gives -1.
double SignedLn(double x) {
    if (x > 0) return std::log(x);
    if (x < 0) return -std::log(-x);
    return 0;
}

bool Shift(std::span<const float> a, std::span<float> b, std::int32_t N, bool left) {
    const std::int64_t n = static_cast<std::int64_t>(a.size()) - 1;
    if (n < 1 || N < 0) return false;
    // A count above n wraps: with n = 10 and N = 23, k is 3. With N = n, the rotation is whole and
    // b is a copy of a.
    const std::int64_t k = N > n ? N % n : N;
    const float* first = a.data() + 1;
    const float* last = first + n;
    // Left with n = 5 and k = 2 gives a3 a4 a5 a1 a2; right gives a4 a5 a1 a2 a3.
    std::rotate_copy(first, left ? first + k : last - k, last, b.data() + 1);
    return true;
}

bool Diff(std::span<const float> a, std::span<float> b) {
    const std::size_t n = a.size() - 1;
    // Needs at least two points (size 3 with the unused element 0).
    if (a.size() < 3) return false;
    for (std::size_t i = 2; i <= n; ++i) b[i] = static_cast<float>(static_cast<double>(a[i]) - a[i - 1]);
    // The first point has no predecessor, so it repeats the second point's difference.
    b[1] = b[2];
    return true;
}

bool Diff3Pt(std::span<const float> a, std::span<float> b) {
    const std::size_t n = a.size() - 1;
    if (a.size() < 4) return false;
    // Central difference, half the change across two steps; both ends repeat their neighbour's
    // value.
    for (std::size_t i = 2; i < n; ++i) b[i] = static_cast<float>((static_cast<double>(a[i + 1]) - a[i - 1]) / 2);
    b[1] = b[2];
    b[n] = b[n - 1];
    return true;
}

bool Diff5Pt(std::span<const float> a, std::span<float> b) {
    const std::size_t n = a.size() - 1;
    if (a.size() < 6) return false;
    // Five-point stencil (8 d1 - d2) / 12 for points 3..n-2; points 2 and n-1 fall back to the
    // three-point form, and the ends copy those.
    for (std::size_t i = 3; i + 2 <= n; ++i) {
        const double d1 = static_cast<double>(a[i + 1]) - a[i - 1];
        const double d2 = static_cast<double>(a[i + 2]) - a[i - 2];
        b[i] = static_cast<float>((8 * d1 - d2) / 12);
    }
    b[2] = static_cast<float>((static_cast<double>(a[3]) - a[1]) / 2);
    b[1] = b[2];
    b[n - 1] = static_cast<float>((static_cast<double>(a[n]) - a[n - 2]) / 2);
    b[n] = b[n - 1];
    return true;
}

bool DiffRC(std::span<const float> a, std::span<float> b, std::int32_t N) {
    const std::size_t n = a.size() - 1;
    if (N < 1 || n < 1) return false;
    // Each difference decays by (N-1)/N per step: N = 1 gives the plain difference, and N = 4
    // keeps 0.75 of the running value.
    const double keep = static_cast<double>(N - 1) / N;
    double r = 0;
    b[1] = 0;
    for (std::size_t i = 2; i <= n; ++i) {
        r = (static_cast<double>(a[i]) - a[i - 1]) + r * keep;
        b[i] = static_cast<float>(r);
    }
    return true;
}

bool Integral(std::span<const float> a, std::span<float> b) {
    double sum = 0;
    for (std::size_t i = 1; i < a.size(); ++i) {
        sum += a[i];
        b[i] = static_cast<float>(sum);
    }
    return true;
}

bool IntegralRC(std::span<const float> a, std::span<float> b, std::int32_t N) {
    const std::size_t n = a.size() - 1;
    if (N < 1 || n < 1) return false;
    double state = a[1];
    b[1] = a[1];
    for (std::size_t i = 2; i <= n; ++i) {
        // Moves a fraction 1/N toward each new point: with N = 2, state 0 and a point of 4, the
        // state becomes 2; N = 1 copies a.
        state = (state * (N - 1) + a[i]) / N;
        b[i] = static_cast<float>(state);
    }
    return true;
}

bool Rand(std::span<const float> a, std::span<float> b) {
    // Reseeded from the clock once per evaluation, that is once per block.
    std::mt19937 generator(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    return Map(a, b, [&](float x, float) {
        float r = uniform(generator);
        // A draw of exactly 1 is folded to 0, so every factor lies in [0, 1).
        if (r >= 1.0f) r = 0.0f;
        return r * x;
    });
}

bool MainsFilter(std::vector<float>& a, std::vector<float>& b, float frequency) {
    // After the swap, b holds the source values and RemoveHarmonic works on b in place; a is left
    // holding the old destination.
    std::swap(a, b);
    return RemoveHarmonic(b, frequency);
}

using Evaluator = std::function<bool(const ChannelFormula&, std::vector<float>&, std::vector<float>&)>;

template <typename Op>
Evaluator Pointwise(Op op) {
    // The formula is ignored, so IntParam and FloatParam have no effect on these routines.
    return [op](const ChannelFormula&, std::vector<float>& a, std::vector<float>& b) { return Map(a, b, op); };
}

template <typename Routine>
Evaluator Whole(Routine routine) {
    return [routine](const ChannelFormula&, std::vector<float>& a, std::vector<float>& b) { return routine(a, b); };
}

template <typename Routine>
Evaluator WithCount(Routine routine) {
    return [routine](const ChannelFormula& f, std::vector<float>& a, std::vector<float>& b) {
        // IntParam is passed as the count or width N; each routine refuses values it cannot use.
        return routine(a, b, f.IntParam);
    };
}

const std::map<QString, Evaluator>& Evaluators() {
    // Built on the first call and shared afterwards; C++ runs this initialisation once, even when
    // first calls happen at the same time.
    static const std::map<QString, Evaluator> table = [] {
        std::map<QString, Evaluator> t;
        // emplace keeps the first entry, so adding a name a second time would leave the earlier
        // routine in place.
        auto add = [&t](const char* name, Evaluator e) { t.emplace(QString::fromLatin1(name), std::move(e)); };
        add("Positive", Pointwise([](float x, float) { return x >= 0 ? x : 0.0f; }));
        add("Negative", Pointwise([](float x, float) { return x <= 0 ? x : 0.0f; }));
        add("+", Pointwise([](float x, float y) { return y + x; }));
        add("-", Pointwise([](float x, float y) { return y - x; }));
        add("*", Pointwise([](float x, float y) { return y * x; }));
        add("/", Pointwise([](float x, float y) { return x == 0 ? 0.0f : y / x; }));
        add("\\", Pointwise([](float x, float y) {
                if (x == 0) return y;
                const float q = std::trunc(y / x);
                // A quotient beyond 32 bits does not convert: the value stays.
                return std::fabs(q) < 2147483648.0f ? q : y;
            }));
        // fmod takes the dividend's sign: -7 Mod 2 is -1.
        add("Mod", Pointwise([](float x, float y) { return x == 0 ? y : std::fmod(y, x); }));
        // A power of the magnitude with the base's sign kept: -8 ^ 2 gives -64. A zero base gives
        // 0 for any exponent.
        add("^", Pointwise([](float x, float y) {
                if (y > 0) return std::pow(y, x);
                if (y < 0) return -std::pow(-y, x);
                return 0.0f;
            }));
        // Each comparison yields 1 when it holds and 0 otherwise.
        add("<", Pointwise([](float x, float y) { return y < x ? 1.0f : 0.0f; }));
        add("<=", Pointwise([](float x, float y) { return y <= x ? 1.0f : 0.0f; }));
        add(">", Pointwise([](float x, float y) { return y > x ? 1.0f : 0.0f; }));
        add(">=", Pointwise([](float x, float y) { return y >= x ? 1.0f : 0.0f; }));
        add("=", Pointwise([](float x, float y) { return y == x ? 1.0f : 0.0f; }));
        add("<>", Pointwise([](float x, float y) { return y != x ? 1.0f : 0.0f; }));
        add("Sign", Pointwise([](float x, float) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }));
        add("Abs", Pointwise([](float x, float) { return std::fabs(x); }));
        add("Sqrt", Pointwise([](float x, float) { return SignedSqrt(x); }));
        add("SqrtPI", Pointwise([](float x, float) { return SignedSqrt(x * Pi); }));
        add("Rand", Whole(Rand));
        // nearbyint follows the current rounding mode; the default, round half to even, turns 2.5
        // into 2.
        add("Round", Pointwise([](float x, float) { return std::nearbyint(x); }));
        // Floors toward minus infinity: -1.5 gives -2.
        add("Int", Pointwise([](float x, float) { return std::floor(x); }));
        add("Sin", Pointwise([](float x, float) { return static_cast<float>(std::sin(static_cast<double>(x))); }));
        add("Cos", Pointwise([](float x, float) { return static_cast<float>(std::cos(static_cast<double>(x))); }));
        add("Tan", Pointwise([](float x, float) { return static_cast<float>(std::tan(static_cast<double>(x))); }));
        add("ATan", Pointwise([](float x, float) { return static_cast<float>(std::atan(static_cast<double>(x))); }));
        add("RadToDeg", Pointwise([](float x, float) { return static_cast<float>(x / DegreesPerRadian); }));
        add("DegToRad", Pointwise([](float x, float) { return static_cast<float>(x * DegreesPerRadian); }));
        add("Ln", Pointwise([](float x, float) { return static_cast<float>(SignedLn(x)); }));
        add("Log10", Pointwise([](float x, float) { return static_cast<float>(SignedLn(x) / std::log(10.0)); }));
        add("Exp", Pointwise([](float x, float) { return static_cast<float>(std::exp(static_cast<double>(x))); }));
        add("ShiftLeft", WithCount([](auto& a, auto& b, std::int32_t N) { return Shift(a, b, N, true); }));
        add("ShiftRight", WithCount([](auto& a, auto& b, std::int32_t N) { return Shift(a, b, N, false); }));
        add("Diff", Whole([](auto& a, auto& b) { return Diff(a, b); }));
        add("Diff3Pt", Whole([](auto& a, auto& b) { return Diff3Pt(a, b); }));
        add("Diff5Pt", Whole([](auto& a, auto& b) { return Diff5Pt(a, b); }));
        add("DiffRC", WithCount([](auto& a, auto& b, std::int32_t N) { return DiffRC(a, b, N); }));
        add("Integral", Whole([](auto& a, auto& b) { return Integral(a, b); }));
        add("IntegralRC", WithCount([](auto& a, auto& b, std::int32_t N) { return IntegralRC(a, b, N); }));
        add("Smooth", WithCount([](auto& a, auto& b, std::int32_t N) { return EvalSmooth(a, b, N); }));
        add("SmoothTriangle",
            WithCount([](auto& a, auto& b, std::int32_t N) { return EvalSmoothTriangle(a, b, N); }));
        add("NoiseFilter", Whole([](auto& a, auto& b) { return EvalNoiseFilter(a, b); }));
        add("Trend", Whole([](auto& a, auto& b) { return EvalTrend(a, b, false); }));
        add("NoTrend", Whole([](auto& a, auto& b) { return EvalTrend(a, b, true); }));
        add("Max", Whole([](auto& a, auto& b) { return EvalMaxEnvelope(a, b); }));
        add("Min", Whole([](auto& a, auto& b) { return EvalMinEnvelope(a, b); }));
        add("CyclicMax", Whole([](auto& a, auto& b) { return EvalCyclicMax(a, b); }));
        // Filter50Hz fixes the frequency at 50, while FilterAC takes it from FloatParam.
        t.emplace(QStringLiteral("Filter50Hz"), [](const ChannelFormula&, std::vector<float>& a, std::vector<float>& b) {
            return MainsFilter(a, b, 50.0f);
        });
        t.emplace(QStringLiteral("FilterAC"), [](const ChannelFormula& f, std::vector<float>& a, std::vector<float>& b) {
            return MainsFilter(a, b, f.FloatParam);
        });
        return t;
    }();
    return table;
}

}  // namespace

bool EvaluateFormula(const ChannelFormula& formula, std::vector<float>& a, std::vector<float>& b) {
    // An empty source or arrays of different sizes refuse before any lookup; an unknown name also
    // returns false.
    if (a.empty() || b.size() != a.size()) return false;
    const auto& table = Evaluators();
    const auto found = table.find(formula.Func);
    if (found == table.end()) return false;
    return found->second(formula, a, b);
}
