// Press, drag and release with the four drawing tools, and the repaint area each leaves.
#include "figure/CBezier.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<QPoint> Points(const CBezier& b) { return std::vector<QPoint>(b.m_pPoints, b.m_pPoints + b.m_nPoints); }

void Build(CBezier& b, const std::vector<QPoint>& pts)
{
    for (const QPoint& p : pts)
        b.AddPoint(p.x(), p.y());
}

// Rectangle by left, top, right, bottom, the last two exclusive.
QRegion Box(int l, int t, int r, int b) { return QRegion(l, t, r - l, b - t); }

// Open, two straight curves along y = 50: anchors at x = 0, 30, 60.
void BuildStraight(CBezier& b) { Build(b, {{0, 50}, {10, 50}, {20, 50}, {30, 50}, {40, 50}, {50, 50}, {60, 50}}); }

// Closed, three curves, points well apart (no two within 6 pixels).
void BuildTriangle(CBezier& b)
{
    b.AddCurve(100, 100, 140, 80, 180, 90);
    b.AddCurve(200, 120, 210, 160, 190, 200);
    b.AddCurve(150, 210, 110, 190, 90, 150);
    b.Close();
}

} // namespace

TEST(BezierMouse, MoveToolDragsTheWholeFigureFromTheCurvePoint)
{
    CBezier b;
    Build(b, {{0, 0}, {30, 0}, {60, 0}, {90, 0}});
    EXPECT_FALSE(b.MouseDown(QPoint(45, 10)));
    EXPECT_FALSE(b.m_bDragging);

    ASSERT_TRUE(b.MouseDown(QPoint(45, 1)));
    EXPECT_TRUE(b.m_bDragging);
    EXPECT_EQ(b.m_nDragKind, DRAG_FIGURE);
    EXPECT_EQ(b.m_ptLast, QPoint(43, 0)); // the curve point, not the mouse
    EXPECT_TRUE(b.m_rgnUpdate.isEmpty());

    b.MouseMove(QPoint(53, 10));
    EXPECT_EQ(Points(b), (std::vector<QPoint>{{10, 10}, {40, 10}, {70, 10}, {100, 10}}));
    EXPECT_EQ(b.m_rgnUpdate, Box(-3, -3, 103, 13));
    EXPECT_EQ(b.m_ptLast, QPoint(53, 10));

    b.MouseMove(QPoint(50, 10));
    EXPECT_EQ(b.m_pPoints[0], QPoint(7, 10));
    EXPECT_EQ(b.m_rgnUpdate, Box(4, 7, 103, 13)); // this step only

    b.MouseUp();
    EXPECT_FALSE(b.m_bDragging);
    const QRegion last = b.m_rgnUpdate;
    b.MouseMove(QPoint(0, 0));
    EXPECT_EQ(b.m_pPoints[0], QPoint(7, 10));
    EXPECT_EQ(b.m_rgnUpdate, last);
}

TEST(BezierMouse, EditToolSelectsAndDragsAnAnchorWithItsHandles)
{
    CBezier b;
    BuildStraight(b);
    b.m_nTool = TOOL_EDIT;
    ASSERT_TRUE(b.MouseDown(QPoint(32, 52)));
    EXPECT_TRUE(b.m_bDragging);
    EXPECT_EQ(b.m_nDragKind, DRAG_ANCHOR);
    EXPECT_EQ(b.m_nDragIndex, 3);
    EXPECT_TRUE(b.m_bSelected);
    EXPECT_EQ(b.m_nSelected, 3);
    // The boxes of handles 2 and 4: (20,50)-(30,50) and (30,50)-(40,50), widened by 3.
    EXPECT_EQ(b.m_rgnUpdate, Box(17, 47, 43, 53));

    b.MouseMove(QPoint(30, 60));
    EXPECT_EQ(Points(b), (std::vector<QPoint>{{0, 50}, {10, 50}, {20, 60}, {30, 60}, {40, 60}, {50, 50}, {60, 50}}));
    // Both curves before (y = 50) and after (y from 50 to 60), each widened by 3.
    EXPECT_EQ(b.m_rgnUpdate, Box(-3, 47, 63, 63));
}

