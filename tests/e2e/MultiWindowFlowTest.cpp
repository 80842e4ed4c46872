// Several pictures and figures open at once: which window the user lands in when one closes,
// and whether the main title and the menus follow it; two windows of one picture while one of
// them recognises.
#include "E2eSupport.h"

#include "figure/CBezierDoc.h"
#include "figure/CBezierView.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "workspace/CRecognitionJob.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QDialog>
#include <QMdiArea>
#include <QPointer>

using namespace e2e;

namespace {

class MultiWindowFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_bShowProgress = true;
        ASSERT_TRUE(m_app.Start());
        m_frame = m_app.MainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
        m_tree = m_frame->GetImageBar()->GetTree();
    }
    void TearDown() override
    {
        EXPECT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 30000));
        g_bShowProgress = true;
    }

    CView* OpenPicture(const char* name)
    {
        FileDialogAnswer answer(Sample(name));
        EXPECT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_FILE_OPEN));
        return m_frame->GetActiveView();
    }

    CView* OpenFigure(const QString& name)
    {
        QTreeWidgetItem* item = FindTreeItem(m_tree, name);
        EXPECT_TRUE(item) << name.toStdString();
        if (!item)
            return nullptr;
        const QPoint at = m_tree->visualItemRect(item).center();
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, at);
        return m_frame->GetActiveView();
    }

    CView* NewWindow()
    {
        EXPECT_TRUE(ChooseMenuItem(m_frame, "Ven&tana", "&Nueva ventana"));
        return m_frame->GetActiveView();
    }

    void Activate(CView* view)
    {
        m_frame->GetMdiArea()->setActiveSubWindow(view->GetParentFrame());
        ASSERT_EQ(m_frame->GetActiveView(), view);
    }

    // The close box's message, as the user closes a window.
    void Close(CView* view)
    {
        QPointer<CMDIChildWnd> frame = view->GetParentFrame();
        frame->close();
        ASSERT_TRUE(WaitFor([&] { return frame.isNull(); }));
    }

    QStringList MenuBar() const
    {
        QStringList popups;
        for (QAction* a : m_frame->menuBar()->actions())
            popups << a->text();
        return popups;
    }

    bool Enabled(unsigned id) const
    {
        m_frame->UpdateCommandUI();
        QAction* a = ToolBarAction(m_frame->GetToolBar(), id);
        return a && a->isEnabled();
    }

    // What the user reads and may use with the active window: the main title, whether the
    // figure editor's menu is up, and the picture commands of the toolbar.
    void ExpectFollows(CView* view, const QString& title)
    {
        ASSERT_EQ(m_frame->GetActiveView(), view);
        EXPECT_EQ(m_frame->windowTitle().toStdString(), title.toStdString());
        const bool figure = qobject_cast<CBezierView*>(view) != nullptr;
        EXPECT_EQ(MenuBar().contains("&Imágenes"), figure);
        EXPECT_EQ(MenuBar().contains("&Reconocimiento"), !figure);
        EXPECT_EQ(Enabled(ID_RECOGNIZE), !figure);
        EXPECT_EQ(Enabled(ID_RESTORE_IMAGE), !figure);
    }

    TempDictionary m_dict;
    AppFixture m_app{m_dict.Folder()};
    CMainFrame* m_frame = nullptr;
    QTreeWidget* m_tree = nullptr;
};

