/*
 * Checks the row storage of CPixelMatrix: an array of row pointers in m_pRows, with m_nRows and
 * m_nWidth describing it. Create replaces what the matrix held, Fill writes to the rows, and Free
 * or a failed Create returns it to the empty state that ExpectEmpty defines. AllocFailer makes a
 * chosen allocation fail to reach the error paths.
 */
#include "image/CPixelMatrix.h"
#include "support/AllocFailer.h"

#include <gtest/gtest.h>
#include <set>

namespace {
void ExpectEmpty(const CPixelMatrix& m)
{
    EXPECT_EQ(m.m_pRows, nullptr);
    EXPECT_EQ(m.m_nRows, 0);
    EXPECT_EQ(m.m_nWidth, 0);
}
} // namespace

TEST(PixelMatrix, StartsEmptyAndFreeOnEmptyIsHarmless)
{
    CPixelMatrix m;
    ExpectEmpty(m);
    m.Fill(7);
    m.Free();
    ExpectEmpty(m);
}

TEST(PixelMatrix, CreateGivesSeparateRowsThatFillReachesEntirely)
{
    CPixelMatrix m;
    ASSERT_TRUE(m.Create(5, 3));
    EXPECT_EQ(m.m_nRows, 5);
    EXPECT_EQ(m.m_nWidth, 3);
    // A set drops duplicates, so five entries mean that no two rows share a pointer.
    std::set<BYTE*> rows(m.m_pRows, m.m_pRows + 5);
    EXPECT_EQ(rows.size(), 5u);
    m.Fill(0xA5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.m_pRows[r][c], 0xA5) << r << "," << c;
}

TEST(PixelMatrix, ZeroRowsKeepsTheWidthUntilFreed)
{
    CPixelMatrix m;
    ASSERT_TRUE(m.Create(0, 4));
    // With no rows the row array still exists, so a null m_pRows marks an empty matrix and m_nRows
    // == 0 does not.
    EXPECT_NE(m.m_pRows, nullptr);
    EXPECT_EQ(m.m_nRows, 0);
    EXPECT_EQ(m.m_nWidth, 4);
    m.Fill(1);
    m.Free();
    ExpectEmpty(m);
}

TEST(PixelMatrix, CreateOnASizedMatrixReplacesIt)
{
    CPixelMatrix m(2, 2);
    m.Fill(9);
    ASSERT_TRUE(m.Create(3, 6));
    EXPECT_EQ(m.m_nRows, 3);
    EXPECT_EQ(m.m_nWidth, 6);
    m.Fill(4);
    EXPECT_EQ(m.m_pRows[2][5], 4);
}

TEST(PixelMatrix, InRangeIsExactlyInsideTheMatrix)
{
    CPixelMatrix m(3, 4);
    struct Case {
        int r, c;
        bool inside;
    };
    const Case cases[] = {{0, 0, true},  {2, 3, true},   {-1, 0, false}, {3, 0, false},
                          {0, 4, false}, {0, -1, false}, {1, 2, true}};
    for (const Case& k : cases)
        EXPECT_EQ(m.InRange(k.r, k.c), k.inside) << k.r << "," << k.c;
    CPixelMatrix empty;
    EXPECT_FALSE(empty.InRange(0, 0));
}

TEST(PixelMatrix, NegativeSizesAreRefused)
{
    CPixelMatrix m(2, 2);
    EXPECT_FALSE(m.Create(-1, 3));
    ExpectEmpty(m);
    EXPECT_FALSE(m.Create(3, -1));
    ExpectEmpty(m);
    // Without rows no row allocation can fail in its place.
    EXPECT_FALSE(m.Create(0, -1));
    ExpectEmpty(m);
}

TEST(PixelMatrix, AnyFailedAllocationLeavesItEmpty)
{
    // 4 rows: the row array, then one block per row.
    for (int failAt = 0; failAt < 5; ++failAt) {
        // Starts with contents, so a failure must also drop the old rows.
        CPixelMatrix m(2, 8);
        {
            AllocFailer fail(failAt);
            EXPECT_FALSE(m.Create(4, 16)) << failAt;
            // Create stops at the first failure: with failAt 2 the third allocation fails and no
            // fourth is tried.
            EXPECT_EQ(AllocFailer::Count(), failAt + 1);
        }
        ExpectEmpty(m);
        // Still usable afterwards.
        EXPECT_TRUE(m.Create(1, 1));
    }
    // A constructor returns no result, so failure shows just as an empty matrix.
    AllocFailer fail(0);
    CPixelMatrix built(3, 3);
    ExpectEmpty(built);
}
