/*
 * Starts the application through a fixture and checks what start-up leaves behind: the document
 * types, the main frame, the splash window, the dictionary path and the messages shown. Where the
 * order of steps matters, a subclass of the application records the state at the moment the frame
 * is created, and the test reads that record once start-up has returned. Failures are produced by
 * refusing the frame or by giving the fixture a folder with no dictionary. The table at the end
 * needs no running program, since it calls a static path function.
 */
#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "dictionary/CImageBar.h"
#include "platform/CDocTemplate.h"
#include "platform/Settings.h"
#include "platform/core/AppPaths.h"
#include "platform/core/MessageBox.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QApplication>
#include <QMdiArea>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Looks at the state start-up has reached when it creates the main frame.
class ProbeApp : public CZOLVApp {
public:
    using CZOLVApp::CZOLVApp;
    // Must be set before the application is handed to the fixture, because CreateMainFrame runs
    // inside Start.
    bool m_bFail = false;
    QString m_dictionaryAtFrame;
    bool m_bSplashAtFrame = false;
    QStringList m_typesAtFrame;
    QString m_registryAtFrame;

protected:
    // The state is copied before the base call, since the splash is gone again by the time Start
    // returns. The record is also made when the frame is then refused with null.
    CMainFrame* CreateMainFrame() override
    {
        m_dictionaryAtFrame = AfxGetDictionaryPath();
        m_bSplashAtFrame = GetSplashWindow() && GetSplashWindow()->isVisible();
        for (CDocTemplate* t : GetDocTemplates())
            m_typesAtFrame << t->GetDocString(CDocTemplate::docName);
        m_registryAtFrame = AfxGetRegistryKey();
        return m_bFail ? nullptr : CZOLVApp::CreateMainFrame();
    }
};

// Searches by object name, not through the application, so it also works after a failed start. A
// splash that exists but is hidden does not count.
bool SplashOnScreen()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("splash145") && w->isVisible())
            return true;
    }
    return false;
}
} // namespace

TEST(Startup, RegistersBothTypesInOrderAndOpensNoDocument)
{
    TempDictionary dict;
    AppFixture fixture(dict.Folder());
    ASSERT_TRUE(fixture.Start());
    const QList<CDocTemplate*> templates = fixture.App()->GetDocTemplates();
    ASSERT_EQ(templates.size(), 2);
    EXPECT_EQ(templates[0]->GetResourceID(), 129u);
    // Seven fields split by line feeds, the first one empty. The docName field that ProbeApp
    // collects is the second, which is why the next template is expected there as "Figura" and not
    // "Editor de figuras".
    EXPECT_EQ(templates[0]->GetDocStrings(),
              QStringLiteral("\nZOLV\nZOLV\nBitmap (*.bmp)\n.bmp\nZOLV.Document\nZOLV Document"));
    EXPECT_EQ(templates[1]->GetResourceID(), 131u);
    EXPECT_EQ(templates[1]->GetDocStrings(),
              QStringLiteral("\nFigura\nEditor de figuras\nFiguras (*.pgm)\n.pgm\nZOLV.Document\nZOLV Document"));
    CMainFrame* frame = fixture.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("ZOLV"));
    EXPECT_TRUE(frame->GetMdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(frame->GetActiveMenuResource(), 128u);
    EXPECT_EQ(fixture.App()->GetDictionaryPath(), dict.Path());
    EXPECT_EQ(fixture.Messages().Count(), 0);
    EXPECT_GT(frame->GetImageBar()->GetTree()->topLevelItemCount(), 0);
}

TEST(Startup, EverythingTheFrameNeedsIsFixedBeforeItIsCreated)
{
    TempDictionary dict;
    AppFixture fixture(dict.Folder());
    ProbeApp* probe = nullptr;
    // The fixture takes ownership of the application; the raw pointer kept here is good only while
    // the fixture holds it.
    ASSERT_TRUE(fixture.Start([&probe](const QString& path) {
        auto app = std::make_unique<ProbeApp>(path);
        probe = app.get();
        return app;
    }));
    EXPECT_EQ(probe->m_dictionaryAtFrame, dict.Path());
    EXPECT_TRUE(probe->m_bSplashAtFrame);
    EXPECT_EQ(probe->m_typesAtFrame, (QStringList{QStringLiteral("ZOLV"), QStringLiteral("Figura")}));
    EXPECT_EQ(probe->m_registryAtFrame, QStringLiteral("ZOLV"));
    // The splash window is gone once the main window is up.
    EXPECT_EQ(probe->GetSplashWindow(), nullptr);
    EXPECT_FALSE(SplashOnScreen());
}

