/*
 * Sends the three window commands through the main frame and checks where the child windows end
 * up. Each test opens three documents whose frames start on one spot, so any spread comes from the
 * command. The checks compare rectangles with each other and with the MDI viewport rather than
 * with fixed positions, as the sizes depend on the style.
 */
#include "PlatformHarness.h"

#include "support/WaitFor.h"

#include <QMdiArea>
#include <gtest/gtest.h>

namespace {
constexpr unsigned kArrange = 57649;
constexpr unsigned kCascade = 57650;
constexpr unsigned kTile = 57651;

// Returns the frames in opening order. The pointers do not own them; they are good while the
// Harness lives and the windows stay open.
QList<CMDIChildWnd*> OpenThree(Harness& h)
{
    QList<CMDIChildWnd*> frames;
    for (int i = 0; i < 3; ++i)
        frames << h.m_template->OpenDocumentFile(QString())->GetFirstView()->GetParentFrame();
    // All at one place first, so that only the command can spread them.
    for (CMDIChildWnd* f : frames)
        f->setGeometry(QRect(QPoint(30, 30), QSize(200, 150)));
    return frames;
}
} // namespace

TEST(WindowMenu, TileLaysTheWindowsSideBySideAndCascadeStacksThemStepByStep)
{
    Harness h;
    const QList<CMDIChildWnd*> frames = OpenThree(h);
    // Child geometry is relative to this viewport, so the rectangles can be compared directly.
    const QRect area = h.m_frame->GetMdiArea()->viewport()->rect();

    ASSERT_TRUE(h.m_frame->RouteCommand(kTile));
    for (int i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(area.contains(frames[i]->geometry())) << i;
        // Starting at i + 1 checks each pair once.
        for (int j = i + 1; j < frames.size(); ++j)
            EXPECT_FALSE(frames[i]->geometry().intersects(frames[j]->geometry())) << i << " " << j;
    }

    ASSERT_TRUE(h.m_frame->RouteCommand(kCascade));
    QList<QRect> placed;
    for (CMDIChildWnd* f : frames)
        placed << f->geometry();
    // The cascade may stack the windows in another order than they were opened, so they are sorted
    // from top to bottom first.
    std::sort(placed.begin(), placed.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    for (int i = 1; i < placed.size(); ++i) {
        // Each one lower and further right than the one before, over it, its title bar showing.
        EXPECT_GT(placed[i].left(), placed[i - 1].left()) << i;
        EXPECT_GT(placed[i].top(), placed[i - 1].top()) << i;
        EXPECT_TRUE(placed[i].intersects(placed[i - 1])) << i;
    }
}

TEST(WindowMenu, ArrangeLinesUpOnlyTheMinimisedWindowsAlongTheBottom)
{
    Harness h;
    const QList<CMDIChildWnd*> frames = OpenThree(h);
    const QRect normal(QPoint(120, 40), QSize(260, 180));
    frames[0]->setGeometry(normal);
    frames[1]->showMinimized();
    frames[2]->showMinimized();
    // Moved after being minimised, to scattered places, so that the row along the bottom can only
    // come from the command.
    frames[1]->move(300, 20);
    frames[2]->move(40, 200);
    const QRect area = h.m_frame->GetMdiArea()->viewport()->rect();

    ASSERT_TRUE(h.m_frame->RouteCommand(kArrange));
    EXPECT_EQ(frames[0]->geometry(), normal) << "a window that is not an icon stays where it is";
    EXPECT_FALSE(frames[0]->isMinimized());
    const QRect one = frames[1]->geometry();
    const QRect two = frames[2]->geometry();
    EXPECT_TRUE(frames[1]->isMinimized());
    EXPECT_TRUE(frames[2]->isMinimized());
    EXPECT_EQ(one.bottom(), area.bottom());
    EXPECT_EQ(two.bottom(), area.bottom());
    // In a row from the left edge, one beside the other.
    EXPECT_EQ(qMin(one.left(), two.left()), area.left());
    EXPECT_FALSE(one.intersects(two));
    // QRect::right() is the last column inside the rectangle, so neighbours differ by one: an icon
    // at 0 with width 100 ends at 99 and the next starts at 100. Which icon comes first is left
    // open.
    EXPECT_EQ(qMax(one.left(), two.left()), qMin(one.right(), two.right()) + 1);
}
