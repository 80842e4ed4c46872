#pragma once
// Application base: the document templates in registration order, the main frame, and the
// framework's application commands (new, open, print set-up, exit).

#include "platform/CCmdTarget.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include "platform/CMDIFrameWnd.h"
#include <QString>
#include <memory>
#include <vector>

class CDocTemplate;
class CDocument;
class CMDIFrameWnd;
class QPrinter;

class CWinApp : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CWinApp();
    ~CWinApp() override;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }

    void AddDocTemplate(std::unique_ptr<CDocTemplate> pTemplate);
    QList<CDocTemplate*> GetDocTemplates() const;

    // Opens a file with the type whose extension matches (the first type when none does);
    // a document already open on that file is activated instead.
    CDocument* OpenDocumentFile(const QString& path);

    bool SaveAllModified();
    void CloseAllDocuments(bool bEndSession);

    CMDIFrameWnd* GetMainWnd() const { return m_pMainWnd; }
    void SetMainWnd(CMDIFrameWnd* frame) { m_pMainWnd = frame; }

    // The printer every print job and the print set-up share.
    QPrinter* GetPrinter();

    // Framework commands: 57600, 57601, 57606, 57665.
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppExit();

    // The filters of the open dialog: each type's filter in registration order, then
    // "Todos los archivos (*.*)".
    QStringList GetOpenFilters() const;

protected:
    QPointer<CMDIFrameWnd> m_pMainWnd;

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::unique_ptr<QPrinter> m_printer;
};

// The one application object (null before it is constructed and after it is destroyed).
CWinApp* AfxGetApp();
CMDIFrameWnd* AfxGetMainWnd();
