#include "app/CMainFrame.h"
#include "platform/CWindowPlacement.h"
#include "platform/Settings.h"
#include "support/AppFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

TEST(MainWindowPlacement, FirstRunOpensNormalAtTheDefaultRectangle)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    EXPECT_EQ(frame->windowState(), Qt::WindowNoState);
    EXPECT_EQ(frame->geometry(), QRect(QPoint(10, 10), QSize(490, 390)));
    fixture.Stop();
    EXPECT_EQ(AfxGetProfileString(QStringLiteral("Window size"), QStringLiteral("Rect")), QStringLiteral("0010 0010 0500 0400"));
    EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Window size"), QStringLiteral("icon"), -1), 0);
    EXPECT_EQ(AfxGetProfileInt(QStringLiteral("Window size"), QStringLiteral("max"), -1), 0);
}

TEST(MainWindowPlacement, ARestartComesBackWhereAndHowTheWindowWasClosed)
{
    struct Case {
        Qt::WindowStates closed;
        Qt::WindowStates reopened;
    } cases[] = {
        {Qt::WindowNoState, Qt::WindowNoState},
        {Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowMinimized, Qt::WindowMinimized},
        // Minimised from maximised: minimised, and maximised again when restored.
        {Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMinimized | Qt::WindowMaximized},
    };
    for (const Case& c : cases) {
        AppFixture fixture;
        ASSERT_TRUE(fixture.Start());
        fixture.MainFrame()->setGeometry(QRect(QPoint(12, 8), QSize(688, 532)));
        fixture.MainFrame()->setWindowState(c.closed);
        fixture.Stop();
        ASSERT_TRUE(fixture.Start());
        CMainFrame* frame = fixture.MainFrame();
        EXPECT_EQ(frame->windowState(), c.reopened) << int(c.closed);
        EXPECT_EQ(frame->normalGeometry(), QRect(QPoint(12, 8), QSize(688, 532))) << int(c.closed);
        EXPECT_TRUE(frame->isVisible());
    }
}

TEST(MainWindowPlacement, TheStoredDefaultRectangleIsTheSameAsNone)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    const QRect none = fixture.MainFrame()->geometry();
    fixture.Stop();
    AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("Rect"), QStringLiteral("0010 0010 0500 0400"));
    ASSERT_TRUE(fixture.Start());
    EXPECT_EQ(fixture.MainFrame()->geometry(), none);
}

TEST(MainWindowPlacement, ARectangleNoScreenCanShowComesBackOnTheScreen)
{
    enum Outcome { Kept, Moved, Cut };
    struct Case {
        const char* rect;
        Outcome outcome;
    } cases[] = {
        {"5000 5000 5490 5390", Moved},
        {"-900 -900 -410 -510", Moved},
        // Larger than every screen (a damaged entry): cut to the screens' size, and shown.
        {"0000 0000 0500 99999999999", Cut},
        {"0010 0010 99999999 0400", Cut},
        // Partly on the screen: where it was.
        {"-100 0010 0390 0400", Kept},
        {"0012 0008 0700 0540", Kept},
    };
    const QSize screens = QGuiApplication::primaryScreen()->availableVirtualGeometry().size();
    for (const Case& c : cases) {
        AppFixture fixture;
        AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("Rect"), QString::fromLatin1(c.rect));
        ASSERT_TRUE(fixture.Start());
        const QRect stored = *CWindowPlacement::ParseRect(QString::fromLatin1(c.rect));
        const QRect shown = fixture.MainFrame()->geometry();
        EXPECT_EQ(shown.size(), stored.size().boundedTo(screens)) << c.rect;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        if (c.outcome == Kept)
            EXPECT_EQ(shown, stored) << c.rect;
        else if (c.outcome == Moved)
            EXPECT_TRUE(screen.contains(shown)) << c.rect;
        else
            EXPECT_TRUE(screen.intersects(shown)) << c.rect;
    }
}
