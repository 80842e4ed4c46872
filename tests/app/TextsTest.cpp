#include "app/CHelpWindow.h"
#include "app/CMainFrame.h"
#include "support/AppFixture.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {
QString GuideText()
{
    QFile file(QStringLiteral(ZOLV_BINARY_DIR "/ZOLV.html"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// The program started with the built guide beside it.
class HelpGuideWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString guide = QFileInfo(m_app.ProgramPath()).absolutePath() + QStringLiteral("/ZOLV.html");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLV_BINARY_DIR "/ZOLV.html"), guide));
        ASSERT_TRUE(m_app.Start());
    }
    void TearDown() override
    {
        if (CHelpWindow::Instance())
            CHelpWindow::Instance()->close();
    }

    // F1 pressed in the main window, as the user does; answers the guide's window.
    CHelpWindow* PressF1()
    {
        CMainFrame* frame = m_app.MainFrame();
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame))
            return nullptr;
        QTest::keyClick(frame, Qt::Key_F1);
        if (!WaitFor([] { return CHelpWindow::Instance() && CHelpWindow::Instance()->isVisible(); }))
            return nullptr;
        return CHelpWindow::Instance();
    }

    AppFixture m_app;
};
} // namespace

TEST(HelpGuide, EveryLinkOfTheContentsLeadsToASection)
{
    const QString html = GuideText();
    QStringList targets;
    for (const auto& m : QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html))
        targets << m.captured(1);
    ASSERT_FALSE(targets.isEmpty());
    for (const QString& t : targets)
        EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(t))) << t.toStdString();
}

TEST_F(HelpGuideWindow, F1AgainShowsTheContentsAfterALinkWasFollowed)
{
    CHelpWindow* help = PressF1();
    ASSERT_NE(help, nullptr);
    QTextBrowser* browser = help->GetBrowser();
    help->resize(400, 200);
    browser->setSource(QUrl(QStringLiteral("#teclas")));
    ASSERT_TRUE(WaitFor([browser] { return browser->verticalScrollBar()->value() > 0; }));
    ASSERT_EQ(PressF1(), help);
    EXPECT_TRUE(WaitFor([browser] { return browser->verticalScrollBar()->value() == 0; }));
}

TEST_F(HelpGuideWindow, F1BringsBackAMinimizedGuideAsItWas)
{
    CHelpWindow* help = PressF1();
    ASSERT_NE(help, nullptr);
    const struct {
        bool maximized;
        const char* name;
    } cases[] = {{false, "normal"}, {true, "maximized"}};
    for (const auto& c : cases) {
        if (c.maximized)
            help->showMaximized();
        else
            help->showNormal();
        help->showMinimized();
        ASSERT_TRUE(WaitFor([help] { return help->isMinimized(); })) << c.name;
        ASSERT_EQ(PressF1(), help) << c.name;
        EXPECT_TRUE(WaitFor([help] { return !help->isMinimized(); })) << c.name;
        EXPECT_EQ(help->isMaximized(), c.maximized) << c.name;
    }
}
