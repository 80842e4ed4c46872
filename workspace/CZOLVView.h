#pragma once
// Skeleton of the picture view so that its template can be registered; it draws nothing yet.

#include "platform/CScrollView.h"

class CZOLVView : public CScrollView {
    Q_OBJECT
public:
    CZOLVView();
    ~CZOLVView() override;

    void OnDraw(QPainter* pDC) override;
};
