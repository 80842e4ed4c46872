// Edge maps worked out by hand from the detector's arithmetic (see the notes on each case).
#include "CannyTestUtil.h"
#include "detect/CCanny.h"

#include <gtest/gtest.h>

namespace {

Rows RunCanny(const Rows& p, float sigma, int low, int high, CCanny* keep = nullptr)
{
    CCanny local;
    CCanny& c = keep ? *keep : local;
    c.m_fSigma = sigma;
    c.m_nLow = low;
    c.m_nHigh = high;
    CPixelMatrix m;
    ToMatrix(p, m);
    EXPECT_TRUE(c.Detect(m));
    return FromMatrix(m);
}

// Every row is 0 0 0 50 100 100 100 100 100 50 0 0: with sigma 1 the row derivative peaks at
// columns 3 (|Gx| 24.6 against 19.7 on both sides) and 9, and is exactly 0 at column 6 and,
// through the wrap-around, at column 0. Every other column is weaker than a neighbour.
Rows Ramps(bool transposed)
{
    const std::uint8_t f[12] = {0, 0, 0, 50, 100, 100, 100, 100, 100, 50, 0, 0};
    Rows p(12, std::vector<std::uint8_t>(12));
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            p[i][j] = transposed ? f[i] : f[j];
    return p;
}

std::vector<std::string> Expected(std::initializer_list<std::string> rows) { return rows; }

} // namespace

TEST(CannyEdgeMap, VerticalRampsGiveTwoColumnsOfEdges)
{
    // Explicit thresholds 100/200, and the default ones: the interior histogram has 20 pixels
    // at 255 and 80 at 0, target trunc(0.9 * 12) = 10, so hi = 255 and lo = trunc(127.5).
    const auto expected = Expected({
        "............",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        "...#.....#..",
        "............",
    });
    EXPECT_EQ(Drawn(RunCanny(Ramps(false), 1.0f, 100, 200)), expected);
    CCanny c;
    EXPECT_EQ(Drawn(RunCanny(Ramps(false), 1.0f, 5, 3, &c)), expected);
    // Brightness rising with j gives direction 0; falling gives trunc(40 * pi) = 125.
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 10; ++j) {
            const bool edge = j == 3 || j == 9;
            EXPECT_EQ(c.m_magnitude.m_pRows[i][j], edge ? 255 : 0) << i << "," << j;
            EXPECT_EQ(c.m_direction.m_pRows[i][j], j == 9 ? 125 : 0) << i << "," << j;
        }
}

TEST(CannyEdgeMap, HorizontalRampsShowTheWiderRightBand)
{
    // The same ramps down the columns: the edges lie along rows 3 and 9, and the white frame
    // takes columns 10 and 11 on the right but only column 0 on the left.
    const auto expected = Expected({
        "............",
        "............",
        "............",
        ".#########..",
        "............",
        "............",
        "............",
        "............",
        "............",
        ".#########..",
        "............",
        "............",
    });
    CCanny c;
    EXPECT_EQ(Drawn(RunCanny(Ramps(true), 1.0f, 5, 3, &c)), expected);
    // Rising with i: trunc(40 * pi / 2) = 62; falling: -62 kept as a signed byte.
    EXPECT_EQ(c.m_direction.m_pRows[3][5], 62);
    EXPECT_EQ(static_cast<std::int8_t>(c.m_direction.m_pRows[9][5]), -62);
    EXPECT_EQ(c.m_magnitude.m_pRows[4][5], 0);
}

TEST(CannyEdgeMap, ConstantPictureIsAllTracedInsideTheFrame)
{
    // No gradient anywhere: the 20 interior magnitudes are 0, target trunc(6.3) = 6, so
    // hi = lo = 0 and every pixel is traced.
    const Rows p(6, std::vector<std::uint8_t>(7, 90));
    EXPECT_EQ(Drawn(RunCanny(p, 1.0f, 5, 3)), Expected({
                                            ".......",
                                            ".####..",
                                            ".####..",
                                            ".####..",
                                            ".####..",
                                            ".......",
                                        }));
}

