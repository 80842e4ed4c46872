#pragma once
// Shows the picture of an image document in a scrolling window and prints it, one printer dot
// per picture pixel. It also hosts the recognition run and answers clicks on the picture.

#include "platform/CScrollView.h"

class CZOLVDoc;

class CZOLVView : public CScrollView {
    Q_OBJECT
public:
    CZOLVView();
    ~CZOLVView() override;

    CZOLVDoc* GetDocument() const;

    void OnInitialUpdate() override;
    void OnDraw(QPainter* pDC) override;
    // Whatever changed the document may have changed the pixels: the drawn copy is rebuilt.
    void OnUpdate(CView* pSender, LPARAM lHint, QObject* pHint) override;
    bool OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(QPainter* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(QPainter* pDC, CPrintInfo* pInfo) override;
};
