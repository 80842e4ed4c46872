// Figure windows in the running program: their shared remembered placement, the notice to the
// main frame when they go, saving from the menu, and the question when a changed one closes.
#include "FigureViewSupport.h"

#include "platform/CWindowPlacement.h"
#include "platform/Settings.h"
#include "resource.h"
#include "support/AppFixture.h"
#include "StoredCurves.h"
#include "support/TempDictionary.h"

#include <QMdiArea>
#include <QPointer>
#include <QToolBar>

namespace {

// Settings section the figure windows share. The tests write it to plant a placement before a
// window opens, and read it to see what closing a window stored.
const QString kSection = QStringLiteral("Child window size");

// Runs the whole program on a temporary sample dictionary, so that placement, commands and
// questions go through the real main frame. app reads the folder of dict, hence the order of the
// two members: dict is built first and destroyed last.
class FigureFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.Start());
        app.MainFrame()->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
    }
    CBezierDoc* Open(int image, const QString& name)
    {
        CBezierDoc* doc = OpenFigure(app.App(), image, name);
        // A failed open is reported here with EXPECT, as gtest's ASSERT macros cannot be used in a
        // function that returns a value; the null pointer still goes back to the caller.
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    // Closes the document's window as the close box does; true when it went.
    bool CloseBox(CBezierDoc* doc)
    {
        // close() may delete the frame, so it is held in a QPointer: null or marked destroyed both
        // count as gone, while a cancelled question leaves it alive and gives false.
        QPointer<CBezierFrame> frame = FrameOf(doc);
        frame->close();
        QCoreApplication::processEvents();
        return !frame || frame->IsDestroyed();
    }

    TempDictionary dict{TempDictionary::Sample};
    AppFixture app{dict.Folder()};
};

} // namespace

TEST_F(FigureFrameTest, TheFirstFigureWindowOpensAtTheDefaultPlace)
{
    CBezierDoc* doc = Open(1, QStringLiteral("Cuadrado"));
    CBezierFrame* frame = FrameOf(doc);
    // Opening has already activated the window once, which used up the flag that lets the
    // placement be restored.
    EXPECT_FALSE(frame->m_bFirstActivation);
    EXPECT_FALSE(frame->isMaximized());
    // (10, 10)-(500, 400), right and bottom exclusive.
    EXPECT_EQ(frame->geometry(), QRect(10, 10, 490, 390));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Cuadrado"));
}

TEST_F(FigureFrameTest, TheLastWindowClosedDecidesWhereTheNextOpens)
{
    CBezierDoc* doc = Open(1, QStringLiteral("Cuadrado"));
    // QRect built from two points includes both corners, so this is 300 by 200. The entry stores
    // right and bottom exclusive: 30 + 300 = 330 and 40 + 200 = 240.
    FrameOf(doc)->setGeometry(QRect(QPoint(30, 40), QPoint(329, 239)));
    doc->OnCloseDocument();
    EXPECT_EQ(AfxGetProfileString(kSection, QStringLiteral("Rect")), QStringLiteral("0030 0040 0330 0240"));
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(AfxGetProfileInt(kSection, QStringLiteral("icon"), -1), 0);
    EXPECT_EQ(AfxGetProfileInt(kSection, QStringLiteral("max"), -1), 0);

    // A different figure on purpose: the placement belongs to figure windows in general, not to
    // one image.
    CBezierDoc* next = Open(2, QStringLiteral("Triangulo"));
    EXPECT_EQ(FrameOf(next)->geometry(), QRect(30, 40, 300, 200));

    // Closed maximised: the next one opens maximised, and comes back to the same normal place.
    FrameOf(next)->showMaximized();
    next->OnCloseDocument();
    EXPECT_EQ(AfxGetProfileInt(kSection, QStringLiteral("max"), -1), 1);
    EXPECT_EQ(AfxGetProfileString(kSection, QStringLiteral("Rect")), QStringLiteral("0030 0040 0330 0240"));
    CBezierDoc* third = Open(3, QStringLiteral("Circulo"));
    CBezierFrame* frame = FrameOf(third);
    EXPECT_TRUE(frame->isMaximized());
    frame->showNormal();
    EXPECT_EQ(frame->geometry(), QRect(30, 40, 300, 200));
}

