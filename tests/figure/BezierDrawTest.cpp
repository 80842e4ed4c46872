// Pixels that CBezier::Draw leaves in a picture: curves, anchor frames, the selected anchor
// and its handles.
#include "figure/CBezier.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

QImage Render(const CBezier& b, int tool)
{
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(kWhite);
    QPainter p(&img);
    const_cast<CBezier&>(b).m_nTool = tool;
    b.Draw(&p);
    p.end();
    return img;
}

QRgb At(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) | 0xFF000000; }

// A straight line from (20,100) to (140,100) in two curves, anchors at x = 20, 80, 140.
void BuildLine(CBezier& b)
{
    b.AddCurve(20, 100, 40, 100, 60, 100);
    b.AddCurve(80, 100, 100, 100, 120, 100);
    b.AddPoint(140, 100);
}

// The 6 x 6 frame of an anchor at (x, y): every border pixel black, nothing outside it.
void ExpectFrame(const QImage& img, int x, int y, bool present)
{
    const QRgb border = present ? kBlack : kWhite;
    for (int k = -3; k <= 2; ++k) {
        EXPECT_EQ(At(img, x + k, y - 3), border) << "top " << x + k;
        EXPECT_EQ(At(img, x + k, y + 2), border) << "bottom " << x + k;
        if (k == 0)
            continue; // the curve runs through the middle row
        EXPECT_EQ(At(img, x - 3, y + k), border) << "left " << y + k;
        EXPECT_EQ(At(img, x + 2, y + k), border) << "right " << y + k;
    }
    EXPECT_EQ(At(img, x + 3, y - 3), kWhite);
    EXPECT_EQ(At(img, x - 4, y - 3), kWhite);
    EXPECT_EQ(At(img, x - 3, y + 3), kWhite);
}

int CountColour(const QImage& img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += At(img, x, y) == colour;
    return n;
}


// Drawing only for `area` gives, inside it, the pixels the whole figure gives there, on a
// picture of size x size points at that scale.
void ExpectAreaDrawnAsInTheWhole(const CBezier& b, const QRect& area, qreal scale, int size)
{
    const int side = qCeil(size * scale);
    QImage whole(side, side, QImage::Format_RGB32);
    QImage part(side, side, QImage::Format_RGB32);
    whole.setDevicePixelRatio(scale);
    part.setDevicePixelRatio(scale);
    whole.fill(kWhite);
    part.fill(kWhite);
    {
        QPainter p(&whole);
        p.setClipRect(area);
        b.Draw(&p);
    }
    {
        QPainter p(&part);
        p.setClipRect(area);
        b.Draw(&p, area);
    }
    EXPECT_EQ(part, whole);
}
} // namespace

TEST(BezierDraw, CurvesAlongTheTrueCubic)
{
    // An arch whose top is at (100, 75): 150 (u^3 + t^3) + 50 * 3 (u^2 t + u t^2) at t = 1/2.
    CBezier b;
    b.AddCurve(20, 150, 20, 50, 180, 50);
    b.AddPoint(180, 150);
    const QImage img = Render(b, TOOL_MOVE);
    bool top = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            top = top || At(img, 100 + dx, 75 + dy) == kBlack;
    EXPECT_TRUE(top);
    EXPECT_EQ(At(img, 20, 150), kBlack);
    EXPECT_EQ(At(img, 180, 150), kBlack);
    EXPECT_EQ(At(img, 100, 100), kWhite); // inside the arch
    EXPECT_EQ(At(img, 100, 50), kWhite);  // the control polygon's top is not drawn
    EXPECT_EQ(At(img, 100, 150), kWhite); // nor the chord
}

TEST(BezierDraw, AnchorFramesForEveryToolButMove)
{
    CBezier b;
    BuildLine(b);
    for (int tool : {TOOL_MOVE, TOOL_EDIT, TOOL_INSERT, TOOL_DELETE}) {
        SCOPED_TRACE(tool);
        const QImage img = Render(b, tool);
        for (int x : {20, 80, 140})
            ExpectFrame(img, x, 100, tool != TOOL_MOVE);
        EXPECT_EQ(At(img, 50, 100), kBlack);
        EXPECT_EQ(At(img, 19, 98), kWhite); // a frame is hollow
        EXPECT_EQ(CountColour(img, kBlue), 0);
    }
}

TEST(BezierDraw, ClosedFigureSkipsItsFirstAnchor)
{
    // Marked closed while its end is elsewhere, so that the frame of anchor 0 stands alone.
    CBezier b;
    BuildLine(b);
    b.m_bClosed = true;
    const QImage img = Render(b, TOOL_EDIT);
    ExpectFrame(img, 20, 100, false);
    ExpectFrame(img, 80, 100, true);
    ExpectFrame(img, 140, 100, true);
}

TEST(BezierDraw, IncompleteFigureDrawsNoCurveButItsAnchors)
{
    CBezier b;
    b.AddCurve(20, 100, 40, 100, 60, 100);
    b.AddPoint(80, 100);
    b.AddPoint(100, 100); // five points: no poly-Bezier
    const QImage img = Render(b, TOOL_EDIT);
    EXPECT_EQ(At(img, 50, 100), kWhite);
    ExpectFrame(img, 20, 100, true);
    ExpectFrame(img, 80, 100, true);
}

