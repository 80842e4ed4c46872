#include "figure/CBezier.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Rectangles are kept as left, top, right, bottom with right and bottom exclusive.
// From corners: a width would overflow for boxes spanning most of the coordinates.
QRect RectLTRB(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

QRect AnchorSquare(const QPoint& p) { return RectLTRB(p.x() - 3, p.y() - 3, p.x() + 3, p.y() + 3); }

bool WithinSquare(const QPoint& p, const QPoint& pt, int half)
{
    return std::llabs(static_cast<long long>(pt.x()) - p.x()) <= half
        && std::llabs(static_cast<long long>(pt.y()) - p.y()) <= half;
}

// A bound on |dx/dt| along a curve: its derivative is a quadratic Bezier on 3 times the
// differences of consecutive points.
double MaxSpeed(const int v[4])
{
    const long long d = std::max({std::llabs(static_cast<long long>(v[1]) - v[0]),
                                  std::llabs(static_cast<long long>(v[2]) - v[1]),
                                  std::llabs(static_cast<long long>(v[3]) - v[2])});
    return 3.0 * static_cast<double>(d);
}

// How many of the next samples cannot come within reach, from a sample `distance` away
// (a match needs less than 3): one sample and one pixel kept as a margin for rounding.
int SamplesOutOfReach(double distance, double speed)
{
    if (distance < 4.0)
        return 0;
    if (speed == 0.0)
        return 1000;
    const double n = (distance - 4.0) / (speed * 0.001) - 1.0;
    return n >= 1000.0 ? 1000 : n > 0.0 ? static_cast<int>(n) : 0;
}

} // namespace

CBezier::CBezier()
    : m_penCurve(QBrush(QColor(0, 0, 0)), 1, Qt::SolidLine)
    , m_penHandle(QBrush(QColor(0, 0, 255)), 1, Qt::DotLine)
{
    // One device pixel wide whatever the painter's transform, as the editor's lines are.
    m_penCurve.setCosmetic(true);
    m_penHandle.setCosmetic(true);
}

CBezier::~CBezier() { delete[] m_pPoints; }

double CBezier::BezierPoint(int a, int b, int c, int d, double t)
{
    const double u = 1.0 - t;
    return a * u * u * u + 3.0 * b * u * u * t + 3.0 * c * u * t * t + d * t * t * t;
}

// The integer combinations are formed in 64 bits: exact for any stored coordinates, where 32
// bits overflow from a few hundred million on.
double CBezier::BezierDerivative(int a, int b, int c, int d, double t)
{
    const long long A = a, B = b, C = c, D = d;
    const double k1 = static_cast<double>(B - A);
    const double k2 = static_cast<double>(A - 2 * B + C);
    const double k3 = static_cast<double>(-A + 3 * B - 3 * C + D);
    return 3.0 * (k1 + 2.0 * t * k2 + t * t * k3);
}

void CBezier::CurveExtent(int a, int b, int c, int d, int& lo, int& hi)
{
    lo = std::min(a, d);
    hi = std::max(a, d);
    const auto consider = [&](double t) {
        if (!(t >= 0.0 && t <= 1.0))
            return;
        const int r = static_cast<int>(BezierPoint(a, b, c, d, t));
        if (r < lo)
            lo = r;
        else if (r > hi)
            hi = r;
    };
    const long long a64 = a, b64 = b, c64 = c, d64 = d;
    const long long A = 2 * (a64 - 2 * b64 + c64);
    const long long G = -a64 + 3 * b64 - 3 * c64 + d64;
    if (G != 0) {
        // In double: the integer product overflows for coordinates of a few thousand pixels.
        const double D = static_cast<double>(A) * static_cast<double>(A)
            - 4.0 * static_cast<double>(b64 - a64) * static_cast<double>(G);
        if (D >= 0.0) {
            const double H = static_cast<double>(2 * (2 * b64 - a64 - c64));
            const double L = std::sqrt(D);
            const double M = 2.0 * static_cast<double>(G);
            consider((H + L) / M);
            consider((H - L) / M);
        }
    } else if (A != 0) {
        // The derivative is linear here; its one root may still be an interior extremum.
        consider(static_cast<double>(a64 - b64) / static_cast<double>(A));
    }
    // Saturated, so that a box at the edge of the coordinates still holds its curve.
    lo = lo < std::numeric_limits<int>::min() + 3 ? std::numeric_limits<int>::min() : lo - 3;
    hi = hi > std::numeric_limits<int>::max() - 3 ? std::numeric_limits<int>::max() : hi + 3;
}