TEST(BezierMouse, EditToolMovesTheSelectionAndClearsItOnEmptySpace)
{
    CBezier b;
    BuildStraight(b);
    b.m_nTool = TOOL_EDIT;
    EXPECT_FALSE(b.MouseDown(QPoint(30, 80))); // nothing selected, nothing hit
    EXPECT_FALSE(b.m_bSelected);

    ASSERT_TRUE(b.MouseDown(QPoint(0, 50)));
    b.MouseUp();
    EXPECT_EQ(b.m_nSelected, 0);
    ASSERT_TRUE(b.MouseDown(QPoint(61, 49)));
    b.MouseUp();
    EXPECT_EQ(b.m_nSelected, 6);
    // Old selection's handle 1 and the new one's handle 5 are repainted.
    EXPECT_EQ(b.m_rgnUpdate, Box(-3, 47, 13, 53).united(Box(47, 47, 63, 53)));

    ASSERT_TRUE(b.MouseDown(QPoint(30, 80)));
    EXPECT_FALSE(b.m_bSelected);
    EXPECT_FALSE(b.m_bDragging);
    EXPECT_EQ(b.m_rgnUpdate, Box(47, 47, 63, 53));
    EXPECT_FALSE(b.MouseDown(QPoint(30, 80)));
    EXPECT_TRUE(b.m_rgnUpdate.isEmpty());
}

