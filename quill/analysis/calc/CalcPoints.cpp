/*
 * Moves channel values between the document's integer point codes and float arrays for the
 * calculator. Reads decode codes into 1-based float arrays, split into page-sized tasks given to
 * RunParallelTasks. Writes quantise floats back into 32-bit codes with a chosen scale and offset,
 * either into a flat CalculatedPoints buffer or straight into per-page caches. FindValueExtremes
 * supplies the range and finiteness a caller needs to choose that scale, and SummariseCodes gives
 * sums and ranges of raw codes. In the read and write spans, element 0 is left alone and point k
 * sits at index k.
 */
#include "CalcPoints.h"

#include "BlockStore.h"
#include "ChannelPoints.h"
#include "ChannelValueReader.h"
#include "ParallelTasks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Points are read and written a page at a time, each page a task of its own.
constexpr std::int32_t Chunk = PageSamples;

// Ceiling division: 0 points give 0 tasks, and Chunk + 1 points give 2.
std::int32_t Chunks(std::int64_t points) { return static_cast<std::int32_t>((points + Chunk - 1) / Chunk); }

// Reads every reader's values into its out (from out[1]) page by page on the
// workers; the readers of one call go over the same stretch of the block's
// frames together, while it is in the cache. The counts read.
template <std::size_t N>
std::array<std::int64_t, N> ReadInParallel(const std::array<const ChannelValueReader*, N>& readers,
                                          const std::array<std::span<float>, N>& out) {
    // The task count follows the reader that wants the most points; shorter readers skip the tasks
    // past their end.
    std::int32_t longest = 0;
    for (const ChannelValueReader* reader : readers) longest = std::max(longest, reader->Wanted());
    std::array<std::int64_t, N> done{};
    // Several tasks can add to one reader's total, so the totals are atomic and are loaded only
    // after the parallel pass.
    std::array<std::atomic<std::int64_t>, N> counted{};
    RunParallelTasks(Chunks(longest), [&](std::int32_t t) {
        // Task t covers points t*Chunk+1 to (t+1)*Chunk, written from out[first] on, so out[0] is
        // never touched.
        const std::int32_t first = t * Chunk + 1;
        for (std::size_t i = 0; i < N; ++i) {
            if (first > readers[i]->Wanted()) continue;
            counted[i] += readers[i]->Read(first, Chunk, out[i].data() + first);
        }
    });
    for (std::size_t i = 0; i < N; ++i) done[i] = counted[i].load();
    return done;
}

// nearbyint in the default rounding mode, without a library call per point:
// adding and taking away 2^52 leaves the nearest integer, ties to even.
double NearestCode(double x) {
    constexpr double Big = 4503599627370496.0;  // 2^52
    // At 2^52 and above every double is already an integer, and NaN and infinity fail the test
    // too, so these go to the library call.
    if (!(std::fabs(x) < Big)) return std::nearbyint(x);
    // The sign of Big follows x, so the sum lands where doubles are spaced by 1 and the addition
    // itself rounds. For example, 2.5 + 2^52 rounds to 2^52 + 2, giving 2, and -2.5 gives -2.
    const double big = std::copysign(Big, x);
    return (x + big) - big;
}

// codes[i] := (values[i] - offset) x scale rounded half to even, in double.
void Quantise(const float* values, std::int32_t n, double offset, double scale, std::int32_t* codes) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Four at a time.
    const __m128d off = _mm_set1_pd(offset), factor = _mm_set1_pd(scale);
    // All bits but the sign bit, so and-ing with it gives the magnitude of each double.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    // Only results whose magnitude stays below 2^31 - 1 are left to the 32-bit conversion.
    const __m128d limit = _mm_set1_pd(2147483647.0);
    // All ones while every result is below the limit (a NaN compares false).
    __m128d inRange = _mm_cmpeq_pd(limit, limit);
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(values + i);
        // The low two floats are widened to double. In the next line, movehl brings the high two
        // down so that b holds points 3 and 4 of the group.
        const __m128d a = _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(v), off), factor);
        const __m128d b = _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), off), factor);
        // Accumulates over all groups, so one lane out of range anywhere clears the mask.
        inRange = _mm_and_pd(inRange, _mm_and_pd(_mm_cmplt_pd(_mm_and_pd(a, magnitude), limit),
                                                 _mm_cmplt_pd(_mm_and_pd(b, magnitude), limit)));
        // Each conversion leaves two int32 codes in its low 64 bits, and unpacking joins them into
        // four codes in order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + i),
                         _mm_unpacklo_epi64(_mm_cvtpd_epi32(a), _mm_cvtpd_epi32(b)));
    }
    // The conversion rounds as NearestCode does wherever the result fits 32
    // bits; a stretch with a value beyond takes the plain path instead.
    const int fits = _mm_movemask_pd(inRange);
    // One bad lane sends the whole array, from index 0, through the scalar loop, which rewrites
    // every code. When n < 4 the vector loop never runs, the mask stays all ones and only the
    // scalar loop runs.
    if (fits != 3) i = 0;