bool CBezier::Splice(int nAt, int nDrop, int nInsert)
{
    const int nNew = m_nPoints - nDrop + nInsert;
    QPoint* pNew = nullptr;
    if (nNew > 0) {
        pNew = new (std::nothrow) QPoint[static_cast<std::size_t>(nNew)];
        if (!pNew)
            return false;
        std::copy(m_pPoints, m_pPoints + nAt, pNew);
        std::copy(m_pPoints + nAt + nDrop, m_pPoints + m_nPoints, pNew + nAt + nInsert);
    }
    delete[] m_pPoints;
    m_pPoints = pNew;
    m_nPoints = nNew;
    return true;
}

void CBezier::AddPoint(int x, int y)
{
    if (Splice(m_nPoints, 0, 1))
        m_pPoints[m_nPoints - 1] = QPoint(x, y);
}

void CBezier::AddCurve(int x1, int y1, int x2, int y2, int x3, int y3)
{
    if (!Splice(m_nPoints, 0, 3))
        return;
    m_pPoints[m_nPoints - 3] = QPoint(x1, y1);
    m_pPoints[m_nPoints - 2] = QPoint(x2, y2);
    m_pPoints[m_nPoints - 1] = QPoint(x3, y3);
}

void CBezier::AddCurves(const int* values, int nCurves)
{
    if (nCurves <= 0 || nCurves > (std::numeric_limits<int>::max() - m_nPoints) / 3)
        return;
    const int nAt = m_nPoints;
    if (!Splice(nAt, 0, 3 * nCurves))
        return;
    for (int k = 0; k < 3 * nCurves; ++k)
        m_pPoints[nAt + k] = QPoint(values[2 * k], values[2 * k + 1]);
}

bool CBezier::GetCurve(int i, QPoint& p1, QPoint& p2, QPoint& p3) const
{
    if (i < 0 || 3LL * i + 2 >= m_nPoints)
        return false;
    p1 = m_pPoints[3 * i];
    p2 = m_pPoints[3 * i + 1];
    p3 = m_pPoints[3 * i + 2];
    return true;
}

void CBezier::Close()
{
    if (m_bClosed || m_nPoints <= 1)
        return;
    if (m_nPoints % 3 == 0 && !Splice(m_nPoints, 0, 1))
        return;
    m_pPoints[m_nPoints - 1] = m_pPoints[0];
    m_bClosed = true;
}

bool CBezier::InsertPoint(const QPoint& pt, int s, double t)
{
    if (s < 0 || s % 3 != 0 || s + 3 >= m_nPoints)
        return false;
    const QPoint* P = m_pPoints + s;
    // 64 bits: the derivative of a curve spanning most of the coordinates exceeds 32.
    const long long dx = static_cast<long long>(BezierDerivative(P[0].x(), P[1].x(), P[2].x(), P[3].x(), t));
    const long long dy = static_cast<long long>(BezierDerivative(P[0].y(), P[1].y(), P[2].y(), P[3].y(), t));
    int f = 0;
    int g = 0;
    if (dx != 0) {
        const long long d = dy / dx;
        const double dd = static_cast<double>(d);
        f = static_cast<int>(20.0 / std::sqrt(dd * dd + 1.0));
        g = static_cast<int>(f * d); // f is 0 wherever |d| reaches 20
        if (dx < 0) {
            f = -f;
            g = -g;
        }
    } else if (dy != 0) {
        // A vertical tangent: the slope is unbounded, the handles point straight along it.
        g = dy > 0 ? 20 : -20;
    }
    if (!Splice(s + 2, 0, 3))
        return false;
    m_pPoints[s + 2] = QPoint(pt.x() - f, pt.y() - g);
    m_pPoints[s + 3] = pt;
    m_pPoints[s + 4] = QPoint(pt.x() + f, pt.y() + g);
    // The selection follows its anchor, which may have moved up by three.
    if (m_bSelected && m_nSelected > s)
        m_nSelected += 3;
    return true;
}