TEST(BezierMouse, EditToolAcceptsOnlyTheSelectedAnchorsControlPoints)
{
    // Triangle: anchors 0, 3, 6, 9 (= 0); control points 1, 2, 4, 5, 7, 8.
    struct Case { const char* name; int selected; int pressed; bool accepted; };
    const Case cases[] = {
        {"middle, before", 3, 2, true},
        {"middle, after", 3, 4, true},
        {"middle, far end of the next curve", 3, 5, false},
        {"middle, other curve", 3, 7, false},
        {"middle, own curve's other end", 3, 1, false},
        {"start of closed, first", 0, 1, true},
        {"start of closed, last", 0, 8, true},
        {"start of closed, next", 0, 2, false},
        {"start of closed, previous", 0, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBezier b;
        BuildTriangle(b);
        b.m_nTool = TOOL_EDIT;
        b.m_bSelected = true;
        b.m_nSelected = c.selected;
        const std::vector<QPoint> before = Points(b);
        EXPECT_EQ(b.MouseDown(b.m_pPoints[c.pressed] + QPoint(1, -2)), c.accepted);
        EXPECT_EQ(b.m_bDragging, c.accepted);
        EXPECT_EQ(b.m_nSelected, c.selected);
        EXPECT_TRUE(b.m_bSelected);
        EXPECT_TRUE(b.m_rgnUpdate.isEmpty());
        if (c.accepted) {
            EXPECT_EQ(b.m_nDragKind, DRAG_HANDLE);
            EXPECT_EQ(b.m_nDragIndex, c.pressed);
        }
        b.MouseMove(QPoint(5, 5));
        EXPECT_EQ(Points(b) != before, c.accepted);
    }
}

TEST(BezierMouse, EndsOfAnOpenFigureHaveOneHandleEach)
{
    // Only the drawn handle can be taken: the far end's control point is not a neighbour.
    struct Case { int selected; int pressed; bool accepted; };
    const Case cases[] = {{0, 1, true}, {0, 8, false}, {9, 8, true}, {9, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " " << c.pressed);
        CBezier b;
        BuildTriangle(b);
        b.m_bClosed = false;
        b.m_pPoints[9] = QPoint(60, 120); // an open end away from the start
        b.m_nTool = TOOL_EDIT;
        b.m_bSelected = true;
        b.m_nSelected = c.selected;
        EXPECT_EQ(b.MouseDown(b.m_pPoints[c.pressed]), c.accepted);
        EXPECT_EQ(b.m_bDragging, c.accepted);
    }
}

TEST(BezierMouse, RefusedControlPointHidesAnAnchorUnderIt)
{
    CBezier b;
    BuildTriangle(b);
    b.m_nTool = TOOL_EDIT;
    b.m_bSelected = true;
    b.m_nSelected = 3;
    b.m_pPoints[7] = b.m_pPoints[6] + QPoint(2, 0); // control point 7 = s + 4 lies on anchor 6
    EXPECT_FALSE(b.MouseDown(b.m_pPoints[6]));
    EXPECT_EQ(b.m_nSelected, 3);
    EXPECT_FALSE(b.m_bDragging);
}

TEST(BezierMouse, HandleDragMovesOnlyThatPoint)
{
    CBezier b;
    BuildStraight(b);
    b.m_nTool = TOOL_EDIT;
    ASSERT_TRUE(b.MouseDown(QPoint(30, 50)));
    b.MouseUp();
    ASSERT_TRUE(b.MouseDown(QPoint(40, 50)));
    EXPECT_EQ(b.m_nDragKind, DRAG_HANDLE);
    b.MouseMove(QPoint(40, 70));
    EXPECT_EQ(Points(b), (std::vector<QPoint>{{0, 50}, {10, 50}, {20, 50}, {30, 50}, {40, 70}, {50, 50}, {60, 50}}));
    // Curve 1 was flat; now (50,70,50,50) in y peaks at t = 1/3 with 50 + 60 * 4/27 = 58.9.
    const QRegion expected = Box(27, 47, 63, 53)      // curve before
                                 .united(Box(27, 47, 43, 53)) // handle before
                                 .united(Box(27, 47, 63, 61)) // curve after
                                 .united(Box(27, 47, 43, 73)); // handle after
    EXPECT_EQ(b.m_rgnUpdate, expected);
}

TEST(BezierMouse, DraggingTheStartOfAClosedFigureKeepsItClosed)
{
    CBezier b;
    BuildTriangle(b);
    b.m_nTool = TOOL_EDIT;
    const std::vector<QPoint> before = Points(b);
    ASSERT_TRUE(b.MouseDown(QPoint(101, 99)));
    EXPECT_EQ(b.m_nSelected, 0); // never the equal last anchor
    b.MouseMove(QPoint(90, 110));
    const QPoint d(-10, 10);
    std::vector<QPoint> expected = before;
    expected[0] = expected[9] = QPoint(90, 110);
    expected[1] += d;
    expected[8] += d;
    EXPECT_EQ(Points(b), expected);
    b.MouseMove(QPoint(95, 95));
    EXPECT_EQ(b.m_pPoints[9], b.m_pPoints[0]);
    EXPECT_EQ(b.m_pPoints[1], before[1] + QPoint(-5, -5));
    EXPECT_EQ(b.m_pPoints[8], before[8] + QPoint(-5, -5));
    for (int i : {2, 3, 4, 5, 6, 7})
        EXPECT_EQ(b.m_pPoints[i], before[i]);
}

TEST(BezierMouse, DraggingTheEndsOfAnOpenFigureMovesTheirOneHandle)
{
    struct Case { int anchor; QPoint to; std::vector<QPoint> expected; QRegion region; };
    const Case cases[] = {
        // Curve 1 before (y = 50) and after, now rising monotonically from 50 to 70, and
        // handle 5 before and after; there is no curve or handle past the end.
        {6, {60, 70}, {{0, 50}, {10, 50}, {20, 50}, {30, 50}, {40, 50}, {50, 70}, {60, 70}}, Box(27, 47, 63, 73)},
        // Curve 0 and handle 1, now between y = 30 and 50; nothing before the start.
        {0, {0, 30}, {{0, 30}, {10, 30}, {20, 50}, {30, 50}, {40, 50}, {50, 50}, {60, 50}}, Box(-3, 27, 33, 53)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        CBezier b;
        BuildStraight(b);
        b.m_nTool = TOOL_EDIT;
        ASSERT_TRUE(b.MouseDown(b.m_pPoints[c.anchor]));
        ASSERT_EQ(b.m_nDragIndex, c.anchor);
        b.MouseMove(c.to);
        EXPECT_EQ(Points(b), c.expected);
        EXPECT_EQ(b.m_rgnUpdate, c.region);
    }
}

TEST(BezierMouse, InsertToolSplitsAtTheCurvePoint)
{
    CBezier b;
    Build(b, {{0, 0}, {30, 0}, {60, 0}, {90, 0}});
    b.m_nTool = TOOL_INSERT;
    ASSERT_TRUE(b.MouseDown(QPoint(45, 1)));
    EXPECT_FALSE(b.m_bDragging);
    EXPECT_EQ(Points(b), (std::vector<QPoint>{{0, 0}, {30, 0}, {23, 0}, {43, 0}, {63, 0}, {60, 0}, {90, 0}}));
    // Old curve, then the two new ones, which stay within 0..90 along y = 0.
    EXPECT_EQ(b.m_rgnUpdate, Box(-3, -3, 93, 3));
}

TEST(BezierMouse, InsertToolRefusesNearAnAnchorOrOffTheCurve)
{
    for (const QPoint pt : {QPoint(2, 1), QPoint(88, -1), QPoint(45, 5)}) {
        SCOPED_TRACE(testing::Message() << pt.x() << "," << pt.y());
        CBezier b;
        Build(b, {{0, 0}, {30, 0}, {60, 0}, {90, 0}});
        b.m_nTool = TOOL_INSERT;
        EXPECT_FALSE(b.MouseDown(pt));
        EXPECT_EQ(b.m_nPoints, 4);
        EXPECT_TRUE(b.m_rgnUpdate.isEmpty());
    }
}

TEST(BezierMouse, DeleteToolKeepsOneCurveOfAClosedFigure)
{
    CBezier b;
    b.AddCurve(10, 10, 40, 0, 70, 10);
    b.AddCurve(80, 40, 70, 70, 40, 80);
    b.Close();
    b.m_nTool = TOOL_DELETE;
    ASSERT_TRUE(b.MouseDown(QPoint(10, 10)));
    EXPECT_FALSE(b.m_bDragging);
    EXPECT_EQ(Points(b), (std::vector<QPoint>{{80, 40}, {70, 70}, {40, 80}, {80, 40}}));
    EXPECT_TRUE(b.m_bClosed);
    // Both old curves and the new one. Their extremes, worked out by hand: the first dips
    // to y = 6.25 at t = 1/4; the second reaches y = 62.9; the new one x = 59.8 and y = 66.4.
    EXPECT_EQ(b.m_rgnUpdate, Box(7, 3, 83, 43).united(Box(7, 7, 83, 65)).united(Box(56, 37, 83, 69)));

    EXPECT_FALSE(b.MouseDown(QPoint(80, 40)));
    EXPECT_EQ(b.m_nPoints, 4);
    EXPECT_TRUE(b.m_rgnUpdate.isEmpty());
}

TEST(BezierMouse, DeleteToolOnOpenFigures)
{
    struct Case { QPoint pt; bool done; std::vector<QPoint> expected; QRegion region; };
    const Case cases[] = {
        {{30, 50}, true, {{0, 50}, {10, 50}, {20, 50}, {60, 50}}, Box(-3, 47, 63, 53)},
        {{0, 50}, true, {{30, 50}, {40, 50}, {50, 50}, {60, 50}}, Box(-3, 47, 33, 53)},
        {{60, 50}, true, {{0, 50}, {10, 50}, {20, 50}, {30, 50}}, Box(27, 47, 63, 53)},
        {{20, 50}, false, {{0, 50}, {10, 50}, {20, 50}, {30, 50}, {40, 50}, {50, 50}, {60, 50}}, QRegion()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x());
        CBezier b;
        BuildStraight(b);
        b.m_nTool = TOOL_DELETE;
        EXPECT_EQ(b.MouseDown(c.pt), c.done);
        EXPECT_EQ(Points(b), c.expected);
        EXPECT_EQ(b.m_rgnUpdate, c.region);
    }
    // No minimum for an open figure: its last curve may go.
    CBezier one;
    Build(one, {{0, 50}, {10, 50}, {20, 50}, {30, 50}});
    one.m_nTool = TOOL_DELETE;
    EXPECT_TRUE(one.MouseDown(QPoint(30, 50)));
    EXPECT_EQ(one.m_nPoints, 1);
}

TEST(BezierMouse, EmptyFigureRefusesEveryTool)
{
    for (int tool : {TOOL_MOVE, TOOL_EDIT, TOOL_INSERT, TOOL_DELETE}) {
        CBezier b;
        b.m_nTool = tool;
        b.m_rgnUpdate = QRegion(0, 0, 5, 5);
        EXPECT_FALSE(b.MouseDown(QPoint(0, 0)));
        EXPECT_TRUE(b.m_rgnUpdate.isEmpty());
        b.MouseMove(QPoint(3, 3));
        EXPECT_EQ(b.m_nPoints, 0);
    }
}

TEST(BezierMouse, PressAfterAnUnfinishedDragStartsAfresh)
{
    CBezier b;
    BuildStraight(b);
    b.m_nTool = TOOL_EDIT;
    ASSERT_TRUE(b.MouseDown(QPoint(60, 50))); // drags anchor 6, the button never comes up
    b.m_nTool = TOOL_DELETE;
    ASSERT_TRUE(b.MouseDown(QPoint(30, 50)));
    EXPECT_FALSE(b.m_bDragging);
    b.MouseMove(QPoint(100, 100)); // would write past the shorter array
    EXPECT_EQ(Points(b), (std::vector<QPoint>{{0, 50}, {10, 50}, {20, 50}, {60, 50}}));
}
