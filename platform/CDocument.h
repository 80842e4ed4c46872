#pragma once
// Document base: title, path name, modified flag, its views; opening, saving and closing as
// the document/view framework does them. Documents are created by their template.

#include "platform/CCmdTarget.h"
#include "platform/core/WindowHandle.h"

#include <QList>
#include <QObject>
#include <QString>

class CDocTemplate;
class CMDIChildWnd;
class CView;
class QIODevice;

class CDocument : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CDocument();
    ~CDocument() override;

    const QString& GetTitle() const { return m_strTitle; }
    // Also retitles the document's frames.
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_strPathName; }
    // Keeps the path and titles the document with the file's name.
    virtual void SetPathName(const QString& path);

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    virtual bool IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }

    const QList<CView*>& GetViews() const { return m_viewList; }
    CView* GetFirstView() const { return m_viewList.isEmpty() ? nullptr : m_viewList.first(); }
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    // Asks every view but the sender to update itself (CView::OnUpdate).
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, QObject* pHint = nullptr);

    // A new, empty document: contents deleted, no path, unmodified.
    virtual bool OnNewDocument();
    // Opens the file for reading and lets Serialize read it. A file that cannot be opened is
    // reported ("No se puede abrir ...") and answers false.
    virtual bool OnOpenDocument(const QString& path);
    // Writes through Serialize into a temporary file that replaces the target only when the
    // whole write succeeded, so a failure never leaves the target empty.
    virtual bool OnSaveDocument(const QString& path);
    // Destroys the document's frames and then the document itself (deleted at the next turn of
    // the event loop; it leaves its template's list at once).
    virtual void OnCloseDocument();
    // Asks "¿Guardar cambios a <title>?" for a modified document; false stops the closing.
    virtual bool SaveModified();
    // Whether the frame may close: asks SaveModified when it shows the document's last view.
    virtual bool CanCloseFrame(CMDIChildWnd* pFrame);
    virtual void DeleteContents() {}
    // Reads or writes the document's contents; the default does nothing.
    virtual void Serialize(QIODevice& file, bool bStoring);

    // Saves under the path, asking for one when it is empty; bReplace keeps the new path.
    bool DoSave(const QString& path, bool bReplace = true);
    bool DoFileSave();

    bool IsClosing() const { return m_bClosing; }

protected:
    // Framework commands of documents: 57602, 57603, 57604.
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();

    QString m_strTitle;
    QString m_strPathName;
    bool m_bModified = false;
    bool m_bAutoDelete = true;

private:
    friend class CDocTemplate;
    void UpdateFrameTitles();

    CDocTemplate* m_pDocTemplate = nullptr;
    QList<CView*> m_viewList;
    bool m_bClosing = false;
};