// A remembered rectangle that cannot be seen or grabbed in the main window (a damaged entry, or
// one left from a larger main window) opens the figure where the user can reach it; any other
// opens exactly where it was.
TEST_F(FigureFrameTest, ARememberedPlaceOutOfReachComesBackIntoTheWindow)
{
    // Kept: same geometry. Moved: same size, brought wholly into the area. Resized: too small to
    // use, so the default size is given. Cut: each side limited to the area, the other measures
    // kept.
    enum Outcome { Kept, Moved, Resized, Cut };
    struct Case {
        const char* rect;
        int max;
        Outcome outcome;
    } cases[] = {
        {"0030 0040 0330 0240", 0, Kept},
        // A little past the left or top edge: the title bar can still be grabbed.
        {"-005 0010 0295 0210", 0, Kept},
        {"-200 -002 0100 0198", 0, Kept},
        {"0010 0010 0011 0011", 0, Resized},
        {"0040 0050 0045 0300", 0, Resized},
        {"0040 0050 0300 0052", 0, Resized},
        {"5000 5000 5300 5200", 0, Moved},
        {"-900 -900 -600 -700", 0, Moved},
        // Only a sliver on the area, or the title bar above it.
        {"-296 0010 0004 0210", 0, Moved},
        {"0010 -195 0310 0005", 0, Moved},
        {"0020 2000 0320 2200", 0, Moved},
        // Opened maximised: the normal place it comes back to is put right too.
        {"5000 5000 5300 5200", 1, Moved},
        {"0010 0010 0011 0011", 1, Resized},
        {"0030 0040 0330 0240", 1, Kept},
        // Larger than all the screens together (a damaged entry): cut to the area.
        {"0010 0010 99999999 0210", 0, Cut},
        {"0010 0010 0310 99999999", 1, Cut},
    };
    // The viewport of the MDI area is the space child windows can be seen in, and frame geometry
    // is relative to it, so the two rectangles compare directly.
    QMdiArea* area = app.MainFrame()->GetMdiArea();
    const QRect visible = area->viewport()->rect();
    // The Moved cases are all 300 by 200; in a smaller area they could not both keep their size
    // and fit inside.
    ASSERT_GE(visible.width(), 300);
    ASSERT_GE(visible.height(), 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rect) + " max " + std::to_string(c.max));
        // The entries must be in place before the figure opens, since the window reads them on its
        // first activation. Both are rewritten for each case because closing the previous window
        // overwrote them.
        AfxWriteProfileString(kSection, QStringLiteral("Rect"), QString::fromLatin1(c.rect));
        AfxWriteProfileInt(kSection, QStringLiteral("max"), c.max);
        CBezierDoc* doc = Open(1, QStringLiteral("Cuadrado"));
        CBezierFrame* frame = FrameOf(doc);
        EXPECT_EQ(frame->isMaximized(), c.max != 0);
        // A maximised window reports its maximised geometry, so it is restored first to see the
        // normal place underneath.
        if (c.max)
            frame->showNormal();
        const QRect stored = *CWindowPlacement::ParseRect(QString::fromLatin1(c.rect));
        ASSERT_TRUE(WaitFor([&] { return !frame->isMaximized(); }));
        QCoreApplication::processEvents();
        const QRect shown = frame->geometry();
        switch (c.outcome) {
        case Kept:
            EXPECT_EQ(shown, stored);
            break;
        case Moved:
            EXPECT_TRUE(visible.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                                 << shown.height();
            EXPECT_EQ(shown.size(), stored.size());
            break;
        case Cut:
            EXPECT_TRUE(visible.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                                 << shown.height();
            // For the first Cut case the width of 99999989 shrinks to that of the area, while the
            // height of 200 stays.
            EXPECT_EQ(shown.size(), stored.size().boundedTo(visible.size()));
            break;
        case Resized:
            EXPECT_TRUE(visible.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                                 << shown.height();
            // The default size is 490 by 390, itself limited to the area when that is smaller.
            EXPECT_EQ(shown.size(), CWindowPlacement::DefaultRect().size().boundedTo(visible.size()));
            break;
        }
        // What it is saved as on closing is the place it was shown at.
        doc->OnCloseDocument();
        // A damaged entry is thus replaced by a usable one as soon as the window closes.
        EXPECT_EQ(AfxGetProfileString(kSection, QStringLiteral("Rect")), CWindowPlacement::FormatRect(shown));
        QCoreApplication::processEvents();
    }
}

// Closed minimised, from the normal or the maximised state: the next one opens minimised, and
// restored it comes back as the closed one was before it was minimised.
TEST_F(FigureFrameTest, AWindowClosedMinimisedComesBackMinimisedAndRestoresAsItWas)
{
    for (const bool fromMax : {false, true}) {
        SCOPED_TRACE(fromMax ? "from maximised" : "from normal");
        CBezierDoc* doc = Open(1, QStringLiteral("Cuadrado"));
        CBezierFrame* frame = FrameOf(doc);
        // Set before maximising or minimising, so that it becomes the normal place, which is what
        // Rect must hold whatever state the window closes in.
        frame->setGeometry(QRect(30, 40, 300, 200));
        if (fromMax)
            frame->showMaximized();
        frame->showMinimized();
        ASSERT_TRUE(WaitFor([&] { return frame->isMinimized(); }));
        doc->OnCloseDocument();
        EXPECT_EQ(AfxGetProfileString(kSection, QStringLiteral("Rect")), QStringLiteral("0030 0040 0330 0240"));
        EXPECT_EQ(AfxGetProfileInt(kSection, QStringLiteral("icon"), -1), 1);
        // icon and max are stored independently: a window minimised from maximised has both set to
        // 1.
        EXPECT_EQ(AfxGetProfileInt(kSection, QStringLiteral("max"), -1), fromMax ? 1 : 0);
        QCoreApplication::processEvents();

        CBezierDoc* next = Open(2, QStringLiteral("Triangulo"));
        CBezierFrame* again = FrameOf(next);
        EXPECT_TRUE(again->isMinimized());
        again->showNormal();
        // Leaving the minimised state leads back to maximised here, so a second showNormal() is
        // needed to reach the normal place.
        if (fromMax) {
            ASSERT_TRUE(WaitFor([&] { return again->isMaximized(); }));
            again->showNormal();
        }
        ASSERT_TRUE(WaitFor([&] { return !again->isMinimized() && !again->isMaximized(); }));
        EXPECT_TRUE(WaitFor([&] { return again->geometry() == QRect(30, 40, 300, 200); }))
            << again->geometry().x() << "," << again->geometry().y() << " " << again->width() << "x" << again->height();
        // Saved again as it stands now, normal.
        next->OnCloseDocument();
        EXPECT_EQ(AfxGetProfileString(kSection, QStringLiteral("Rect")), QStringLiteral("0030 0040 0330 0240"));
        // Both flags must fall back to 0, otherwise the state of the earlier window would stick to
        // later ones.
        EXPECT_EQ(AfxGetProfileInt(kSection, QStringLiteral("icon"), -1), 0);
        EXPECT_EQ(AfxGetProfileInt(kSection, QStringLiteral("max"), -1), 0);
        QCoreApplication::processEvents();
    }
}

TEST_F(FigureFrameTest, OnlyTheFirstActivationRestoresThePlacement)
{
    AfxWriteProfileString(kSection, QStringLiteral("Rect"), QStringLiteral("0050 0060 0450 0360"));
    CBezierDoc* doc = Open(1, QStringLiteral("Cuadrado"));
    CBezierFrame* frame = FrameOf(doc);
    EXPECT_EQ(frame->geometry(), QRect(50, 60, 400, 300));
    // Differs from the stored entry, so a second restore on activation would show as a jump back
    // to (50, 60).
    frame->setGeometry(QRect(5, 6, 200, 150));
    frame->ActivateFrame();
    EXPECT_EQ(frame->geometry(), QRect(5, 6, 200, 150));
}

TEST_F(FigureFrameTest, ClosedWindowsAreCountedOutAndTheLastHidesTheDrawingToolbar)
{
    CMainFrame* main = app.MainFrame();
    CBezierDoc* first = Open(1, QStringLiteral("Cuadrado"));
    // OpenFigure goes straight to the document template, which does not count the window, so the
    // main frame is told by hand. Closing needs no such call.
    main->OnFigureWindowOpened();
    CBezierDoc* second = Open(2, QStringLiteral("Triangulo"));
    main->OnFigureWindowOpened();
    ASSERT_EQ(main->GetFigureWindowCount(), 2);
    ASSERT_TRUE(main->GetDrawBar()->isVisible());

    ASSERT_TRUE(CloseBox(first));
    // The count may drop only after the close has returned, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return main->GetFigureWindowCount() == 1; }));
    EXPECT_TRUE(main->GetDrawBar()->isVisible());
    ASSERT_TRUE(CloseBox(second));
    ASSERT_TRUE(WaitFor([&] { return main->GetFigureWindowCount() == 0; }));
    EXPECT_FALSE(main->GetDrawBar()->isVisible());
    EXPECT_EQ(app.Messages().Count(), 0);
}

TEST_F(FigureFrameTest, SavingFromTheMenuWritesTheFigure)
{
    CBezierDoc* doc = Open(1, QStringLiteral("Cuadrado"));
    // Points run anchor, handle, handle, with each curve starting at a multiple of 3. Index 4 is
    // therefore the first handle after anchor 3 at (330, 80), and lands in columns 3 and 4 of row
    // 1.
    doc->m_bezier.m_pPoints[4] = QPoint(300, 100);
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(app.MainFrame()->RouteCommand(ID_FILE_SAVE));
    EXPECT_FALSE(doc->IsModified());
    const QList<QVariantList> rows = StoredRows(dict, 1);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], (QVariantList{1, 330, 80, 300, 100, 330, 213}));
    EXPECT_EQ(app.Messages().Count(), 0);
    // No other name to save under.
    EXPECT_FALSE(app.MainFrame()->GetCommandState(ID_FILE_SAVE_AS).m_bEnabled);
}