bool CBezier::RemoveAnchor(int a)
{
    const int n = m_nPoints;
    if (n < 4 || a < 0 || a >= n || a % 3 != 0)
        return false;
    int nAt = a;
    if (a == n - 1)
        nAt = n - 3;
    else if (a + 2 >= n)
        return false; // an unfinished last curve: there are no two points after a to take
    if (!Splice(nAt, 3, 0))
        return false;
    if (m_bClosed) {
        if (a == 0)
            m_pPoints[m_nPoints - 1] = m_pPoints[0];
        else if (a == n - 1)
            m_pPoints[0] = m_pPoints[m_nPoints - 1];
    }
    // The selection follows its anchor; a removed anchor can no longer be selected.
    if (m_bSelected) {
        if (m_nSelected == a)
            m_bSelected = false;
        else if (m_nSelected > a)
            m_nSelected -= 3;
    }
    return true;
}

bool CBezier::HitAnchor(const QPoint& pt, int& i) const
{
    for (int k = 0; k < m_nPoints; k += 3) {
        if (WithinSquare(m_pPoints[k], pt, 3)) {
            i = k;
            return true;
        }
    }
    return false;
}

bool CBezier::HitHandle(const QPoint& pt, int& i) const
{
    if (m_nPoints <= 1)
        return false;
    for (int k = 1; k < m_nPoints; ++k) {
        if (k % 3 == 0)
            continue;
        if (WithinSquare(m_pPoints[k], pt, 3)) {
            i = k;
            return true;
        }
    }
    return false;
}

bool CBezier::HitCurve(const QPoint& pt, int& s, double& t, QPoint& pc) const
{
    const double px = pt.x();
    const double py = pt.y();
    for (int k = 0; k + 3 < m_nPoints; k += 3) {
        const QPoint* P = m_pPoints + k;
        // The curve stays inside the box of its four points; a sample, truncated, lies at
        // most one pixel outside it, so a point farther than 3 away cannot match.
        const int xs[4] = {P[0].x(), P[1].x(), P[2].x(), P[3].x()};
        const int ys[4] = {P[0].y(), P[1].y(), P[2].y(), P[3].y()};
        const auto [x0, x1] = std::minmax_element(xs, xs + 4);
        const auto [y0, y1] = std::minmax_element(ys, ys + 4);
        if (px < *x0 - 3.0 || px > *x1 + 3.0 || py < *y0 - 3.0 || py > *y1 + 3.0)
            continue;
        const double speedX = MaxSpeed(xs);
        const double speedY = MaxSpeed(ys);
        int skip = 0;
        for (double tt = 0.0; tt < 1.0; tt += 0.001) {
            if (skip > 0) {
                --skip;
                continue;
            }
            const double fx = BezierPoint(xs[0], xs[1], xs[2], xs[3], tt);
            const int x = static_cast<int>(fx);
            if (std::fabs(px - x) > 2) {
                skip = SamplesOutOfReach(std::fabs(px - fx), speedX);
                continue;
            }
            const double fy = BezierPoint(ys[0], ys[1], ys[2], ys[3], tt);
            const int y = static_cast<int>(fy);
            if (std::fabs(py - y) > 2) {
                skip = SamplesOutOfReach(std::fabs(py - fy), speedY);
                continue;
            }
            s = k;
            t = tt;
            pc = QPoint(x, y);
            return true;
        }
    }
    return false;
}

