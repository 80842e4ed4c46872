#pragma once
// The application object: start-up, the two document types and the application's commands.

#include "platform/CWinApp.h"

#include <QString>

class CMainFrame;
class QWidget;

class CZOLVApp : public CWinApp {
    Q_OBJECT
public:
    // programPath: the program's own file, from which the dictionary and help paths derive;
    // empty takes the running executable's.
    explicit CZOLVApp(const QString& programPath = QString());
    ~CZOLVApp() override;

    bool InitInstance() override;
    int ExitInstance() override;

    const QString& GetDictionaryPath() const { return m_pszDictionaryPath; }
    const QString& GetProgramPath() const { return m_strProgramPath; }
    // The Spanish guide shipped beside the program.
    QString GetHelpPath() const;
    CMainFrame* GetMainFrame() const;

    // The program's path with its file name's extension replaced by "mdb", or ".mdb" appended
    // when the file name has none. Folders with dots keep them.
    static QString DictionaryPathFor(const QString& programPath);

    // The splash window while start-up runs, null before and after.
    QWidget* GetSplashWindow() const { return m_pSplash; }

protected:
    // Creates and builds the main frame (null when that fails); tests look in here.
    virtual CMainFrame* CreateMainFrame();

    void OnAppAbout();
    void OnOpenDictionaryList();

private:
    QString m_strProgramPath;
    QString m_pszDictionaryPath;
    QWidget* m_pSplash = nullptr;
};

// The application object as CZOLVApp; null when there is none.
CZOLVApp* AfxGetZolvApp();