TEST_F(FigureFrameTest, ClosingAChangedFigureAsksOnce)
{
    const QList<QVariantList> before = StoredRows(dict, 1);
    CBezierDoc* doc = Open(1, QStringLiteral("Cuadrado"));
    // Lets the test check that the document outlives a cancelled close before using it again.
    QPointer<CBezierDoc> guard(doc);

    // Unchanged: no question.
    CBezierDoc* other = Open(2, QStringLiteral("Triangulo"));
    ASSERT_TRUE(CloseBox(other));
    EXPECT_EQ(app.Messages().Count(), 0);

    doc->m_bezier.m_pPoints[4] = QPoint(300, 100);
    doc->SetModifiedFlag(true);
    app.Messages().Answer({IDCANCEL});
    EXPECT_FALSE(CloseBox(doc));
    ASSERT_EQ(app.Messages().Count(), 1);
    EXPECT_EQ(app.Messages().Last().text, QStringLiteral("¿Guardar cambios a Cuadrado?"));
    EXPECT_EQ(app.Messages().Last().type, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->m_bezier.m_pPoints[4], QPoint(300, 100));

    // No closes the window and drops the edit. The count reaches 2 because the messages were not
    // cleared since the Cancel.
    app.Messages().Answer({IDNO});
    EXPECT_TRUE(CloseBox(doc));
    EXPECT_EQ(app.Messages().Count(), 2);
    EXPECT_EQ(StoredRows(dict, 1), before);

    // The edit is made again on a freshly opened figure, this time to be stored by Yes.
    CBezierDoc* again = Open(1, QStringLiteral("Cuadrado"));
    again->m_bezier.m_pPoints[4] = QPoint(300, 100);
    again->SetModifiedFlag(true);
    app.Messages().Answer({IDYES});
    EXPECT_TRUE(CloseBox(again));
    EXPECT_EQ(StoredRows(dict, 1)[1], (QVariantList{1, 330, 80, 300, 100, 330, 213}));
}

