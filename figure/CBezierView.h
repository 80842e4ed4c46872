#pragma once
// The figure editor's view: draws the document's figure, scrolled, and hands the left mouse
// button to the figure's editing operations, repainting only what they report. The four
// drawing tools of the drawing toolbar are its commands.

#include "platform/CScrollView.h"

class CBezierDoc;

class CBezierView : public CScrollView {
    Q_OBJECT
public:
    CBezierView();
    ~CBezierView() override;

    CBezierDoc* GetDocument() const;

    void OnInitialUpdate() override;
    void OnDraw(QPainter* pDC) override;

    // The view holds the mouse since a press that the figure accepted.
    bool m_bCapturing = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnLButtonDown(const QPoint& point);
    void OnLButtonUp();
    void OnMouseMove(const QPoint& point);
    void OnRButtonDown();
    void SetTool(int nTool);
    // The figure is drawn shifted by the scroll position; mouse positions and the repaint
    // region are moved by it too, so that editing works the same at any scroll position.
    QPoint ToFigure(const QPoint& client) const;
    void InvalidateFigureUpdate();

    // The area the paint event in progress repaints, in window client coordinates; empty
    // outside a paint event (printing draws everything).
    QRect m_rcPainting;
};
