#include "ShenReference.h"
#include "detect/CShen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <pthread.h>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using shenref::Bytes;

Bytes Picture(int rows, int cols, const std::function<int(int, int)>& f)
{
    Bytes p(rows, std::vector<std::uint8_t>(cols));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            p[i][j] = static_cast<std::uint8_t>(std::clamp(f(i, j), 0, 255));
    return p;
}

// Smooth shading: here a slip of single precision changes pixels, where flat areas hide it.
Bytes Smooth(int rows, int cols)
{
    return Picture(rows, cols, [](int i, int j) {
        return int(128 + 90 * std::sin(i * 0.37) * std::cos(j * 0.23) + 0.8 * (i - j));
    });
}

Bytes Blocks(int rows, int cols)
{
    return Picture(rows, cols, [=](int i, int j) {
        const bool square = i >= rows / 4 && i < 3 * rows / 4 && j >= cols / 3 && j < 5 * cols / 6;
        const bool disc = (i - 3) * (i - 3) + (j - 4) * (j - 4) < 12;
        return square ? 200 : disc ? 40 : 110;
    });
}

// Wide black areas: far from the light the smoothed values shrink to the tiniest floats, which
// no shortcut on the window sums may round differently from the plain loop.
Bytes BlackAndWhite(int rows, int cols)
{
    return Picture(rows, cols, [=](int i, int j) {
        const bool dot = (i - rows / 3) * (i - rows / 3) + (j - cols / 2) * (j - cols / 2) < 20;
        const bool bar = j > cols - 4 && i > rows / 2;
        return dot || bar ? 255 : 0;
    });
}

Bytes Noise(int rows, int cols)
{
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(rows * 131 + cols);
    return Picture(rows, cols, [&](int, int) {
        seed = seed * 1664525u + 1013904223u;
        return int(seed >> 24);
    });
}

struct Outcome {
    bool result;
    Bytes picture;
};

Outcome RunShen(const Bytes& pic, const shenref::Params& p, int threads = 1)
{
    const int rows = int(pic.size()), cols = rows ? int(pic[0].size()) : 0;
    CPixelMatrix m(rows, cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            m.m_pRows[i][j] = pic[i][j];
    CShen shen;
    shen.m_dSmoothing = p.smoothing;
    shen.m_dRatio = p.ratio;
    shen.m_nWindow = p.window;
    shen.m_bHysteresis = p.hysteresis;
    shen.m_nThinning = p.thinning;
    shen.m_nThreads = threads;
    Outcome out{shen.Detect(m), Bytes(rows, std::vector<std::uint8_t>(cols))};
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            out.picture[i][j] = m.m_pRows[i][j];
    return out;
}

int Edges(const Bytes& map)
{
    int n = 0;
    for (const auto& row : map)
        for (std::uint8_t v : row)
            n += v == 0;
    return n;
}

// Pixels that differ; printing a count keeps failures readable.
int Differences(const Bytes& a, const Bytes& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return -1;
        for (std::size_t j = 0; j < a[i].size(); ++j)
            n += a[i][j] != b[i][j];
    }
    return n;
}

void ExpectWhiteFrame(const Bytes& map)
{
    for (const auto& row : map)
        EXPECT_EQ(row[0], 255);
    for (std::uint8_t v : map.back())
        EXPECT_EQ(v, 255);
}

shenref::Params With(std::function<void(shenref::Params&)> change)
{
    shenref::Params p;
    change(p);
    return p;
}

} // namespace