TEST_F(FigureFrameTest, LeavingAsksForEveryChangedFigure)
{
    CBezierDoc* a = Open(1, QStringLiteral("Cuadrado"));
    CBezierDoc* b = Open(2, QStringLiteral("Triangulo"));
    // Left unchanged, so it must not appear among the questions.
    Open(3, QStringLiteral("Circulo"));
    a->SetModifiedFlag(true);
    b->SetModifiedFlag(true);
    // Cancel at the first question ends the round: the second changed figure is not asked about.
    app.Messages().Answer({IDCANCEL});
    app.MainFrame()->RouteCommand(ID_APP_EXIT);
    QCoreApplication::processEvents();
    EXPECT_EQ(app.Messages().Texts(), QStringList{QStringLiteral("¿Guardar cambios a Cuadrado?")});
    EXPECT_FALSE(app.MainFrame()->IsDestroyed());

    app.Messages().Clear();
    // With No to the first, the round goes on to the second, in the order the figures were opened.
    app.Messages().Answer({IDNO, IDNO});
    app.MainFrame()->RouteCommand(ID_APP_EXIT);
    EXPECT_EQ(app.Messages().Texts(),
              (QStringList{QStringLiteral("¿Guardar cambios a Cuadrado?"), QStringLiteral("¿Guardar cambios a Triangulo?")}));
}

