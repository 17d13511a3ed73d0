// The program's transform against a plain call of the library it runs on,
// same size, same input copied in before each transform (goal: ratio <= 1.2).
#include "mFFT.h"

#include <fftw3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::vector<float> Input(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> v(n);
    for (float& x : v) x = uniform(generator);
    return v;
}

void BM_FourierTransform(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::vector<float> re = Input(n, 1), im = Input(n, 2);
    FFTReal.resize(n);
    FFTImag.resize(n);
    FourierTransform(n, false);  // the plan is made once per size
    for (auto _ : state) {
        std::copy(re.begin(), re.end(), FFTReal.begin());
        std::copy(im.begin(), im.end(), FFTImag.begin());
        FourierTransform(n, false);
        benchmark::DoNotOptimize(FFTReal.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The baseline: the library's own interleaved in-place transform with the
// same planning, fed from the same two arrays.
void BM_PlainFFTW(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::vector<float> re = Input(n, 1), im = Input(n, 2);
    fftwf_complex* buffer = fftwf_alloc_complex(n);
    fftwf_plan plan = fftwf_plan_dft_1d(n, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
    for (auto _ : state) {
        for (std::int32_t i = 0; i < n; ++i) {
            buffer[i][0] = re[i];
            buffer[i][1] = im[i];
        }
        fftwf_execute(plan);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftwf_destroy_plan(plan);
    fftwf_free(buffer);
}

}  // namespace

BENCHMARK(BM_FourierTransform)->Arg(1 << 15)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFFTW)->Arg(1 << 15)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