TEST(CannyEdgeMap, FrameWidthFollowsTheMask)
{
    // Thresholds 0/0 trace every pixel, so only the white frame is left.
    struct Case {
        float sigma;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1.0f, {"..........", ".#######..", ".#######..", ".#######..", ".#######..", ".#######..", ".........."}},
        {2.0f, {"..........", "..........", "..#####...", "..#####...", "..#####...", "..........", ".........."}},
        {0.0f, {"#########.", "#########.", "#########.", "#########.", "#########.", "#########.", "#########."}},
        {6.0f, {"#########.", "#########.", "#########.", "#########.", "#########.", "#########.", "#########."}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Drawn(RunCanny(ShapesPicture(7, 10), k.sigma, 0, 0)), k.expected) << "sigma " << k.sigma;
}

TEST(CannyEdgeMap, SigmaZeroWithDefaultsIsBlackButTheLastColumn)
{
    // No taps: every magnitude is 0, the estimate gives hi = lo = 0.
    const Rows out = RunCanny(ShapesPicture(9, 13), 0.0f, 5, 3);
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 13; ++j)
            ASSERT_EQ(out[i][j], j == 12 ? 255 : 0) << i << "," << j;
}

TEST(CannyEdgeMap, HighThresholdAbove255StartsNoTrace)
{
    for (float sigma : {1.0f, 2.0f, 0.0f}) {
        const Rows out = RunCanny(ShapesPicture(20, 23), sigma, 10, 300);
        EXPECT_EQ(out, Rows(20, std::vector<std::uint8_t>(23, 255))) << sigma;
    }
}

TEST(CannyEdgeMap, TinyPictures)
{
    // At sigma 1 a picture with at most 2 rows or columns is all frame. At sigma 0 only the
    // last column is framed; the estimate's target is trunc(0.9 * max(R, C)).
    struct Case {
        int rows, cols;
        float sigma;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, 1, 1.0f, {"."}},
        {1, 6, 1.0f, {"......"}},
        {6, 1, 1.0f, {".", ".", ".", ".", ".", "."}},
        {2, 2, 1.0f, {"..", ".."}},
        {2, 9, 1.0f, {".........", "........."}},
        {9, 2, 2.0f, {"..", "..", "..", "..", "..", "..", "..", "..", ".."}},
        {4, 4, 2.0f, {"....", "....", "....", "...."}},
        {1, 1, 0.0f, {"."}},       // target 0 is met at once: hi 255, nothing starts
        {1, 4, 0.0f, {"###."}},    // target 3: hi = lo = 0
        {3, 1, 0.0f, {".", ".", "."}},
        {2, 3, 0.0f, {"##.", "##."}},
    };
    for (const Case& k : cases) {
        CPixelMatrix m(k.rows, k.cols);
        m.Fill(77);
        if (k.rows > 1 && k.cols > 1)
            m.m_pRows[0][0] = 200;
        CCanny c;
        c.m_fSigma = k.sigma;
        ASSERT_TRUE(c.Detect(m)) << k.rows << "x" << k.cols;
        EXPECT_EQ(Drawn(FromMatrix(m)), k.expected) << k.rows << "x" << k.cols << " sigma " << k.sigma;
        EXPECT_EQ(c.m_nRows, k.rows);
        EXPECT_EQ(c.m_nCols, k.cols);
    }
}

TEST(CannyEdgeMap, EmptyPicturesFinish)
{
    for (int cols : {0, 5}) {
        CPixelMatrix m;
        ASSERT_TRUE(m.Create(0, cols));
        CCanny c;
        EXPECT_TRUE(c.Detect(m));
        EXPECT_EQ(m.m_nRows, 0);
    }
    CPixelMatrix m;
    ASSERT_TRUE(m.Create(4, 0));
    CCanny c;
    EXPECT_TRUE(c.Detect(m));
}

TEST(CannyEdgeMap, SameRunTwiceGivesTheSameResult)
{
    const Rows p = ShapesPicture(40, 37);
    CCanny c;
    const Rows first = RunCanny(p, 1.0f, 5, 3, &c);
    const Rows again = RunCanny(p, 1.0f, 5, 3, &c);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, RunCanny(p, 1.0f, 5, 3));
    EXPECT_NE(first, Rows(40, std::vector<std::uint8_t>(37, 255)));
}