TEST(BezierDraw, SelectedAnchorFilledWithItsHandlesOnlyForEdit)
{
    CBezier b;
    b.AddCurve(20, 100, 40, 60, 60, 60);
    b.AddCurve(80, 100, 100, 140, 120, 140);
    b.AddPoint(140, 100);
    b.m_bSelected = true;
    b.m_nSelected = 3;

    const QImage edit = Render(b, TOOL_EDIT);
    // The square is black but where the handle lines, drawn after it, cross it.
    for (int y = 97; y <= 102; ++y)
        for (int x = 77; x <= 82; ++x) {
            const bool onLine = std::abs(2 * (x - 80) - (y - 100)) <= 2;
            if (!onLine)
                EXPECT_EQ(At(edit, x, y), kBlack) << x << "," << y;
            else
                EXPECT_TRUE(At(edit, x, y) == kBlack || At(edit, x, y) == kBlue) << x << "," << y;
        }
    // Handles 2 and 4: blue squares on the control points, dotted blue lines to the anchor.
    for (const QPoint c : {QPoint(60, 60), QPoint(100, 140)}) {
        for (int y = c.y() - 3; y <= c.y() + 2; ++y)
            for (int x = c.x() - 3; x <= c.x() + 2; ++x)
                EXPECT_EQ(At(edit, x, y), kBlue) << x << "," << y;
        EXPECT_NE(At(edit, c.x() + 3, c.y() + 3), kBlue);
    }
    // Rows of the line from (60,60) to (80,100), x = 60 + (y - 60) / 2, between the squares:
    // a dotted line is blue on some of them, not on all.
    int rowsBlue = 0;
    int run = 0, longestRun = 0; // blue rows one after another
    for (int y = 66; y < 94; ++y) {
        const int x = 60 + (y - 60) / 2;
        bool blue = false;
        for (int dx = -1; dx <= 1; ++dx)
            blue = blue || At(edit, x + dx, y) == kBlue;
        rowsBlue += blue;
        run = blue ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
    }
    EXPECT_GE(rowsBlue, 5);
    EXPECT_LE(rowsBlue, 20);
    // Dots, not dashes: no more than a pixel or two of the line in a row.
    EXPECT_LE(longestRun, 2);
    // Handles of other anchors are not drawn.
    EXPECT_NE(At(edit, 40, 60), kBlue);
    EXPECT_NE(At(edit, 120, 140), kBlue);

    for (int tool : {TOOL_MOVE, TOOL_INSERT, TOOL_DELETE}) {
        SCOPED_TRACE(tool);
        const QImage other = Render(b, tool);
        EXPECT_EQ(CountColour(other, kBlue), 0);
        EXPECT_EQ(At(other, 81, 98), kWhite);
        EXPECT_EQ(At(other, 78, 101), kWhite);
    }
}

TEST(BezierDraw, SelectedStartOfClosedFigureShowsBothEndHandles)
{
    CBezier b;
    b.AddCurve(40, 40, 80, 20, 120, 40);
    b.AddCurve(140, 120, 100, 170, 20, 120);
    b.Close();
    ASSERT_EQ(b.m_nPoints, 7);
    b.m_bSelected = true;
    b.m_nSelected = 0;
    const QImage img = Render(b, TOOL_EDIT);
    EXPECT_EQ(At(img, 80, 20), kBlue);  // handle 1
    EXPECT_EQ(At(img, 20, 120), kBlue); // handle n-2
    EXPECT_NE(At(img, 120, 40), kBlue);
    EXPECT_NE(At(img, 100, 170), kBlue);
    EXPECT_EQ(At(img, 37, 38), kBlack); // inside the filled anchor, off both handle lines
}

TEST(BezierDraw, EndAnchorOfOpenFigureShowsItsOneHandle)
{
    CBezier b;
    BuildLine(b);
    b.m_pPoints[5] = QPoint(120, 60);
    b.m_pPoints[1] = QPoint(40, 140);
    for (int s : {0, 6}) {
        SCOPED_TRACE(s);
        b.m_bSelected = true;
        b.m_nSelected = s;
        const QImage img = Render(b, TOOL_EDIT);
        EXPECT_EQ(At(img, 40, 140) == kBlue, s == 0);
        EXPECT_EQ(At(img, 120, 60) == kBlue, s == 6);
    }
}

TEST(BezierDraw, PainterStateRestoredAndAnchorHandleDrawsNothing)
{
    CBezier b;
    BuildLine(b);
    b.m_nTool = TOOL_EDIT;
    b.m_bSelected = true;
    b.m_nSelected = 3;
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(kWhite);
    QPainter p(&img);
    const QPen pen(QColor(200, 10, 10), 4);
    p.setPen(pen);
    p.setBrush(QColor(1, 2, 3));
    p.setRenderHint(QPainter::Antialiasing, true);
    b.Draw(&p);
    EXPECT_EQ(p.pen(), pen);
    EXPECT_EQ(p.brush().color(), QColor(1, 2, 3));
    EXPECT_TRUE(p.testRenderHint(QPainter::Antialiasing));

    const QImage before = img.copy();
    b.DrawHandle(3, &p);
    b.DrawHandle(-1, &p);
    b.DrawHandle(7, &p);
    EXPECT_EQ(p.pen(), pen);
    p.end();
    EXPECT_EQ(img, before);
}

