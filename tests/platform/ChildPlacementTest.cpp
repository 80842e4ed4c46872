/*
 * Checks how MDI child frames get, keep and hand on their position and state. CWindowPlacement
 * reads and sets the normal rectangle together with the show state, and its Save and Restore carry
 * them from a closed frame to the next one through the settings. The tests open documents from a
 * template in a Harness and work on the frame of the first view. Some state changes arrive later
 * through the event loop, so those results are awaited with WaitFor.
 */
#include "PlatformHarness.h"

#include "platform/CWindowPlacement.h"
#include "support/WaitFor.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The document and view stay owned elsewhere; the caller gets a plain pointer that is good for as
// long as the frame is open.
CMDIChildWnd* NewFrame(Harness& h)
{
    return h.m_template->OpenDocumentFile(QString())->GetFirstView()->GetParentFrame();
}
} // namespace

TEST(ChildFramePlacement, TheNormalRectangleSurvivesMaximisingAndMinimising)
{
    Harness h;
    CMDIChildWnd* frame = NewFrame(h);
    const QRect normal(QPoint(20, 30), QSize(300, 200));
    // Set before maximising, since this is the rectangle that must still be reported in both later
    // states.
    frame->setGeometry(normal);
    frame->showMaximized();
    WINDOWPLACEMENT wp = CWindowPlacement::Get(frame);
    EXPECT_EQ(wp.showCmd, SW_SHOWMAXIMIZED);
    EXPECT_EQ(wp.rcNormalPosition, normal);

    frame->showMinimized();
    wp = CWindowPlacement::Get(frame);
    EXPECT_EQ(wp.showCmd, SW_SHOWMINIMIZED);
    // The flag is what tells an icon made from a maximised window from one made from a normal
    // window; showCmd is the same for both.
    EXPECT_EQ(wp.flags, unsigned(WPF_RESTORETOMAXIMIZED));
    EXPECT_EQ(wp.rcNormalPosition, normal);

    // Restored from there, it comes back maximised.
    frame->showNormal();
    ASSERT_TRUE(WaitFor([&] { return frame->isMaximized(); }));
}

namespace {
// Restores on its first activation and saves when destroyed, as a remembering frame does.
class PlacedFrame : public CMDIChildWnd {
public:
    // True until the first activation, so that later ones leave the frame where the user has put
    // it.
    bool m_bFirst = true;
    void ActivateFrame(int nCmdShow) override
    {
        if (m_bFirst) {
            // Cleared before Restore, so an activation made during the restore would not start
            // another.
            m_bFirst = false;
            // The remembered show command replaces the caller's, so the base class shows the frame
            // in the state it was closed in.
            nCmdShow = CWindowPlacement::Restore(this, QStringLiteral("Child window size"));
        }
        CMDIChildWnd::ActivateFrame(nCmdShow);
    }
    // Uses the same entry name as Restore; if the two differ, nothing is remembered.
    void OnDestroy() override { CWindowPlacement::Save(this, QStringLiteral("Child window size")); }
};
} // namespace

TEST(ChildFramePlacement, TheLastFrameClosedDecidesWhereTheNextOpens)
{
    // Each case closes a frame in one state and tells how the next must open. In the last one the
    // next frame opens as an icon, and showNormal then makes it maximised.
    struct Case {
        Qt::WindowStates closed;
        bool maximized;
        bool minimized;
        bool restoresMaximized; // an icon made from a maximised window opens up maximised again
    } cases[] = {
        {Qt::WindowNoState, false, false, false},
        {Qt::WindowMaximized, true, false, false},
        {Qt::WindowMinimized, false, true, false},
        {Qt::WindowMinimized | Qt::WindowMaximized, false, true, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // Set before the Harness is built, because QSettings objects that already exist keep their
        // old path. A new folder for each case keeps one case's saved placement out of the next.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        Harness h;
        auto t = CDocTemplate::Make<TestDoc, PlacedFrame, TestView>(
            202, QStringLiteral("\nPlaced\nPlaced\n\n\nZOLV.Placed\nZOLV Placed"));
        CDocTemplate* placed = t.get();
        h.m_app->AddDocTemplate(std::move(t));

        CDocument* first = placed->OpenDocumentFile(QString());
        CMDIChildWnd* frame = first->GetFirstView()->GetParentFrame();
        // A first run: the default rectangle.
        EXPECT_EQ(frame->geometry(), QRect(QPoint(10, 10), QSize(490, 390)));
        frame->setGeometry(QRect(QPoint(15, 25), QSize(320, 240)));
        // Maximised first, then minimised: in the case with both flags the icon must remember that
        // it came from a maximised window.
        if (c.closed & Qt::WindowMaximized)
            frame->showMaximized();
        if (c.closed & Qt::WindowMinimized)
            frame->showMinimized();
        first->OnCloseDocument();
        // The placement is saved in OnDestroy, so the first frame has to be gone before the second
        // opens.
        Harness::Flush();

        CDocument* second = placed->OpenDocumentFile(QString());
        CMDIChildWnd* next = second->GetFirstView()->GetParentFrame();
        EXPECT_EQ(next->isMaximized(), c.maximized) << int(c.closed);
        EXPECT_EQ(next->isMinimized(), c.minimized) << int(c.closed);
        next->showNormal();
        if (c.restoresMaximized) {
            ASSERT_TRUE(WaitFor([&] { return next->isMaximized(); })) << int(c.closed);
            // Even when it comes back maximised, the frame keeps the normal rectangle of the
            // closed one for a later restore.
            EXPECT_EQ(next->GetNormalRect(), QRect(QPoint(15, 25), QSize(320, 240)));
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return next->geometry() == QRect(QPoint(15, 25), QSize(320, 240)); })) << int(c.closed);
    }
}

