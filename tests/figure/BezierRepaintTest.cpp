// The repaint area of every press and drag step covers every pixel that the step changed:
// random figures, random presses with every tool, random drags of anchors, handles and
// whole figures, each step drawn before and after.
#include "figure/CBezier.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>

namespace {

constexpr int kSize = 480;

void Render(const CBezier& b, QImage& img)
{
    img.fill(Qt::white);
    QPainter p(&img);
    b.Draw(&p);
}

// Pixels that differ between the two pictures and lie outside the region.
int Uncovered(const QImage& before, const QImage& after, const QRegion& rgn, QPoint& first)
{
    int n = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (before.pixel(x, y) != after.pixel(x, y) && !rgn.contains(QPoint(x, y))) {
                if (n++ == 0)
                    first = QPoint(x, y);
            }
        }
    }
    return n;
}

// The quick answer: blot the region out of both pictures and compare what is left.
bool ChangesInside(const QImage& before, const QImage& after, const QRegion& rgn)
{
    static QImage a(kSize, kSize, QImage::Format_RGB32);
    static QImage b(kSize, kSize, QImage::Format_RGB32);
    std::memcpy(a.bits(), before.constBits(), static_cast<std::size_t>(before.sizeInBytes()));
    std::memcpy(b.bits(), after.constBits(), static_cast<std::size_t>(after.sizeInBytes()));
    for (QImage* img : {&a, &b}) {
        QPainter p(img);
        for (const QRect& r : rgn)
            p.fillRect(r, Qt::red);
    }
    return a == b;
}

int CountUncovered(const QImage& before, const QImage& after, const QRegion& rgn, QPoint& first)
{
    return ChangesInside(before, after, rgn) ? 0 : Uncovered(before, after, rgn, first);
}

std::string Describe(const CBezier& b)
{
    std::ostringstream out;
    out << (b.m_bClosed ? "closed" : "open") << " tool " << b.m_nTool << " selected "
        << (b.m_bSelected ? b.m_nSelected : -1) << " points";
    for (int i = 0; i < b.m_nPoints; ++i)
        out << " (" << b.m_pPoints[i].x() << "," << b.m_pPoints[i].y() << ")";
    return out.str();
}

class Walk {
public:
    explicit Walk(unsigned seed) : m_rng(seed) {}

    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    QPoint Somewhere() { return QPoint(Uniform(100, 380), Uniform(100, 380)); }
    QPoint Near(const QPoint& p) { return p + QPoint(Uniform(-3, 3), Uniform(-3, 3)); }

    void BuildFigure(CBezier& b)
    {
        const int curves = Uniform(1, 6);
        const QPoint centre = Somewhere();
        const int spread = Uniform(10, 90);
        for (int k = 0; k < curves; ++k) {
            QPoint p[3];
            for (QPoint& q : p)
                q = centre + QPoint(Uniform(-spread, spread), Uniform(-spread, spread));
            b.AddCurve(p[0].x(), p[0].y(), p[1].x(), p[1].y(), p[2].x(), p[2].y());
        }
        b.Close();
    }

    QPoint OnCurve(const CBezier& b)
    {
        const int s = 3 * Uniform(0, (b.m_nPoints - 1) / 3 - 1);
        const double t = Uniform(0, 1000) / 1000.0;
        const QPoint* P = b.m_pPoints + s;
        const int x = static_cast<int>(CBezier::BezierPoint(P[0].x(), P[1].x(), P[2].x(), P[3].x(), t));
        const int y = static_cast<int>(CBezier::BezierPoint(P[0].y(), P[1].y(), P[2].y(), P[3].y(), t));
        return QPoint(x + Uniform(-1, 1), y + Uniform(-1, 1));
    }

    // A press where the chosen tool is likely to find something.
    QPoint PressFor(const CBezier& b)
    {
        const int anchors = (b.m_nPoints + 2) / 3;
        switch (b.m_nTool) {
        case TOOL_MOVE:
        case TOOL_INSERT:
            return Uniform(0, 5) == 0 ? Somewhere() : OnCurve(b);
        case TOOL_EDIT: {
            const int r = Uniform(0, 9);
            if (r == 0)
                return Somewhere();
            if (b.m_bSelected && r < 6) {
                const int s = b.m_nSelected;
                int c = Uniform(0, 1) ? s + 1 : s - 1;
                if (b.m_bClosed && (s == 0 || s == b.m_nPoints - 1))
                    c = Uniform(0, 1) ? 1 : b.m_nPoints - 2;
                if (c >= 0 && c < b.m_nPoints)
                    return Near(b.m_pPoints[c]);
            }
            return Near(b.m_pPoints[3 * Uniform(0, anchors - 1)]);
        }
        default:
            return Near(b.m_pPoints[3 * Uniform(0, anchors - 1)]);
        }
    }

private:
    std::mt19937 m_rng;
};

} // namespace

