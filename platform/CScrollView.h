#pragma once
// Scrolling view: scroll sizes in pixels (MM_TEXT) or in hundredths of a millimetre
// (MM_HIMETRIC, converted with the screen's resolution); the painter's origin is shifted by the
// scroll position before OnDraw.

#include "platform/CView.h"

#include <QPoint>
#include <QSize>

enum : int {
    MM_TEXT = 1,
    MM_HIMETRIC = 3,
};

class CScrollView : public CView {
    Q_OBJECT
public:
    explicit CScrollView(QWidget* parent = nullptr);

    // A page component of 0 becomes a tenth of the total, a line component of 0 a tenth of
    // the page.
    void SetScrollSizes(int nMapMode, QSize sizeTotal, QSize sizePage = QSize(0, 0), QSize sizeLine = QSize(0, 0));

    int GetMapMode() const { return m_nMapMode; }
    // In logical units, as given (after the zero rules).
    QSize GetTotalSize() const { return m_totalLog; }
    QSize GetPageSize() const { return m_pageLog; }
    QSize GetLineSize() const { return m_lineLog; }
    // In device pixels.
    QSize GetDeviceTotalSize() const { return m_totalDev; }
    QSize GetDevicePageSize() const { return m_pageDev; }
    QSize GetDeviceLineSize() const { return m_lineDev; }

    QPoint GetDeviceScrollPosition() const;
    // The scroll position in logical units.
    QPoint GetScrollPosition() const;
    void ScrollToPosition(QPoint logical);

    // Resizes the parent frame so the view shows exactly the total size, growing or
    // shrinking it (bShrinkOnly false: grow only when needed... both, as the framework's fit).
    void ResizeParentToFit(bool bShrinkOnly = true);

    // Logical units to device pixels and back, for the current map mode.
    QSize LogicalToDevice(QSize size) const;
    QPoint DeviceToLogical(QPoint point) const;

    void OnPrepareDC(QPainter* pDC, CPrintInfo* pInfo = nullptr) override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // With only a horizontal scroll bar the wheel scrolls along it, as the desktop's scrolling
    // views do; otherwise it goes to the vertical bar.
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateBars();
    // A window taken to a screen of another resolution: sizes in hundredths of a millimetre
    // become the new screen's pixels, and the view keeps showing the same place.
    void OnResolutionChanged();

    int m_nMapMode = MM_TEXT;
    QSize m_totalLog, m_pageLog, m_lineLog;
    QSize m_totalDev, m_pageDev, m_lineDev;
    // The resolution the device sizes were worked out for.
    QSize m_dpi;
};
