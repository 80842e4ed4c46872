#pragma once
// The figure of one dictionary image: a chain of cubic Bezier curves in the pixel coordinates
// of the figure editor. Anchors sit at the indices 0, 3, 6, ...; a closed figure repeats its
// first point at the end. Members are public: the document and the view use them directly.

#include <QPen>
#include <QPoint>
#include <QRegion>

class QPainter;

// Drawing tools (value of CBezier::m_nTool).
inline constexpr int TOOL_MOVE = 0;
inline constexpr int TOOL_EDIT = 1;
inline constexpr int TOOL_INSERT = 2;
inline constexpr int TOOL_DELETE = 3;

// What a drag moves (value of CBezier::m_nDragKind).
inline constexpr int DRAG_ANCHOR = 0; // an anchor with its neighbours
inline constexpr int DRAG_FIGURE = 1; // the whole figure
inline constexpr int DRAG_HANDLE = 2; // one control point

class CBezier {
public:
    CBezier();
    virtual ~CBezier();
    CBezier(const CBezier&) = delete;
    CBezier& operator=(const CBezier&) = delete;

    // Curve mathematics on one coordinate of the four points of a curve.
    static double BezierPoint(int a, int b, int c, int d, double t);
    static double BezierDerivative(int a, int b, int c, int d, double t);
    // Smallest and largest value of the coordinate on the curve, each widened by 3.
    static void CurveExtent(int a, int b, int c, int d, int& lo, int& hi);

    // Point list. On an allocation failure the figure stays as it was.
    void AddPoint(int x, int y);
    void AddCurve(int x1, int y1, int x2, int y2, int x3, int y3);
    // Appends nCurves curve records at once, six values each (x1, y1, x2, y2, x3, y3): one
    // allocation for a whole stored figure instead of one per curve.
    void AddCurves(const int* values, int nCurves);
    // Curve record i: P[3i], P[3i+1], P[3i+2]. False (outputs untouched) when out of range.
    bool GetCurve(int i, QPoint& p1, QPoint& p2, QPoint& p3) const;
    void Close();
    bool InsertPoint(const QPoint& pt, int s, double t);
    bool RemoveAnchor(int a);

    // Hit tests: the first match in index order.
    bool HitAnchor(const QPoint& pt, int& i) const;
    bool HitHandle(const QPoint& pt, int& i) const;
    bool HitCurve(const QPoint& pt, int& s, double& t, QPoint& pc) const;

    // Repaint bookkeeping: both unite a rectangle into m_rgnUpdate.
    void InvalidateCurve(int a);
    void InvalidateHandle(int c);

    // Editing by mouse, positions in the coordinates the figure is drawn in.
    bool MouseDown(const QPoint& pt);
    void MouseMove(const QPoint& pt);
    void MouseUp();

    void Draw(QPainter* pDC) const;
    // The same, for a painter clipped to rcArea (figure coordinates): curves and anchors that
    // cannot reach it are left out, so that a small repaint of a large figure stays quick. The
    // pixels inside rcArea are those Draw(pDC) gives.
    void Draw(QPainter* pDC, const QRect& rcArea) const;
    void DrawHandle(int c, QPainter* pDC) const;

    bool m_bClosed = false;
    int m_nTool = TOOL_MOVE;
    bool m_bDragging = false;
    int m_nDragKind = DRAG_ANCHOR;
    int m_nDragIndex = 0;
    QPoint m_ptLast;
    QRegion m_rgnUpdate;
    bool m_bSelected = false;
    int m_nSelected = 0;
    int m_nPoints = 0;
    QPen m_penCurve;
    QPen m_penHandle;
    QPoint* m_pPoints = nullptr;

private:
    void DrawWithin(QPainter* pDC, const QRect* pArea) const;
    // Reallocates the points with nDrop of them removed at nAt and nInsert fresh slots put
    // there instead. False, with nothing changed, when out of memory.
    bool Splice(int nAt, int nDrop, int nInsert);
    // The two control points that travel with anchor a (an index outside 0..n-1 means none).
    void Neighbours(int a, int& c1, int& c2) const;
    void InvalidateAnchor(int a);
    void InvalidateNeighbours(int a);
    bool IsNeighbour(int a, int c) const;
};