// Drawing for a small area leaves out what cannot reach it: inside the area the pixels must be
// those of the whole figure, at its edges and where a left-out curve meets a drawn one.
TEST(BezierDraw, DrawingForAnAreaGivesTheWholeFiguresPixelsThere)
{
    CBezier b;
    // A ring of 120 short curves, a few long ones crossing it and a loop bulging far out of
    // the box of its ends: every kind of curve near and across an area's edge.
    const double pi = std::acos(-1.0);
    for (int k = 0; k < 120; ++k) {
        const auto at = [&](double f, double r, bool y) {
            const double a = 2 * pi * (k + f) / 120;
            return static_cast<int>(100 + r * (y ? std::sin(a) : std::cos(a)));
        };
        b.AddCurve(at(0, 70, false), at(0, 70, true), at(1.0 / 3, 72, false), at(1.0 / 3, 72, true),
                   at(2.0 / 3, 72, false), at(2.0 / 3, 72, true));
    }
    b.AddCurve(100, 30, 250, -60, 250, 260);
    b.AddCurve(100, 170, 10, 100, 60, 60);
    b.AddCurve(140, 100, 0, 0, 200, 0);
    b.Close();
    b.m_bSelected = true;
    b.m_nSelected = 30;

    const QRect areas[] = {
        {95, 25, 12, 10},  // on the ring's top, across anchors
        {0, 0, 200, 200},  // everything
        {160, 90, 40, 20}, // the ring's right side and a long curve
        {20, 20, 4, 4},    // near the ring, on no anchor
        {99, 99, 1, 1},    // one pixel in the middle
        {180, 0, 20, 200}, // only what the loop's bulge reaches
        {60, 150, 30, 30}, // across the selected anchor's handles
        {165, 95, 10, 10}, // round the point where the closed figure ends as it starts
    };
    // Also on screens scaled by a fraction, where a figure point falls inside a device pixel.
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0})
    for (int tool : {TOOL_MOVE, TOOL_EDIT}) {
        b.m_nTool = tool;
        for (const QRect& area : areas) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " tool " << tool << " area " << area.x() << ","
                                            << area.y() << " " << area.width() << "x" << area.height());
            ExpectAreaDrawnAsInTheWhole(b, area, scale, 200);
        }
    }
    // The areas are not blank: there was something to get wrong.
    b.m_nTool = TOOL_EDIT;
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(kWhite);
    {
        QPainter p(&img);
        b.Draw(&p, QRect(180, 0, 20, 200));
    }
    EXPECT_GT(CountColour(img.copy(180, 0, 20, 200), kBlack), 0);
}

// A closed figure drawn whole is one line that ends where it starts. Drawn for an area round
// that point with far curves left out, the pixels there must still be the same, also on screens
// scaled by a fraction, where the point falls inside a device pixel.
TEST(BezierDraw, DrawingForAnAreaRoundTheClosingPointGivesTheWholeFiguresPixels)
{
    CBezier b;
    const double pi = std::acos(-1.0);
    for (int k = 0; k < 40; ++k) {
        int v[6];
        for (int j = 0; j < 3; ++j) {
            const double a = 2 * pi * (k + j / 3.0) / 40;
            const double r = j == 0 ? 150 : 170;
            v[2 * j] = static_cast<int>(250 + r * std::cos(a));
            v[2 * j + 1] = static_cast<int>(200 + r * std::sin(a));
        }
        b.AddCurve(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    b.Close();
    // The closing anchor and one of its handles dragged, as by the editing tool.
    b.m_nTool = TOOL_EDIT;
    const QPoint start = b.m_pPoints[0];
    ASSERT_TRUE(b.MouseDown(start));
    b.MouseMove(start + QPoint(35, -25));
    b.MouseUp();
    const QPoint handle = b.m_pPoints[1];
    ASSERT_TRUE(b.MouseDown(handle));
    b.MouseMove(handle + QPoint(-30, 45));
    b.MouseUp();
    ASSERT_EQ(b.m_pPoints[0], QPoint(435, 175));
    ASSERT_EQ(b.m_pPoints[b.m_nPoints - 1], QPoint(435, 175));

    const QRect areas[] = {
        {223, 163, 234, 209}, // the closing point and the lower right quarter
        {425, 165, 20, 20},   // round the closing point alone
        {300, 20, 160, 200},  // the upper right quarter and the closing point
    };
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0})
        for (int tool : {TOOL_MOVE, TOOL_EDIT})
            for (const QRect& area : areas) {
                SCOPED_TRACE(testing::Message() << "scale " << scale << " tool " << tool << " area " << area.x()
                                                << "," << area.y() << " " << area.width() << "x" << area.height());
                b.m_nTool = tool;
                ExpectAreaDrawnAsInTheWhole(b, area, scale, 500);
            }
}
