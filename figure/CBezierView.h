#pragma once
// Skeleton of the figure view so that its template can be registered; it draws nothing yet.

#include "platform/CScrollView.h"

class CBezierView : public CScrollView {
    Q_OBJECT
public:
    CBezierView();
    ~CBezierView() override;

    void OnDraw(QPainter* pDC) override;
};
