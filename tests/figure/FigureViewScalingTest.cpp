// The figure view on screens of other resolutions and with Qt's scaling. Each case runs the
// ScaledFigureView tests again in a child started with the screen it describes, because a scale
// factor is fixed before the application object exists; in this process they run on the plain
// screen.
#include <QMdiArea>
#include "FigureViewSupport.h"
#include "StoredCurves.h"

#include "resource.h"
#include "support/AppFixture.h"
#include "support/ScaledChild.h"
#include "support/TempDictionary.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <cmath>
#include <vector>

namespace {

using Points = std::vector<QPoint>;
Points FigurePoints(const CBezier& b) { return Points(b.m_pPoints, b.m_pPoints + b.m_nPoints); }

// Hundredths of a millimetre to pixels at dpi pixels per inch, to the nearest pixel.
int Pixels(int himetric, int dpi) { return int(std::lround(himetric / 2540.0 * dpi)); }

class ScaledFigureView : public SquareView {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenSquare());
        // The child must really be on the screen it was started for.
        if (qEnvironmentVariableIsSet("ZOLV_EXPECT_DPI")) {
            ASSERT_EQ(view->logicalDpiX(), qEnvironmentVariableIntValue("ZOLV_EXPECT_DPI"));
        }
        if (qEnvironmentVariableIsSet("ZOLV_EXPECT_DPR")) {
            ASSERT_EQ(view->devicePixelRatio(), qEnvironmentVariable("ZOLV_EXPECT_DPR").toDouble());
        }
        FrameOf(doc)->resize(500, 400);
        ASSERT_TRUE(WaitFor([&] { return viewport->visibleRegion() == QRegion(viewport->rect()); }));
        paints = std::make_unique<PaintRecorder>(viewport);
        paints->Settle();
    }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, to);
        paints->WaitForPaint();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    }
    // One drag step, left to the view's own partial repaint.
    void StepTo(QPoint client)
    {
        const int before = paints->Count();
        QTest::mouseMove(viewport, client);
        ASSERT_TRUE(WaitFor([&] { return paints->Count() > before; }));
        QCoreApplication::processEvents();
    }
    // What the screen holds of the view, as left by the repaints so far (not drawn afresh).
    QImage OnScreen() const
    {
        QWidget* top = viewport->window();
        const QPoint at = viewport->mapTo(top, QPoint(0, 0));
        const QImage whole = top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = viewport->devicePixelRatio();
        return whole.copy(QRect(at * dpr, viewport->size() * dpr));
    }
    // The view drawn whole, as a full repaint would show it.
    QImage Fresh() const
    {
        viewport->repaint();
        return OnScreen();
    }
};

} // namespace

TEST_F(ScaledFigureView, ScrollSizesAreTwoHundredByThreeHundredMillimetresAtTheViewsResolution)
{
    const int dx = view->logicalDpiX();
    const int dy = view->logicalDpiY();
    EXPECT_EQ(view->GetDeviceTotalSize(), QSize(Pixels(20000, dx), Pixels(30000, dy)));
    EXPECT_EQ(view->horizontalScrollBar()->pageStep(), Pixels(10000, dx));
    EXPECT_EQ(view->verticalScrollBar()->pageStep(), Pixels(15000, dy));
    EXPECT_EQ(view->horizontalScrollBar()->singleStep(), Pixels(400, dx));
    EXPECT_EQ(view->verticalScrollBar()->singleStep(), Pixels(600, dy));
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), Pixels(20000, dx) - viewport->width());
    EXPECT_EQ(view->verticalScrollBar()->maximum(), Pixels(30000, dy) - viewport->height());
}

TEST_F(ScaledFigureView, SavingAnUneditedFigureWritesBackTheStoredRows)
{
    const QList<QVariantList> before = StoredRows(dict, 1);
    ASSERT_EQ(before.size(), 4);
    // Scrolled about, repainted, tools switched: nothing of this is an edit.
    view->horizontalScrollBar()->setValue(37);
    view->verticalScrollBar()->setValue(53);
    ASSERT_TRUE(app.MainFrame()->RouteCommand(ID_TOOL_EDIT));
    paints->Settle();
    ASSERT_TRUE(doc->OnSaveDocument(QString()));
    EXPECT_EQ(StoredRows(dict, 1), before);
}

