#include "app/CMainFrame.h"
#include "platform/CWindowPlacement.h"
#include "platform/Settings.h"
#include "support/AppFixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/WaitFor.h"

namespace {
// Where the window stands with its frame, title bar included, and its inner size: what the
// remembered rectangle holds.
QRect Placed(const QWidget* w)
{
    return QRect(w->pos(), w->size());
}
} // namespace

TEST(MainWindowPlacement, FirstRunOpensNormalAtTheDefaultRectangle)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    EXPECT_EQ(frame->windowState(), Qt::WindowNoState);
    EXPECT_EQ(Placed(frame), QRect(QPoint(10, 10), QSize(490, 390)));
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
        const QRect shown = Placed(fixture.MainFrame());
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

// A desktop with a window manager puts a title bar above the window. The remembered place is the
// frame's, so the title bar of a window at the default place (10, 10) can be grabbed rather than
// standing above the top of the screen, and a restart brings the window back to the same place.
TEST(MainWindowPlacement, TheFrameWithItsTitleBarStandsAtTheRememberedPlace)
{
    const char* const stored[] = {nullptr, "0012 0008 0700 0540", "0300 0200 0900 0700"};
    for (const char* text : stored) {
        SCOPED_TRACE(text ? text : "no entry");
        AppFixture fixture;
        if (text)
            AfxWriteProfileString(QStringLiteral("Window size"), QStringLiteral("Rect"), QString::fromLatin1(text));
        ASSERT_TRUE(fixture.Start());
        CMainFrame* frame = fixture.MainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        const QRect expected = text ? *CWindowPlacement::ParseRect(QString::fromLatin1(text))
                                    : CWindowPlacement::DefaultRect();
        // The window manager places the frame after the window is shown.
        EXPECT_TRUE(WaitFor([&] { return frame->frameGeometry().topLeft() == expected.topLeft(); }))
            << frame->frameGeometry().x() << "," << frame->frameGeometry().y();
        EXPECT_EQ(frame->size(), expected.size());
        fixture.Stop();
        EXPECT_EQ(AfxGetProfileString(QStringLiteral("Window size"), QStringLiteral("Rect")),
                  CWindowPlacement::FormatRect(expected));
    }
}

// Closed maximised and started again: restored, the frame stands where it stood before it was
// maximised, and every later restart does the same.
TEST(MainWindowPlacement, AWindowClosedMaximisedIsRestoredToWhereItsFrameStood)
{
    AppFixture fixture;
    const QPoint place = CWindowPlacement::DefaultRect().topLeft();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(fixture.Start());
        CMainFrame* frame = fixture.MainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        if (round > 0) {
            ASSERT_TRUE(WaitFor([&] { return frame->isMaximized(); }));
            frame->showNormal();
        }
        EXPECT_TRUE(WaitFor([&] { return !frame->isMaximized() && frame->frameGeometry().topLeft() == place; }))
            << frame->frameGeometry().x() << "," << frame->frameGeometry().y();
        EXPECT_EQ(frame->size(), CWindowPlacement::DefaultRect().size());
        frame->showMaximized();
        ASSERT_TRUE(WaitFor([&] { return frame->isMaximized(); }));
        fixture.Stop();
    }
}

// Settings the user may not write: the program starts where they say and ends without a
// word, and they stay as they were with nothing left beside them. Root writes whatever the permissions, so this runs as a user.
TEST(MainWindowPlacement, SettingsTheUserMayNotWriteAreKeptAndTheProgramRunsOn)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes files whatever their permissions";
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    fixture.MainFrame()->setGeometry(QRect(QPoint(12, 8), QSize(688, 532)));
    fixture.Stop();
    const QString folder = fixture.SettingsFolder() + QStringLiteral("/ZOLV");
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QString store = QDir(folder).filePath(files.first());
    QFile before(store);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray stored = before.readAll();
    before.close();
    constexpr auto kRead = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    ASSERT_TRUE(QFile::setPermissions(folder, kRead));
    ASSERT_TRUE(QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::ReadUser));

    ASSERT_TRUE(fixture.Start());
    EXPECT_EQ(fixture.MainFrame()->normalGeometry(), QRect(QPoint(12, 8), QSize(688, 532)));
    fixture.MainFrame()->setGeometry(QRect(QPoint(40, 30), QSize(600, 450)));
    fixture.Messages().Clear();
    fixture.Stop();
    EXPECT_EQ(fixture.Messages().Count(), 0) << fixture.Messages().Texts().join(u'|').toStdString();

    QFile::setPermissions(folder, kRead | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    QFile after(store);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), stored);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), files);
}
