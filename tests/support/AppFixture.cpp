/*
 * Runs the application object inside a test, from temporary settings through InitInstance to an
 * orderly shutdown. Every start first stops the previous application, while the settings folder
 * lives as long as the fixture.
 */
#include "support/AppFixture.h"

#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

AppFixture::AppFixture(const QString& programFolder)
{
    const QString folder = programFolder.isEmpty() ? m_programDir.path() : programFolder;
    m_programPath = QDir(folder).filePath(QStringLiteral("ZOLV"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    QApplication::setQuitOnLastWindowClosed(false);
}

AppFixture::~AppFixture() { Stop(); }

bool AppFixture::Start()
{
    return Start([](const QString& path) { return std::make_unique<CZOLVApp>(path); });
}

bool AppFixture::Start(const Maker& make)
{
    Stop();
    // The path is process-wide, so another fixture may have changed it since the constructor ran;
    // it must be set before the application is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    m_app = make(m_programPath);
    return m_app->InitInstance();
}

void AppFixture::Stop()
{
    if (!m_app)
        return;
    if (CMainFrame* frame = MainFrame())
        frame->DestroyWindow();
    // Deferred deletions are delivered by hand, here while the application object still exists.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_app->ExitInstance();
    m_app.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CMainFrame* AppFixture::MainFrame() const { return m_app ? m_app->GetMainFrame() : nullptr; }
