/*
 * Keeps the application's document templates and routes the new, open, print set-up and exit
 * commands to them, to the shared printer or to the main frame. The constructor publishes the
 * object through a file-level pointer, which the free accessor functions read, and the destructor
 * withdraws it last. Opening a path asks the templates how well they match it and hands it to the
 * best one, unless the document is already open.
 */
#include "platform/CWinApp.h"

#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CMDIFrameWnd.h"
#include "platform/CNewTypeDlg.h"
#include "platform/CView.h"
#include "platform/FileDialog.h"
#include "platform/core/MessageBox.h"

#include <QPageSetupDialog>
#include <QPrinter>

namespace {
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

CMDIFrameWnd* AfxGetMainWnd() { return g_app ? g_app->GetMainWnd() : nullptr; }

CWinApp::CWinApp()
{
    g_app = this;
    OnCommand(57600, [this] { OnFileNew(); });
    OnCommand(57601, [this] { OnFileOpen(); });
    OnCommand(57606, [this] { OnFilePrintSetup(); });
    OnCommand(57665, [this] { OnAppExit(); });
}

CWinApp::~CWinApp()
{
    // The frame goes before the templates: its windows hold views of their documents. One that
    // was never closed still closes its documents and runs its own destruction first.
    if (m_pMainWnd && !m_pMainWnd->IsDestroyed())
        m_pMainWnd->DestroyWindow();
    delete m_pMainWnd.data();
    // Cleared here rather than left to member destruction, so that AfxGetApp() still returns this
    // object while the templates are destroyed.
    m_templates.clear();
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> pTemplate)
{
    m_templates.push_back(std::move(pTemplate));
}

QList<CDocTemplate*> CWinApp::GetDocTemplates() const
{
    QList<CDocTemplate*> list;
    for (const auto& t : m_templates)
        list.append(t.get());
    return list;
}

CDocument* CWinApp::OpenDocumentFile(const QString& path)
{
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (const auto& t : m_templates) {
        CDocument* match = nullptr;
        const CDocTemplate::Confidence c = t->MatchDocType(path, match);
        // Strictly greater: on equal confidence the template registered first wins, and one that
        // answers noAttempt is never chosen.
        if (c > bestMatch) {
            bestMatch = c;
            best = t.get();
            open = match;
            if (c == CDocTemplate::yesAlreadyOpen)
                break;
        }
    }
    if (!best)
        return nullptr;
    if (bestMatch == CDocTemplate::yesAlreadyOpen && open) {
        if (CView* view = open->GetFirstView()) {
            if (CMDIChildWnd* frame = view->GetParentFrame())
                frame->ActivateFrame();
        }
        // Returned even when the document has no view or frame to activate, so the file is not
        // opened a second time.
        return open;
    }
    return best->OpenDocumentFile(path);
}

bool CWinApp::SaveAllModified()
{
    for (const auto& t : m_templates) {
        // The first refusal ends the loop: later templates are not asked, while earlier ones have
        // already had their turn.
        if (!t->SaveAllModified())
            return false;
    }
    return true;
}

void CWinApp::CloseAllDocuments(bool bEndSession)
{
    for (const auto& t : m_templates)
        t->CloseAllDocuments(bEndSession);
}

// Created on first use and then kept, so choices made in the print set-up still hold for later
// print jobs. The application owns it; callers must not delete it.
QPrinter* CWinApp::GetPrinter()
{
    // The printer's own dots: a view drawing one unit per pixel prints one dot per pixel, as a
    // printer device context does (Qt's default would be screen pixels).
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void CWinApp::OnFileNew()
{
    if (m_templates.empty())
        return;
    // A single template is used without asking, even if it has no name for the dialog.
    CDocTemplate* chosen = m_templates.front().get();
    if (m_templates.size() > 1) {
        QList<CDocTemplate*> offered;
        QStringList names;
        for (const auto& t : m_templates) {
            const QString name = t->GetDocString(CDocTemplate::fileNewName);
            if (!name.isEmpty()) {
                offered.append(t.get());
                names.append(name);
            }
        }
        CNewTypeDlg dialog(names, m_pMainWnd);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const int index = dialog.GetSelection();
        if (index < 0 || index >= offered.size())
            return;
        // The selection indexes the offered list, not m_templates, because unnamed templates are
        // skipped. With three templates whose second is unnamed, selection 1 is the third
        // template.
        chosen = offered.at(index);
    }
    chosen->OpenDocumentFile(QString());
}

QStringList CWinApp::GetOpenFilters() const
{
    QStringList filters;
    for (const auto& t : m_templates) {
        const QString filter = t->GetDocString(CDocTemplate::filterName);
        if (!filter.isEmpty())
            filters.append(filter);
    }
    filters.append(QStringLiteral("Todos los archivos (*.*)"));
    return filters;
}

void CWinApp::OnFileOpen()
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Abrir");
    request.filters = GetOpenFilters();
    request.owner = m_pMainWnd;
    const QString path = AfxGetFileName(request);
    if (path.isEmpty())
        return;
    OpenDocumentFile(path);
}

void CWinApp::OnFilePrintSetup()
{
    QPageSetupDialog dialog(GetPrinter(), m_pMainWnd);
    dialog.setWindowTitle(QStringLiteral("Configurar impresora"));
    dialog.exec();
}

void CWinApp::OnAppExit()
{
    // A close request, not a deletion: the frame's close event can refuse it, and the application
    // then keeps running.
    if (m_pMainWnd)
        m_pMainWnd->close();
}
