// Cost per picture pixel of the Shen-Castan detector, beside Canny on the same pictures, at
// several sizes and thread counts. Read the ns/pixel counters: flat across sizes means linear.
#include "detect/CCanny.h"
#include "detect/CShen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace {

// Discs and rectangles on a shaded background with mild noise: real edges, smooth areas and
// texture, the same bytes on every run.
void Draw(CPixelMatrix& m, int n)
{
    std::uint32_t seed = 0x9e3779b9u;
    for (int i = 0; i < n; ++i) {
        BYTE* row = m.m_pRows[i];
        for (int j = 0; j < n; ++j) {
            seed = seed * 1664525u + 1013904223u;
            const double x = double(j) / n, y = double(i) / n;
            double v = 90 + 60 * x + 30 * std::sin(7 * y);
            const double cx = std::fmod(x * 6, 1.0) - 0.5, cy = std::fmod(y * 6, 1.0) - 0.5;
            if (cx * cx + cy * cy < 0.09)
                v += 70;
            if (std::fabs(std::fmod(x * 4 + y, 1.0) - 0.5) < 0.08)
                v -= 60;
            v += double(seed >> 28) - 8;
            row[j] = BYTE(std::clamp(int(v), 0, 255));
        }
    }
}

const CPixelMatrix& Source(int n)
{
    static std::map<int, std::unique_ptr<CPixelMatrix>> cache;
    auto& slot = cache[n];
    if (!slot) {
        slot = std::make_unique<CPixelMatrix>(n, n);
        Draw(*slot, n);
    }
    return *slot;
}

template <class Detector>
void Run(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int threads = int(state.range(1));
    const CPixelMatrix& src = Source(n);
    CPixelMatrix work(n, n);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i)
            std::copy(src.m_pRows[i], src.m_pRows[i] + n, work.m_pRows[i]);
        Detector detector;
        detector.m_nThreads = threads;
        state.ResumeTiming();
        benchmark::DoNotOptimize(detector.Detect(work));
    }
    state.counters["ns/pixel"] = benchmark::Counter(double(n) * n * state.iterations() * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int threads : {1, 2})
        for (int n : {512, 2048, 4096})
            b->Args({n, threads});
    b->ArgNames({"size", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK_TEMPLATE(Run, CShen)->Apply(Sizes)->Name("CShen::Detect");
BENCHMARK_TEMPLATE(Run, CCanny)->Apply(Sizes)->Name("CCanny::Detect");

BENCHMARK_MAIN();