// Closing the window in use gives the activation back to the window used before it, not to
// the next one opened; a maximised window leaves that one maximised.
TEST_F(MultiWindowFlow, ClosingTheActiveWindowGoesBackToTheOneUsedBefore)
{
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        CView* picture = OpenPicture("Img1.bmp");
        ASSERT_TRUE(picture);
        CView* square = OpenFigure("Cuadrado");
        ASSERT_TRUE(qobject_cast<CBezierView*>(square));
        CView* second = NewWindow();
        ASSERT_TRUE(qobject_cast<CBezierView*>(second));
        ASSERT_NE(second, square);
        CView* other = OpenPicture("Img2.bmp");
        ASSERT_TRUE(other);
        Activate(square);
        if (maximised)
            square->GetParentFrame()->showMaximized();
        Activate(second);
        ASSERT_EQ(second->GetParentFrame()->isMaximized(), maximised);
        ExpectFollows(second, maximised ? "ZOLV - [Cuadrado:2]" : "ZOLV - Cuadrado");

        Close(second);
        ExpectFollows(square, maximised ? "ZOLV - [Cuadrado]" : "ZOLV - Cuadrado");
        EXPECT_EQ(square->GetParentFrame()->windowTitle(), "Cuadrado");
        EXPECT_EQ(square->GetParentFrame()->isMaximized(), maximised);

        Close(square);
        ExpectFollows(other, maximised ? "ZOLV - [Img2.bmp]" : "ZOLV - Img2.bmp");
        EXPECT_EQ(other->GetParentFrame()->isMaximized(), maximised);
        Activate(picture);
        Close(picture);
        ExpectFollows(other, maximised ? "ZOLV - [Img2.bmp]" : "ZOLV - Img2.bmp");

        Close(other);
        EXPECT_EQ(m_frame->GetActiveView(), nullptr);
        EXPECT_EQ(m_frame->windowTitle(), "ZOLV");
        EXPECT_FALSE(MenuBar().contains("Ven&tana"));
    }
    EXPECT_EQ(m_app.Messages().Count(), 0);
}

// Two windows of one picture, the second recognising: closing the idle one leaves the run
// going and its result in the picture; closing the running one stops its run and leaves the
// picture as the file holds it. Either way the window left is the document's only one again.
TEST_F(MultiWindowFlow, TwoWindowsOfAPictureWhileOneRecognises)
{
    const Grey original = ReadGreyFile(Sample("Img2.bmp"));
    for (bool closeTheRunningOne : {false, true}) {
        SCOPED_TRACE(closeTheRunningOne ? "the running window closed" : "the idle window closed");
        auto* first = qobject_cast<CZOLVView*>(OpenPicture("Img2.bmp"));
        ASSERT_TRUE(first);
        auto* second = qobject_cast<CZOLVView*>(NewWindow());
        ASSERT_TRUE(second);
        ASSERT_NE(first, second);
        EXPECT_EQ(first->GetParentFrame()->windowTitle(), "Img2.bmp:1");
        EXPECT_EQ(second->GetParentFrame()->windowTitle(), "Img2.bmp:2");
        CZOLVDoc* doc = first->GetDocument();
        ASSERT_EQ(second->GetDocument(), doc);

        ASSERT_TRUE(ClickToolButton(m_frame, m_frame->GetToolBar(), ID_RECOGNIZE));
        ASSERT_TRUE(second->m_pJob);
        EXPECT_EQ(first->m_pJob, nullptr);
        ASSERT_TRUE(second->m_progressDlg.GetWindow());
        EXPECT_EQ(second->m_progressDlg.GetWindow()->windowTitle(), "Img2.bmp:2");

        CZOLVView* left = closeTheRunningOne ? first : second;
        Activate(left == first ? static_cast<CView*>(second) : first);
        Close(left == first ? static_cast<CView*>(second) : first);
        ExpectFollows(left, "ZOLV - Img2.bmp");
        EXPECT_EQ(left->GetParentFrame()->windowTitle(), "Img2.bmp");
        ASSERT_TRUE(WaitFor([] { return CRecognitionJob::RunningCount() == 0; }, 30000));
        ASSERT_TRUE(WaitFor([&] { return left->m_pJob == nullptr; }));
        const Grey now = PictureOf(left->GetDocument()->m_dib);
        if (closeTheRunningOne)
            EXPECT_TRUE(SamePicture(now, original));
        else
            EXPECT_FALSE(now == original) << "the outlines replace the picture";
        Close(left);
    }
    EXPECT_EQ(m_app.Messages().Count(), 0);
}

} // namespace
