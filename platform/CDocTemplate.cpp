/*
 * Builds a document with its frame and view from three factories and keeps the list of the type's
 * open documents. OpenDocumentFile runs the sequence: document, hidden frame and view, then the
 * contents, and last the view's initial update, so a view starts on a loaded document. The list
 * holds plain pointers and a closing document takes itself out, so loops that save, close or
 * delete documents walk a copy.
 */
#include "platform/CDocTemplate.h"

#include "platform/CDocument.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CMDIFrameWnd.h"
#include "platform/CView.h"
#include "platform/CWinApp.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>

CDocTemplate::CDocTemplate(unsigned nIDResource, const QString& strDocStrings, DocFactory doc, FrameFactory frame,
                           ViewFactory view)
    : m_nIDResource(nIDResource), m_strDocStrings(strDocStrings), m_docFactory(std::move(doc)),
      m_frameFactory(std::move(frame)), m_viewFactory(std::move(view))
{
}

CDocTemplate::~CDocTemplate()
{
    // Documents still open at the end go with their template.
    const QList<CDocument*> docs = m_docList;
    for (CDocument* doc : docs) {
        // With the back pointer cleared, ~CDocument does not call RemoveDocument on a template
        // that is being destroyed.
        doc->m_pDocTemplate = nullptr;
        delete doc;
    }
}

QString CDocTemplate::GetDocString(DocStringIndex index) const
{
    // A missing field comes out as an empty string: index 4 of a string with three fields gives
    // one, which MatchDocType takes as no extension.
    const QStringList fields = m_strDocStrings.split(QLatin1Char('\n'));
    return index < fields.size() ? fields.at(index) : QString();
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CDocument* doc = m_docFactory ? m_docFactory() : nullptr;
    if (doc)
        AddDocument(doc);
    return doc;
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CMDIChildWnd*)
{
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!m_frameFactory || !m_viewFactory || !main)
        return nullptr;
    CMDIChildWnd* frame = m_frameFactory();
    CMDIChildWnd::CREATESTRUCT cs;
    if (!frame->PreCreateWindow(cs)) {
        delete frame;
        return nullptr;
    }
    CView* view = m_viewFactory();
    frame->SetView(view);
    if (pDoc)
        pDoc->AddView(view);
    main->GetMdiArea()->addSubWindow(frame);
    frame->hide();
    // Size counts only when both values are positive, position when neither is negative: 0,0 is a
    // usable corner, but a zero width leaves the size alone.
    if (cs.cx > 0 && cs.cy > 0)
        frame->resize(cs.cx, cs.cy);
    if (cs.x >= 0 && cs.y >= 0)
        frame->move(cs.x, cs.y);
    frame->OnUpdateFrameTitle();
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument*, bool bMakeVisible)
{
    if (CView* view = pFrame->GetActiveView())
        view->OnInitialUpdate();
    if (bMakeVisible)
        pFrame->ActivateFrame();
    pFrame->OnUpdateFrameTitle();
}

void CDocTemplate::SetDefaultTitle(CDocument* pDoc)
{
    // Counts from 1 and never goes back, so a number is not reused after its document closes.
    pDoc->SetTitle(GetDocString(docName) + QString::number(++m_nUntitledCount));
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path, bool bMakeVisible)
{
    CDocument* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    CMDIChildWnd* frame = CreateNewFrame(doc, nullptr);
    if (!frame) {
        RemoveDocument(doc);
        delete doc;
        return nullptr;
    }
    // The virtual OnNewDocument or OnOpenDocument may end with the document destroyed; the guard
    // then turns null and doc is not touched again.
    QPointer<CDocument> guard(doc);
    bool ok;
    if (path.isEmpty()) {
        SetDefaultTitle(doc);
        ok = doc->OnNewDocument();
    } else {
        ok = doc->OnOpenDocument(path);
        if (ok && guard)
            doc->SetPathName(path);
    }
    if (!ok || !guard) {
        // Nothing of the failed document stays behind: no window, no entry in the list.
        if (guard) {
            // Makes OnCloseDocument delete the document even when an override had cleared the
            // flag.
            doc->m_bAutoDelete = true;
            doc->OnCloseDocument();
        }
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(const QString& path, CDocument*& rpDocMatch) const
{
    rpDocMatch = nullptr;
    // SetPathName stores absolute paths, so a relative path has to be made absolute before it can
    // match.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (CDocument* doc : m_docList) {
        if (!doc->GetPathName().isEmpty() && doc->GetPathName() == absolute) {
            rpDocMatch = doc;
            return yesAlreadyOpen;
        }
    }
    const QString ext = GetDocString(filterExt);
    if (!ext.isEmpty() && path.endsWith(ext, Qt::CaseInsensitive))
        return yesAttemptNative;
    return GetDocString(filterName).isEmpty() ? noAttempt : maybeAttemptForeign;
}

bool CDocTemplate::SaveAllModified()
{
    const QList<CDocument*> docs = m_docList;
    for (CDocument* doc : docs) {
        // Stops at the first refusal; documents saved before it stay saved.
        if (!doc->SaveModified())
            return false;
    }
    return true;
}

void CDocTemplate::CloseAllDocuments(bool)
{
    const QList<CDocument*> docs = m_docList;
    for (CDocument* doc : docs)
        doc->OnCloseDocument();
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    if (m_docList.contains(pDoc))
        return;
    m_docList.append(pDoc);
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    m_docList.removeOne(pDoc);
}
