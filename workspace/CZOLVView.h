#pragma once
// Shows the picture of an image document in a scrolling window and prints it, one printer dot
// per picture pixel. It also hosts the recognition run and answers clicks on the picture.

#include "platform/CScrollView.h"
#include "platform/core/WindowHandle.h"
#include "workspace/CProgressDlg.h"

#include <QStringList>

class CRecognitionJob;
class CShapeInfoDlg;
class CZOLVDoc;
class QMouseEvent;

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
    // Without memory for the printing copy of the page the user is told and no page goes out.
    bool OnStartPrinting(CPrintInfo* pInfo) override;
    // Prints as it draws; a page the picture could not be drawn on is not passed off as printed.
    void OnPrint(QPainter* pDC, CPrintInfo* pInfo) override;
    void OnBeginPrinting(QPainter* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(QPainter* pDC, CPrintInfo* pInfo) override;

    // Recognition: one run at a time, on a worker thread; the end arrives as WM_RECOG_DONE.
    void OnRecognize();
    void OnShowProgress();
    void OnUpdateShowProgress(CCmdUI* pCmdUI);
    LRESULT OnRecognitionDone(WPARAM wParam, LPARAM lParam);
    // The window that receives the end of this view's runs.
    CWindowHandle GetSafeHandle() const { return m_handleOwner.Handle(); }

    // Shape information on the sample pictures; point in client coordinates.
    void OnLButtonDown(unsigned nFlags, QPoint point);
    void ShowShapeInfo(int x, int y, const QString& name, float area, float perimeter);

    CRecognitionJob* m_pJob = nullptr;
    CProgressDlg m_progressDlg;
    CShapeInfoDlg* m_pShapeInfo = nullptr;
    QStringList m_searchNames;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // A left press on the shape popup, which stands over the picture (screen coordinates).
    void OnPressOnShapeInfo(QPoint global);
    void KeepFrameInsideArea();

    CWindowHandleOwner m_handleOwner;
};