#endif
    // Handles the tail after the last full group of four, or all n values after a fallback.
    for (; i < n; ++i) codes[i] = static_cast<std::int32_t>(NearestCode((static_cast<double>(values[i]) - offset) * scale));
}

// Lowest and highest of n values, and whether any is NaN or infinite (the
// values whose exponent bits are all set).
ValueExtremes Extremes(const float* v, std::int32_t n) {
    // Seeded from v[0], so n must be at least 1. FindValueExtremes only passes non-empty
    // stretches.
    float lo = v[0], hi = v[0];
    std::uint32_t special = 0;
    std::int32_t i = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        __m128 l = _mm_set1_ps(v[0]), h = l;
        __m128i s = _mm_setzero_si128();
        const __m128i exponent = _mm_set1_epi32(0x7F800000);
        for (; i + 4 <= n; i += 4) {
            const __m128 x = _mm_loadu_ps(v + i);
            // With x first, a NaN in x leaves the running lane value unchanged, as the scalar
            // comparisons below do. NaNs are caught by the exponent test instead.
            l = _mm_min_ps(x, l);
            h = _mm_max_ps(x, h);
            // A lane becomes all ones when the float's exponent bits are all set, that is for NaN
            // or infinity, and it is or-ed into the running mask.
            s = _mm_or_si128(s, _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(x), exponent), exponent));
        }
        alignas(16) float ls[4], hs[4];
        _mm_store_ps(ls, l);
        _mm_store_ps(hs, h);
        // Folds the four lane minima and maxima into the scalar seed before the tail continues
        // from i.
        for (int k = 0; k < 4; ++k) {
            lo = ls[k] < lo ? ls[k] : lo;
            hi = hs[k] > hi ? hs[k] : hi;
        }
        // Any set byte makes special non-zero, and the scalar tail can only add to it.
        special = static_cast<std::uint32_t>(_mm_movemask_epi8(s));
    }
#endif
    for (; i < n; ++i) {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
        special |= static_cast<std::uint32_t>((std::bit_cast<std::uint32_t>(v[i]) & 0x7F800000u) == 0x7F800000u);
    }
    // Finite only when no value, in the vector part or the tail, had the all-ones exponent.
    return {lo, hi, special == 0};
}

}  // namespace

bool ChannelHasPoints(std::int16_t block, std::int16_t channel) { return ChannelPoints(block, channel).Loaded(); }

std::int64_t ReadChannelValues(std::int16_t block, std::int16_t channel, std::span<float> out, CalcColumns* columns) {
    // out.size() - 1 points are wanted, because out[0] is not written. Codes come from the kept
    // columns for this block and channel when the caller passes them.
    const ChannelValueReader reader(block, channel, static_cast<std::int64_t>(out.size()) - 1,
                             columns ? columns->Codes(block, channel) : nullptr);
    return ReadInParallel<1>({&reader}, {out})[0];
}

std::pair<std::int64_t, std::int64_t> ReadChannelValues(std::int16_t block, std::int16_t first, std::span<float> firstOut,
                                                        std::int16_t second, std::span<float> secondOut,
                                                        CalcColumns* columns) {
    // Both readers go into one parallel pass, so each page task reads the same stretch of frames
    // for both channels.
    const ChannelValueReader a(block, first, static_cast<std::int64_t>(firstOut.size()) - 1,
                        columns ? columns->Codes(block, first) : nullptr);
    const ChannelValueReader b(block, second, static_cast<std::int64_t>(secondOut.size()) - 1,
                        columns ? columns->Codes(block, second) : nullptr);
    const auto done = ReadInParallel<2>({&a, &b}, {firstOut, secondOut});
    return {done[0], done[1]};
}

