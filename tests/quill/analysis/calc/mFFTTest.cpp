// The transform against a double-precision DFT and against the hand-written
// float loop it replaces; the removal of one sinusoid, also on a block longer
// than its power-of-two prefix, against the same estimate replayed in double.
#include "mFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Complex = std::complex<double>;

// Checks FourierTransform and RemoveHarmonic. FourierTransform works in place on the global
// FFTReal and FFTImag vectors over their first N entries. RemoveHarmonic takes a block whose
// element 0 holds the sampling rate and subtracts one sinusoid from the values after it. The
// references are DFT, a double-precision sum, and ReferenceLoop, a radix-2 loop templated on the
// real type. Noise supplies seeded uniform input, so every run sees the same values. Each test
// loads the global vectors itself before it transforms them. ReplayInDouble repeats the harmonic
// estimate in double so that a float run over two million samples can be compared value by value.
std::vector<Complex> DFT(const std::vector<float>& re, const std::vector<float>& im, bool inverse) {
    const std::size_t n = re.size();
    std::vector<Complex> out(n);
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k) {
        Complex sum;
        for (std::size_t j = 0; j < n; ++j) {
            // Reducing k*j modulo n keeps the angle within one turn before scaling, so cos and sin
            // stay accurate for large n. The sign is -1 forward and +1 inverse. Neither direction
            // divides by n.
            const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((k * j) % n) / n;
            sum += Complex(re[j], im[j]) * Complex(std::cos(angle), std::sin(angle));
        }
        out[k] = sum;
    }
    return out;
}

// Radix-2 decimation in frequency with the twiddle factor accumulated by
// repeated multiplication, then bit reversal: the loop the library replaces.
template <typename Real>
void ReferenceLoop(std::vector<Real>& xr, std::vector<Real>& xi, std::int32_t N, bool inverse) {
    // The truncated constant is cast to Real, so the float and double instantiations each round it
    // their own way.
    const Real pi = static_cast<Real>(3.14159265358979);
    // Each pass halves the span L. The twiddle step is e^(∓iπ/H) with H = L/2. For N = 8 the steps
    // are π/4, π/2 and then π.
    for (std::int32_t L = N; L >= 2; L /= 2) {
        const std::int32_t H = L / 2;
        const Real theta = pi / H;
        const Real wr = std::cos(theta);
        const Real wi = inverse ? std::sin(theta) : -std::sin(theta);
        // u starts at 1 and is multiplied by w after each j, so at index j it holds w^j. Its
        // rounding error grows along the j loop.
        Real ur = 1, ui = 0;
        for (std::int32_t j = 0; j < H; ++j) {
            for (std::int32_t i = j; i < N; i += L) {
                const std::int32_t p = i + H;
                // Both the sum and the difference are read before either slot is written. The sum
                // goes to i, and the difference turned by u goes to p.
                const Real tr = xr[i] + xr[p], ti = xi[i] + xi[p];
                const Real dr = xr[i] - xr[p], di = xi[i] - xi[p];
                xr[p] = dr * ur - di * ui;
                xi[p] = di * ur + dr * ui;
                xr[i] = tr;
                xi[i] = ti;
            }
            // nr keeps the new real part so that the update of ui still uses the old ur.
            const Real nr = ur * wr - ui * wi;
            ui = ui * wr + ur * wi;
            ur = nr;
        }
    }
    // j follows the bit-reversed value of i: the while loop adds one at the top bit and carries
    // downward. Swapping only when i < j exchanges each pair once. For N = 8 this swaps 1 with 4
    // and 3 with 6. The last index maps to itself, so the loop ends at N - 2.
    std::int32_t j = 0;
    for (std::int32_t i = 0; i < N - 1; ++i) {
        if (i < j) {
            std::swap(xr[i], xr[j]);
            std::swap(xi[i], xi[j]);
        }
        std::int32_t k = N / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

// The fixed seed makes the vector the same on every run. Its values are uniform in [-1, 1).
std::vector<float> Noise(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) x = uniform(generator);
    return v;
}

// Used to scale tolerances to the largest bin, since float error grows with the size of the
// output.
double LargestMagnitude(const std::vector<Complex>& x) {
    double m = 0;
    for (const Complex& c : x) m = std::max(m, std::abs(c));
    return m;
}

}  // namespace