// The detector against the plain computation, pixel for pixel, on pictures of many shapes
// (smaller than the margin, odd, 1-pixel sides) and on every parameter that steers the run.
TEST(ShenDetect, MatchesThePlainComputation)
{
    struct Pic {
        const char* name;
        Bytes pixels;
    };
    const Pic pictures[] = {
        {"smooth 31x37", Smooth(31, 37)},
        {"smooth 5x3", Smooth(5, 3)},
        {"smooth 1x40", Smooth(1, 40)},
        {"smooth 26x1", Smooth(26, 1)},
        {"blocks 27x26", Blocks(27, 26)},
        {"blocks 44x45", Blocks(44, 45)},
        {"noise 13x29", Noise(13, 29)},
        {"noise 2x2", Noise(2, 2)},
        {"black and white 41x47", BlackAndWhite(41, 47)},
        {"black and white 9x7", BlackAndWhite(9, 7)},
        {"white spot in black 70x9", Picture(70, 9, [](int i, int j) { return i > 9 && i < 14 && j > 2 && j < 6 ? 250 : 0; })},
    };
    struct Par {
        const char* name;
        shenref::Params p;
    };
    const Par params[] = {
        {"defaults", {}},
        {"thinning 2", With([](auto& p) { p.thinning = 2; })},
        {"thinning 3, window 5", With([](auto& p) { p.thinning = 3; p.window = 5; })},
        {"no hysteresis", With([](auto& p) { p.hysteresis = 0; })},
        {"ratio 0.02", With([](auto& p) { p.ratio = 0.02; })},
        {"ratio 0.3, no hysteresis", With([](auto& p) { p.ratio = 0.3; p.hysteresis = 0; })},
        {"smoothing 0.6", With([](auto& p) { p.smoothing = 0.6; })},
        {"smoothing 0.9, window 3", With([](auto& p) { p.smoothing = 0.9; p.window = 3; })},
        {"window 1", With([](auto& p) { p.window = 1; })},
        {"window 13, thinning 2", With([](auto& p) { p.window = 13; p.thinning = 2; })},
        {"window 22, no hysteresis", With([](auto& p) { p.window = 22; p.hysteresis = 0; })},
        {"window 37", With([](auto& p) { p.window = 37; })},
        {"window 0", With([](auto& p) { p.window = 0; })},
        {"window 51", With([](auto& p) { p.window = 51; })},
        {"window 64, past the margin", With([](auto& p) { p.window = 64; })},
        {"window -3", With([](auto& p) { p.window = -3; })},
    };
    int nonTrivial = 0;
    for (const Pic& pic : pictures)
        for (const Par& par : params) {
            SCOPED_TRACE(std::string(pic.name) + ", " + par.name);
            const Bytes expected = shenref::Detect(pic.pixels, par.p);
            for (int threads : {1, 3}) {
                const Outcome got = RunShen(pic.pixels, par.p, threads);
                EXPECT_TRUE(got.result);
                EXPECT_EQ(Differences(got.picture, expected), 0) << threads << " threads";
            }
            ExpectWhiteFrame(expected);
            nonTrivial += Edges(expected) > 0;
        }
    // The comparison means something only if most runs find edges.
    EXPECT_GT(nonTrivial, 50);
}

// The plain computation recurses as deep as its walks go: on larger pictures it gets a thread
// with a stack to match. A system thread rather than a QThread, so that the thread sanitizer
// sees its start and its end (the system's Qt is not instrumented).
Bytes ReferenceOnBigStack(const Bytes& pic, const shenref::Params& p)
{
    struct Job {
        const Bytes& pic;
        const shenref::Params& p;
        Bytes out;
    } job{pic, p, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{512} << 20);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            auto* j = static_cast<Job*>(arg);
            j->out = shenref::Detect(j->pic, j->p);
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (started != 0) {
        ADD_FAILURE() << "no thread for the plain computation: " << started;
        return {};
    }
    pthread_join(thread, nullptr);
    return job.out;
}

// Larger pictures with every speed-up at work, against the plain computation and across thread
// counts.
TEST(ShenDetect, ThreadsNeverChangeTheResult)
{
    const Bytes pictures[] = {Smooth(301, 257), Blocks(160, 333), Noise(97, 211), BlackAndWhite(130, 181)};
    for (const Bytes& pic : pictures) {
        for (const shenref::Params& p : {shenref::Params{}, With([](auto& q) { q.thinning = 2; q.window = 9; }),
                                         With([](auto& q) { q.ratio = 0.1; })}) {
            const Outcome one = RunShen(pic, p, 1);
            ASSERT_TRUE(one.result);
            EXPECT_GT(Edges(one.picture), 0);
            EXPECT_EQ(Differences(one.picture, ReferenceOnBigStack(pic, p)), 0);
            for (int threads : {2, 5, 0})
                EXPECT_EQ(Differences(RunShen(pic, p, threads).picture, one.picture), 0) << threads;
        }
    }
}