void CBezier::InvalidateCurve(int a)
{
    const int n = m_nPoints;
    if (m_bClosed && a < 0)
        a += n;
    if (a < 0 || a >= n - 1)
        return;
    const int s = a - a % 3;
    if (s + 3 >= n)
        return; // the last curve is unfinished and is not drawn
    const QPoint* P = m_pPoints + s;
    int x0, x1, y0, y1;
    CurveExtent(P[0].x(), P[1].x(), P[2].x(), P[3].x(), x0, x1);
    CurveExtent(P[0].y(), P[1].y(), P[2].y(), P[3].y(), y0, y1);
    m_rgnUpdate += RectLTRB(x0, y0, x1, y1);
}

void CBezier::InvalidateHandle(int c)
{
    if (c < 0 || c >= m_nPoints || c % 3 == 0)
        return;
    const int q = c % 3 == 1 ? c - 1 : c + 1;
    if (q >= m_nPoints)
        return;
    const QPoint& pc = m_pPoints[c];
    const QPoint& pq = m_pPoints[q];
    m_rgnUpdate += RectLTRB(std::min(pc.x(), pq.x()) - 3, std::min(pc.y(), pq.y()) - 3,
                            std::max(pc.x(), pq.x()) + 3, std::max(pc.y(), pq.y()) + 3);
}

void CBezier::InvalidateAnchor(int a)
{
    if (a >= 0 && a < m_nPoints)
        m_rgnUpdate += AnchorSquare(m_pPoints[a]);
}

void CBezier::Neighbours(int a, int& c1, int& c2) const
{
    if (m_bClosed && (a == 0 || a == m_nPoints - 1)) {
        c1 = 1;
        c2 = m_nPoints - 2;
    } else {
        c1 = a - 1;
        c2 = a + 1;
    }
}

bool CBezier::IsNeighbour(int a, int c) const
{
    int c1, c2;
    Neighbours(a, c1, c2);
    return c == c1 || c == c2;
}

void CBezier::InvalidateNeighbours(int a)
{
    int c1, c2;
    Neighbours(a, c1, c2);
    InvalidateHandle(c1);
    InvalidateHandle(c2);
    // Normally inside the handle boxes; alone it covers an anchor that has no handle.
    InvalidateAnchor(a);
}

bool CBezier::MouseDown(const QPoint& pt)
{
    m_rgnUpdate = QRegion();
    // A press always starts afresh: an unfinished drag must not outlive the point it held.
    m_bDragging = false;
    switch (m_nTool) {
    case TOOL_MOVE: {
        int s;
        double t;
        QPoint pc;
        if (!HitCurve(pt, s, t, pc))
            return false;
        m_bDragging = true;
        m_nDragKind = DRAG_FIGURE;
        m_ptLast = pc;
        return true;
    }
    case TOOL_EDIT: {
        int c;
        if (m_bSelected && HitHandle(pt, c)) {
            if (!IsNeighbour(m_nSelected, c))
                return false;
            m_bDragging = true;
            m_nDragKind = DRAG_HANDLE;
            m_nDragIndex = c;
            return true;
        }
        int a;
        if (HitAnchor(pt, a)) {
            m_bDragging = true;
            m_nDragKind = DRAG_ANCHOR;
            m_nDragIndex = a;
            if (m_bSelected)
                InvalidateNeighbours(m_nSelected);
            m_bSelected = true;
            m_nSelected = a;
            InvalidateNeighbours(a);
            return true;
        }
        if (!m_bSelected)
            return false;
        InvalidateNeighbours(m_nSelected);
        m_bSelected = false;
        return true;
    }
    case TOOL_INSERT: {
        int s;
        double t;
        QPoint pc;
        int a;
        if (!HitCurve(pt, s, t, pc) || HitAnchor(pt, a))
            return false;
        InvalidateCurve(s);
        if (!InsertPoint(pc, s, t))
            return false;
        InvalidateCurve(s);
        InvalidateCurve(s + 3);
        return true;
    }
    case TOOL_DELETE: {
        int a;
        if (!HitAnchor(pt, a))
            return false;
        if (m_bClosed && m_nPoints < 6)
            return false;
        InvalidateCurve(a - 3);
        InvalidateCurve(a);
        if (!RemoveAnchor(a))
            return false;
        InvalidateCurve(a - 3);
        return true;
    }
    default:
        return false;
    }
}

