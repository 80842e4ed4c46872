#include "platform/CView.h"

#include "platform/CDocument.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CWinApp.h"
#include "platform/core/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {
// The printer could not be opened: a file that cannot be written is named, since the user
// chose it and can choose another.
void ReportPrinterUnavailable(const QPrinter* printer)
{
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        AfxMessageBox(QStringLiteral("No se puede imprimir: no se puede escribir el archivo %1.")
                          .arg(QDir::toNativeSeparators(printer->outputFileName())),
                      MB_OK | MB_ICONEXCLAMATION);
    else
        AfxMessageBox(QStringLiteral("No se puede imprimir: la impresora no está disponible."), MB_OK | MB_ICONEXCLAMATION);
}

// Qt's PDF writer reports no failed write: a file cut short, as on a full disk, still closes
// as printed. Every PDF file ends with its end-of-file marker, which such a file lacks.
bool PdfFileIsWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size < 5 || !file.seek(std::max<qint64>(0, size - 32)))
        return false;
    return file.readAll().trimmed().endsWith("%%EOF");
}

// After one failed write the printer's PDF writer skips every later write, so each print that
// followed would make an empty file. Changing the PDF version makes a new writer that keeps the
// printer's settings; changing it back restores the version.
void RenewPdfWriter(QPrinter* printer)
{
    const QPagedPaintDevice::PdfVersion version = printer->pdfVersion();
    printer->setPdfVersion(version == QPagedPaintDevice::PdfVersion_1_4 ? QPagedPaintDevice::PdfVersion_1_6
                                                                         : QPagedPaintDevice::PdfVersion_1_4);
    printer->setPdfVersion(version);
}
} // namespace

CView::CView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
}

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

CMDIChildWnd* CView::GetParentFrame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<CMDIChildWnd*>(w))
            return frame;
    }
    return nullptr;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, QObject*) { Invalidate(); }

void CView::OnPrepareDC(QPainter*, CPrintInfo*) {}

void CView::OnActivateView(bool, CView*, CView*) {}

bool CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

bool CView::OnStartPrinting(CPrintInfo*) { return true; }

void CView::OnBeginPrinting(QPainter*, CPrintInfo*) {}

void CView::OnPrint(QPainter* pDC, CPrintInfo* pInfo)
{
    OnPrepareDC(pDC, pInfo);
    OnDraw(pDC);
}

void CView::OnEndPrinting(QPainter*, CPrintInfo*) {}

bool CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    if (pInfo->m_bDirect || pInfo->m_bPreview || !pInfo->m_pPrinter)
        return true;
    QPrintDialog dialog(pInfo->m_pPrinter, this);
    dialog.setMinMax(pInfo->m_nMinPage, pInfo->m_nMaxPage);
    return dialog.exec() == QDialog::Accepted;
}

void CView::PrintPages(QPainter* pDC, CPrintInfo* pInfo, QPagedPaintDevice* device)
{
    if (pInfo->m_pPrinter)
        pInfo->m_rectDraw = pInfo->m_pPrinter->pageLayout().paintRectPixels(pInfo->m_pPrinter->resolution());
    OnBeginPrinting(pDC, pInfo);
    for (int page = pInfo->m_nMinPage; page <= pInfo->m_nMaxPage && pInfo->m_bContinuePrinting; ++page) {
        if (page != pInfo->m_nMinPage && device)
            device->newPage();
        pInfo->m_nCurPage = page;
        pDC->save();
        OnPrint(pDC, pInfo);
        pDC->restore();
    }
    OnEndPrinting(pDC, pInfo);
}

void CView::RunPrintJob(bool direct)
{
    CPrintInfo info;
    info.m_bDirect = direct;
    info.m_pPrinter = AfxGetApp() ? AfxGetApp()->GetPrinter() : nullptr;
    if (!info.m_pPrinter)
        return;
    NameThePrintJob(info.m_pPrinter);
    if (!OnPreparePrinting(&info))
        return;
    PrintOrReport(&info, info.m_pPrinter);
}

void CView::PrintOrReport(CPrintInfo* info, QPrinter* printer)
{
    if (!OnStartPrinting(info))
        return;
    // A printer that does not open must not pass for a page printed.
    QPainter painter;
    if (!painter.begin(printer)) {
        ReportPrinterUnavailable(printer);
        return;
    }
    // The preview draws through a recording engine of its own, and writes no file.
    const QPaintEngine* engine = printer->paintEngine();
    const bool toPdfFile = printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()
        && engine && engine->type() == QPaintEngine::Pdf;
    PrintPages(&painter, info, printer);
    painter.end();
    if (toPdfFile && !PdfFileIsWhole(printer->outputFileName())) {
        RenewPdfWriter(printer);
        ReportPrinterUnavailable(printer);
    }
}

void CView::NameThePrintJob(QPrinter* printer) const
{
    // The print queue and a PDF file's title show the document, not a nameless job.
    if (m_pDocument)
        printer->setDocName(m_pDocument->GetTitle());
}

void CView::OnFilePrint() { RunPrintJob(false); }

void CView::OnFilePrintDirect() { RunPrintJob(true); }

void CView::OnFilePrintPreview()
{
    QPrinter* printer = AfxGetApp() ? AfxGetApp()->GetPrinter() : nullptr;
    if (!printer)
        return;
    NameThePrintJob(printer);
    CPrintInfo prepare;
    prepare.m_bPreview = true;
    prepare.m_pPrinter = printer;
    if (!OnPreparePrinting(&prepare))
        return;
    QPrintPreviewDialog preview(printer, this);
    preview.setWindowTitle(QStringLiteral("Presentación preliminar"));
    // A window given no size is kept to two thirds of its screen, which on a small or scaled
    // screen hid half the toolbar behind its overflow arrow. Its size is known once its page is
    // laid out, when it is shown.
    QTimer::singleShot(0, &preview, [&preview, this] {
        const QScreen* screen = preview.screen();
        if (!screen)
            return;
        const QRect room = screen->availableGeometry();
        const QSize frame = preview.frameGeometry().size() - preview.size();
        const QSize size = preview.sizeHint().expandedTo(preview.size()).boundedTo(room.size() - frame);
        if (size == preview.size())
            return;
        QRect placed(QPoint(), size + frame);
        placed.moveCenter(window()->frameGeometry().center());
        placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() + 1 - placed.width()));
        placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() + 1 - placed.height()));
        preview.resize(size);
        preview.move(placed.topLeft());
    });
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, prepare](QPrinter* device) {
        CPrintInfo info = prepare;
        info.m_pPrinter = device;
        // The preview's own print button prints through here too.
        PrintOrReport(&info, device);
    });
    preview.exec();
}

void CView::Invalidate() { viewport()->update(); }

void CView::InvalidateRect(const QRect& rect) { viewport()->update(rect); }

void CView::InvalidateRgn(const QRegion& region) { viewport()->update(region); }

void CView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    OnPrepareDC(&painter, nullptr);
    OnDraw(&painter);
}

void CView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    OnActivateView(true, this, nullptr);
}

QPoint CView::PixelUnder(const QMouseEvent* event)
{
    return QPoint(int(event->position().x()), int(event->position().y()));
}