// Runs of different views overlap, each on its own thread, while the slices of a step share
// one pool of helpers: a run that finds the pool busy must still give its own result.
TEST(ShenDetect, OverlappingRunsGiveTheirOwnResults)
{
    struct Job {
        Bytes pic;
        shenref::Params p;
        Bytes alone;
    };
    std::vector<Job> jobs = {
        {Smooth(150, 170), {}, {}},
        {Blocks(160, 190), With([](auto& p) { p.thinning = 2; }), {}},
        {Noise(170, 210), With([](auto& p) { p.window = 60; }), {}},
        {BlackAndWhite(180, 230), With([](auto& p) { p.ratio = 0.1; p.hysteresis = 0; }), {}},
    };
    for (Job& job : jobs) {
        const Outcome out = RunShen(job.pic, job.p, 4);
        ASSERT_TRUE(out.result);
        ASSERT_GT(Edges(out.picture), 0);
        job.alone = out.picture;
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<Outcome> together(jobs.size());
        std::vector<std::thread> runs;
        for (std::size_t k = 0; k < jobs.size(); ++k)
            runs.emplace_back([&, k] { together[k] = RunShen(jobs[k].pic, jobs[k].p, 4); });
        for (std::thread& t : runs)
            t.join();
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            EXPECT_TRUE(together[k].result) << k;
            EXPECT_EQ(Differences(together[k].picture, jobs[k].alone), 0) << k;
        }
    }
}

TEST(ShenDetect, OnePixelPictureIsOneWhitePixel)
{
    for (int v : {0, 77, 255}) {
        const Outcome out = RunShen(Bytes{{std::uint8_t(v)}}, {});
        EXPECT_TRUE(out.result);
        EXPECT_EQ(out.picture, (Bytes{{255}}));
    }
}

TEST(ShenDetect, SmoothingOfOneOrAFlatBlackPictureGiveAllWhite)
{
    const Bytes white = Picture(30, 35, [](int, int) { return 255; });
    EXPECT_EQ(Differences(RunShen(Blocks(30, 35), With([](auto& p) { p.smoothing = 1.0; })).picture, white), 0);
    EXPECT_EQ(Differences(RunShen(Picture(30, 35, [](int, int) { return 0; }), {}).picture, white), 0);
}

TEST(ShenDetect, StoredThresholdsHaveNoEffectButRatioAndHysteresisDo)
{
    const Bytes pic = Smooth(40, 41);
    const Bytes base = RunShen(pic, {}).picture;
    ASSERT_GT(Edges(base), 0);

    CPixelMatrix m(40, 41);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 41; ++j)
            m.m_pRows[i][j] = pic[i][j];
    CShen shen;
    shen.m_nThreads = 1;
    shen.m_dLow = 200.0;
    shen.m_dHigh = -5.0;
    ASSERT_TRUE(shen.Detect(m));
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 41; ++j)
            ASSERT_EQ(m.m_pRows[i][j], base[i][j]) << i << "," << j;

    const Bytes fewer = RunShen(pic, With([](auto& p) { p.ratio = 0.02; })).picture;
    EXPECT_GT(Differences(fewer, base), 0);
    // With a positive high threshold the low one lies below it and lets weak pixels join.
    const Bytes single = RunShen(pic, With([](auto& p) { p.ratio = 0.02; p.hysteresis = 0; })).picture;
    EXPECT_GT(Differences(single, fewer), 0);
    EXPECT_LT(Edges(single), Edges(fewer));
}

TEST(ShenDetect, ThinningTwoRemovesPixelsWhereOneAndZeroDoNot)
{
    const Bytes pic = Blocks(44, 45);
    const Bytes one = RunShen(pic, {}).picture;
    EXPECT_EQ(Differences(RunShen(pic, With([](auto& p) { p.thinning = 0; })).picture, one), 0);
    EXPECT_EQ(Differences(RunShen(pic, With([](auto& p) { p.thinning = -4; })).picture, one), 0);
    const Bytes two = RunShen(pic, With([](auto& p) { p.thinning = 2; })).picture;
    EXPECT_LT(Edges(two), Edges(one));
    // Thinning only ever erases: every edge of the thinned map is an edge without thinning.
    for (std::size_t i = 0; i < pic.size(); ++i)
        for (std::size_t j = 0; j < pic[i].size(); ++j)
            if (two[i][j] == 0) {
                EXPECT_EQ(one[i][j], 0) << i << "," << j;
            }
}