TEST(ChildFramePlacement, ANormalRectangleGivenWhileMaximisedAppliesWhenRestored)
{
    Harness h;
    CMDIChildWnd* frame = NewFrame(h);
    frame->showMaximized();
    WINDOWPLACEMENT wp = CWindowPlacement::Get(frame);
    wp.rcNormalPosition = QRect(QPoint(40, 50), QSize(200, 150));
    // The new rectangle must not take the frame out of its maximised state; it is just stored
    // until showNormal.
    CWindowPlacement::Set(frame, wp);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(CWindowPlacement::Get(frame).rcNormalPosition, QRect(QPoint(40, 50), QSize(200, 150)));
    frame->showNormal();
    ASSERT_TRUE(WaitFor([&] { return frame->geometry() == QRect(QPoint(40, 50), QSize(200, 150)); }));
}

// A remembered rectangle too small to see or take hold of (a damaged entry) opens at the
// default size instead, where it was.
TEST(ChildFramePlacement, ARememberedRectangleTooSmallToUseGetsTheDefaultSize)
{
    Harness h;
    CMDIChildWnd* frame = NewFrame(h);
    WINDOWPLACEMENT wp = CWindowPlacement::Get(frame);
    wp.showCmd = SW_SHOWNORMAL;
    // 3 by 2 pixels stands for the damaged entry. The size becomes 490 by 390 while the corner
    // stays at 30, 40.
    wp.rcNormalPosition = QRect(QPoint(30, 40), QSize(3, 2));
    CWindowPlacement::Set(frame, wp);
    ASSERT_TRUE(WaitFor([&] { return frame->geometry().size() == QSize(490, 390); }))
        << frame->geometry().width() << "x" << frame->geometry().height();
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(30, 40));
}

TEST(ChildFramePlacement, AFrameIsActivatedOnceWhenItFirstShows)
{
    Harness h;
    CDocument* doc = h.m_template->OpenDocumentFile(QString());
    CMDIChildWnd* frame = doc->GetFirstView()->GetParentFrame();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(h.m_frame->MDIGetActive(), frame);
    // A second window on the same document is a frame of its own, made active.
    h.m_frame->OnWindowNew();
    ASSERT_EQ(doc->GetViews().size(), 2);
    EXPECT_EQ(h.m_frame->MDIGetActive(), doc->GetViews()[1]->GetParentFrame());
    EXPECT_NE(doc->GetViews()[1]->GetParentFrame(), frame);
}

// The order of activation is a, c, b, which differs from the order of creation. When b closes, c
// must follow as the one used just before it, and it takes over the maximised state; a stays as it
// was.
TEST(ChildFramePlacement, ClosingTheMaximisedWindowHandsOverToTheOneUsedBeforeItMaximised)
{
    Harness h;
    CMDIChildWnd* a = NewFrame(h);
    CMDIChildWnd* b = NewFrame(h);
    CMDIChildWnd* c = NewFrame(h);
    a->MDIActivate();
    c->MDIActivate();
    b->MDIActivate();
    b->showMaximized();
    ASSERT_TRUE(b->isMaximized());
    b->close();
    Harness::Flush();
    EXPECT_EQ(h.m_frame->MDIGetActive(), c);
    EXPECT_TRUE(c->isMaximized());
    EXPECT_FALSE(a->isMaximized());
}

namespace {
// A frame type that fixes where and how large its windows open.
class FixedFrame : public CMDIChildWnd {
public:
    // The values are filled in before the base class sees the structure, so it receives this place
    // and size as a request of the frame type.
    bool PreCreateWindow(CREATESTRUCT& cs) override
    {
        cs.x = 7;
        cs.y = 9;
        cs.cx = 250;
        cs.cy = 180;
        return CMDIChildWnd::PreCreateWindow(cs);
    }
};
} // namespace

TEST(ChildFramePlacement, AFrameTypesOwnPlaceAndSizeAreKeptForEveryWindowItOpens)
{
    Harness h;
    auto t = CDocTemplate::Make<TestDoc, FixedFrame, TestView>(203, QStringLiteral("\nFijo\nFijo\n\n\nZOLV.Fijo\nZOLV Fijo"));
    CDocTemplate* fixed = t.get();
    h.m_app->AddDocTemplate(std::move(t));
    // Another window is opened first, so the fixed frames are not the first children and any place
    // derived from the number of windows would show.
    NewFrame(h);
    // Two windows, because the second must land exactly on the first instead of being shifted from
    // it.
    for (int i = 0; i < 2; ++i) {
        CDocument* doc = fixed->OpenDocumentFile(QString());
        ASSERT_NE(doc, nullptr);
        CMDIChildWnd* frame = doc->GetFirstView()->GetParentFrame();
        QApplication::processEvents();
        EXPECT_EQ(frame->geometry(), QRect(7, 9, 250, 180)) << i;
    }
}
