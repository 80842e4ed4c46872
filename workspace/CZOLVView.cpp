#include "workspace/CZOLVView.h"

#include "dictionary/CImageBar.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CMDIFrameWnd.h"
#include "platform/CWinApp.h"
#include "platform/core/MessageBox.h"
#include "resource.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CShapeInfoDlg.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/SampleShapes.h"

#include <QMdiArea>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>

namespace {
const char* const kNoPrintMemory = "No hay memoria suficiente para imprimir la imagen.";

// A page of the printer's size that keeps nothing drawn on it: drawing the picture there first
// makes the printing copy, or finds there is no memory for it, before the printer is opened.
class DiscardingEngine : public QPaintEngine {
public:
    DiscardingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }
};

class DiscardingPage : public QPaintDevice {
public:
    DiscardingPage(QSize size, int dpi) : m_size(size), m_dpi(dpi) {}
    ~DiscardingPage() override = default;
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / (10 * m_dpi);
        case PdmHeightMM:
            return m_size.height() * 254 / (10 * m_dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    QSize m_size;
    int m_dpi;
    mutable DiscardingEngine m_engine;
};
} // namespace

CZOLVView::CZOLVView()
    : m_handleOwner([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
          return message == WM_RECOG_DONE ? OnRecognitionDone(wParam, lParam) : 0;
      })
{
    OnCommand(ID_RECOGNIZE, [this] { OnRecognize(); });
    OnCommand(ID_SHOW_PROGRESS, [this] { OnShowProgress(); });
    OnUpdateCommand(ID_SHOW_PROGRESS, [this](CCmdUI* ui) { OnUpdateShowProgress(ui); });
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

CZOLVView::~CZOLVView()
{
    delete m_pShapeInfo;
    m_pShapeInfo = nullptr;
    // A run still going on: no completion reaches this view any more, its progress window
    // tells the detector to stop, and the worker frees the job when it ends.
    m_handleOwner.Close();
    m_progressDlg.CloseHandle();
    m_progressDlg.m_onCancelRun = nullptr;
    if (m_pJob) {
        if (m_pJob->m_pDetector)
            m_pJob->m_pDetector->RequestStop();
        CRecognitionJob::Release(m_pJob);
        m_pJob = nullptr;
    }
}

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
    KeepFrameInsideArea();
}

