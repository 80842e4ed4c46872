// The figure view in the running program: the four tools driven by the mouse, the repainted
// areas, scrolling, and the tool commands of the drawing toolbar.
#include <QMdiArea>
#include "FigureViewSupport.h"

#include "resource.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"

#include <QAction>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QWindow>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

using Points = std::vector<QPoint>;
Points FigurePoints(const CBezier& b) { return Points(b.m_pPoints, b.m_pPoints + b.m_nPoints); }
Points Shifted(Points p, QPoint d)
{
    for (QPoint& q : p)
        q += d;
    return p;
}

// The square's sides are straight, with their control points on them.
class FigureViewTest : public SquareView {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenSquare());
        // The main window's area drops its scroll bars once the figure window fits; that
        // relayout repaints the view, so it must be over before paints are counted.
        QMdiArea* area = app.MainFrame()->GetMdiArea();
        ASSERT_TRUE(WaitFor([&] { return !area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible(); }));
        ASSERT_TRUE(WaitFor([&] { return viewport->visibleRegion() == QRegion(viewport->rect()); }));
        paints = std::make_unique<PaintRecorder>(viewport);
        paints->Settle();
    }
    void Tool(unsigned id)
    {
        ASSERT_TRUE(app.MainFrame()->RouteCommand(id));
        paints->Settle();
    }
    void Press(QPoint client) { QTest::mousePress(viewport, Qt::LeftButton, {}, client); }
    void Move(QPoint client) { QTest::mouseMove(viewport, client); }
    void Release(QPoint client) { QTest::mouseRelease(viewport, Qt::LeftButton, {}, client); }
    // What the view must repaint for the figure's last change, in its own coordinates.
    QRegion Expected() const { return doc->m_bezier.m_rgnUpdate.translated(-Scroll()) & viewport->rect(); }
};

} // namespace

TEST_F(FigureViewTest, MoveToolDragsTheWholeFigureByItsCurve)
{
    const Points before = FigurePoints(doc->m_bezier);
    Press(QPoint(130, 80));
    EXPECT_TRUE(view->m_bCapturing);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(viewport->cursor().shape(), Qt::CrossCursor);
    Move(QPoint(150, 95));
    EXPECT_EQ(paints->WaitForPaint(), Expected());
    EXPECT_EQ(FigurePoints(doc->m_bezier), Shifted(before, QPoint(20, 15)));
    Move(QPoint(140, 100));
    EXPECT_EQ(FigurePoints(doc->m_bezier), Shifted(before, QPoint(10, 20)));
    Release(QPoint(140, 100));
    EXPECT_FALSE(view->m_bCapturing);
    EXPECT_FALSE(doc->m_bezier.m_bDragging);
    EXPECT_NE(viewport->cursor().shape(), Qt::CrossCursor) << "the cross goes with the button";
    // Moves after the release edit nothing, and repaint nothing either (the right button's
    // press repaints everything; its drag is a move without capture).
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(400, 300));
    paints->Settle();
    QTest::mouseMove(viewport, QPoint(300, 300));
    QCoreApplication::processEvents();
    EXPECT_EQ(paints->Count(), 0);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(300, 300));
    EXPECT_EQ(FigurePoints(doc->m_bezier), Shifted(before, QPoint(10, 20)));
}

// On a screen scaled by a fraction the pointer stands between whole points: the figure follows
// the pixel under it, cut toward zero, as the picture window does, not the nearest point.
TEST_F(FigureViewTest, APointerBetweenWholePointsStandsOnThePixelUnderIt)
{
    const Points before = FigurePoints(doc->m_bezier);
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    // Offsets from the figure's first point, a corner: a press on its pixel takes the figure there.
    const struct {
        QPointF press, move;
        QPoint shift;
    } cases[] = {
        {{0.4, 0.4}, {20.6, 15.7}, {20, 15}},
        {{0.2, 0.9}, {-9.5, 5.5}, {-10, 5}},
        {{0.9, 0.0}, {1.1, 0.99}, {1, 0}},
    };
    Points at = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::asprintf("%.1f,%.1f to %.1f,%.1f", c.press.x(), c.press.y(), c.move.x(), c.move.y()).toStdString());
        const QPointF corner = at.front() - Scroll();
        send(QEvent::MouseButtonPress, corner + c.press, Qt::LeftButton);
        ASSERT_TRUE(view->m_bCapturing);
        send(QEvent::MouseMove, corner + c.move, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, corner + c.move, Qt::NoButton);
        at = Shifted(at, c.shift);
        EXPECT_EQ(FigurePoints(doc->m_bezier), at);
    }
}