TEST_F(FigureFrameTest, FiguresMadeByTheFrameworkAreEmptyAndCannotBeSaved)
{
    CDocTemplate* figures = FigureTemplate(app.App());
    ASSERT_NE(figures, nullptr);
    const QString missing = dict.Folder() + QStringLiteral("/nada.pgm");
    // Neither way calls LoadCurves, so the document has no image behind it, with or without a
    // path.
    for (const QString& path : {QString(), missing}) {
        SCOPED_TRACE(path.toStdString());
        auto* doc = qobject_cast<CBezierDoc*>(figures->OpenDocumentFile(path));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_bezier.m_nPoints, 0);
        CBezierView* view = ViewOf(doc);
        // On an empty figure none of the tools may add a point or mark the document changed,
        // Insert included.
        for (unsigned tool : {ID_TOOL_MOVE, ID_TOOL_EDIT, ID_TOOL_INSERT, ID_TOOL_DELETE}) {
            ASSERT_TRUE(app.MainFrame()->RouteCommand(tool));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(260, 200));
        }
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->m_bezier.m_nPoints, 0);
        app.Messages().Clear();
        // The command counts as handled even though the save is refused with a message.
        ASSERT_TRUE(app.MainFrame()->RouteCommand(ID_FILE_SAVE));
        EXPECT_EQ(app.Messages().Texts(), QStringList{QStringLiteral("Base de datos no disponible para guardar")});
        doc->OnCloseDocument();
    }
    // Nothing may have been stored under image number 0 by the refused saves.
    EXPECT_EQ(dict.Scalar(QStringLiteral("SELECT count(*) FROM Curvas WHERE nro_imagen = 0")).toInt(), 0);
}
