// The detector against a plain pixel-by-pixel evaluation, over sizes and parameters that
// reach the wrap-around, the borders of the fast paths and the thread split.
#include "CannyReference.h"
#include "CannyTestUtil.h"
#include "detect/CCanny.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

struct Params {
    float sigma;
    int low, high;
};

void ExpectSameAsReference(const Rows& p, const Params& k, int threads, bool vector = true)
{
    const CannyReferenceResult ref = CannyReference(p, k.sigma, k.low, k.high);
    CCanny c;
    c.m_fSigma = k.sigma;
    c.m_nLow = k.low;
    c.m_nHigh = k.high;
    c.m_nThreads = threads;
    c.m_bVector = vector;
    CPixelMatrix m;
    ToMatrix(p, m);
    ASSERT_TRUE(c.Detect(m));
    const int R = static_cast<int>(p.size());
    const int C = R ? static_cast<int>(p[0].size()) : 0;
    const auto where = testing::Message() << R << "x" << C << " sigma " << k.sigma << " low " << k.low
                                          << " high " << k.high << " threads " << threads << (vector ? "" : " plain");
    EXPECT_EQ(FromMatrix(c.m_magnitude), ref.magnitude) << where;
    EXPECT_EQ(FromMatrix(c.m_direction), ref.direction) << where;
    EXPECT_EQ(FromMatrix(m), ref.edges) << where;
}

} // namespace

TEST(CannyReference, SmallAndOddSizes)
{
    const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {2, 9}, {9, 2}, {3, 3}, {3, 8},
                            {5, 17}, {17, 5}, {13, 31}, {33, 29}, {1, 100}, {100, 1}, {4, 41}, {19, 203}};
    // 0.15 gives the largest centre tap beside a small one, 4.5 five small taps: the widest
    // and the narrowest spread of tap sizes the exact smoothing has to hold.
    const Params params[] = {{1.0f, 5, 3}, {2.0f, 5, 3}, {0.6f, 5, 3},  {1.3f, 10, 40},
                             {3.1f, 5, 3}, {0.0f, 5, 3}, {0.15f, 5, 3}, {4.5f, 5, 3}};
    unsigned seed = 1;
    for (const auto& s : sizes)
        for (const Params& k : params) {
            const Rows p = ShapesPicture(s[0], s[1], seed++);
            ExpectSameAsReference(p, k, 1);
            ExpectSameAsReference(p, k, 1, false);
        }
}

TEST(CannyReference, ThreadCountsGiveTheSameBytes)
{
    const int sizes[][2] = {{67, 53}, {130, 77}, {48, 129}};
    const Params params[] = {{1.0f, 5, 3}, {2.0f, 5, 3}, {1.0f, 20, 60}, {0.8f, 0, 0}};
    unsigned seed = 7;
    for (const auto& s : sizes)
        for (const Params& k : params) {
            const Rows p = ShapesPicture(s[0], s[1], seed++);
            for (int threads : {1, 2, 3, 8})
                ExpectSameAsReference(p, k, threads);
        }
}

TEST(CannyReference, NoiseAndExtremeValues)
{
    // Hard black/white noise gives every gradient direction and many ties.
    Rows p(41, std::vector<std::uint8_t>(45));
    unsigned s = 99;
    for (auto& row : p)
        for (auto& v : row) {
            s = s * 1103515245u + 12345u;
            v = (s >> 16) & 1 ? 255 : 0;
        }
    for (const Params& k : {Params{1.0f, 5, 3}, Params{1.7f, 5, 3}, Params{1.0f, 200, 250}})
        for (int threads : {1, 4}) {
            ExpectSameAsReference(p, k, threads);
            ExpectSameAsReference(p, k, threads, false);
        }
}

TEST(CannyReference, PlanesGiveTiesBetweenNeighbours)
{
    // On a plane every gradient inside is the same, so a pixel equals the interpolation of its
    // neighbours exactly; faint wobble and steps put near-ties beside the exact ones.
    const int slopes[][2] = {{1, 0}, {0, 3}, {2, 2}, {3, -1}, {1, 5}, {-7, 2}};
    for (const auto& sl : slopes) {
        Rows p(37, std::vector<std::uint8_t>(97));
        for (int i = 0; i < 37; ++i)
            for (int j = 0; j < 97; ++j) {
                int v = 120 + (sl[0] * i + sl[1] * j) / 2 + ((i * 7 + j * 3) % 29 == 0 ? 1 : 0);
                if (j > 60)
                    v += 40;
                p[i][j] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        for (const Params& k : {Params{1.0f, 5, 3}, Params{0.7f, 5, 3}, Params{1.0f, 10, 40}})
            for (int threads : {1, 3}) {
                ExpectSameAsReference(p, k, threads);
                ExpectSameAsReference(p, k, threads, false);
            }
    }
}

// Runs of different views overlap: one holds the band threads, the others start their own,
// and no run may see another's rows, masks or border width.
TEST(CannyReference, OverlappingRunsGiveTheirOwnResults)
{
    const Params params[] = {{1.0f, 5, 3}, {2.0f, 5, 3}, {0.6f, 20, 60}, {3.1f, 5, 3}};
    const int sizes[][2] = {{96, 71}, {130, 77}, {64, 129}, {111, 100}};
    constexpr int RUNS = 4;
    std::vector<Rows> pictures;
    std::vector<Rows> expected;
    for (int r = 0; r < RUNS; ++r) {
        pictures.push_back(ShapesPicture(sizes[r][0], sizes[r][1], 40u + unsigned(r)));
        expected.push_back(CannyReference(pictures[r], params[r].sigma, params[r].low, params[r].high).edges);
    }
    std::vector<int> wrong(RUNS, 0);
    std::vector<std::thread> runs;
    for (int r = 0; r < RUNS; ++r)
        runs.emplace_back([&, r] {
            for (int round = 0; round < 12; ++round) {
                CCanny c;
                c.m_fSigma = params[r].sigma;
                c.m_nLow = params[r].low;
                c.m_nHigh = params[r].high;
                c.m_nThreads = 3;
                CPixelMatrix m;
                ToMatrix(pictures[r], m);
                if (!c.Detect(m) || FromMatrix(m) != expected[r])
                    ++wrong[r];
            }
        });
    for (std::thread& t : runs)
        t.join();
    for (int r = 0; r < RUNS; ++r)
        EXPECT_EQ(wrong[r], 0) << "run " << r;
}