TEST(Startup, AFrameThatCannotBeBuiltEndsStartUpWithoutAMessage)
{
    AppFixture fixture;
    ASSERT_FALSE(fixture.Start([](const QString& path) {
        auto app = std::make_unique<ProbeApp>(path);
        app->m_bFail = true;
        return app;
    }));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_FALSE(SplashOnScreen());
    // No dictionary exists here either, yet nothing is reported: that report comes from the image
    // bar, which needs a frame.
    EXPECT_EQ(fixture.Messages().Count(), 0);
}

TEST(Startup, WithoutADictionaryTheWindowStillOpensWithAnEmptyTree)
{
    AppFixture fixture;  // nothing at <folder>/ZOLV.mdb
    ASSERT_TRUE(fixture.Start());
    ASSERT_NE(fixture.MainFrame(), nullptr);
    EXPECT_TRUE(fixture.MainFrame()->isVisible());
    EXPECT_EQ(fixture.MainFrame()->GetImageBar()->GetTree()->topLevelItemCount(), 0);
    // The image bar told the user why the tree is empty, once, in the engine's words.
    ASSERT_EQ(fixture.Messages().Count(), 1) << fixture.Messages().Texts().join('|').toStdString();
    EXPECT_TRUE(fixture.Messages().Last().text.contains(QStringLiteral("unable to open database file")))
        << fixture.Messages().Last().text.toStdString();
}

// The report of a missing dictionary comes while the splash window is still up: it must not be
// hidden under the splash, which would sit above it when told to stay above every window (the
// user would see only the splash, and start-up would seem to hang).
TEST(Startup, TheSplashDoesNotCoverAReportMadeWhileItIsUp)
{
    AppFixture fixture;  // nothing at <folder>/ZOLV.mdb
    int reports = 0;
    bool splashUp = false;
    // Starts as true so that the last check fails unless a visible splash without the stay-on-top
    // flag was really seen.
    bool splashAbove = true;
    const MessageBoxPresenter recorder = SetMessageBoxPresenter([&](const MessageBoxRequest&) {
        ++reports;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("splash145") && w->isVisible()) {
                splashUp = true;
                splashAbove = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            }
        }
        return IDOK;
    });
    const bool started = fixture.Start();
    // Put back before the first ASSERT, which leaves the test at once on failure: the lambda
    // refers to locals that would then be dead.
    SetMessageBoxPresenter(recorder);
    ASSERT_TRUE(started);
    ASSERT_GE(reports, 1);
    EXPECT_TRUE(splashUp) << "the dictionary is opened while the splash window shows";
    EXPECT_FALSE(splashAbove);
}

TEST(DictionaryPath, ReplacesOnlyTheProgramNamesExtension)
{
    // Only a dot in the last path part counts, and not one that begins the name: the dots of
    // "zolv-1.2.3" stay and ".zolv" gains a suffix, while "ZOLV." loses its bare dot to ".mdb".
    struct Case {
        const char* program;
        const char* dictionary;
    } cases[] = {
        {"D:\\tools\\prog.exe", "D:\\tools\\prog.mdb"},
        {"C:\\a.b\\prog.exe", "C:\\a.b\\prog.mdb"},
        {"C:\\a.b\\prog.ex", "C:\\a.b\\prog.mdb"},
        {"C:\\a.b\\prog.exe64", "C:\\a.b\\prog.mdb"},
        {"/usr/local/bin/ZOLV", "/usr/local/bin/ZOLV.mdb"},
        {"/home/ana/.local/bin/zolv", "/home/ana/.local/bin/zolv.mdb"},
        {"/opt/zolv-1.2.3/build/ZOLV", "/opt/zolv-1.2.3/build/ZOLV.mdb"},
        {"/opt/zolv/ZOLV.bin", "/opt/zolv/ZOLV.mdb"},
        {"/opt/zolv/ZOLV.", "/opt/zolv/ZOLV.mdb"},
        {"/opt/zolv/.zolv", "/opt/zolv/.zolv.mdb"},
        {"zolv", "zolv.mdb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZOLVApp::DictionaryPathFor(QString::fromUtf8(c.program)), QString::fromUtf8(c.dictionary)) << c.program;
}
