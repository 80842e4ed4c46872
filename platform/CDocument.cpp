/*
 * Keeps a document's title, path, modified flag and views and carries it through opening, saving
 * and closing. Contents pass through Serialize in both directions, and saving runs from DoFileSave
 * through DoSave to OnSaveDocument. Closing ends in OnCloseDocument, whether it starts from the
 * command, from a frame or from the last view leaving; m_bClosing keeps the calls that come back
 * from the frames from starting it again.
 */
#include "platform/CDocument.h"

#include "platform/CDocTemplate.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CView.h"
#include "platform/FileDialog.h"
#include "platform/core/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

CDocument::CDocument()
{
    OnCommand(57602, [this] { OnFileClose(); });
    OnCommand(57603, [this] { OnFileSave(); });
    OnCommand(57604, [this] { OnFileSaveAs(); });
}

CDocument::~CDocument()
{
    // Views can outlive the document, so none is left pointing at it.
    for (CView* view : std::as_const(m_viewList))
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    UpdateFrameTitles();
}

void CDocument::SetPathName(const QString& path)
{
    const QFileInfo info(path);
    m_strPathName = info.absoluteFilePath();
    SetTitle(info.fileName());
}

void CDocument::AddView(CView* pView)
{
    if (!pView || m_viewList.contains(pView))
        return;
    m_viewList.append(pView);
    pView->m_pDocument = this;
    UpdateFrameTitles();
}

void CDocument::RemoveView(CView* pView)
{
    if (!m_viewList.removeOne(pView))
        return;
    pView->m_pDocument = nullptr;
    // A document whose last view went away closes, unless it is closing already.
    if (m_viewList.isEmpty() && m_bAutoDelete && !m_bClosing)
        OnCloseDocument();
    else
        UpdateFrameTitles();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, QObject* pHint)
{
    // OnUpdate may add or remove views, so the loop walks a copy; a null sender leaves no view
    // out.
    const QList<CView*> views = m_viewList;
    for (CView* view : views) {
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
    }
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString& path)
{
    QFile file(path);
    // The file is opened before DeleteContents, so a failed open leaves the present contents as
    // they were.
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(path);
        const bool denied = info.isFile() && !info.isReadable();
        AfxMessageBox(denied ? QStringLiteral("No se puede abrir el archivo %1: no hay permiso para leerlo.").arg(path)
                             : QStringLiteral("No se puede abrir el archivo %1.").arg(path),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    DeleteContents();
    Serialize(file, false);
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString& path)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        Serialize(file, true);
        // commit also fails after an earlier write error, which is how a failed write inside
        // Serialize is noticed although it returns nothing.
        ok = file.commit();
    }
    if (!ok) {
        AfxMessageBox(QStringLiteral("No se puede guardar el archivo %1.").arg(path), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument()
{
    if (m_bClosing)
        return;
    // Set before the loop: DestroyWindow calls RemoveView, which would otherwise call
    // OnCloseDocument again once the list is empty.
    m_bClosing = true;
    // Frames go first; each takes its view out of the list.
    const QList<CView*> views = m_viewList;
    for (CView* view : views) {
        if (CMDIChildWnd* frame = view->GetParentFrame())
            frame->DestroyWindow();
        // Covers a view without a frame; after DestroyWindow has removed the view this does
        // nothing.
        m_viewList.removeOne(view);
        view->m_pDocument = nullptr;
    }
    DeleteContents();
    if (m_pDocTemplate) {
        m_pDocTemplate->RemoveDocument(this);
        m_pDocTemplate = nullptr;
    }
    // The caller may be one of the document's own methods, such as RemoveView or OnFileClose, so
    // deletion waits for the event loop.
    if (m_bAutoDelete)
        deleteLater();
}

void CDocument::Serialize(QIODevice&, bool) {}

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    const int answer = AfxMessageBox(QStringLiteral("¿Guardar cambios a %1?").arg(m_strTitle),
                                     MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDNO)
        return true;
    // A cancelled file dialog or a failed write gives false here too, so the document stays open
    // with its changes.
    return DoFileSave();
}

bool CDocument::CanCloseFrame(CMDIChildWnd* pFrame)
{
    for (CView* view : std::as_const(m_viewList)) {
        if (view->GetParentFrame() != pFrame)
            return true;  // another window still shows the document
    }
    return SaveModified();
}

bool CDocument::DoSave(const QString& path, bool bReplace)
{
    QString target = path;
    if (target.isEmpty()) {
        FileDialogRequest request;
        request.caption = QStringLiteral("Guardar como");
        request.save = true;
        QString name = m_strTitle;
        if (m_pDocTemplate) {
            const QString filter = m_pDocTemplate->GetDocString(CDocTemplate::filterName);
            const QString ext = m_pDocTemplate->GetDocString(CDocTemplate::filterExt);
            if (!filter.isEmpty())
                request.filters << filter;
            // With the extension .txt, the title Doc1 is offered as Doc1.txt, while map.v2 already
            // has a dot and stays as it is.
            if (!ext.isEmpty() && !name.endsWith(ext, Qt::CaseInsensitive) && !name.contains(QLatin1Char('.')))
                name += ext;
            // A name typed without an extension gets the type's, as the desktop's dialog does.
            if (ext.startsWith(QLatin1Char('.')))
                request.defaultSuffix = ext.mid(1);
        }
        request.fileName = m_strPathName.isEmpty() ? name : m_strPathName;
        target = AfxGetFileName(request);
        if (target.isEmpty())
            return false;
    }
    // OnSaveDocument may show a message box, during which the document could be destroyed; the
    // path is set only if it still exists.
    QPointer<CDocument> self(this);
    if (!OnSaveDocument(target))
        return false;
    if (self && bReplace)
        SetPathName(target);
    return true;
}

bool CDocument::DoFileSave()
{
    // A path whose file has disappeared is written again without asking; only an existing file
    // that cannot be written leads to the dialog, as an empty path does.
    if (m_strPathName.isEmpty() || (QFileInfo::exists(m_strPathName) && !QFileInfo(m_strPathName).isWritable()))
        return DoSave(QString());
    return DoSave(m_strPathName);
}

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(QString()); }

void CDocument::UpdateFrameTitles()
{
    for (CView* view : std::as_const(m_viewList)) {
        if (CMDIChildWnd* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle();
    }
}