TEST_F(FigureViewTest, APressTheFigureRefusesLeavesTheViewIdle)
{
    const Points before = FigurePoints(doc->m_bezier);
    Press(QPoint(20, 300));
    EXPECT_FALSE(view->m_bCapturing);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_NE(viewport->cursor().shape(), Qt::CrossCursor);
    // The button is still down: the moves reach the view and must change nothing.
    Move(QPoint(130, 80));
    Move(QPoint(200, 200));
    Release(QPoint(200, 200));
    EXPECT_EQ(FigurePoints(doc->m_bezier), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints->Count(), 0);
}

TEST_F(FigureViewTest, EditToolDragsAnAnchorWithItsHandles)
{
    Tool(ID_TOOL_EDIT);
    Points expected = FigurePoints(doc->m_bezier);
    Press(QPoint(331, 78));
    EXPECT_TRUE(doc->m_bezier.m_bSelected);
    EXPECT_EQ(doc->m_bezier.m_nSelected, 3);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(paints->WaitForPaint(), Expected());
    paints->Settle();
    Move(QPoint(340, 60));
    EXPECT_EQ(paints->WaitForPaint(), Expected());
    Release(QPoint(340, 60));
    expected[3] = QPoint(340, 60);
    expected[2] += QPoint(10, -20);
    expected[4] += QPoint(10, -20);
    EXPECT_EQ(FigurePoints(doc->m_bezier), expected);

    // A press on empty space clears the selection, and still holds the mouse and marks the change.
    doc->SetModifiedFlag(false);
    Press(QPoint(30, 300));
    EXPECT_FALSE(doc->m_bezier.m_bSelected);
    EXPECT_TRUE(view->m_bCapturing);
    EXPECT_TRUE(doc->IsModified());
    Release(QPoint(30, 300));
    EXPECT_FALSE(view->m_bCapturing);
}

TEST_F(FigureViewTest, InsertAndDeleteToolsChangeTheFigureAtOnce)
{
    Tool(ID_TOOL_INSERT);
    Press(QPoint(230, 281));
    EXPECT_EQ(doc->m_bezier.m_nPoints, 16);
    EXPECT_TRUE(view->m_bCapturing);
    EXPECT_EQ(paints->WaitForPaint(), Expected());
    Release(QPoint(230, 281));
    // The new anchor sits on the bottom side, where the press was.
    EXPECT_EQ(doc->m_bezier.m_pPoints[9].y(), 280);
    EXPECT_NEAR(doc->m_bezier.m_pPoints[9].x(), 230, 2);

    Tool(ID_TOOL_DELETE);
    doc->SetModifiedFlag(false);
    Press(QPoint(330, 80));
    Release(QPoint(330, 80));
    EXPECT_EQ(doc->m_bezier.m_nPoints, 13);
    EXPECT_TRUE(doc->IsModified());
    for (int i = 0; i < doc->m_bezier.m_nPoints; i += 3)
        EXPECT_NE(doc->m_bezier.m_pPoints[i], QPoint(330, 80));
}

TEST_F(FigureViewTest, EditingWorksTheSameWhenScrolled)
{
    view->horizontalScrollBar()->setValue(40);
    view->verticalScrollBar()->setValue(30);
    ASSERT_EQ(Scroll(), QPoint(40, 30)) << "the view must be scrollable at this size";
    paints->Settle();
    Tool(ID_TOOL_EDIT);
    Points expected = FigurePoints(doc->m_bezier);
    // Anchor (330, 80) is drawn at (290, 50) at this scroll position.
    Press(QPoint(290, 50));
    ASSERT_TRUE(doc->m_bezier.m_bSelected);
    EXPECT_EQ(doc->m_bezier.m_nSelected, 3);
    paints->Settle();
    Move(QPoint(300, 30));
    const QRegion painted = paints->WaitForPaint();
    Release(QPoint(300, 30));
    expected[3] = QPoint(340, 60);
    expected[2] += QPoint(10, -20);
    expected[4] += QPoint(10, -20);
    EXPECT_EQ(FigurePoints(doc->m_bezier), expected);
    EXPECT_EQ(painted, Expected());
    EXPECT_TRUE(painted.contains(QPoint(300, 30)));
}