TEST(ShenDetect, SmallPicturesAreRepeatedIntoTheMargin)
{
    const Bytes pic = Noise(5, 3);
    CPixelMatrix m(5, 3);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            m.m_pRows[i][j] = pic[i][j];
    CShen shen;
    ASSERT_TRUE(shen.Detect(m));
    EXPECT_EQ(shen.m_nRows, 59);
    EXPECT_EQ(shen.m_nCols, 57);
    ASSERT_EQ(shen.m_input.m_nRows, 59);
    ASSERT_EQ(shen.m_input.m_nWidth, 57);
    ASSERT_EQ(shen.m_edges.m_nRows, 59);
    // -27 wraps to row 3 of 5 and column 0 of 3; 27 is the picture's own first pixel.
    EXPECT_EQ(shen.m_input.m_pRows[0][0], pic[3][0]);
    EXPECT_EQ(shen.m_input.m_pRows[27][27], pic[0][0]);
    EXPECT_EQ(shen.m_input.m_pRows[1][2], pic[4][2]);
    EXPECT_EQ(shen.m_input.m_pRows[58][56], pic[(58 - 27) % 5][(56 - 27) % 3]);
    for (int i = 0; i < 59; ++i)
        for (int j = 0; j < 57; ++j)
            ASSERT_EQ(shen.m_input.m_pRows[i][j], pic[(i + 5 * 6 - 27) % 5][(j + 3 * 9 - 27) % 3]);
    EXPECT_EQ(shen.m_ppGradient, nullptr);
}

// Values that make the filter explode, not-a-number parameters and extreme windows, ratios and
// thinning factors: the run ends, reads nothing outside its images and keeps the white frame.
TEST(ShenDetect, ExtremeParametersStayDefined)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const shenref::Params cases[] = {
        With([](auto& p) { p.smoothing = 2.0; }),
        With([](auto& p) { p.smoothing = 1.05; }),
        With([](auto& p) { p.smoothing = 1e300; }),
        With([&](auto& p) { p.smoothing = nan; }),
        With([&](auto& p) { p.smoothing = inf; }),
        With([](auto& p) { p.smoothing = -1.0; }),
        With([](auto& p) { p.smoothing = -0.5; }),
        With([](auto& p) { p.window = std::numeric_limits<int>::max(); }),
        With([](auto& p) { p.window = std::numeric_limits<int>::min(); }),
        With([&](auto& p) { p.ratio = nan; }),
        With([](auto& p) { p.ratio = -3.0; }),
        With([](auto& p) { p.ratio = 1e300; }),
        With([](auto& p) { p.thinning = std::numeric_limits<int>::max(); }),
        With([](auto& p) { p.thinning = std::numeric_limits<int>::min(); }),
        With([](auto& p) { p.hysteresis = -7; }),
    };
    const Bytes pic = Blocks(20, 33);
    for (const shenref::Params& p : cases) {
        SCOPED_TRACE(p.smoothing);
        SCOPED_TRACE(p.window);
        SCOPED_TRACE(p.ratio);
        const Outcome out = RunShen(pic, p, 2);
        EXPECT_TRUE(out.result);
        ExpectWhiteFrame(out.picture);
    }
    // A window past every side is the whole image for every pixel, like the plain computation.
    const shenref::Params huge = With([](auto& p) { p.window = 1000; });
    EXPECT_EQ(Differences(RunShen(pic, With([](auto& p) { p.window = std::numeric_limits<int>::max(); })).picture,
                          shenref::Detect(pic, huge)),
              0);
    // The comparisons against not-a-number are all false: no candidate survives.
    EXPECT_EQ(Differences(RunShen(pic, With([&](auto& p) { p.smoothing = nan; })).picture,
                          Picture(20, 33, [](int, int) { return 255; })),
              0);
}