CodeSummary SummariseCodes(std::int16_t block, std::int16_t channel) {
    const ChannelPoints points(block, channel);
    CodeSummary summary;
    // A channel with no samples gives an all-zero summary.
    if (points.Samples() < 1) return summary;
    points.Range(1, points.Samples(), summary.Min, summary.Max);
    std::vector<std::int32_t> codes(Chunk);
    std::int32_t done = 0;
    while (done < points.Samples()) {
        // Reads at most one chunk into the reused buffer; positions are 1-based.
        const std::int32_t read = points.Read(done + 1, std::min(Chunk, points.Samples() - done), codes.data());
        // A failed or empty read ends the loop, so Count can fall short of Samples.
        if (read <= 0) break;
        // Each chunk is summed exactly in 64-bit integers and then added to the double total, so
        // rounding enters once per chunk.
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < read; ++i) sum += codes[i];
        summary.Sum += static_cast<double>(sum);
        done += read;
    }
    // Count is the number of codes actually summed, not the sample count.
    summary.Count = done;
    return summary;
}

void WriteCalculatedPoints(CalculatedPoints& points, std::span<const float> values, float scale, float offset) {
    // n is the smaller of the sample count and the values past index 0. For example, 1000 samples
    // and 801 values give 800 codes.
    const auto n = static_cast<std::int32_t>(
        std::min<std::int64_t>(points.Samples(), static_cast<std::int64_t>(values.size()) - 1));
    const std::span<std::int32_t> codes = points.Values();
    RunParallelTasks(Chunks(n), [&](std::int32_t t) {
        const std::int32_t first = t * Chunk + 1;
        // Values are 1-based but codes are 0-based, hence first - 1. The last task takes only the
        // remaining n - first + 1 values.
        Quantise(values.data() + first, std::min(Chunk, n - first + 1), offset, scale, codes.data() + first - 1);
    });
    points.SetScale(scale, offset);
}

bool WriteCalculatedPages(CalculatedPoints& points, std::int16_t block, std::int16_t channel,
                          std::span<const float> values, float scale, float offset) {
    // Refuses a block missing from either the block records or the caches, leaving points
    // untouched.
    if (block < 0 || block >= static_cast<int>(Document.Blocks.size()) || block >= static_cast<int>(Document.Caches.size()))
        return false;
    const BlockRec& rec = Document.Blocks[block];
    const int column = Document.Caches[block].Channels[channel].Column;
    std::vector<std::int64_t> starts(rec.Pages.size() + 1, 0);
    // starts[p] is the 0-based index of page p's first point, with negative counts taken as 0. For
    // example, counts 3 and 5 give starts 0, 3 and 8.
    for (std::size_t p = 0; p < rec.Pages.size(); ++p) starts[p + 1] = starts[p] + std::max(rec.Pages[p].Count, 0);
    // Refuses, with points untouched, when the pages do not add up to the sample count or values
    // is too short for them.
    if (starts.back() != points.Samples() || starts.back() > static_cast<std::int64_t>(values.size()) - 1) return false;
    std::vector<PageCache> pages(rec.Pages.size());
    // Each page is quantised and made in one go while its codes are in the cache.
    RunParallelTasks(static_cast<std::int32_t>(pages.size()), [&](std::int32_t p) {
        const auto at = static_cast<std::size_t>(p);
        const std::int32_t count = std::max(rec.Pages[at].Count, 0);
        // Each worker thread keeps one code buffer across pages and calls; it grows to the largest
        // page seen and never shrinks.
        thread_local std::vector<std::int32_t> codes;
        codes.resize(std::max<std::size_t>(codes.size(), static_cast<std::size_t>(count)));
        // The +1 skips the unused element 0 of values.
        Quantise(values.data() + 1 + starts[at], count, offset, scale, codes.data());
        pages[at] = MakeCalculatedPage(rec.Pages[at], column, codes.data(), count);
    });
    // The pages replace the point data only when every page task is done, and the scale comes
    // after them.
    points.SetPages(std::move(pages));
    points.SetScale(scale, offset);
    return true;
}

ValueExtremes FindValueExtremes(std::span<const float> values) {
    const auto n = static_cast<std::int64_t>(values.size());
    // An empty span gives no parts and returns the default extremes: 0, 0 and finite.
    std::vector<ValueExtremes> parts(static_cast<std::size_t>(Chunks(n)));
    RunParallelTasks(Chunks(n), [&](std::int32_t t) {
        const std::int64_t first = static_cast<std::int64_t>(t) * Chunk;
        parts[static_cast<std::size_t>(t)] =
            Extremes(values.data() + first, static_cast<std::int32_t>(std::min<std::int64_t>(Chunk, n - first)));
    });
    ValueExtremes all;
    if (parts.empty()) return all;
    // Seeded from the first part. Folding that part again in the loop changes nothing.
    all = parts.front();
    for (const ValueExtremes& part : parts) {
        all.Min = std::min(all.Min, part.Min);
        all.Max = std::max(all.Max, part.Max);
        all.Finite = all.Finite && part.Finite;
    }
    return all;
}
