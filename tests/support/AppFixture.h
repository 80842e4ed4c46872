#pragma once
// Starts ZOLV as the program does (CZOLVApp::InitInstance) with the settings store in a
// temporary folder of its own and a program path in a temporary folder, so the dictionary path
// is <folder>/ZOLV.mdb. Message boxes shown meanwhile go to the fixture's recorder.
//
//     AppFixture app;                     // no dictionary file: the image bar reports it
//     TempDictionary dict; AppFixture app(dict.Folder());   // with a dictionary
//     ASSERT_TRUE(app.Start());
//     app.MainFrame()->RouteCommand(ID_FILE_NEW); ...
//     app.Stop();  app.Start();           // a restart keeps the settings

#include "support/MessageBoxRecorder.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class CMainFrame;
class CZOLVApp;

class AppFixture {
public:
    // programFolder: where the program "lives" (its ZOLV.mdb and ZOLV.html are looked for
    // there); empty gives a temporary folder of the fixture's own.
    explicit AppFixture(const QString& programFolder = QString());
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    // Constructs the application object and runs its start-up; false when start-up failed.
    bool Start();
    // The same with an application object of the test's own making (a CZOLVApp subclass).
    using Maker = std::function<std::unique_ptr<CZOLVApp>(const QString& programPath)>;
    bool Start(const Maker& make);
    // Leaves as "Salir" does when nothing needs saving: the main frame is destroyed (placement
    // saved) and the application object deleted. Runs from the destructor too.
    void Stop();

    CZOLVApp* App() const { return m_app.get(); }
    CMainFrame* MainFrame() const;
    MessageBoxRecorder& Messages() { return m_messages; }

    QString ProgramPath() const { return m_programPath; }
    QString SettingsFolder() const { return m_settings.path(); }

private:
    QTemporaryDir m_settings;
    QTemporaryDir m_programDir;
    QString m_programPath;
    MessageBoxRecorder m_messages;
    std::unique_ptr<CZOLVApp> m_app;
};
