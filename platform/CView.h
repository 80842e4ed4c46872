#pragma once
// View base: a scroll area (without scroll bars unless a scrolling view asks for them) that
// shows one document inside an MDI child frame. Drawing, updating and printing go through
// virtual hooks in the document/view manner.

#include "platform/CCmdTarget.h"
#include "platform/CPrintInfo.h"
#include "platform/core/WindowHandle.h"

#include <QAbstractScrollArea>

class CDocument;
class CMDIChildWnd;
class QMouseEvent;
class QPagedPaintDevice;
class QPainter;
class QPrinter;

class CView : public QAbstractScrollArea, public CCmdTarget {
    Q_OBJECT
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CMDIChildWnd* GetParentFrame() const;

    // Called once, after the frame and view exist and before the frame is shown.
    virtual void OnInitialUpdate();
    // The document changed: repaint everything.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, QObject* pHint);
    // Draws the document; the painter's origin is already shifted by the scroll position.
    virtual void OnDraw(QPainter* pDC) = 0;
    // Prepares the painter before OnDraw (screen: scroll offset; printing: nothing).
    virtual void OnPrepareDC(QPainter* pDC, CPrintInfo* pInfo = nullptr);
    virtual void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView);

    // Printing hooks, in the order of a print job.
    virtual bool OnPreparePrinting(CPrintInfo* pInfo);
    // The printer is chosen and not yet opened: false gives the job up before any page, since
    // an opened printer (a PDF file among them) cannot take its page back.
    virtual bool OnStartPrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(QPainter* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(QPainter* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(QPainter* pDC, CPrintInfo* pInfo);
    // The framework's preparation: the print dialog unless printing directly or previewing.
    bool DoPreparePrinting(CPrintInfo* pInfo);
    // Runs the begin, per-page and end hooks on a painter already open on the device
    // (device may be null for a single page painted elsewhere, as tests do).
    void PrintPages(QPainter* pDC, CPrintInfo* pInfo, QPagedPaintDevice* device);

    // Repaint helpers, in viewport (client) coordinates.
    void Invalidate();
    void InvalidateRect(const QRect& rect);
    void InvalidateRgn(const QRegion& region);

    // Framework print commands. A view registers them in its command table when it prints
    // (57607, 57608, 57609); views that do not print leave those commands disabled.
    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // On a screen scaled by a fraction the pointer stands between whole points: it is on the
    // pixel under it, cut toward zero, not on the nearest point.
    static QPoint PixelUnder(const QMouseEvent* event);

private:
    friend class CDocument;
    void RunPrintJob(bool direct);
    void NameThePrintJob(QPrinter* printer) const;
    // Prints the pages on `printer`, or tells the user it cannot be opened.
    void PrintOrReport(CPrintInfo* info, QPrinter* printer);

    CDocument* m_pDocument = nullptr;
};