TEST(ShenDetect, EmptyPictureIsLeftAlone)
{
    CPixelMatrix empty;
    CShen shen;
    EXPECT_TRUE(shen.Detect(empty));
    EXPECT_EQ(empty.m_nRows, 0);
    CPixelMatrix noColumns(3, 0);
    EXPECT_TRUE(shen.Detect(noColumns));
}

// One dark serpentine stroke across a 4096 x 4096 picture: its outline is one connected path
// of millions of candidates, which a walk on the call stack could not follow.
TEST(ShenDetect, LongConnectedPathDoesNotOverflow)
{
    const int n = 4096;
    CPixelMatrix m(n, n);
    m.Fill(230);
    // Horizontal bars 4 pixels high every 8 rows, joined at alternate ends.
    for (int i = 16; i + 4 < n - 16; i += 8) {
        for (int k = 0; k < 4; ++k)
            std::fill(m.m_pRows[i + k] + 16, m.m_pRows[i + k] + n - 16, BYTE(20));
        const int side = (i / 8) % 2 ? n - 20 : 16;
        if (i + 12 < n - 16)
            for (int k = 4; k < 8; ++k)
                std::fill(m.m_pRows[i + k] + side, m.m_pRows[i + k] + side + 4, BYTE(20));
    }
    CShen shen;
    // Thinning makes the walk's order matter, so the walks are really taken.
    shen.m_nThinning = 2;
    ASSERT_TRUE(shen.Detect(m));
    // Every bar has its outline above and below it, thinned to about every other pixel.
    int rowsWithEdges = 0;
    for (int i = 0; i < n; ++i)
        rowsWithEdges += std::count(m.m_pRows[i], m.m_pRows[i] + n, BYTE(0)) > n / 4;
    EXPECT_GT(rowsWithEdges, 2 * (n - 32) / 8 - 4);
}

namespace {
std::atomic<int> g_allocationsLeft{-1};
bool CountedAllocation(std::size_t)
{
    return g_allocationsLeft.fetch_sub(1) > 0;
}
} // namespace

// Whichever working matrix or image cannot be had, the run stops with false, leaves the picture
// as it was and can be run again.
TEST(ShenDetect, OutOfMemoryAtAnyAllocationStopsTheRun)
{
    for (int window : {7, 60}) {
        SCOPED_TRACE(window);
        const Bytes pic = Blocks(12, 20);
        const Bytes expected = RunShen(pic, With([&](auto& p) { p.window = window; })).picture;
        bool finished = false;
        int failures = 0;
        for (int allowed = 0; !finished && allowed < 2000; ++allowed) {
            SCOPED_TRACE(allowed);
            CPixelMatrix m(12, 20);
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 20; ++j)
                    m.m_pRows[i][j] = pic[i][j];
            CShen shen;
            shen.m_nThreads = 2;
            shen.m_nWindow = window;
            g_allocationsLeft = allowed;
            const auto previous = CPixelMatrix::SetAllocHook(CountedAllocation);
            finished = shen.Detect(m);
            CPixelMatrix::SetAllocHook(previous);
            EXPECT_EQ(shen.m_ppGradient, nullptr);
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 20; ++j)
                    ASSERT_EQ(m.m_pRows[i][j], finished ? expected[i][j] : pic[i][j]) << i << "," << j;
            failures += !finished;
        }
        EXPECT_TRUE(finished);
        // At least the two byte matrices, each a row array and 66 rows, and the block and row
        // array of the bilevel and smoothed images were refused one allocation at a time.
        EXPECT_GE(failures, 2 * 67 + 4);
    }
}

// The same comparisons on the baseline vector path, which a processor with AVX2 never takes by
// itself: this test program runs them again in a child told to keep to it.
TEST(ShenDetect, BaselineVectorPathMatchesToo)
{
    if (qEnvironmentVariableIsSet("ZOLV_SHEN_BASE_VECTORS"))
        GTEST_SKIP() << "already on the baseline path";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZOLV_SHEN_BASE_VECTORS", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ShenDetect.MatchesThePlainComputation:ShenDetect.ThreadsNeverChangeTheResult:"
                 "ShenDetect.ExtremeParametersStayDefined"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 3 tests.")) << output.toStdString();
}