void CBezier::MouseMove(const QPoint& pt)
{
    if (!m_bDragging)
        return;
    m_rgnUpdate = QRegion();
    const int n = m_nPoints;
    const int i = m_nDragIndex;
    if (n == 0 || (m_nDragKind != DRAG_FIGURE && (i < 0 || i >= n)))
        return;
    switch (m_nDragKind) {
    case DRAG_HANDLE:
        InvalidateCurve(i);
        InvalidateHandle(i);
        m_pPoints[i] = pt;
        InvalidateCurve(i);
        InvalidateHandle(i);
        break;
    case DRAG_FIGURE: {
        const QPoint d = pt - m_ptLast;
        m_ptLast = pt;
        int x0 = m_pPoints[0].x(), x1 = x0;
        int y0 = m_pPoints[0].y(), y1 = y0;
        for (int k = 0; k < n; ++k) {
            for (int pass = 0; pass < 2; ++pass) {
                const QPoint& p = m_pPoints[k];
                x0 = std::min(x0, p.x());
                x1 = std::max(x1, p.x());
                y0 = std::min(y0, p.y());
                y1 = std::max(y1, p.y());
                if (pass == 0)
                    m_pPoints[k] += d;
            }
        }
        m_rgnUpdate += RectLTRB(x0 - 3, y0 - 3, x1 + 3, y1 + 3);
        break;
    }
    case DRAG_ANCHOR: {
        const QPoint d = pt - m_pPoints[i];
        if (m_bClosed && (i == 0 || i == n - 1)) {
            const auto invalidate = [&] {
                InvalidateCurve(0);
                InvalidateCurve(n - 3);
                InvalidateHandle(1);
                InvalidateHandle(n - 2);
                InvalidateAnchor(0);
            };
            invalidate();
            m_pPoints[1] += d;
            m_pPoints[n - 2] += d;
            m_pPoints[0] = pt;
            m_pPoints[n - 1] = pt;
            invalidate();
        } else {
            const auto invalidate = [&] {
                InvalidateCurve(i);
                InvalidateCurve(i - 3);
                InvalidateHandle(i - 1);
                InvalidateHandle(i + 1);
                InvalidateAnchor(i);
            };
            invalidate();
            if (i > 0)
                m_pPoints[i - 1] += d;
            if (i < n - 1)
                m_pPoints[i + 1] += d;
            m_pPoints[i] = pt;
            invalidate();
        }
        break;
    }
    default:
        break;
    }
}

void CBezier::MouseUp() { m_bDragging = false; }

void CBezier::Draw(QPainter* pDC) const { DrawWithin(pDC, nullptr); }

void CBezier::Draw(QPainter* pDC, const QRect& rcArea) const { DrawWithin(pDC, &rcArea); }

