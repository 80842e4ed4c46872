// Curve mathematics, point list operations and hit tests of CBezier.
#include "figure/CBezier.h"

#include <gtest/gtest.h>

#include <QRegion>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Copies the stored points, so a list taken before an edit can still be compared with the list
// after it.
std::vector<QPoint> Points(const CBezier& b) { return std::vector<QPoint>(b.m_pPoints, b.m_pPoints + b.m_nPoints); }

// Points go in one at a time with no check that they form whole curves: 3k + 1 points make k
// joined curves, and other counts leave an unfinished figure.
void Build(CBezier& b, const std::vector<QPoint>& pts)
{
    for (const QPoint& p : pts)
        b.AddPoint(p.x(), p.y());
}

// Two curves, closed: 7 points.
void BuildClosedTwoCurves(CBezier& b)
{
    // Each AddCurve stores three points, an anchor and the two control points after it, so six are
    // stored here. Close then appends a copy of point 0 as the seventh, which gives the second
    // curve its end anchor.
    b.AddCurve(10, 10, 40, 0, 70, 10);
    b.AddCurve(80, 40, 70, 70, 40, 80);
    b.Close();
}

// The plain reading of the curve hit test: every curve, every sample in order, the first
// within 2 pixels.
bool PlainHitCurve(const CBezier& b, const QPoint& pt, int& s, double& t, QPoint& pc)
{
    // Neighbouring curves share an anchor, hence the step of three. The condition asks for all
    // four points of a curve: 7 points give k = 0 and 3, while a last record of only three points
    // is passed over.
    for (int k = 0; k + 3 < b.m_nPoints; k += 3) {
        const QPoint* P = b.m_pPoints + k;
        // The parameter is built by repeated addition, not as i / 1000.0, because the callers
        // compare t for exact equality and the rounding must build up in the same way as in
        // HitCurve.
        for (double u = 0.0; u < 1.0; u += 0.001) {
            // The cast drops the fraction toward zero, so a sample at 43.02 counts as pixel 43 and
            // one at 4.9999 as pixel 4. Rounding here would change which sample is the first
            // within reach.
            const int x = static_cast<int>(CBezier::BezierPoint(P[0].x(), P[1].x(), P[2].x(), P[3].x(), u));
            const int y = static_cast<int>(CBezier::BezierPoint(P[0].y(), P[1].y(), P[2].y(), P[3].y(), u));
            // Reach is measured per axis, so the area hit round a sample is a 5 x 5 square and not
            // a disc.
            if (std::abs(pt.x() - x) <= 2 && std::abs(pt.y() - y) <= 2) {
                // The curve is reported by the point index of its start anchor (0, 3, 6...), not
                // by its ordinal number.
                s = k;
                t = u;
                pc = QPoint(x, y);
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(BezierMath, PointAndDerivativeOnKnownCurves)
{
    // One coordinate of the four points is enough, since x and y are evaluated independently. For
    // 0, 100, 100, 0 at t = 1/2 the two middle weights are 3/8 each, giving 75; at t = 0 the
    // derivative is 3 * (100 - 0) = 300.
    struct Case { int a, b, c, d; double t, point, derivative; };
    const Case cases[] = {
        {0, 30, 60, 90, 0.0, 0.0, 90.0},   // evenly spaced: a straight run at constant speed
        {0, 30, 60, 90, 0.5, 45.0, 90.0},
        {0, 30, 60, 90, 1.0, 90.0, 90.0},
        {0, 100, 100, 0, 0.5, 75.0, 0.0},  // symmetric arch, flat at its top
        {0, 100, 100, 0, 0.0, 0.0, 300.0},
        {0, 100, 100, 0, 1.0, 0.0, -300.0},
        // Symmetric: x = -5 (1 - 3ut) + 21ut with ut = 0.1875; x' = 3 (12 - 24t).
        {-5, 7, 7, -5, 0.25, 1.75, 18.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b << "," << c.c << "," << c.d << " t=" << c.t);
        EXPECT_NEAR(CBezier::BezierPoint(c.a, c.b, c.c, c.d, c.t), c.point, 1e-9);
        EXPECT_NEAR(CBezier::BezierDerivative(c.a, c.b, c.c, c.d, c.t), c.derivative, 1e-9);
    }
}

TEST(BezierMath, CurveExtentIncludesInteriorExtremaWidenedByThree)
{
    // Extremes worked out by hand: 0,100,0,0 peaks at t = 1/3 with 300 * 4/27 = 44.4;
    // 0,100,-100,0 swings to 300 * sqrt(3) / 18 = 28.87 either way.
    struct Case { int a, b, c, d, lo, hi; };
    // The expected bounds drop fractions toward zero: 44.4 widened by three gives 47, and -28.87
    // gives -31, not -32. Rows with equal end values, such as 0,100,100,0, fail if only the ends
    // are looked at.
    const Case cases[] = {
        {0, 30, 60, 90, -3, 93},
        {90, 60, 30, 0, -3, 93},
        {0, 100, 100, 0, -3, 78},     // linear derivative: the top at 75 must be inside
        {0, -100, -100, 0, -78, 3},
        {0, 100, 0, 0, -3, 47},
        {0, 100, -100, 0, -31, 31},
        {20, 20, 20, 20, 17, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b << "," << c.c << "," << c.d);
        // The starting values match no expected bound, so an output that is left unset shows up as
        // a failure.
        int lo = 12345, hi = -12345;
        CBezier::CurveExtent(c.a, c.b, c.c, c.d, lo, hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
}

TEST(BezierMath, CurveExtentContainsEverySampleOfRandomCurves)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-400, 400);
    std::uniform_int_distribution<int> pick(0, 3);
    // With v[3] = v[0] - 3 v[1] + 3 v[2] the cubic term vanishes and the derivative is linear, so
    // a quadratic formula for its roots would divide by zero. This can carry v[3] well beyond the
    // -400 to 400 of the other values.
    for (int k = 0; k < 3000; ++k) {
        int v[4];
        for (int& x : v)
            x = coord(rng);
        // Many curves with a linear derivative, the case most easily got wrong.
        if (k % 3 == 0)
            v[3] = v[0] - 3 * v[1] + 3 * v[2];
        // Copies one coordinate over another, so that curves with coinciding control values turn
        // up as well.
        if (k % 7 == 0)
            v[pick(rng)] = v[pick(rng)];
        int lo, hi;
        CBezier::CurveExtent(v[0], v[1], v[2], v[3], lo, hi);
        // Both ends are included, unlike in the hit test, because the extent has to hold the end
        // anchor too.
        for (int i = 0; i <= 1000; ++i) {
            const double t = i / 1000.0;
            const double x = std::trunc(CBezier::BezierPoint(v[0], v[1], v[2], v[3], t));
            // One pixel of slack for a sample that truncates across an integer.
            ASSERT_LE(lo, x - 2) << v[0] << "," << v[1] << "," << v[2] << "," << v[3] << " t=" << t;
            // Two pixels is the reach of a curve hit, so an extent that satisfies both bounds
            // cannot exclude a point that lies within reach of a sample.
            ASSERT_GE(hi, x + 2) << v[0] << "," << v[1] << "," << v[2] << "," << v[3] << " t=" << t;
        }
    }
}

TEST(BezierPoints, AddCurveAndGetCurveRoundTrip)
{
    CBezier b;
    b.AddCurve(1, 2, 3, 4, 5, 6);
    b.AddCurve(7, 8, 9, 10, 11, 12);
    ASSERT_EQ(b.m_nPoints, 6);
    QPoint p1, p2, p3;
    // GetCurve counts curve records, not points: number 1 means points 3, 4 and 5.
    ASSERT_TRUE(b.GetCurve(1, p1, p2, p3));
    EXPECT_EQ(p1, QPoint(7, 8));
    EXPECT_EQ(p2, QPoint(9, 10));
    EXPECT_EQ(p3, QPoint(11, 12));
    // Six points hold records 0 and 1 only. A refused call must leave its outputs alone, which the
    // last check sees in p1 still holding the values of the successful call.
    EXPECT_FALSE(b.GetCurve(2, p1, p2, p3));
    EXPECT_FALSE(b.GetCurve(-1, p1, p2, p3));
    EXPECT_EQ(p1, QPoint(7, 8));
}

TEST(BezierPoints, CloseAppendsOrOverwritesTheLastPoint)
{
    struct Case { int n; int expected; };
    // Twelve points are four whole records without an end anchor, so a thirteenth is appended.
    // Thirteen already end on an anchor, which is overwritten by the first point. Two points also
    // take the overwriting path: (11,7) becomes (1,2) and the count stays 2.
    for (const Case c : {Case{12, 13}, Case{13, 13}, Case{2, 2}}) {
        SCOPED_TRACE(c.n);
        CBezier b;
        for (int i = 0; i < c.n; ++i)
            b.AddPoint(10 * i + 1, 5 * i + 2);
        b.Close();
        EXPECT_TRUE(b.m_bClosed);
        ASSERT_EQ(b.m_nPoints, c.expected);
        EXPECT_EQ(b.m_pPoints[c.expected - 1], QPoint(1, 2));
        // The points between the first and the last must come through unchanged; with two points
        // there are none and the loop does not run.
        for (int i = 1; i < c.expected - 1; ++i)
            EXPECT_EQ(b.m_pPoints[i], QPoint(10 * i + 1, 5 * i + 2));
    }
}

TEST(BezierPoints, CloseIgnoresClosedAndTinyFigures)
{
    CBezier one;
    one.AddPoint(4, 4);
    one.Close();
    EXPECT_FALSE(one.m_bClosed);
    EXPECT_EQ(one.m_nPoints, 1);

    CBezier b;
    BuildClosedTwoCurves(b);
    // Moving the end away from the start makes a second Close visible: if it copied the first
    // point again, (99,99) would be lost.
    b.m_pPoints[6] = QPoint(99, 99);
    b.Close();
    EXPECT_EQ(b.m_nPoints, 7);
    EXPECT_EQ(b.m_pPoints[6], QPoint(99, 99));
}

TEST(BezierPoints, InsertPointSplitsWithHandlesAlongTheTangent)
{
    // Handle vectors worked out by hand from the derivative at t = 0.5 (which is 3 times the
    // chord for evenly spaced points): slope 1 gives 20 / sqrt(2) = 14; slope -2 gives
    // 20 / sqrt(5) = 8 and 8 * -2 = -16; slope 30 gives 0.
    struct Case {
        const char* name;
        std::vector<QPoint> curve;
        QPoint pt;
        QPoint before, after;
    };
    // The expected handles follow from whole-number steps. The x offset is cut to an integer
    // before it is multiplied by the slope, so slope 19 gives 20 / sqrt(362) = 1.05, cut to 1, and
    // offsets (1,19), while slope 20 gives 0.9988, cut to 0, and both handles fall on the anchor.
    // In "shallow" the slope 30/90 counts as 0, which leaves the handles level; in "nearly
    // vertical" the x derivative of 0.75 counts as 0, which selects the vertical case.
    const Case cases[] = {
        {"rightwards", {{0, 0}, {30, 0}, {60, 0}, {90, 0}}, {45, 0}, {25, 0}, {65, 0}},
        {"leftwards", {{90, 0}, {60, 0}, {30, 0}, {0, 0}}, {45, 0}, {65, 0}, {25, 0}},
        {"shallow", {{0, 0}, {30, 10}, {60, 20}, {90, 30}}, {45, 15}, {25, 15}, {65, 15}},
        {"diagonal", {{0, 0}, {30, 30}, {60, 60}, {90, 90}}, {45, 45}, {31, 31}, {59, 59}},
        {"slope -2", {{0, 0}, {30, -60}, {60, -120}, {90, -180}}, {45, -90}, {37, -74}, {53, -106}},
        {"back and down", {{90, 0}, {60, 60}, {30, 120}, {0, 180}}, {45, 90}, {53, 74}, {37, 106}},
        {"slope 20", {{0, 0}, {1, 20}, {2, 40}, {3, 60}}, {1, 30}, {1, 30}, {1, 30}},
        {"slope 30", {{0, 0}, {1, 30}, {2, 60}, {3, 90}}, {1, 45}, {1, 45}, {1, 45}},
        {"slope -20", {{0, 0}, {1, -20}, {2, -40}, {3, -60}}, {1, -30}, {1, -30}, {1, -30}},
        {"slope 19", {{0, 0}, {1, 19}, {2, 38}, {3, 57}}, {1, 28}, {0, 9}, {2, 47}},
        // Vertical tangents: 20 pixels along the direction of increasing t.
        {"straight down", {{0, 0}, {0, 30}, {0, 60}, {0, 90}}, {0, 45}, {0, 25}, {0, 65}},
        {"straight up", {{5, 90}, {5, 60}, {5, 30}, {5, 0}}, {5, 45}, {5, 65}, {5, 25}},
        {"nearly vertical", {{0, 0}, {0, 30}, {1, 60}, {0, 90}}, {0, 45}, {0, 25}, {0, 65}},
        {"no tangent", {{7, 7}, {7, 7}, {7, 7}, {7, 7}}, {7, 7}, {7, 7}, {7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBezier b;
        Build(b, c.curve);
        ASSERT_TRUE(b.InsertPoint(c.pt, 0, 0.5));
        // The new handle, anchor and handle go between the two old control points, which keep
        // their positions and are not recomputed for the shorter curves.
        const std::vector<QPoint> expected = {c.curve[0], c.curve[1], c.before, c.pt, c.after, c.curve[2], c.curve[3]};
        EXPECT_EQ(Points(b), expected);
    }
}

TEST(BezierPoints, InsertPointInTheSecondCurveKeepsTheFirst)
{
    CBezier b;
    BuildClosedTwoCurves(b);
    const std::vector<QPoint> before = Points(b);
    // Splitting the curve that starts at 3 places the new points at 5, 6 and 7. Points 0 to 4
    // stay, and the old points 5 and 6 move up by three to 8 and 9.
    ASSERT_TRUE(b.InsertPoint(QPoint(75, 60), 3, 0.5));
    ASSERT_EQ(b.m_nPoints, 10);
    const std::vector<QPoint> after = Points(b);
    EXPECT_EQ(std::vector<QPoint>(after.begin(), after.begin() + 5), std::vector<QPoint>(before.begin(), before.begin() + 5));
    EXPECT_EQ(after[6], QPoint(75, 60));
    EXPECT_EQ(after[8], before[5]);
    EXPECT_EQ(after[9], before[6]);
}

TEST(BezierPoints, InsertPointRefusesAPlaceThatIsNoCurve)
{
    CBezier b;
    BuildClosedTwoCurves(b);
    const std::vector<QPoint> before = Points(b);
    // A valid place is the index of an anchor with three more points after it. Index 6 is an
    // anchor but starts no curve, and -3 does not wrap round here as it does in InvalidateCurve.
    for (int s : {-3, 1, 6, 9}) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(b.InsertPoint(QPoint(1, 1), s, 0.5));
        EXPECT_EQ(Points(b), before);
    }
}

TEST(BezierPoints, RemoveAnchorTakesThreePoints)
{
    // Each point carries its own index as its coordinates, so the expected lists show directly
    // which three were taken.
    const std::vector<QPoint> open = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
    struct Case { const char* name; bool closed; int a; std::vector<QPoint> expected; };
    // An anchor goes together with the two points after it (3, 4, 5), and the last anchor with the
    // two before it (4, 5, 6). In a closed figure the ends are then made equal again: removing
    // index 0 copies the new first point to the end, whereas removing index 6 copies the new last
    // point to the start. The same visible anchor therefore leaves different control points
    // behind, depending on the index given.
    const Case cases[] = {
        {"open first", false, 0, {{3, 3}, {4, 4}, {5, 5}, {6, 6}}},
        {"open middle", false, 3, {{0, 0}, {1, 1}, {2, 2}, {6, 6}}},
        {"open last", false, 6, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        // Closed: the last point is the first one; after removing anchor 0 it is old P[3].
        {"closed first", true, 0, {{3, 3}, {4, 4}, {5, 5}, {3, 3}}},
        {"closed middle", true, 3, {{0, 0}, {1, 1}, {2, 2}, {0, 0}}},
        {"closed last", true, 6, {{3, 3}, {1, 1}, {2, 2}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBezier b;
        Build(b, open);
        // Closed means two things at once, the flag and a last point equal to the first, so both
        // are set.
        if (c.closed) {
            b.m_pPoints[6] = b.m_pPoints[0];
            b.m_bClosed = true;
        }
        ASSERT_TRUE(b.RemoveAnchor(c.a));
        EXPECT_EQ(Points(b), c.expected);
    }
}

TEST(BezierPoints, RemoveAnchorRefusesBadIndicesAndTinyFigures)
{
    CBezier b;
    Build(b, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
    const std::vector<QPoint> before = Points(b);
    // 1 and 2 are control points, and -3 and 9 lie outside the seven points although they are
    // multiples of three. A refusal must not change the list.
    for (int a : {-3, 1, 2, 9}) {
        SCOPED_TRACE(a);
        EXPECT_FALSE(b.RemoveAnchor(a));
        EXPECT_EQ(Points(b), before);
    }
    CBezier tiny;
    Build(tiny, {{0, 0}, {1, 1}, {2, 2}});
    EXPECT_FALSE(tiny.RemoveAnchor(0));
    EXPECT_EQ(tiny.m_nPoints, 3);
    // An unfinished last curve has no two points after its anchor.
    CBezier ragged;
    Build(ragged, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
    EXPECT_FALSE(ragged.RemoveAnchor(3));
    EXPECT_EQ(ragged.m_nPoints, 5);
}

TEST(BezierPoints, RemovingAndInsertingKeepsTheSelectedAnchor)
{
    CBezier b;
    Build(b, {{0, 0}, {1, 1}, {2, 2}, {30, 30}, {4, 4}, {5, 5}, {60, 60}, {7, 7}, {8, 8}, {90, 90}});
    b.m_bSelected = true;
    b.m_nSelected = 9;
    // The selection is a point index, so it has to follow the shift: removing anchor 3 moves the
    // selected anchor from 9 to 6, and the insertion below moves it back to 9. Comparing
    // coordinates proves it is still the same anchor.
    ASSERT_TRUE(b.RemoveAnchor(3));
    ASSERT_TRUE(b.m_bSelected);
    EXPECT_EQ(b.m_pPoints[b.m_nSelected], QPoint(90, 90));
    ASSERT_TRUE(b.InsertPoint(QPoint(1, 1), 0, 0.5));
    ASSERT_TRUE(b.m_bSelected);
    EXPECT_EQ(b.m_pPoints[b.m_nSelected], QPoint(90, 90));
    // Removing the selected anchor itself must drop the selection, or the index would silently
    // point at another one.
    b.m_nSelected = 6;
    ASSERT_TRUE(b.RemoveAnchor(6));
    EXPECT_FALSE(b.m_bSelected);
}

TEST(BezierHit, AnchorWithinThreePixelsInBothDirections)
{
    CBezier b;
    Build(b, {{50, 50}, {60, 50}, {70, 50}, {80, 50}});
    struct Case { int dx, dy; bool hit; };
    // Each axis is tested separately: (3,3) hits although it is more than four pixels away in a
    // straight line, and (3,4) misses on y alone.
    const Case cases[] = {{0, 0, true}, {3, 3, true}, {-3, -3, true}, {3, -3, true}, {4, 0, false},
                          {0, -4, false}, {-4, 3, false}, {3, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        int i = -1;
        EXPECT_EQ(b.HitAnchor(QPoint(80 + c.dx, 50 + c.dy), i), c.hit);
        if (c.hit) {
            EXPECT_EQ(i, 3);
        }
    }
}

TEST(BezierHit, LowerIndexWinsAndClosedStartBeatsItsCopy)
{
    CBezier b;
    BuildClosedTwoCurves(b);
    int i = -1;
    ASSERT_TRUE(b.HitAnchor(QPoint(10, 10), i));
    EXPECT_EQ(i, 0);
    b.m_pPoints[3] = QPoint(12, 12); // anchor 3 now overlaps anchor 0
    // (14,14) is four pixels from anchor 0 on each axis, out of its reach, but two from anchor 3.
    // (11,11) is within reach of both, so the lower index decides.
    ASSERT_TRUE(b.HitAnchor(QPoint(14, 14), i));
    EXPECT_EQ(i, 3);
    ASSERT_TRUE(b.HitAnchor(QPoint(11, 11), i));
    EXPECT_EQ(i, 0);
}

TEST(BezierHit, HandleSkipsAnchorsAndTakesTheFirstControlPoint)
{
    CBezier b;
    Build(b, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {31, 0}, {40, 0}, {50, 0}});
    int i = -1;
    // The point lies exactly on anchor 0 and ten pixels from the nearest control point, so nothing
    // is hit.
    EXPECT_FALSE(b.HitHandle(QPoint(0, 0), i));
    ASSERT_TRUE(b.HitHandle(QPoint(22, 2), i));
    EXPECT_EQ(i, 2);
    ASSERT_TRUE(b.HitHandle(QPoint(30, 0), i)); // anchor 3 is not a candidate
    EXPECT_EQ(i, 4);
    EXPECT_FALSE(b.HitHandle(QPoint(56, 0), i));

    // A figure still being built ends on a control point: that one is a candidate too.
    for (const int n : {2, 3, 5, 6}) {
        SCOPED_TRACE(n);
        CBezier unfinished;
        for (int k = 0; k < n; ++k)
            unfinished.AddPoint(10 * k, 0);
        // The last index n - 1 is 1, 2, 4 or 5 here, never a multiple of three, so the last point
        // is a control point in each case.
        i = -1;
        ASSERT_TRUE(unfinished.HitHandle(QPoint(10 * (n - 1) + 1, 1), i));
        EXPECT_EQ(i, n - 1);
    }

    CBezier single;
    single.AddPoint(5, 5);
    EXPECT_FALSE(single.HitHandle(QPoint(5, 5), i));
}

TEST(BezierHit, CurveSampleFoundAtTheDocumentedParameter)
{
    CBezier b;
    Build(b, {{0, 0}, {30, 0}, {60, 0}, {90, 0}});
    int s = -1;
    double t = -1;
    QPoint pc;
    ASSERT_TRUE(b.HitCurve(QPoint(45, 1), s, t, pc));
    // Along this curve x = 90t. After 477 steps x is 42.93, cut to 42 and three pixels from 45;
    // after 478 it is 43.02, cut to 43 and within reach. The sum is repeated here because the
    // literal 0.478 need not equal it to the last bit.
    double expected = 0.0;
    for (int k = 0; k < 478; ++k)
        expected += 0.001;
    EXPECT_EQ(s, 0);
    EXPECT_EQ(t, expected);
    EXPECT_EQ(pc, QPoint(43, 0));
}

TEST(BezierHit, CurveReachIsTwoPixelsAndTheEndIsNotSampled)
{
    CBezier b;
    Build(b, {{0, 0}, {30, 0}, {60, 0}, {90, 0}, {90, 30}, {90, 60}, {90, 90}});
    struct Case { QPoint pt; bool hit; int s; };
    // The sampling stops short of t = 1. In the second curve the last sample, at t = 0.999, has y
    // = 89.91, cut to 89 and three pixels from 92, although the end anchor at 90 would be only two
    // away.
    const Case cases[] = {
        {{45, 2}, true, 0},
        {{45, -2}, true, 0},
        {{45, 3}, false, 0},
        {{-2, 0}, true, 0},
        {{-3, 0}, false, 0},
        {{91, 45}, true, 3},
        {{94, 45}, false, 0},
        // Past the end of the second curve: only t = 1 would come within reach.
        {{90, 92}, false, 0},
        {{500, 500}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x() << "," << c.pt.y());
        int s = -1;
        double t = -1;
        QPoint pc;
        ASSERT_EQ(b.HitCurve(c.pt, s, t, pc), c.hit);
        if (c.hit) {
            EXPECT_EQ(s, c.s);
            EXPECT_LE(std::abs(pc.x() - c.pt.x()), 2);
            EXPECT_LE(std::abs(pc.y() - c.pt.y()), 2);
        }
    }
}

TEST(BezierRegion, CurveAndHandleBoxes)
{
    CBezier b;
    b.AddCurve(10, 20, 40, 20, 70, 20);
    b.AddCurve(100, 20, 100, 60, 100, 100);
    b.Close(); // last curve: (100,20) (100,60) (100,100) back to (10,20)
    struct Case { const char* name; bool curve; int index; QRegion expected; };
    // A box runs from the lowest coordinate less 3 up to, but not including, the highest plus 3: x
    // from 10 to 100 gives left 7 and width 103 - 7 = 96. In the closed figure of 7 points index
    // -3 counts back from the end and means the curve at 3. A control point is boxed with the
    // anchor it belongs to, so 5 goes with 6.
    const Case cases[] = {
        {"first curve by its anchor", true, 0, QRegion(7, 17, 96, 6)},
        {"first curve by a control point", true, 2, QRegion(7, 17, 96, 6)},
        // The second curve peaks at y = 66.19 (t = 1 / sqrt 3).
        {"closed, negative index wraps", true, -3, QRegion(7, 17, 96, 69 - 17)},
        {"last point starts no curve", true, 6, QRegion()},
        {"beyond", true, 7, QRegion()},
        {"handle 1 with anchor 0", false, 1, QRegion(7, 17, 36, 6)},
        {"handle 5 with anchor 6", false, 5, QRegion(7, 17, 96, 86)},
        {"anchor adds nothing", false, 3, QRegion()},
        {"outside", false, 7, QRegion()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The invalidating calls add to the region, so each case has to start from an empty one.
        b.m_rgnUpdate = QRegion();
        if (c.curve)
            b.InvalidateCurve(c.index);
        else
            b.InvalidateHandle(c.index);
        EXPECT_EQ(b.m_rgnUpdate, c.expected);
    }
    b.m_rgnUpdate = QRegion(0, 0, 2, 2);
    b.InvalidateHandle(1);
    EXPECT_EQ(b.m_rgnUpdate, QRegion(0, 0, 2, 2).united(QRect(7, 17, 36, 6)));
}

TEST(BezierRegion, OpenFigureNegativeIndexAddsNothing)
{
    CBezier b;
    b.AddCurve(10, 20, 40, 20, 70, 20);
    b.AddPoint(100, 20);
    // If the index wrapped here as in a closed figure, -3 would land on curve 0, which exists, and
    // its box would be added.
    b.InvalidateCurve(-3);
    EXPECT_TRUE(b.m_rgnUpdate.isEmpty());
}

TEST(BezierHit, CurveAgreesWithPlainSamplingOnRandomFigures)
{
    std::mt19937 rng(11);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int hits = 0;
    for (int f = 0; f < 40; ++f) {
        CBezier b;
        const int spread = uniform(2, 400);
        // The order in which these arguments draw their random numbers is up to the compiler, so
        // the figures may differ between builds. The comparison holds for any figure; only the hit
        // count at the end depends on the draw.
        for (int k = 0, curves = uniform(1, 5); k < curves; ++k)
            b.AddCurve(uniform(-spread, spread), uniform(-spread, spread), uniform(-spread, spread),
                       uniform(-spread, spread), uniform(-spread, spread), uniform(-spread, spread));
        b.Close();
        for (int q = 0; q < 60; ++q) {
            // Points on or near a curve as well as anywhere.
            QPoint pt(uniform(-spread, spread), uniform(-spread, spread));
            if (q % 2 == 0) {
                // Picks the start of a random whole curve. Close has left 3k + 1 points with k at
                // least 1, so the range is never empty.
                const QPoint* P = b.m_pPoints + 3 * uniform(0, (b.m_nPoints - 1) / 3 - 1);
                const double u = uniform(0, 1000) / 1000.0;
                pt = QPoint(static_cast<int>(CBezier::BezierPoint(P[0].x(), P[1].x(), P[2].x(), P[3].x(), u)),
                            static_cast<int>(CBezier::BezierPoint(P[0].y(), P[1].y(), P[2].y(), P[3].y(), u)))
                     + QPoint(uniform(-4, 4), uniform(-4, 4));
            }
            int s1 = -1, s2 = -1;
            double t1 = -1, t2 = -1;
            QPoint p1, p2;
            const bool h1 = b.HitCurve(pt, s1, t1, p1);
            ASSERT_EQ(h1, PlainHitCurve(b, pt, s2, t2, p2)) << f << " " << pt.x() << "," << pt.y();
            hits += h1;
            if (h1) {
                // Exact equality, also of t, requires HitCurve to find the very first matching
                // sample; a nearer but later one would not do.
                EXPECT_EQ(s1, s2);
                EXPECT_EQ(t1, t2);
                EXPECT_EQ(p1, p2);
            }
        }
    }
    // Guards against a test that agrees only because almost nothing was hit.
    EXPECT_GT(hits, 300);
}

TEST(BezierHit, CurveAgreesWithPlainSamplingAtTheEdgeOfReach)
{
    // A constant coordinate c evaluates a hair below c (or above, when negative), so some
    // samples truncate one pixel outside the box of the points: a point 3 pixels beyond that
    // box is then within reach.
    struct Case { const char* name; std::vector<QPoint> curve; QPoint pt; };
    const Case edges[] = {
        {"x = 5, left of the box", {{5, 0}, {5, 30}, {5, 60}, {5, 90}}, {2, 1}},
        {"x = -5, right of the box", {{-5, 0}, {-5, 30}, {-5, 60}, {-5, 90}}, {-2, 1}},
        {"y = 7, above the box", {{0, 7}, {30, 7}, {60, 7}, {90, 7}}, {1, 4}},
        {"y = -7, below the box", {{0, -7}, {30, -7}, {60, -7}, {90, -7}}, {1, -4}},
    };
    for (const Case& c : edges) {
        SCOPED_TRACE(c.name);
        CBezier b;
        Build(b, c.curve);
        int s1 = -1, s2 = -1;
        double t1 = -1, t2 = -1;
        QPoint p1, p2;
        // The plain search must hit first; otherwise both could agree on a miss and the edge would
        // go untested.
        ASSERT_TRUE(PlainHitCurve(b, c.pt, s2, t2, p2));
        ASSERT_TRUE(b.HitCurve(c.pt, s1, t1, p1));
        EXPECT_EQ(t1, t2);
        EXPECT_EQ(p1, p2);
    }

    // Points just beyond reach of a sample, where skipping samples that cannot come close
    // enough is most easily overdone; flat, straight, degenerate and far-off curves.
    std::mt19937 rng(5);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int hits = 0, misses = 0;
    for (int f = 0; f < 150; ++f) {
        CBezier b;
        // A third of the figures span at most a few pixels, where all points may coincide. A fifth
        // are shifted by up to 1e9, which still leaves room in an int for the spread added to it.
        const int spread = f % 3 == 0 ? uniform(0, 4) : uniform(5, 2000);
        const int base = f % 5 == 0 ? uniform(-1000000000, 1000000000) : 0;
        const auto coord = [&] { return base + uniform(-spread, spread); };
        // With an anchor stored first, the three points of each AddCurve below serve as two
        // control points and the end anchor. The figure stays open and always holds 3k + 1 points.
        b.AddPoint(coord(), coord());
        for (int k = 0, curves = uniform(1, 3); k < curves; ++k) {
            int v[6];
            for (int& x : v)
                x = coord();
            // The previous end anchor starts the next curve, so giving the three new points its x
            // makes the curve exactly vertical, and its y exactly level. When both happen, the
            // curve shrinks to a single point.
            const QPoint last = b.m_pPoints[b.m_nPoints - 1];
            if (uniform(0, 3) == 0)
                v[0] = v[2] = v[4] = last.x();
            if (uniform(0, 3) == 0)
                v[1] = v[3] = v[5] = last.y();
            b.AddCurve(v[0], v[1], v[2], v[3], v[4], v[5]);
        }
        for (int q = 0; q < 40; ++q) {
            const QPoint* P = b.m_pPoints + 3 * uniform(0, (b.m_nPoints - 1) / 3 - 1);
            const double u = uniform(0, 999) / 1000.0;
            const QPoint on(static_cast<int>(CBezier::BezierPoint(P[0].x(), P[1].x(), P[2].x(), P[3].x(), u)),
                            static_cast<int>(CBezier::BezierPoint(P[0].y(), P[1].y(), P[2].y(), P[3].y(), u)));
            // Offsets up to five pixels fall on both sides of the two-pixel reach, which supplies
            // the hits and the misses counted below.
            const QPoint pt = on + QPoint(uniform(-5, 5), uniform(-5, 5));
            int s1 = -1, s2 = -1;
            double t1 = -1, t2 = -1;
            QPoint p1, p2;
            const bool h = PlainHitCurve(b, pt, s2, t2, p2);
            ASSERT_EQ(b.HitCurve(pt, s1, t1, p1), h) << f << " " << pt.x() << "," << pt.y();
            (h ? hits : misses) += 1;
            if (h) {
                EXPECT_EQ(s1, s2);
                EXPECT_EQ(t1, t2);
                EXPECT_EQ(p1, p2);
            }
        }
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 1000);
}

TEST(BezierPoints, SplittingACurveLeavesItsStartAnchorSelected)
{
    // Anchors at x = 0, 30, 60; each split puts a new anchor after the curve's start.
    struct Case { int selected; int curve; int expected; };
    // Only indices above the start of the split curve move. With anchor 3 selected, splitting
    // curve 0 puts three points before it and gives 6, while splitting curve 3 puts them behind it
    // and leaves 3.
    const Case cases[] = {{0, 0, 0}, {3, 3, 3}, {3, 0, 6}, {6, 3, 9}, {0, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " split " << c.curve);
        CBezier b;
        Build(b, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}});
        b.m_bSelected = true;
        b.m_nSelected = c.selected;
        const QPoint anchor = b.m_pPoints[c.selected];
        ASSERT_TRUE(b.InsertPoint(QPoint(c.curve * 10 + 15, 0), c.curve, 0.5));
        EXPECT_TRUE(b.m_bSelected);
        EXPECT_EQ(b.m_nSelected, c.expected);
        EXPECT_EQ(b.m_pPoints[b.m_nSelected], anchor);
    }
}

TEST(BezierHit, UnfinishedLastCurveIsNoCurve)
{
    // Two curve records not yet closed: the second has no end anchor, so it is neither hit,
    // nor boxed, nor drawn from points that do not exist.
    CBezier b;
    // The first curve is complete, because the anchor of the second record, (90,0), is its end.
    // The second record has only its three points, and no fourth.
    b.AddCurve(0, 0, 30, 0, 60, 0);
    b.AddCurve(90, 0, 90, 30, 90, 60);
    int s = -1;
    double t = -1;
    QPoint pc;
    EXPECT_TRUE(b.HitCurve(QPoint(45, 1), s, t, pc));
    EXPECT_EQ(s, 0);
    // These points lie on or beside the control points of the unfinished record and far from the
    // first curve, so a hit could only come from treating that record as a curve.
    for (const QPoint pt : {QPoint(90, 45), QPoint(90, 60), QPoint(91, 30)}) {
        SCOPED_TRACE(testing::Message() << pt.x() << "," << pt.y());
        EXPECT_FALSE(b.HitCurve(pt, s, t, pc));
    }
    b.InvalidateCurve(3);
    b.InvalidateCurve(4);
    EXPECT_TRUE(b.m_rgnUpdate.isEmpty());
}

TEST(BezierMath, CoordinatesOfAnySizeKeepTheirExtentAndTangent)
{
    // Stored coordinates can be anything 32 bits hold. The arch 1e9, -1e9, -1e9, 1e9 dips to
    // -5e8 at t = 1/2; 0, 2e9, -2e9, 0 swings to 6e9 * sqrt(3) / 18 = 577350269.2 either way.
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case { int a, b, c, d, lo, hi; };
    // Differences such as -2e9 - 2e9 = -4e9 do not fit in 32 bits, so these rows fail if the
    // extent is worked out in int. In the last two rows the widening stops at the limit instead of
    // wrapping round.
    const Case cases[] = {
        {1000000000, -1000000000, -1000000000, 1000000000, -500000003, 1000000003},
        {0, 2000000000, -2000000000, 0, -577350272, 577350272},
        {kMax, kMax, kMax, kMax, kMax - 3, kMax}, // widened no further than the coordinates go
        {kMin, kMin, kMin, kMin, kMin, kMin + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b << "," << c.c << "," << c.d);
        int lo = 0, hi = 0;
        CBezier::CurveExtent(c.a, c.b, c.c, c.d, lo, hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
    // A straight run across most of the coordinates: at t = 1/2 the speed is about 4e9, the
    // tangent points right and the handles lie 20 pixels either side.
    CBezier b;
    Build(b, {{-2000000000, 5}, {-666666667, 5}, {666666666, 5}, {2000000000, 5}});
    ASSERT_TRUE(b.InsertPoint(QPoint(0, 5), 0, 0.5));
    ASSERT_EQ(b.m_nPoints, 7);
    // The new anchor is at index 3 with its handles at 2 and 4. A speed of 4e9 exceeds the largest
    // int, 2147483647, so a narrowed derivative could lose its sign and swap the two handles.
    EXPECT_EQ(b.m_pPoints[2], QPoint(-20, 5));
    EXPECT_EQ(b.m_pPoints[4], QPoint(20, 5));
    // The differences 1333333333, 1333333333 and 1333333334, weighted 1/4, 1/2 and 1/4 and
    // multiplied by 3, give 3999999999.75.
    EXPECT_NEAR(CBezier::BezierDerivative(-2000000000, -666666667, 666666666, 2000000000, 0.5), 3999999999.75, 1e-3);
}
