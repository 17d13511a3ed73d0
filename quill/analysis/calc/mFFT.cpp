/*
 * Runs complex Fourier transforms through single-precision FFTW plans, and estimates and subtracts
 * one sinusoid from a sampled signal. Each transform size gets one forward and one inverse
 * in-place plan with its own buffer, made once under a global lock and reused by every later call
 * of that size. A call copies the separate real and imaginary arrays into that buffer, runs the
 * plan and copies the result back, all while holding that size's lock. RemoveHarmonic does not use
 * the fast path: it sums one or two bins directly, interpolates amplitude, phase and frequency
 * between them, and subtracts the rebuilt wave from every value.
 */
#include "mFFT.h"

#include <fftw3.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

// Module arrays read and overwritten by the two-argument FourierTransform; the header declares
// them.
std::vector<float> FFTReal;
std::vector<float> FFTImag;

namespace {

// One size's plans with the interleaved buffer they run on. The buffer is
// shared by every call of that size, so a call holds the plan's lock.
struct SizePlan {
    // Owns its plans and buffer, so copying is deleted to keep them from being destroyed twice.
    SizePlan() = default;
    SizePlan(const SizePlan&) = delete;
    SizePlan& operator=(const SizePlan&) = delete;
    // The plans are destroyed before the buffer they were made on is freed.
    ~SizePlan() {
        if (forward) fftwf_destroy_plan(forward);
        if (inverse) fftwf_destroy_plan(inverse);
        fftwf_free(buffer);
    }