TEST_F(FigureViewTest, ToolCommandsAreCheckedForTheFiguresToolAndRepaintEverything)
{
    const struct {
        unsigned id;
        int tool;
    } tools[] = {{ID_TOOL_EDIT, TOOL_EDIT}, {ID_TOOL_INSERT, TOOL_INSERT}, {ID_TOOL_DELETE, TOOL_DELETE}, {ID_TOOL_MOVE, TOOL_MOVE}};
    CMainFrame* frame = app.MainFrame();
    EXPECT_EQ(frame->GetCommandState(ID_TOOL_MOVE).m_nCheck, 1);
    for (const auto& t : tools) {
        SCOPED_TRACE(t.id);
        ASSERT_TRUE(frame->RouteCommand(t.id));
        EXPECT_EQ(doc->m_bezier.m_nTool, t.tool);
        EXPECT_EQ(paints->WaitForPaint(), QRegion(viewport->rect()));
        paints->Settle();
        for (const auto& other : tools) {
            const CCmdUI state = frame->GetCommandState(other.id);
            EXPECT_TRUE(state.m_bEnabled);
            EXPECT_EQ(state.m_nCheck, other.id == t.id ? 1 : 0);
        }
        // The pressed button of the drawing toolbar follows.
        frame->UpdateCommandUI();
        int onBar = 0;
        for (const auto& other : tools)
            for (QAction* a : frame->GetCommandActions(other.id))
                if (frame->GetDrawBar()->actions().contains(a)) {
                    ++onBar;
                    EXPECT_EQ(a->isChecked(), other.id == t.id) << other.id;
                }
        EXPECT_EQ(onBar, int(std::size(tools))) << "every tool has its button on the drawing toolbar";
    }
    EXPECT_FALSE(doc->IsModified());
}

// Only the left button edits: the right one, pressed and let go during a drag, leaves the drag
// going on.
TEST_F(FigureViewTest, TheRightButtonDuringADragLeavesItGoingOn)
{
    const Points before = FigurePoints(doc->m_bezier);
    Press(QPoint(130, 80));
    ASSERT_TRUE(view->m_bCapturing);
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, QPoint(140, 85));
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, QPoint(140, 85));
    EXPECT_TRUE(view->m_bCapturing);
    EXPECT_TRUE(doc->m_bezier.m_bDragging);
    Move(QPoint(150, 95));
    EXPECT_EQ(FigurePoints(doc->m_bezier), Shifted(before, QPoint(20, 15)));
    Release(QPoint(150, 95));
    EXPECT_FALSE(view->m_bCapturing);
}

TEST_F(FigureViewTest, TheRightButtonRepaintsTheWholeView)
{
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(paints->WaitForPaint(), QRegion(viewport->rect()));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(view->m_bCapturing);
}

TEST_F(FigureViewTest, ScrollsOverTwoHundredByThreeHundredMillimetres)
{
    EXPECT_EQ(view->GetMapMode(), MM_HIMETRIC);
    EXPECT_EQ(view->GetTotalSize(), QSize(20000, 30000));
    EXPECT_EQ(view->GetPageSize(), QSize(10000, 15000));
    EXPECT_EQ(view->GetLineSize(), QSize(400, 600));
    const double mmPerInch = 25.4;
    EXPECT_NEAR(view->GetDeviceTotalSize().width(), 200 / mmPerInch * view->logicalDpiX(), 1.0);
    EXPECT_NEAR(view->GetDeviceTotalSize().height(), 300 / mmPerInch * view->logicalDpiY(), 1.0);

    // The scroll bars' arrows move by a line of 4 by 6 mm, a click beside the slider by a page
    // of 100 by 150 mm.
    const double xPerMm = view->logicalDpiX() / mmPerInch, yPerMm = view->logicalDpiY() / mmPerInch;
    QScrollBar* across = view->horizontalScrollBar();
    QScrollBar* down = view->verticalScrollBar();
    ASSERT_TRUE(WaitFor([&] { return across->maximum() > 8 * xPerMm && down->maximum() > 160 * yPerMm; }));
    const struct {
        QScrollBar* bar;
        QAbstractSlider::SliderAction action;
        double mm, perMm;
    } steps[] = {{across, QAbstractSlider::SliderSingleStepAdd, 4, xPerMm},
                 {down, QAbstractSlider::SliderSingleStepAdd, 6, yPerMm},
                 {down, QAbstractSlider::SliderPageStepAdd, 150, yPerMm}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.mm);
        s.bar->setValue(0);
        s.bar->triggerAction(s.action);
        const QPoint scrolled = view->GetDeviceScrollPosition();
        EXPECT_NEAR(s.bar == across ? scrolled.x() : scrolled.y(), s.mm * s.perMm, 1.0);
    }
}

