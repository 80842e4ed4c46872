#pragma once
// A document type: its seven-field string and the factories of its document, frame and view.
// The application keeps its templates in registration order.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CDocument;
class CMDIChildWnd;
class CView;

class CDocTemplate {
public:
    // The fields of the template string, separated by newlines.
    enum DocStringIndex {
        windowTitle = 0,
        docName = 1,
        fileNewName = 2,
        filterName = 3,
        filterExt = 4,
        regFileTypeId = 5,
        regFileTypeName = 6,
    };
    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen,
    };

    using DocFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CMDIChildWnd*()>;
    using ViewFactory = std::function<CView*()>;

    // nIDResource is also the number of the type's menu and icon.
    CDocTemplate(unsigned nIDResource, const QString& strDocStrings, DocFactory doc, FrameFactory frame, ViewFactory view);
    template <class TDoc, class TFrame, class TView>
    static std::unique_ptr<CDocTemplate> Make(unsigned nIDResource, const QString& strDocStrings)
    {
        return std::make_unique<CDocTemplate>(
            nIDResource, strDocStrings, [] { return static_cast<CDocument*>(new TDoc); },
            [] { return static_cast<CMDIChildWnd*>(new TFrame); }, [] { return static_cast<CView*>(new TView); });
    }
    ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    unsigned GetResourceID() const { return m_nIDResource; }
    QString GetDocString(DocStringIndex index) const;
    const QString& GetDocStrings() const { return m_strDocStrings; }

    // The open documents of this type, oldest first.
    const QList<CDocument*>& GetDocuments() const { return m_docList; }

    // A new document with its frame and view: empty (OnNewDocument) when the path is empty,
    // else read from the path (OnOpenDocument). Null when that fails; then nothing is left.
    CDocument* OpenDocumentFile(const QString& path, bool bMakeVisible = true);

    CDocument* CreateNewDocument();
    // A frame with a new view on the document, inside the main frame's MDI area; not shown.
    CMDIChildWnd* CreateNewFrame(CDocument* pDoc, CMDIChildWnd* pOther);
    // Runs the view's initial update and, when asked, shows and activates the frame.
    void InitialUpdateFrame(CMDIChildWnd* pFrame, CDocument* pDoc, bool bMakeVisible = true);
    // "<document name><running number>", as new documents are titled.
    void SetDefaultTitle(CDocument* pDoc);

    Confidence MatchDocType(const QString& path, CDocument*& rpDocMatch) const;

    bool SaveAllModified();
    void CloseAllDocuments(bool bEndSession);

    void AddDocument(CDocument* pDoc);
    void RemoveDocument(CDocument* pDoc);

private:
    unsigned m_nIDResource;
    QString m_strDocStrings;
    DocFactory m_docFactory;
    FrameFactory m_frameFactory;
    ViewFactory m_viewFactory;
    QList<CDocument*> m_docList;
    int m_nUntitledCount = 0;
};