void CBezier::DrawWithin(QPainter* pDC, const QRect* pArea) const
{
    if (!pDC)
        return;
    const QPen oldPen = pDC->pen();
    const QBrush oldBrush = pDC->brush();
    const bool bAntialiased = pDC->testRenderHint(QPainter::Antialiasing);
    // Pixel-exact, as the repaint boxes assume.
    pDC->setRenderHint(QPainter::Antialiasing, false);

    // A curve lies inside the box of its four points and its one-pixel line at most a pixel
    // beyond; two more keep the left-out ends of a broken line outside the area.
    const auto reaches = [pArea](const QPoint* P, int count, int margin) {
        if (!pArea)
            return true;
        long long x0 = P[0].x(), x1 = x0, y0 = P[0].y(), y1 = y0;
        for (int k = 1; k < count; ++k) {
            x0 = std::min<long long>(x0, P[k].x());
            x1 = std::max<long long>(x1, P[k].x());
            y0 = std::min<long long>(y0, P[k].y());
            y1 = std::max<long long>(y1, P[k].y());
        }
        return x1 + margin >= pArea->left() && x0 - margin <= pArea->right() && y1 + margin >= pArea->top()
            && y0 - margin <= pArea->bottom();
    };

    pDC->setPen(m_penCurve);
    const int n = m_nPoints;
    if (n >= 4 && n % 3 == 1) {
        const int nCurves = (n - 1) / 3;
        // Whole, a figure that ends where it starts is one closed line, which the painter does
        // not end there as it ends an open one: on a screen scaled by a fraction the pixel at
        // that point comes out differently. With curves left out the line is begun after the
        // first of them, so that it runs on through that point as the whole one does.
        int nFirst = 0;
        if (pArea && m_pPoints[0] == m_pPoints[n - 1]) {
            for (int c = 0; c < nCurves; ++c) {
                if (!reaches(m_pPoints + 3 * c, 4, 3)) {
                    nFirst = c + 1;
                    break;
                }
            }
        }
        QPainterPath path;
        bool bDrawing = false; // the last curve went into the path
        for (int c = 0; c < nCurves; ++c) {
            const int k = 3 * ((nFirst + c) % nCurves);
            if (!reaches(m_pPoints + k, 4, 3)) {
                bDrawing = false;
                continue;
            }
            if (!bDrawing)
                path.moveTo(QPointF(m_pPoints[k]));
            path.cubicTo(QPointF(m_pPoints[k + 1]), QPointF(m_pPoints[k + 2]), QPointF(m_pPoints[k + 3]));
            bDrawing = true;
        }
        pDC->setBrush(Qt::NoBrush);
        if (!path.isEmpty())
            pDC->drawPath(path);
    }
    if (m_nTool != TOOL_MOVE) {
        const QColor black(0, 0, 0);
        for (int k = m_bClosed ? 3 : 0; k < n; k += 3) {
            const QPoint& p = m_pPoints[k];
            if (!reaches(&p, 1, 3))
                continue;
            const int l = p.x() - 3;
            const int t = p.y() - 3;
            pDC->fillRect(QRect(l, t, 6, 1), black);
            pDC->fillRect(QRect(l, t + 5, 6, 1), black);
            pDC->fillRect(QRect(l, t, 1, 6), black);
            pDC->fillRect(QRect(l + 5, t, 1, 6), black);
        }
    }
    pDC->setPen(oldPen);

    const int s = m_nSelected;
    if (m_bSelected && m_nTool == TOOL_EDIT && s >= 0 && s < n) {
        pDC->fillRect(AnchorSquare(m_pPoints[s]), QColor(0, 0, 0));
        if (m_bClosed && (s == 0 || s == n - 1)) {
            DrawHandle(1, pDC);
            DrawHandle(n - 2, pDC);
        } else {
            if (s < n - 1)
                DrawHandle(s + 1, pDC);
            if (s > 0)
                DrawHandle(s - 1, pDC);
        }
    }
    pDC->setBrush(oldBrush);
    pDC->setRenderHint(QPainter::Antialiasing, bAntialiased);
}

void CBezier::DrawHandle(int c, QPainter* pDC) const
{
    if (!pDC || c < 0 || c >= m_nPoints || c % 3 == 0)
        return;
    const int q = c % 3 == 1 ? c - 1 : c + 1;
    if (q >= m_nPoints)
        return;
    const QPen oldPen = pDC->pen();
    const bool bAntialiased = pDC->testRenderHint(QPainter::Antialiasing);
    pDC->setRenderHint(QPainter::Antialiasing, false);
    pDC->setPen(m_penHandle);
    pDC->drawLine(m_pPoints[c], m_pPoints[q]);
    pDC->fillRect(AnchorSquare(m_pPoints[c]), QColor(0, 0, 255));
    pDC->setPen(oldPen);
    pDC->setRenderHint(QPainter::Antialiasing, bAntialiased);
}
