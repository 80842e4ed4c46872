#include "figure/CBezierView.h"

#include "figure/CBezierDoc.h"
#include "resource.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

CBezierView::CBezierView()
{
    const struct {
        unsigned id;
        int tool;
    } tools[] = {
        {ID_TOOL_EDIT, TOOL_EDIT},
        {ID_TOOL_INSERT, TOOL_INSERT},
        {ID_TOOL_DELETE, TOOL_DELETE},
        {ID_TOOL_MOVE, TOOL_MOVE},
    };
    for (const auto& t : tools) {
        const int tool = t.tool;
        OnCommand(t.id, [this, tool] { SetTool(tool); });
        OnUpdateCommand(t.id, [this, tool](CCmdUI* pCmdUI) {
            const CBezierDoc* pDoc = GetDocument();
            pCmdUI->Enable(true);
            pCmdUI->SetCheck(pDoc && pDoc->m_bezier.m_nTool == tool ? 1 : 0);
        });
    }
}

CBezierView::~CBezierView() = default;

CBezierDoc* CBezierView::GetDocument() const { return qobject_cast<CBezierDoc*>(CScrollView::GetDocument()); }

void CBezierView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    // 200 mm by 300 mm, in hundredths of a millimetre.
    SetScrollSizes(MM_HIMETRIC, QSize(20000, 30000), QSize(10000, 15000), QSize(400, 600));
}

void CBezierView::OnDraw(QPainter* pDC)
{
    const CBezierDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    // A drag step repaints a few small boxes: a figure of thousands of curves is not stroked
    // whole for them.
    if (!m_rcPainting.isEmpty())
        pDoc->m_bezier.Draw(pDC, m_rcPainting.translated(GetDeviceScrollPosition()));
    else
        pDoc->m_bezier.Draw(pDC);
}

void CBezierView::paintEvent(QPaintEvent* event)
{
    m_rcPainting = event->region().boundingRect();
    CScrollView::paintEvent(event);
    m_rcPainting = QRect();
}

QPoint CBezierView::ToFigure(const QPoint& client) const { return client + GetDeviceScrollPosition(); }

void CBezierView::InvalidateFigureUpdate()
{
    if (const CBezierDoc* pDoc = GetDocument())
        InvalidateRgn(pDoc->m_bezier.m_rgnUpdate.translated(-GetDeviceScrollPosition()));
}

void CBezierView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(PixelUnder(event));
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton)
        OnRButtonDown();
    CScrollView::mousePressEvent(event);
}

// A press that comes soon after a click arrives as a double click instead of a press; it must
// still edit, or a quick click-and-drag would move nothing.
void CBezierView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CBezierView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(PixelUnder(event));
    CScrollView::mouseMoveEvent(event);
}

void CBezierView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp();
    CScrollView::mouseReleaseEvent(event);
}

void CBezierView::OnLButtonDown(const QPoint& point)
{
    CBezierDoc* pDoc = GetDocument();
    if (!pDoc || !pDoc->m_bezier.MouseDown(ToFigure(point)))
        return;
    m_bCapturing = true;
    InvalidateFigureUpdate();
    viewport()->setCursor(Qt::CrossCursor);
    pDoc->SetModifiedFlag(true);
}

void CBezierView::OnMouseMove(const QPoint& point)
{
    CBezierDoc* pDoc = GetDocument();
    if (!m_bCapturing || !pDoc)
        return;
    pDoc->m_bezier.MouseMove(ToFigure(point));
    InvalidateFigureUpdate();
    // The press marked the change, but a save (Ctrl+G) with the button still down clears the
    // mark while the drag goes on changing the figure.
    if (pDoc->m_bezier.m_bDragging && !pDoc->IsModified())
        pDoc->SetModifiedFlag(true);
}

void CBezierView::OnLButtonUp()
{
    if (!m_bCapturing)
        return;
    if (CBezierDoc* pDoc = GetDocument())
        pDoc->m_bezier.MouseUp();
    m_bCapturing = false;
    viewport()->unsetCursor();
}

void CBezierView::OnRButtonDown() { Invalidate(); }

void CBezierView::SetTool(int nTool)
{
    if (CBezierDoc* pDoc = GetDocument())
        pDoc->m_bezier.m_nTool = nTool;
    // Anchor frames and the selected anchor's handles depend on the tool.
    Invalidate();
}