// Anchor (330, 80) dragged by a few pixels, from the scroll origin and from two scrolled
// positions: it moves by exactly that many pixels and its handles follow.
TEST_F(ScaledFigureView, ADragMovesTheAnchorByThePixelsDraggedAtEveryScrollPosition)
{
    ASSERT_TRUE(app.MainFrame()->RouteCommand(ID_TOOL_EDIT));
    const struct {
        QPoint scroll, drag;
    } cases[] = {{{0, 0}, {7, -5}}, {{40, 30}, {-3, 11}}, {{121, 93}, {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll.x());
        view->horizontalScrollBar()->setValue(c.scroll.x());
        view->verticalScrollBar()->setValue(c.scroll.y());
        ASSERT_EQ(Scroll(), c.scroll);
        paints->Settle();
        Points expected = FigurePoints(doc->m_bezier);
        // Grabbed 2 pixels off the anchor's centre, within the hit tolerance.
        const QPoint at = expected[3] - c.scroll + QPoint(2, -2);
        Drag(at, at + c.drag);
        ASSERT_TRUE(doc->m_bezier.m_bSelected);
        EXPECT_EQ(doc->m_bezier.m_nSelected, 3);
        expected[3] = expected[3] + QPoint(2, -2) + c.drag;
        expected[2] += QPoint(2, -2) + c.drag;
        expected[4] += QPoint(2, -2) + c.drag;
        EXPECT_EQ(FigurePoints(doc->m_bezier), expected);
    }
}

TEST_F(ScaledFigureView, ADragLeavesNoTracesOnTheScreen)
{
    view->horizontalScrollBar()->setValue(20);
    view->verticalScrollBar()->setValue(10);
    paints->Settle();
    ASSERT_TRUE(app.MainFrame()->RouteCommand(ID_TOOL_EDIT));
    paints->Settle();
    // Anchor (330, 80) dragged in steps, then the whole figure with the move tool.
    const QPoint anchor = QPoint(330, 80) - Scroll();
    QTest::mousePress(viewport, Qt::LeftButton, {}, anchor);
    for (int step = 1; step <= 4; ++step) {
        StepTo(anchor + step * QPoint(9, 7));
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, anchor + QPoint(36, 28));
    const QImage afterAnchor = OnScreen();
    ASSERT_FALSE(afterAnchor.isNull());
    ASSERT_EQ(afterAnchor.size(), viewport->size() * viewport->devicePixelRatio());
    EXPECT_TRUE(afterAnchor == Fresh()) << "anchor drag";

    ASSERT_TRUE(app.MainFrame()->RouteCommand(ID_TOOL_MOVE));
    paints->Settle();
    const QPoint onLeftSide = QPoint(130, 180) - Scroll();
    QTest::mousePress(viewport, Qt::LeftButton, {}, onLeftSide);
    ASSERT_TRUE(doc->m_bezier.m_bDragging);
    for (int step = 1; step <= 3; ++step) {
        StepTo(onLeftSide + step * QPoint(-5, 13));
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onLeftSide + QPoint(-15, 39));
    const QImage afterFigure = OnScreen();
    EXPECT_TRUE(afterFigure == Fresh()) << "figure drag";
}

// A curved closed figure: its closing anchor and a handle dragged, then another anchor taken
// while the closing one is selected, which repaints round both and leaves out the far curves.
TEST_F(ScaledFigureView, DraggingRoundTheClosingAnchorLeavesNoTracesOnTheScreen)
{
    FrameOf(doc)->resize(600, 500);
    ASSERT_TRUE(WaitFor([&] { return viewport->width() > 460 && viewport->height() > 380; }));
    CBezier& b = doc->m_bezier;
    MakeRing(b, 40, 170);
    ASSERT_TRUE(app.MainFrame()->RouteCommand(ID_TOOL_EDIT));
    paints->Settle();
    const struct {
        const char* what;
        int index; // the point pressed on
        QPoint step;
    } drags[] = {{"closing anchor", 0, QPoint(7, -5)}, {"its handle", 1, QPoint(-6, 9)}, {"another anchor", 30, QPoint(7, -5)}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        const QPoint at = b.m_pPoints[d.index];
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        ASSERT_TRUE(view->m_bCapturing);
        for (int step = 1; step <= 5; ++step) {
            StepTo(at + step * d.step);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at + 5 * d.step);
        const QImage partial = OnScreen();
        EXPECT_TRUE(partial == Fresh());
    }
}

// The main window taken to a second screen of another resolution: the scroll sizes are those
// of the new screen, and the scroll position keeps its place in millimetres.
TEST_F(ScaledFigureView, ScrollSizesFollowTheWindowToAScreenOfAnotherResolution)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "one screen only";
    view->ScrollToPosition(QPoint(2540, 2540)); // an inch from the top-left corner
    const int before = view->logicalDpiX();
    ASSERT_EQ(view->GetDeviceScrollPosition(), QPoint(before, before));
    QWidget* top = view->window();
    top->showNormal();
    top->windowHandle()->setScreen(screens.last());
    top->move(screens.last()->geometry().topLeft() + QPoint(10, 10));
    top->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return view->logicalDpiX() != before; }));
    const int dpi = view->logicalDpiX();
    ASSERT_TRUE(WaitFor([&] { return view->GetDeviceTotalSize() == QSize(Pixels(20000, dpi), Pixels(30000, dpi)); }));
    EXPECT_EQ(view->horizontalScrollBar()->pageStep(), Pixels(10000, dpi));
    EXPECT_EQ(view->verticalScrollBar()->singleStep(), Pixels(600, dpi));
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), Pixels(20000, dpi) - viewport->width());
    EXPECT_EQ(view->GetScrollPosition(), QPoint(2540, 2540));
}