    std::mutex busy;
    fftwf_complex* buffer = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

// The planner is not thread-safe: plans are made under this lock and kept
// for the life of the program.
std::mutex plannerLock;

// The map is static and entries are never removed, so a returned reference stays valid for the
// rest of the run. Only lookup and creation hold plannerLock; running a plan takes the plan's own
// lock.
SizePlan& PlanFor(std::int32_t n) {
    static std::map<std::int32_t, std::unique_ptr<SizePlan>> plans;
    std::lock_guard lock(plannerLock);
    // A size seen for the first time gets an empty slot here, which is filled just below.
    std::unique_ptr<SizePlan>& slot = plans[n];
    if (!slot) {
        auto plan = std::make_unique<SizePlan>();
        plan->buffer = fftwf_alloc_complex(static_cast<std::size_t>(n));
        plan->forward = fftwf_plan_dft_1d(n, plan->buffer, plan->buffer, FFTW_FORWARD, FFTW_ESTIMATE);
        plan->inverse = fftwf_plan_dft_1d(n, plan->buffer, plan->buffer, FFTW_BACKWARD, FFTW_ESTIMATE);
        slot = std::move(plan);
    }
    return *slot;
}

// One bin of the n-point forward transform of x, summed in double. The
// rotating factor is set afresh from cos/sin every few thousand samples so
// its drift stays at rounding level on long blocks.
std::complex<double> TransformBin(const float* x, std::int32_t n, std::int64_t k) {
    // Samples per chunk before the rotating factor is computed again from cos and sin.
    constexpr std::int32_t Reseed = 4096;
    // Angle turned per sample; for n = 8, k = 1 it is -pi/4.
    const double step = -2.0 * std::numbers::pi * static_cast<double>(k) / n;
    const std::complex<double> turn(std::cos(step), std::sin(step));
    std::complex<double> sum;
    for (std::int32_t start = 0; start < n; start += Reseed) {
        // The product is reduced mod n in integers, with k as 64-bit so k * start cannot overflow;
        // for k = 3, start = 4096, n = 8192 it reduces to 4096 and gives the angle -pi.
        const double angle = -2.0 * std::numbers::pi * static_cast<double>((k * start) % n) / n;
        std::complex<double> w(std::cos(angle), std::sin(angle));
        const std::int32_t end = std::min(n, start + Reseed);
        double re = 0, im = 0;
        for (std::int32_t j = start; j < end; ++j) {
            re += x[j] * w.real();
            im += x[j] * w.imag();
            w *= turn;
        }
        sum += std::complex<double>(re, im);
    }
    return sum;
}

// The library's fast transforms want real and imaginary parts interleaved;
// the module keeps them apart. Four values a step where the processor can.
void Interleave(const float* real, const float* imag, fftwf_complex* out, std::int32_t n) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Viewed as floats, complex element i sits at 2i (real) and 2i + 1 (imaginary).
    auto* o = reinterpret_cast<float*>(out);
    for (; i + 4 <= n; i += 4) {
        const __m128 r = _mm_loadu_ps(real + i);
        const __m128 m = _mm_loadu_ps(imag + i);
        // unpacklo gives r0 m0 r1 m1 and unpackhi gives r2 m2 r3 m3: four complex values in
        // interleaved order.
        _mm_storeu_ps(o + 2 * i, _mm_unpacklo_ps(r, m));
        _mm_storeu_ps(o + 2 * i + 4, _mm_unpackhi_ps(r, m));
    }
#endif
    // Finishes the last n mod 4 elements, or all of them when SSE2 is absent.
    for (; i < n; ++i) {
        out[i][0] = real[i];
        out[i][1] = imag[i];
    }
}

void Deinterleave(const fftwf_complex* in, float* real, float* imag, std::int32_t n) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    const auto* v = reinterpret_cast<const float*>(in);
    for (; i + 4 <= n; i += 4) {
        const __m128 lo = _mm_loadu_ps(v + 2 * i);
        const __m128 hi = _mm_loadu_ps(v + 2 * i + 4);
        // Mask (2,0,2,0) collects the even floats of both halves (the real parts); (3,1,3,1)
        // collects the odd ones (the imaginary parts).
        _mm_storeu_ps(real + i, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(imag + i, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    for (; i < n; ++i) {
        real[i] = in[i][0];
        imag[i] = in[i][1];
    }
}

}  // namespace

void FourierTransform(float* real, float* imag, std::int32_t N, bool Inverse) {
    // Sizes 0 and 1 return without planning; for one point the transform is the value itself.
    if (N < 2) return;
    SizePlan& plan = PlanFor(N);
    // The lock spans copy-in, execute and copy-out because the buffer is shared by every call of
    // this size.
    std::lock_guard lock(plan.busy);
    Interleave(real, imag, plan.buffer, N);
    fftwf_execute(Inverse ? plan.inverse : plan.forward);
    Deinterleave(plan.buffer, real, imag, N);
}

void FourierTransform(std::int32_t N, bool Inverse) {
    // Returns without effect for N below 1 or when either vector is shorter than N.
    if (N < 1 || FFTReal.size() < static_cast<std::size_t>(N) || FFTImag.size() < static_cast<std::size_t>(N)) return;
    FourierTransform(FFTReal.data(), FFTImag.data(), N, Inverse);
}

bool RemoveHarmonic(std::span<float> Data, float Frequency) {
    if (Data.size() < 6) return false;
    // Data[0] is the rate, so n counts only the values; it is capped to fit the 32-bit sizes used
    // below.
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(Data.size() - 1, INT32_MAX));
    const float rate = Data[0];
    if (!(rate > 0) || !(Frequency > 0)) return false;
    // P ends as the largest power of two not above n: n = 1000 gives 512, n = 1024 gives 1024.
    std::int32_t P = 2;
    while (P <= n / 2) P *= 2;

    const float f = std::fabs(Frequency);
    // Bin width. With rate 1000 and P = 512 it is about 1.953 Hz, so 50 Hz gives q ≈ 25.6, k = 25,
    // r ≈ 0.6.
    const float df = rate / static_cast<float>(P);
    const float q = f / df;
    // Requires q < P/2, which keeps k + 1 at or below the highest bin P/2 used below.
    if (!(q < static_cast<float>(P / 2))) return false;
    const auto k = static_cast<std::int32_t>(q);
    const float r = q - static_cast<float>(k);

    const float* x = Data.data() + 1;
    std::complex<double> A;
    double frequency = f;
    // On an exact bin that bin's sum is taken as A, and the given frequency is kept.
    if (r == 0) {
        A = TransformBin(x, P, k);
    } else {
        const std::complex<double> a = TransformBin(x, P, k);
        const std::complex<double> b = TransformBin(x, P, k + 1);
        // Amplitude estimates from bins k and k+1: a pure sine of amplitude 1 on a bin gives 2 *
        // (P/2) / P = 1.
        const double A1 = 2 * std::abs(a) / P;
        const double A2 = 2 * std::abs(b) / P;
        // Both bins empty: there is nothing of that frequency to take away.
        if (A1 + A2 == 0) return true;
        // Fraction of the way from bin k toward k+1: A1 = 3, A2 = 1 gives shift 0.25 and frequency
        // (k + 0.25) * df.
        const double shift = 1 - A1 / (A1 + A2);
        // Phases are in units of pi; atan only covers -1/2..1/2, so the branches below add or
        // subtract 1 by the signs of the bin's parts.
        const double phaseA = std::atan(a.imag() / a.real()) / std::numbers::pi;
        const double phaseB = std::atan(b.imag() / b.real()) / std::numbers::pi;
        double magnitude = 0;
        double phase = 0;
        if (A1 > A2) {
            magnitude = P * A1 / 2;
            phase = a.real() > 0 ? phaseA : phaseA + 1;
        } else {
            magnitude = P * A2 / 2;
            if (b.real() > 0) {
                phase = b.imag() > 0 ? phaseB - 1 : phaseB + 1;
            } else {
                phase = phaseB;
            }
        }
        // The phase of the stronger bin, in units of pi, is lowered by the fractional shift before
        // A is rebuilt.
        phase -= shift;
        A = std::complex<double>(magnitude * std::cos(std::numbers::pi * phase),
                                 magnitude * std::sin(std::numbers::pi * phase));
        frequency = (k + shift) * static_cast<double>(df);
    }
    // A non-finite estimate returns false before any value is changed.
    if (!std::isfinite(A.real()) || !std::isfinite(A.imag())) return false;

    // s(i) = Re(A e^(i w i)); each value loses 2 s / P.
    constexpr std::int32_t Reseed = 4096;
    // Radians per sample at the estimated frequency.
    const double omega = 2.0 * std::numbers::pi * frequency / rate;
    const std::complex<double> turn(std::cos(omega), std::sin(omega));
    // A holds about P/2 times the amplitude (magnitude = P * A1 / 2), so 2/P brings the subtracted
    // wave back to amplitude A1 or A2.
    const double gain = 2.0 / P;
    // Chunks restart the rotation from omega * start, as in TransformBin; subtraction covers all n
    // values, not only the P used for the estimate.
    for (std::int32_t start = 0; start < n; start += Reseed) {
        const double angle = omega * start;
        std::complex<double> w(std::cos(angle), std::sin(angle));
        const std::int32_t end = std::min(n, start + Reseed);
        for (std::int32_t i = start; i < end; ++i) {
            const double s = A.real() * w.real() - A.imag() * w.imag();
            // Index shifted by one because Data[0] holds the rate.
            Data[i + 1] = static_cast<float>(Data[i + 1] - gain * s);
            w *= turn;
        }
    }
    return true;
}
