// Time per pixel of the Canny detector at growing picture sizes, beside OpenCV's Canny on
// the same pictures when OpenCV is at hand.
#include "detect/CCanny.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifdef ZOLV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Discs, bars and a ramp with noise: real edges in every direction, same every run. With
// noise 3 the outlines are clean; with noise 25 weak edges and texture are everywhere, as in a
// photograph.
const std::vector<unsigned char>& Picture(int size, int noise)
{
    static std::map<std::pair<int, int>, std::vector<unsigned char>> cache;
    auto& p = cache[{size, noise}];
    if (!p.empty())
        return p;
    p.resize(static_cast<size_t>(size) * size);
    unsigned s = 12345;
    const int cell = size / 8;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            s = s * 1664525u + 1013904223u;
            int v = 60 + (i + j) * 50 / (2 * size);
            const int ci = i % cell - cell / 2, cj = j % cell - cell / 2;
            const int r = cell * 3 / 10 + ((i / cell + j / cell) % 3) * cell / 20;
            if (ci * ci + cj * cj < r * r)
                v += 110;
            else if ((i / cell + j / cell) % 2 && std::abs(ci) < cell / 10)
                v -= 40;
            v += static_cast<int>((s >> 24) % (2 * noise + 1)) - noise;
            p[static_cast<size_t>(i) * size + j] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    return p;
}

// Pixels per second; the summary at the end turns it into nanoseconds per pixel.
void SetPixels(benchmark::State& state, int size)
{
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(size) * size,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CCanny(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const auto& p = Picture(size, static_cast<int>(state.range(2)));
    CPixelMatrix m(size, size);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < size; ++i)
            std::memcpy(m.m_pRows[i], &p[static_cast<size_t>(i) * size], static_cast<size_t>(size));
        CCanny c;
        c.m_nThreads = static_cast<int>(state.range(1));
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.Detect(m));
    }
    SetPixels(state, size);
}

#ifdef ZOLV_HAVE_OPENCV
void BM_cvCanny(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const auto& p = Picture(size, static_cast<int>(state.range(2)));
    cv::setNumThreads(static_cast<int>(state.range(1)));
    cv::Mat src(size, size, CV_8UC1, const_cast<unsigned char*>(p.data()));
    cv::Mat dst;
    for (auto _ : state)
        cv::Canny(src, dst, 40, 120, 3, true);
    benchmark::DoNotOptimize(dst.data);
    SetPixels(state, size);
}
#endif

// Each picture is timed with both detectors one right after the other, so that the ratio is
// taken under the same load.
void Register()
{
    for (int noise : {3, 25})
        for (int threads : {1, 2})
            for (int size : {512, 2048, 4096}) {
                std::vector<std::pair<const char*, void (*)(benchmark::State&)>> runs = {{"BM_CCanny", BM_CCanny}};
#ifdef ZOLV_HAVE_OPENCV
                runs.push_back({"BM_cvCanny", BM_cvCanny});
#endif
                for (const auto& [name, fn] : runs)
                    benchmark::RegisterBenchmark(name, fn)
                        ->Args({size, threads, noise})
                        ->ArgNames({"size", "threads", "noise"})
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
            }
}

// Keeps the time per pixel of every run, to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            const auto it = r.counters.find("pixels");
            if (it != r.counters.end() && it->second.value > 0)
                m_perPixel[r.benchmark_name()] = 1e9 / it->second.value;
        }
    }
    void Ratios() const
    {
        std::printf("\nNanoseconds per pixel:\n");
        for (const auto& [name, ns] : m_perPixel)
            std::printf("  %-48s %6.2f\n", name.c_str(), ns);
        for (const auto& [name, ns] : m_perPixel) {
            if (name.rfind("BM_CCanny/", 0) != 0)
                continue;
            const std::string args = name.substr(std::strlen("BM_CCanny"));
            const auto cv = m_perPixel.find("BM_cvCanny" + args);
            if (cv != m_perPixel.end())
                std::printf("CCanny / cv::Canny %-36s %.2f ns / %.2f ns = %.2f\n", args.c_str(), ns, cv->second,
                            ns / cv->second);
        }
    }

private:
    std::map<std::string, double> m_perPixel;
};

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Ratios();
    benchmark::Shutdown();
    return 0;
}