// Runs this file's tests again in a child on a screen of the given kind.
TEST(FigureViewScaling, TheViewBehavesOnOtherResolutionsAndScales)
{
    ZOLV_SKIP_IN_SCALED_CHILD();
    const ScreensFile screens(kBigScreen);
    ASSERT_TRUE(screens.Ok());
    const QString config = screens.Path();
    const ScreensFile twoScreens(
        R"({"screens":[{"name":"a","x":0,"y":0,"width":2400,"height":2000,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1},)"
        R"({"name":"b","x":2400,"y":0,"width":2400,"height":2000,"logicalDpi":144,"logicalBaseDpi":96,"dpr":1}]})");
    ASSERT_TRUE(twoScreens.Ok());
    const QString two = twoScreens.Path();
    const struct {
        const char* name;
        QStringList env;
        const char* tests = "ScaledFigureView.*:-*AnotherResolution";
        const char* passed = "[  PASSED  ] 5 tests.";
        QString screens = QString();
    } cases[] = {
        {"120 dpi", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=120", "ZOLV_EXPECT_DPI=120"}},
        {"144 dpi", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=144", "ZOLV_EXPECT_DPI=144"}},
        {"192 dpi", {"QT_ENABLE_HIGHDPI_SCALING=0", "QT_FONT_DPI=192", "ZOLV_EXPECT_DPI=192"}},
        {"scale 2", {"QT_SCALE_FACTOR=2", "ZOLV_EXPECT_DPR=2"}},
        // Scaled by a fraction, as a screen at 125 %: a point falls inside a device pixel.
        {"scale 1.25", {"QT_SCALE_FACTOR=1.25", "ZOLV_EXPECT_DPR=1.25"}},
        {"96 dpi, then 144 dpi", {"QT_ENABLE_HIGHDPI_SCALING=0"}, "*AnotherResolution", "[  PASSED  ] 1 test.", two},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            ExpectChildPasses(c.screens.isEmpty() ? config : c.screens, c.env, QString::fromLatin1(c.tests), c.passed));
    }
}