// The sentinel pushed after the N values checks that only the first N entries are read and
// written. The last case is a sine at a quarter of the rate, which lands as -2i in bin 1 and +2i
// in bin 3.
TEST(mFFT, SmallKnownVectors) {
    struct Case {
        std::vector<float> re, im;
        std::vector<float> wantRe, wantIm;
    } cases[] = {
        {{3}, {-1}, {3}, {-1}},                                   // N = 1: nothing changes
        {{2, 5}, {1, 0}, {7, -3}, {1, 1}},                        // N = 2: x0 + x1, x0 - x1
        {{1, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}}, // impulse: flat
        {{1, 1, 1, 1}, {0, 0, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}}, // constant: bin 0 only
        {{0, 1, 0, -1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, -2, 0, 2}},
    };
    for (const Case& c : cases) {
        FFTReal = c.re;
        FFTImag = c.im;
        FFTReal.push_back(99);  // beyond N: untouched
        FFTImag.push_back(-99);
        const auto N = static_cast<std::int32_t>(c.re.size());
        FourierTransform(N, false);
        for (std::int32_t k = 0; k < N; ++k) {
            EXPECT_NEAR(FFTReal[k], c.wantRe[k], 1e-6) << "N " << N << " k " << k;
            EXPECT_NEAR(FFTImag[k], c.wantIm[k], 1e-6) << "N " << N << " k " << k;
        }
        EXPECT_EQ(FFTReal[N], 99);
        EXPECT_EQ(FFTImag[N], -99);
    }
}

TEST(mFFT, AgreesWithDoubleDFTBothWays) {
    for (std::int32_t N : {4, 8, 64, 512, 2048}) {
        for (bool inverse : {false, true}) {
            // Seeds N and N + 1 give different real and imaginary parts, and different inputs for
            // each N.
            const std::vector<float> re = Noise(N, N), im = Noise(N, N + 1);
            const std::vector<Complex> want = DFT(re, im, inverse);
            FFTReal = re;
            FFTImag = im;
            FourierTransform(N, inverse);
            const double tolerance = 1e-6 * LargestMagnitude(want);
            double worst = 0;
            for (std::int32_t k = 0; k < N; ++k) worst = std::max(worst, std::abs(Complex(FFTReal[k], FFTImag[k]) - want[k]));
            EXPECT_LE(worst, tolerance) << "N " << N << (inverse ? " inverse" : " forward");
        }
    }
}

// Neither direction scales, so a forward transform followed by an inverse one returns the input
// multiplied by N.
TEST(mFFT, ForwardThenInverseGivesTheInputTimesN) {
    const std::int32_t N = 4096;
    const std::vector<float> re = Noise(N, 7), im = Noise(N, 8);
    FFTReal = re;
    FFTImag = im;
    FourierTransform(N, false);
    FourierTransform(N, true);
    for (std::int32_t i = 0; i < N; ++i) {
        // ASSERT stops at the first mismatch rather than reporting up to 8192 failures.
        ASSERT_NEAR(FFTReal[i] / N, re[i], 1e-5) << i;
        ASSERT_NEAR(FFTImag[i] / N, im[i], 1e-5) << i;
    }
}