// A frame fitted to a picture larger than the MDI area would leave its far side to the area's
// scroll bars; it stops at the area's edge instead, so the view's own scroll bars stay in sight.
void CZOLVView::KeepFrameInsideArea()
{
    CMDIChildWnd* frame = GetParentFrame();
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area || (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    const QSize room = area->viewport()->size() - QSize(frame->x(), frame->y());
    if (room.width() <= 0 || room.height() <= 0)
        return;
    // A side cut to the area brings in the scroll bar along it, which takes its room from the
    // other side: that side grows by the bar (as far as the area goes) to keep the whole picture.
    QSize wanted = frame->size();
    // Bars drawn over the contents take no room.
    const bool barsTakeRoom = !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
    const bool cutWidth = barsTakeRoom && wanted.width() > room.width();
    const bool cutHeight = barsTakeRoom && wanted.height() > room.height();
    if (cutWidth && !cutHeight)
        wanted.rheight() += horizontalScrollBar()->sizeHint().height();
    if (cutHeight && !cutWidth)
        wanted.rwidth() += verticalScrollBar()->sizeHint().width();
    const QSize bounded = wanted.boundedTo(room).expandedTo(frame->minimumSizeHint());
    if (bounded != frame->size())
        frame->resize(bounded);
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

bool CZOLVView::OnStartPrinting(CPrintInfo* pInfo)
{
    const CZOLVDoc* doc = GetDocument();
    if (!doc || doc->m_dib.IsEmpty() || !pInfo || !pInfo->m_pPrinter)
        return true;
    QPrinter* printer = pInfo->m_pPrinter;
    const int dpi = qMax(1, printer->resolution());
    const QSize page = printer->pageLayout().paintRectPixels(dpi).size();
    if (page.isEmpty())
        return true;
    DiscardingPage trial(page, dpi);
    QPainter painter;
    if (!painter.begin(&trial))
        return true;
    OnPrepareDC(&painter, pInfo);
    const QSize size = doc->m_dib.GetPixelSize();
    const bool drawn = doc->m_dib.Paint(painter, 0, 0, size.width(), size.height());
    painter.end();
    if (drawn)
        return true;
    AfxMessageBox(QString::fromUtf8(kNoPrintMemory), MB_OK | MB_ICONERROR, this);
    return false;
}

void CZOLVView::OnPrint(QPainter* pDC, CPrintInfo* pInfo)
{
    OnPrepareDC(pDC, pInfo);
    const CZOLVDoc* doc = GetDocument();
    if (!doc || doc->m_dib.IsEmpty())
        return;
    const QSize size = doc->m_dib.GetPixelSize();
    if (!doc->m_dib.Paint(*pDC, 0, 0, size.width(), size.height())) {
        if (pInfo)
            pInfo->m_bContinuePrinting = false;
        AfxMessageBox(QString::fromUtf8(kNoPrintMemory), MB_OK | MB_ICONERROR, this);
    }
}

void CZOLVView::OnBeginPrinting(QPainter*, CPrintInfo*) {}

void CZOLVView::OnEndPrinting(QPainter*, CPrintInfo*) {}

void CZOLVView::OnRecognize()
{
    if (m_pJob)
        return;
    CZOLVDoc* doc = GetDocument();
    if (!doc)
        return;
    const int bpp = doc->m_dib.GetFileBitsPerPixel();
    if (bpp != 8) {
        ZolvMessageBox(this, QString::asprintf("El formato del bitmap es %d bpp. Debe ser de 8 bpp", bpp),
                       QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    CImageBar* bar = nullptr;
    if (CMDIFrameWnd* main = AfxGetMainWnd())
        bar = main->findChild<CImageBar*>();
    // The toolbar and the menu leave a label being edited open: what was typed is written
    // first, so the run searches for the names the tree goes on to show.
    if (bar)
        bar->EndOpenLabelEdit();
    m_pJob = CRecognitionJob::Prepare(doc->m_dib, GetSafeHandle());
    if (!m_pJob) {
        AfxMessageBox(QStringLiteral("No hay memoria suficiente para reconocer la imagen."), MB_OK | MB_ICONERROR, this);
        return;
    }

    m_searchNames.clear();
    if (bar) {
        for (QTreeWidgetItem* item = bar->GetFirstMarkedImage(); item; item = bar->GetNextMarkedImage(item))
            m_searchNames.append(bar->GetItemName(item));
    }

    if (g_bShowProgress) {
        const QString caption = GetParentFrame() ? GetParentFrame()->windowTitle() : QString();
        m_progressDlg.Start(this, caption);
        m_pJob->m_pDetector->m_hWndProgress = m_progressDlg.Handle();
        m_progressDlg.m_onCancelRun = [this] {
            if (m_pJob && m_pJob->m_pDetector)
                m_pJob->m_pDetector->RequestStop();
        };
        m_progressDlg.AddLine(QStringLiteral("Buscando:"));
        m_progressDlg.AddLines(m_searchNames, QStringLiteral("  "));
    }

    if (!CRecognitionJob::Begin(m_pJob)) {
        CRecognitionJob::Release(m_pJob);
        m_pJob = nullptr;
        m_progressDlg.EndRun();
        AfxMessageBox(QStringLiteral("No se pudo iniciar el reconocimiento."), MB_OK | MB_ICONERROR, this);
    }
}

void CZOLVView::OnShowProgress()
{
    g_bShowProgress = !g_bShowProgress;
}

void CZOLVView::OnUpdateShowProgress(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_bShowProgress ? 1 : 0);
}

LRESULT CZOLVView::OnRecognitionDone(WPARAM wParam, LPARAM)
{
    if (!m_pJob)
        return 0;
    // A picture read again with another size in the meantime keeps what it now holds.
    // Every window on the picture repaints, not only this one: another window on the same
    // document would otherwise go on showing the picture as it was.
    bool outOfMemory = false;
    if (wParam != 0 && GetDocument() && m_pJob->CopyTo(GetDocument()->m_dib, &outOfMemory))
        GetDocument()->UpdateAllViews(nullptr);
    // A detector that stopped without being asked to ran out of memory.
    const CEdgeDetector* detector = m_pJob->m_pDetector;
    if (wParam == 0 && detector && !detector->StopAnswered() && !detector->StopRequested())
        outOfMemory = true;
    delete m_pJob->m_pDetector;
    m_pJob->m_pDetector = nullptr;
    CRecognitionJob::Release(m_pJob);
    m_pJob = nullptr;
    m_progressDlg.EndRun();
    // Told only now that the run is over, like every other lack of memory.
    if (outOfMemory)
        AfxMessageBox(QStringLiteral("No hay memoria suficiente para reconocer la imagen."), MB_OK | MB_ICONERROR, this);
    return 0;
}

void CZOLVView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(0, PixelUnder(event));
    CScrollView::mousePressEvent(event);
}

void CZOLVView::OnLButtonDown(unsigned, QPoint point)
{
    const QString title = GetParentFrame() ? GetParentFrame()->windowTitle() : QString();
    if (m_pShapeInfo) {
        delete m_pShapeInfo;
        m_pShapeInfo = nullptr;
    }
    if (SampleSetOfTitle(title) != 0) {
        if (const SampleShape* shape = FindSampleShape(title, point, m_searchNames))
            ShowShapeInfo(point.x(), point.y(), QString::fromLatin1(shape->name), shape->area, shape->perimeter);
    } else if (CMDIFrameWnd* main = AfxGetMainWnd()) {
        main->SetMessageText(QString::asprintf("(%d,%d)", point.x(), point.y()));
    }
}

// The press goes to the picture window beneath, as a click of its own: the frame is activated
// and the view answers. Anything else beneath (another window, a scroll bar) takes no click.
void CZOLVView::OnPressOnShapeInfo(QPoint global)
{
    QWidget* top = window();
    QWidget* beneath = top->childAt(top->mapFromGlobal(global));
    auto* target = beneath ? qobject_cast<CZOLVView*>(beneath->parentWidget()) : nullptr;
    if (!target || beneath != target->viewport())
        return;
    if (CMDIChildWnd* frame = target->GetParentFrame())
        frame->MDIActivate();
    target->setFocus(Qt::MouseFocusReason);
    target->OnLButtonDown(0, target->viewport()->mapFromGlobal(global));
}

void CZOLVView::ShowShapeInfo(int x, int y, const QString& name, float area, float perimeter)
{
    delete m_pShapeInfo;
    m_pShapeInfo = new CShapeInfoDlg(this);
    // Queued: the click replaces the popup that reports it.
    connect(m_pShapeInfo, &CShapeInfoDlg::PressedAt, this, &CZOLVView::OnPressOnShapeInfo, Qt::QueuedConnection);
    // The popup is a window of its own: it goes where the click was on the screen.
    const QPoint onScreen = viewport()->mapToGlobal(QPoint(x, y));
    m_pShapeInfo->CreateAt(onScreen.x(), onScreen.y());
    m_pShapeInfo->AppendText(QStringLiteral("Nombre: %1").arg(name), false);
    m_pShapeInfo->AppendText(QString::asprintf("Área: %2.2f cm2", double(area)), false);
    m_pShapeInfo->AppendText(QString::asprintf("Perimetro: %2.2f cm", double(perimeter)), true);
    setFocus(Qt::OtherFocusReason);
}
