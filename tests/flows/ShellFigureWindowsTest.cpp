// The drawing toolbar follows the figure windows opened from the image bar, as the user meets
// it: a figure window made with "Nuevo" is not counted but counts itself out when it closes.
#include "e2e/E2eSupport.h"

#include "app/CMainFrame.h"
#include "dictionary/CImageBar.h"
#include "figure/CBezierDoc.h"
#include "platform/CNewTypeDlg.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

using namespace e2e;

namespace {
// Drives the running program through its tree, its type dialog and its menus, and sets two numbers
// side by side: the frame's own figure window count and the windows that really hold a CBezierDoc.
// OpenFromTree and NewFigure leave the window they open active, so a menu command that follows
// acts on it. Both stop with fatal assertions, which end just the helper; the tests wrap the calls
// in ASSERT_NO_FATAL_FAILURE to stop as well.
class ShellFigureWindows : public ProgramFlow {
protected:
    void OpenFromTree(const QString& name)
    {
        QTreeWidgetItem* item = FindTreeItem(m_tree, name);
        ASSERT_TRUE(item) << name.toStdString();
        // visualItemRect answers in viewport coordinates, so the item must be scrolled into view
        // first and the clicks go to the viewport, not to the tree.
        m_tree->scrollToItem(item);
        const QPoint at = m_tree->visualItemRect(item).center();
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(m_frame->GetActiveDocument());
        ASSERT_EQ(m_frame->GetActiveDocument()->GetTitle(), name);
    }

    // Ctrl+N and "Editor de figuras" in the list.
    void NewFigure()
    {
        bool answered = false;
        // Queued before Ctrl+N because the key click does not return while the modal dialog is up.
        // If no such dialog is active when the timer fires, answered stays false and the assertion
        // below fails.
        QTimer::singleShot(0, [&answered] {
            auto* dialog = qobject_cast<CNewTypeDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answered = true;
            QTest::keyClick(dialog->GetList(), Qt::Key_Down);
            QTest::keyClick(dialog->GetList(), Qt::Key_Return);
            // If Return did not close the dialog, rejecting it lets the key click return, so the
            // test goes on instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
        QTest::keyClick(m_frame, Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(answered);
        ASSERT_TRUE(m_frame->GetActiveDocument());
        ASSERT_EQ(m_frame->GetActiveDocument()->GetTitle(), QStringLiteral("Figura1"));
    }

    // Counts by document type, independently of the frame's count; the cast gives null for
    // documents of other kinds.
    int FigureWindows() const
    {
        int n = 0;
        for (CMDIChildWnd* f : m_frame->GetChildFrames())
            n += qobject_cast<CBezierDoc*>(f->GetActiveDocument()) ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(ShellFigureWindows, ClosingAWindowMadeWithNewHidesTheBarWhileAFigureFromTheBarStaysOpen)
{
    QToolBar* drawBar = m_frame->GetDrawBar();
    ASSERT_NO_FATAL_FAILURE(OpenFromTree(QStringLiteral("Cuadrado")));
    ASSERT_NO_FATAL_FAILURE(NewFigure());
    // Two figure windows are open, but just the one from the tree was counted.
    EXPECT_EQ(m_frame->GetFigureWindowCount(), 1);
    EXPECT_EQ(FigureWindows(), 2);
    EXPECT_TRUE(drawBar->isVisible());

    // The new figure is the active window, so this closes it and takes the count from 1 to 0 with
    // Cuadrado still open.
    ASSERT_TRUE(ChooseMenuItem(m_frame, QStringLiteral("&Archivo"), QStringLiteral("&Cerrar")));
    ASSERT_TRUE(WaitFor([&] { return m_frame->GetFigureWindowCount() == 0; }));
    EXPECT_EQ(FigureWindows(), 1);
    EXPECT_FALSE(drawBar->isVisible()) << "the count, not the windows, decides";
    EXPECT_EQ(m_app.Messages().Count(), 0);
}

// Hiding the bar from the menu leaves the count at 1; the next figure opened from the tree raises
// it to 2 and brings the bar back.
TEST_F(ShellFigureWindows, OpeningFromTheBarShowsTheBarTheUserHid)
{
    QToolBar* drawBar = m_frame->GetDrawBar();
    ASSERT_NO_FATAL_FAILURE(OpenFromTree(QStringLiteral("Cuadrado")));
    ASSERT_TRUE(ChooseMenuItem(m_frame, QStringLiteral("&Ver"), QStringLiteral("Barra de &dibujo")));
    EXPECT_FALSE(drawBar->isVisible());
    EXPECT_EQ(m_frame->GetFigureWindowCount(), 1);
    ASSERT_NO_FATAL_FAILURE(OpenFromTree(QStringLiteral("Circulo")));
    EXPECT_TRUE(drawBar->isVisible());
    EXPECT_EQ(m_frame->GetFigureWindowCount(), 2);
    // The menu's check mark follows the bar.
    QAction* item = MenuItem(m_frame, QStringLiteral("&Ver"), QStringLiteral("Barra de &dibujo"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isChecked());
}