TEST(mFFT, AgreesWithTheFloatLoopItReplaces) {
    // At 32768 points the float reference accumulates its twiddle error over long j loops, so the
    // bound is a loose 1e-3 of the largest bin.
    for (std::int32_t N : {16, 1024, 32768}) {
        for (bool inverse : {false, true}) {
            // Not const: ReferenceLoop transforms re and im in place, and afterwards they hold the
            // reference output.
            std::vector<float> re = Noise(N, 3 * N), im = Noise(N, 3 * N + 1);
            FFTReal = re;
            FFTImag = im;
            FourierTransform(N, inverse);
            ReferenceLoop(re, im, N, inverse);
            double largest = 0, worst = 0;
            for (std::int32_t k = 0; k < N; ++k) {
                largest = std::max(largest, std::abs(Complex(FFTReal[k], FFTImag[k])));
                worst = std::max(worst, std::abs(Complex(FFTReal[k] - re[k], FFTImag[k] - im[k])));
            }
            EXPECT_LE(worst, 1e-3 * largest) << "N " << N;
        }
    }
}

// Each case must return false and leave every element, including the rate, as it was. The cases
// are: four samples; a rate of zero or below in element 0; a frequency of zero or below; and,
// last, 100 samples at 1000 Hz. For the last case the prefix is 64 with bins 15.625 Hz apart, so
// 500 Hz falls on bin 32, half the prefix.
TEST(mFFT, RemoveHarmonicRefusesAndLeavesDataAlone) {
    struct Case {
        const char* what;
        std::vector<float> data;
        float frequency;
    } cases[] = {
        {"four values", {1000, 1, 2, 3, 4}, 50},
        {"rate 0", {0, 1, 2, 3, 4, 5, 6}, 50},
        {"negative rate", {-10, 1, 2, 3, 4, 5, 6}, 50},
        {"frequency 0", {1000, 1, 2, 3, 4, 5, 6}, 0},
        {"negative frequency", {1000, 1, 2, 3, 4, 5, 6}, -50},
        {"bin at half the prefix", std::vector<float>(101, 1.0f), 500},
    };
    // The vector of 101 ones also set element 0 to 1, so the rate is set here instead.
    cases[5].data[0] = 1000;
    for (Case& c : cases) {
        const std::vector<float> before = c.data;
        EXPECT_FALSE(RemoveHarmonic(c.data, c.frequency)) << c.what;
        EXPECT_EQ(c.data, before) << c.what;
    }
}

TEST(mFFT, RemoveHarmonicTakesAwayAToneOnABin) {
    // 64 values at 64 Hz, 3 Hz: bin 3 exactly.
    std::vector<float> data(65);
    // Element 0 is the rate. With 64 samples at 64 Hz, the fraction of a bin is exactly zero, and
    // the on-bin path is taken.
    data[0] = 64;
    for (int i = 1; i <= 64; ++i) data[i] = static_cast<float>(std::cos(2 * std::numbers::pi * 3 * (i - 1) / 64));
    ASSERT_TRUE(RemoveHarmonic(data, 3));
    for (int i = 1; i <= 64; ++i) EXPECT_NEAR(data[i], 0, 1e-5) << i;

    // All-zero signal between two bins: nothing to take away.
    std::vector<float> zeros(101, 0.0f);
    // 100 samples at 1000 Hz give a 64-point prefix, so 50 Hz is 3.2 bins, between bins 3 and 4.
    // Both bins are empty, yet the call must succeed and leave every zero exactly zero.
    zeros[0] = 1000;
    EXPECT_TRUE(RemoveHarmonic(zeros, 50));
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(zeros[i], 0) << i;
}