TEST_F(FigureViewTest, BothWindowsOfOneFigureShareItsTool)
{
    CMainFrame* frame = app.MainFrame();
    ASSERT_TRUE(frame->RouteCommand(ID_WINDOW_NEW));
    ASSERT_EQ(doc->GetViews().size(), 2);
    auto* second = qobject_cast<CBezierView*>(doc->GetViews().at(1));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(WaitFor([&] { return frame->GetActiveView() == second; }));
    ASSERT_TRUE(frame->RouteCommand(ID_TOOL_DELETE));
    EXPECT_EQ(frame->GetCommandState(ID_TOOL_DELETE).m_nCheck, 1);
    view->GetParentFrame()->MDIActivate();
    ASSERT_TRUE(WaitFor([&] { return frame->GetActiveView() == view; }));
    EXPECT_EQ(frame->GetCommandState(ID_TOOL_DELETE).m_nCheck, 1);
    EXPECT_EQ(frame->GetCommandState(ID_TOOL_MOVE).m_nCheck, 0);
}

// Ctrl+G with the button still down saves the figure as it is so far; what the rest of the drag
// moves is a change again, which closing the window must ask about.
TEST_F(FigureViewTest, ADragGoingOnAfterASaveIsAChangeAgain)
{
    Tool(ID_TOOL_EDIT);
    Press(QPoint(330, 80));
    Move(QPoint(335, 75));
    QTest::keyClick(viewport, Qt::Key_G, Qt::ControlModifier);
    ASSERT_FALSE(doc->IsModified()) << "Ctrl+G must have saved";
    Move(QPoint(360, 60));
    Release(QPoint(360, 60));
    ASSERT_EQ(doc->m_bezier.m_pPoints[3], QPoint(360, 60));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->m_bChanged);
    app.Messages().Answer({IDCANCEL});
    FrameOf(doc)->close();
    EXPECT_EQ(app.Messages().Texts(), QStringList{QStringLiteral("¿Guardar cambios a Cuadrado?")});
}

// A click and, at once, a second press that drags, as the window system delivers them: the second
// press comes soon enough to be the second half of a double click.
namespace {
class DoubleClickCounter : public QObject {
public:
    explicit DoubleClickCounter(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~DoubleClickCounter() override { m_widget->removeEventFilter(this); }
    int m_count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        m_count += e->type() == QEvent::MouseButtonDblClick ? 1 : 0;
        return false;
    }

private:
    QWidget* m_widget;
};
} // namespace

TEST_F(FigureViewTest, APressSoonAfterAClickStillStartsADrag)
{
    QWindow* window = app.MainFrame()->windowHandle();
    ASSERT_NE(window, nullptr);
    DoubleClickCounter doubleClicks(viewport);
    const auto send = [&](QEvent::Type type, QPoint client, Qt::MouseButtons state, int afterMs) {
        const QPointF local = viewport->mapTo(app.MainFrame(), client);
        QTest::lastMouseTimestamp += afterMs;
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), state,
                            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type, {},
                            QTest::lastMouseTimestamp);
        QCoreApplication::processEvents();
    };
    // Pressed on an anchor, which lies on the curve too: the whole figure, or that anchor.
    const struct {
        unsigned tool;
        int anchor;
        int moved; // points that follow the drag
    } cases[] = {{ID_TOOL_MOVE, 0, 13}, {ID_TOOL_EDIT, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        Tool(c.tool);
        const Points before = FigurePoints(doc->m_bezier);
        const QPoint at = before[c.anchor];
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, 1000);
        send(QEvent::MouseButtonRelease, at, Qt::NoButton, 60);
        const int clicked = doubleClicks.m_count;
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, 60);
        ASSERT_EQ(doubleClicks.m_count, clicked + 1) << "the second press must come as a double click";
        EXPECT_TRUE(view->m_bCapturing);
        send(QEvent::MouseMove, at + QPoint(25, 15), Qt::LeftButton, 30);
        send(QEvent::MouseButtonRelease, at + QPoint(25, 15), Qt::NoButton, 30);
        EXPECT_FALSE(view->m_bCapturing);
        const Points after = FigurePoints(doc->m_bezier);
        int moved = 0;
        for (std::size_t k = 0; k < after.size(); ++k)
            moved += after[k] == before[k] + QPoint(25, 15) ? 1 : 0;
        EXPECT_EQ(after[c.anchor], at + QPoint(25, 15));
        EXPECT_EQ(moved, c.moved);
        QTest::lastMouseTimestamp += 1000;
    }
}

