/*
 * Keeps a document's total, page and line sizes in logical units and in device pixels, and drives
 * the Qt scroll bars from the pixel set. SetScrollSizes fills both sets, and a resize, a frame fit
 * or a change of screen resolution recomputes the ranges through UpdateBars. The bar values are
 * the only record of the scroll position. Painting reads them back in OnPrepareDC to shift the
 * origin.
 */
#include "platform/CScrollView.h"

#include "platform/CMDIChildWnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace {
// The 64-bit product avoids overflow, and adding half of 2540 rounds non-negative values to the
// nearest pixel: 1000 at 96 dpi is 37.8 pixels and gives 38.
int HimetricToPixels(int value, int dpi)
{
    // Hundredths of a millimetre: 2540 per inch.
    return static_cast<int>((static_cast<long long>(value) * dpi + 1270) / 2540);
}
} // namespace

CScrollView::CScrollView(QWidget* parent) : CView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CScrollView::SetScrollSizes(int nMapMode, QSize sizeTotal, QSize sizePage, QSize sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_pageLog = sizePage;
    // Page defaults come before line defaults, which divide the page: a total width of 21000 gives
    // a page of 2100 and a line of 210.
    if (m_pageLog.width() == 0)
        m_pageLog.setWidth(m_totalLog.width() / 10);
    if (m_pageLog.height() == 0)
        m_pageLog.setHeight(m_totalLog.height() / 10);
    m_lineLog = sizeLine;
    if (m_lineLog.width() == 0)
        m_lineLog.setWidth(m_pageLog.width() / 10);
    if (m_lineLog.height() == 0)
        m_lineLog.setHeight(m_pageLog.height() / 10);
    m_dpi = QSize(logicalDpiX(), logicalDpiY());
    m_totalDev = LogicalToDevice(m_totalLog);
    m_pageDev = LogicalToDevice(m_pageLog);
    m_lineDev = LogicalToDevice(m_lineLog);
    UpdateBars();
    Invalidate();
}

bool CScrollView::event(QEvent* event)
{
    const bool result = CView::event(event);
    if (event->type() == QEvent::ScreenChangeInternal)
        OnResolutionChanged();
    return result;
}

void CScrollView::OnResolutionChanged()
{
    const QSize dpi(logicalDpiX(), logicalDpiY());
    // m_dpi stays empty until SetScrollSizes has run, so there is nothing to convert before then.
    if (m_nMapMode != MM_HIMETRIC || m_dpi.isEmpty() || dpi == m_dpi)
        return;
    // Read the position and convert it with the old resolution before UpdateBars changes the
    // ranges, which can clamp the bar values. At 96 dpi pixel 200 is logical 5292, which becomes
    // pixel 300 at 144 dpi.
    const QPoint dev = GetDeviceScrollPosition();
    const QPoint logical(int((static_cast<long long>(dev.x()) * 2540 + m_dpi.width() / 2) / m_dpi.width()),
                         int((static_cast<long long>(dev.y()) * 2540 + m_dpi.height() / 2) / m_dpi.height()));
    m_dpi = dpi;
    m_totalDev = LogicalToDevice(m_totalLog);
    m_pageDev = LogicalToDevice(m_pageLog);
    m_lineDev = LogicalToDevice(m_lineLog);
    UpdateBars();
    ScrollToPosition(logical);
    Invalidate();
}

QSize CScrollView::LogicalToDevice(QSize size) const
{
    if (m_nMapMode != MM_HIMETRIC)
        return size;
    return QSize(HimetricToPixels(size.width(), logicalDpiX()), HimetricToPixels(size.height(), logicalDpiY()));
}

QPoint CScrollView::DeviceToLogical(QPoint p) const
{
    if (m_nMapMode != MM_HIMETRIC)
        return p;
    return QPoint(p.x() * 2540 / logicalDpiX(), p.y() * 2540 / logicalDpiY());
}

QPoint CScrollView::GetDeviceScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPoint CScrollView::GetScrollPosition() const { return DeviceToLogical(GetDeviceScrollPosition()); }

void CScrollView::ScrollToPosition(QPoint logical)
{
    const QSize dev = LogicalToDevice(QSize(logical.x(), logical.y()));
    horizontalScrollBar()->setValue(dev.width());
    verticalScrollBar()->setValue(dev.height());
}

void CScrollView::ResizeParentToFit(bool)
{
    CMDIChildWnd* frame = GetParentFrame();
    if (!frame)
        return;
    frame->ResizeToClient(m_totalDev);
    UpdateBars();
}

void CScrollView::OnPrepareDC(QPainter* pDC, CPrintInfo* pInfo)
{
    CView::OnPrepareDC(pDC, pInfo);
    // With print info present the origin stays put, so the scroll position does not displace that
    // output.
    if (!pInfo)
        pDC->translate(-GetDeviceScrollPosition());
}

void CScrollView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    UpdateBars();
}

// Repaints the whole viewport instead of moving pixels, since OnPrepareDC applies the new offset.
void CScrollView::scrollContentsBy(int, int) { viewport()->update(); }

void CScrollView::wheelEvent(QWheelEvent* event)
{
    const QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const bool onlyAcross = v->maximum() <= v->minimum() && h->maximum() > h->minimum();
    if (onlyAcross && std::abs(event->angleDelta().y()) > std::abs(event->angleDelta().x())) {
        QCoreApplication::sendEvent(h, event);
        return;
    }
    CView::wheelEvent(event);
}

void CScrollView::UpdateBars()
{
    // When everything fits without scroll bars, there are none (bars shown earlier must not keep
    // themselves up by taking the room they would free).
    const QSize room = maximumViewportSize();
    // Suppose total and room are both 400x300 but visible bars leave 385x285: measuring the
    // viewport would give ranges of 15 and keep both bars up.
    const bool fits = m_totalDev.width() <= room.width() && m_totalDev.height() <= room.height();
    const QSize view = fits ? room : viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, qMax(0, m_totalDev.width() - view.width()));
    v->setRange(0, qMax(0, m_totalDev.height() - view.height()));
    // Small documents can have a page or line of 0 pixels, so steps are at least 1.
    h->setPageStep(qMax(1, m_pageDev.width()));
    v->setPageStep(qMax(1, m_pageDev.height()));
    h->setSingleStep(qMax(1, m_lineDev.width()));
    v->setSingleStep(qMax(1, m_lineDev.height()));
}