TEST(BezierRepaint, EveryChangedPixelLiesInTheUpdateRegion)
{
    int presses = 0, accepted = 0, steps = 0;
    QImage prev(kSize, kSize, QImage::Format_RGB32);
    QImage next(kSize, kSize, QImage::Format_RGB32);
    for (unsigned seed = 1; seed <= 60; ++seed) {
        Walk walk(seed);
        CBezier b;
        walk.BuildFigure(b);
        for (int op = 0; op < 14; ++op) {
            // A tool change repaints the whole window, so each press starts from a fresh picture.
            const int r = walk.Uniform(0, 9);
            b.m_nTool = r < 5 ? TOOL_EDIT : r < 7 ? TOOL_MOVE : r < 9 ? TOOL_INSERT : TOOL_DELETE;
            const QPoint pt = walk.PressFor(b);
            const std::string state = Describe(b);
            Render(b, prev);
            const bool done = b.MouseDown(pt);
            ++presses;
            Render(b, next);
            SCOPED_TRACE(testing::Message() << "seed " << seed << " op " << op << " press (" << pt.x() << ","
                                            << pt.y() << ") on " << state);
            if (!done) {
                // The view repaints nothing after a refused press, so nothing may change.
                ASSERT_EQ(prev, next);
                continue;
            }
            ++accepted;
            QPoint first;
            ASSERT_EQ(CountUncovered(prev, next, b.m_rgnUpdate, first), 0)
                << "first at " << first.x() << "," << first.y();
            const int moves = b.m_bDragging ? walk.Uniform(1, 4) : 0;
            for (int m = 0; m < moves; ++m) {
                QPoint to = walk.Somewhere();
                if (b.m_nDragKind == DRAG_FIGURE)
                    to = b.m_ptLast + QPoint(walk.Uniform(-40, 40), walk.Uniform(-40, 40));
                const std::string dragState = Describe(b);
                b.MouseMove(to);
                ++steps;
                std::swap(prev, next);
                Render(b, next);
                ASSERT_EQ(CountUncovered(prev, next, b.m_rgnUpdate, first), 0)
                    << "drag kind " << b.m_nDragKind << " index " << b.m_nDragIndex << " to (" << to.x() << ","
                    << to.y() << ") from " << dragState << "; first at " << first.x() << "," << first.y();
            }
            b.MouseUp();
            if (b.m_bClosed) {
                ASSERT_EQ(b.m_pPoints[0], b.m_pPoints[b.m_nPoints - 1]);
            }
        }
    }
    // The walk must really exercise the operations, not only miss.
    EXPECT_GT(accepted, presses / 3);
    EXPECT_GT(steps, 300);
}

// An anchor with no curve and no handle, as an open figure keeps after its last curve was
// deleted: selecting it fills its square, dragging moves that square, leaving it empties it.
// Each step must repaint the square, where no curve or handle box would reach.
TEST(BezierRepaint, AnAnchorWithoutHandlesIsRepaintedWhenSelectedDraggedAndLeft)
{
    CBezier b;
    b.AddCurve(100, 100, 110, 100, 120, 100);
    b.AddPoint(130, 100);
    b.m_nTool = TOOL_DELETE;
    ASSERT_TRUE(b.MouseDown(QPoint(130, 100)));
    ASSERT_EQ(b.m_nPoints, 1);
    b.m_nTool = TOOL_EDIT;

    const struct {
        const char* name;
        bool press; // else a drag step
        QPoint pt;
    } steps[] = {
        {"selected", true, {101, 99}},
        {"dragged", false, {160, 140}},
        {"dragged again", false, {150, 150}},
        {"left", true, {300, 300}},
    };
    QImage prev(kSize, kSize, QImage::Format_RGB32);
    QImage next(kSize, kSize, QImage::Format_RGB32);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        Render(b, prev);
        if (s.press) {
            b.MouseUp();
            ASSERT_TRUE(b.MouseDown(s.pt));
        } else {
            b.MouseMove(s.pt);
        }
        Render(b, next);
        ASSERT_NE(prev, next) << "the step must show";
        QPoint first;
        EXPECT_EQ(CountUncovered(prev, next, b.m_rgnUpdate, first), 0) << "first at " << first.x() << "," << first.y();
    }
    EXPECT_EQ(b.m_pPoints[0], QPoint(150, 150));
    EXPECT_FALSE(b.m_bSelected);
}