TEST(FigureViewSpeed, DraggingAnAnchorOfALargeFigureRepaintsOnlyTheTouchedBoxes)
{
    TempDictionary dict(TempDictionary::Empty);
    // 200 curves round an ellipse: anchors every 1.8 degrees, control points on the chords.
    const double pi = std::acos(-1.0);
    const auto at = [&](double k) {
        const double a = 2 * pi * k / 600.0;
        return QPoint(static_cast<int>(300 + 250 * std::cos(a)), static_cast<int>(250 + 200 * std::sin(a)));
    };
    for (int i = 0; i < 200; ++i) {
        const QPoint p1 = at(3 * i), p2 = at(3 * i + 1), p3 = at(3 * i + 2);
        ASSERT_TRUE(dict.Exec(QStringLiteral("INSERT INTO Curvas (nro_imagen, nro_curva, X1, Y1, X2, Y2, X3, Y3) "
                                             "VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
                              {i, p1.x(), p1.y(), p2.x(), p2.y(), p3.x(), p3.y()}));
    }
    AppFixture app(dict.Folder());
    ASSERT_TRUE(app.Start());
    CBezierDoc* doc = OpenFigure(app.App(), 1, QStringLiteral("Elipse"));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_bezier.m_nPoints, 601);
    CBezierView* view = ViewOf(doc);
    app.MainFrame()->showMaximized();
    FrameOf(doc)->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.MainFrame()));
    QWidget* viewport = view->viewport();
    ASSERT_TRUE(WaitFor([&] { return viewport->visibleRegion() == QRegion(viewport->rect()); }));
    PaintRecorder paints(viewport);
    paints.Settle();
    ASSERT_TRUE(app.MainFrame()->RouteCommand(ID_TOOL_EDIT));
    paints.Settle();

    const QPoint anchor = doc->m_bezier.m_pPoints[150];
    QTest::mousePress(viewport, Qt::LeftButton, {}, anchor);
    ASSERT_EQ(doc->m_bezier.m_nSelected, 150);
    paints.Settle();
    QTest::mouseMove(viewport, anchor + QPoint(6, -4));
    const QRegion painted = paints.WaitForPaint();
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, anchor + QPoint(6, -4));

    const auto area = [](const QRegion& r) {
        long long a = 0;
        for (const QRect& rc : r)
            a += static_cast<long long>(rc.width()) * rc.height();
        return a;
    };
    const long long whole = area(QRegion(viewport->rect()));
    const long long part = area(painted);
    std::printf("[ figure  ] 200 curves, anchor drag step repaints %lld of %lld pixels (%.2f%%)\n", part, whole,
                100.0 * part / whole);
    EXPECT_EQ(painted, doc->m_bezier.m_rgnUpdate & viewport->rect());
    EXPECT_LT(part * 20, whole);
    app.Messages().Answer({IDNO});
}

// A repaint of part of the window draws there what a repaint of the whole window draws, also
// scrolled: the view hands the figure the area in the figure's own coordinates.
TEST_F(FigureViewTest, APartRepaintedShowsWhatTheWholeWindowShowsThere)
{
    // A dense ring of 400 curves around (250, 200), anchors a few pixels apart.
    CBezier& b = doc->m_bezier;
    MakeRing(b, 400, 156);
    ASSERT_EQ(b.m_nPoints, 1201);
    b.m_bSelected = true;
    b.m_nSelected = 300;
    Tool(ID_TOOL_EDIT);

    for (const QPoint scroll : {QPoint(0, 0), QPoint(40, 30)}) {
        view->horizontalScrollBar()->setValue(scroll.x());
        view->verticalScrollBar()->setValue(scroll.y());
        ASSERT_EQ(Scroll(), scroll);
        paints->Settle();
        const QImage whole = viewport->grab().toImage();
        const qreal dpr = whole.devicePixelRatio();
        // On the ring's right, top and left, on its selected anchor, and between the curves.
        for (const QRect& part : {QRect(390, 180, 30, 40), QRect(230, 40, 40, 20), QRect(90, 190, 12, 12),
                                  QRect(240, 190, 20, 20)}) {
            const QRect client = part.translated(-scroll);
            SCOPED_TRACE(testing::Message() << "scroll " << scroll.x() << "," << scroll.y() << " part at "
                                            << client.x() << "," << client.y());
            ASSERT_TRUE(viewport->rect().contains(client));
            const QImage drawn = viewport->grab(client).toImage();
            const QRect device(QPoint(qRound(client.x() * dpr), qRound(client.y() * dpr)), drawn.size());
            EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32), whole.copy(device).convertToFormat(QImage::Format_RGB32));
        }
    }
}
