#include "workspace/CZOLVView.h"

#include "resource.h"
#include "workspace/CZOLVDoc.h"

#include <QPainter>

CZOLVView::CZOLVView()
{
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

CZOLVView::~CZOLVView() = default;

CZOLVDoc* CZOLVView::GetDocument() const
{
    return static_cast<CZOLVDoc*>(CScrollView::GetDocument());
}

void CZOLVView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    const CZOLVDoc* doc = GetDocument();
    const QSize size = doc ? doc->m_dib.GetPixelSize() : QSize(0, 0);
    const int w = size.width();
    const int h = size.height();
    SetScrollSizes(MM_TEXT, QSize(w, h), QSize(w / 2, h / 2), QSize(w / 50, h / 50));
    ResizeParentToFit(false);
}

void CZOLVView::OnDraw(QPainter* pDC)
{
    const CZOLVDoc* doc = GetDocument();
    if (!doc)
        return;
    const QSize size = doc->m_dib.GetPixelSize();
    doc->m_dib.Paint(*pDC, 0, 0, size.width(), size.height());
}

void CZOLVView::OnUpdate(CView* pSender, LPARAM lHint, QObject* pHint)
{
    if (CZOLVDoc* doc = GetDocument())
        doc->m_dib.BitsChanged();
    CScrollView::OnUpdate(pSender, lHint, pHint);
}

bool CZOLVView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

void CZOLVView::OnBeginPrinting(QPainter*, CPrintInfo*) {}

void CZOLVView::OnEndPrinting(QPainter*, CPrintInfo*) {}