// A tone between two bins at phases that take every way of reading the
// phase of the larger bin. What goes is the sinusoid of that bin's size and
// phase, turned back by the share of the bin above; the bin above a tone lies
// half a turn further round than the tone. Expected values from a direct DFT.
TEST(mFFT, RemoveHarmonicBetweenBinsTakesTheToneAwayAtEveryPhase) {
    constexpr int P = 64;
    constexpr double rate = 64;  // bins 1 Hz apart
    struct Case {
        const char* what;
        double tone, phase;
        bool upper;      // the bin above the tone is the larger one
        int re, im;      // signs of the larger bin (0: either)
    } cases[] = {
        {"lower bin, right half", 10.3, 0.0, false, 1, 0},
        {"lower bin, left half", 10.3, 2.5, false, -1, 0},
        {"upper bin, first quarter", 10.7, 1.73, true, 1, 1},
        {"upper bin, fourth quarter", 10.7, 0.157, true, 1, -1},
        {"upper bin, left half", 10.7, 3.9, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> data(P + 1);
        data[0] = static_cast<float>(rate);
        for (int i = 1; i <= P; ++i)
            data[i] = static_cast<float>(std::cos(2 * std::numbers::pi * c.tone * (i - 1) / rate + c.phase));
        // A direct double-precision DFT of the float samples at bin k, over the 64-point block.
        const auto bin = [&](int k) {
            Complex sum;
            for (int n = 0; n < P; ++n) sum += static_cast<double>(data[n + 1]) * std::polar(1.0, -2 * std::numbers::pi * k * n / P);
            return sum;
        };
        const Complex a = bin(10), b = bin(11);
        const Complex larger = c.upper ? b : a;
        // These asserts check the setup of the case: which bin is larger and which quadrant it is
        // in. That way each case really drives the phase branch it names.
        ASSERT_EQ(std::abs(b) > std::abs(a), c.upper);
        ASSERT_EQ(larger.real() > 0 ? 1 : -1, c.re);
        if (c.im != 0) {
            ASSERT_EQ(larger.imag() > 0 ? 1 : -1, c.im);
        }
        // shift is the upper bin's share of the two magnitudes, and the tone is placed at 10 +
        // shift bins. The phase is turned back by π·shift, half a turn per bin of offset.
        const double shift = std::abs(b) / (std::abs(a) + std::abs(b));
        const double angle = (c.upper ? std::arg(b) - std::numbers::pi : std::arg(a)) - std::numbers::pi * shift;
        const double f = 10 + shift;
        // The expected values come from the float samples minus a cosine of amplitude 2|larger|/P,
        // computed in double.
        std::vector<double> want(P + 1);
        for (int i = 1; i <= P; ++i)
            want[i] = data[i] - 2.0 / P * std::abs(larger) * std::cos(angle + 2 * std::numbers::pi * f * (i - 1) / rate);

        ASSERT_TRUE(RemoveHarmonic(data, static_cast<float>(c.tone)));
        double left = 0;
        for (int i = 1; i <= P; ++i) {
            EXPECT_NEAR(data[i], want[i], 1e-4) << i;
            left = std::max(left, std::abs(static_cast<double>(data[i])));
        }
        // A unit tone that was added instead of removed would leave peaks near 2, well above 0.5.
        EXPECT_LT(left, 0.5);  // taken away, not doubled
    }
}

namespace {

// The estimate and subtraction as written, every step in double on a full transform.
void ReplayInDouble(std::vector<double>& data, double frequency) {
    // n is the number of samples after the rate. P is the largest power of two not above n, at
    // least 2. For n = 2^21 + 5, P = 2^21.
    const auto n = static_cast<std::int32_t>(data.size()) - 1;
    const double rate = data[0];
    std::int32_t P = 2;
    while (P * 2 <= n) P *= 2;
    // df, q, k and r are computed in float so that the bin and the fraction come out as the
    // library's do. The frequency arrives already rounded to float.
    const float df = static_cast<float>(rate) / static_cast<float>(P);
    const float q = static_cast<float>(frequency) / df;
    const auto k = static_cast<std::int32_t>(q);
    float r = q - static_cast<float>(k);
    // Only the first P samples are transformed. The subtraction below still runs over all n
    // samples.
    std::vector<double> xr(data.begin() + 1, data.begin() + 1 + P), xi(P, 0.0);
    ReferenceLoop(xr, xi, P, false);
    Complex A;
    double f = frequency;
    if (r == 0) {
        A = Complex(xr[k], xi[k]);
    } else {
        const Complex a(xr[k], xi[k]), b(xr[k + 1], xi[k + 1]);
        const double A1 = 2 * std::abs(a) / P, A2 = 2 * std::abs(b) / P;
        // Equal to A2/(A1 + A2), the upper bin's share.
        const double shift = 1 - A1 / (A1 + A2);
        // atan of imag/real gives the phase in (-π/2, π/2), and dividing by π turns it into half
        // turns. The branches below then pick the quadrant from the signs.
        const double pa = std::atan(a.imag() / a.real()) / std::numbers::pi;
        const double pb = std::atan(b.imag() / b.real()) / std::numbers::pi;
        double m, phi;
        if (A1 > A2) {
            m = P * A1 / 2;
            // For the lower bin, a real part of zero or below adds one half turn.
            phi = a.real() > 0 ? pa : pa + 1;
        } else {
            m = P * A2 / 2;
            // For the upper bin, the first quadrant takes away one half turn and the fourth adds
            // one. The left half is kept as atan gives it.
            phi = b.real() > 0 && b.imag() > 0 ? pb - 1 : (b.real() > 0 ? pb + 1 : pb);
        }
        phi -= shift;
        // m equals the bin's magnitude, since P·A/2 undoes A = 2|bin|/P. A is that magnitude at
        // phase π·phi.
        A = Complex(m * std::cos(std::numbers::pi * phi), m * std::sin(std::numbers::pi * phi));
        f = (k + shift) * static_cast<double>(df);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        const double w = 2 * std::numbers::pi * i * f / rate;
        // Subtracts 2/P·Re(A·e^(iw)), a cosine of amplitude 2m/P at frequency f. It runs from
        // sample 0 of the block, including the samples beyond the prefix.
        data[i + 1] -= 2 * (A.real() * std::cos(w) - A.imag() * std::sin(w)) / P;
    }
}

}  // namespace

TEST(mFFT, RemoveHarmonicOnALongBlockMatchesTheEstimateReplayedInDouble) {
    // Five samples beyond the 2^21 prefix check that the subtraction also covers values the
    // transform never sees.
    const std::int32_t n = (1 << 21) + 5;
    const double rate = 1 << 21;  // bins 1 Hz apart on the 2^21 prefix
    struct Case {
        double tone;       // Hz
        double removeAt;   // the frequency asked for
        bool onBin;
    } cases[] = {{50, 50, true}, {1234.3, 1234.3, false}};
    for (const Case& c : cases) {
        std::vector<float> data(n + 1);
        std::vector<double> replay(n + 1);
        data[0] = static_cast<float>(rate);
        replay[0] = rate;
        // Reseeding in each case gives both cases the same noise.
        std::mt19937 generator(5);
        std::normal_distribution<double> noise(0, 0.01);
        for (std::int32_t i = 1; i <= n; ++i) {
            const double v = 2.0 * std::sin(2 * std::numbers::pi * c.tone * (i - 1) / rate + 0.3) + noise(generator);
            data[i] = static_cast<float>(v);
            // The replay starts from the float-rounded values, so both paths begin from identical
            // input.
            replay[i] = data[i];
        }
        ASSERT_TRUE(RemoveHarmonic(data, static_cast<float>(c.removeAt))) << c.tone;
        // The float cast makes the replay use the same rounded frequency that the library
        // received.
        ReplayInDouble(replay, static_cast<float>(c.removeAt));
        double worst = 0, residual = 0;
        for (std::int32_t i = 1; i <= n; ++i) {
            worst = std::max(worst, std::abs(data[i] - replay[i]));
            residual += static_cast<double>(data[i]) * data[i];
        }
        // This bound is absolute. The tone has amplitude 2.
        EXPECT_LE(worst, 1e-4) << c.tone;
        if (c.onBin) {
            // What is left is the noise: under 1 % of the tone's power.
            EXPECT_LT(std::sqrt(residual / n), 0.01 * 2.0 / std::sqrt(2.0)) << c.tone;
        }
    }
}
