/*
 * Checks the main frame's bars and panes in a running program: what the toolbars, the image bar
 * and the status bar hold, when they are shown, and which prompt stands in the message pane. Each
 * test starts its program with AppFixture and acts through RouteCommand, direct calls on the
 * frame, posted WM_FIGURE_CLOSED messages, or simulated keys and mouse moves. Results are then
 * read from the frame's getters and the widgets themselves. Whatever arrives through the event
 * loop, such as posted messages and prompts, is awaited with WaitFor, while UpdateCommandUI is
 * called directly where the state of buttons or lock panes is read.
 */
#include "app/CMainFrame.h"
#include "platform/KeyLocks.h"
#include "resources/resource.h"
#include "dictionary/CImageBar.h"
#include "support/AppFixture.h"
#include "support/TempDictionary.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Separators come out as 0, so a comparison covers the grouping as well as the order: 57601,
// 57603, 0, 57607 means two buttons, a gap and a third.
QList<unsigned> Buttons(QToolBar* bar)
{
    QList<unsigned> ids;
    for (QAction* a : bar->actions())
        ids << (a->isSeparator() ? 0u : a->data().toUInt());
    return ids;
}

// Asks the command's update state, the source of the check mark, so no menu has to be opened to
// read it.
bool Checked(CMainFrame* frame, unsigned id) { return frame->GetCommandState(id).m_nCheck != 0; }

QStringList PaneTexts(CMainFrame* frame)
{
    QStringList panes;
    // Only labels placed directly on the status bar count, as a label nested in another widget is
    // no pane. They come in child order, which the tests expect to be message, caps, num and
    // scroll.
    for (QLabel* label : frame->GetStatusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        panes << label->text();
    return panes;
}
} // namespace

TEST(MainFrameBars, ToolbarsHoldTheirButtonsInOrder)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    EXPECT_EQ(Buttons(frame->GetToolBar()),
              (QList<unsigned>{57601, 57603, 0, 57607, 0, 57635, 57634, 57637, 0, 32784, 32786, 0, 32789, 0, 32795, 0, 32775}));
    EXPECT_EQ(Buttons(frame->GetDrawBar()), (QList<unsigned>{32785, 0, 32778, 32776, 32777}));
    EXPECT_EQ(frame->toolBarArea(frame->GetToolBar()), Qt::TopToolBarArea);
    // Every main toolbar button has its picture and its tooltip; the drawing tools have none.
    for (QAction* a : frame->GetToolBar()->actions()) {
        // A separator is an action too, but it has neither picture nor command.
        if (a->isSeparator())
            continue;
        EXPECT_FALSE(a->icon().isNull()) << a->data().toUInt();
        EXPECT_FALSE(a->toolTip().isEmpty()) << a->data().toUInt();
    }
    EXPECT_EQ(frame->GetToolBar()->actions().at(0)->toolTip(), QStringLiteral("Abrir"));
    EXPECT_EQ(frame->GetToolBar()->actions().at(0)->statusTip(), QStringLiteral("Abre un documento ya existente"));
    for (QAction* a : frame->GetDrawBar()->actions()) {
        EXPECT_TRUE(a->toolTip().isEmpty());
        EXPECT_TRUE(a->statusTip().isEmpty());
    }
    // Cut, copy and paste have no handler and stay disabled; open is live.
    frame->UpdateCommandUI();
    const QList<QAction*> main = frame->GetToolBar()->actions();
    EXPECT_TRUE(main.at(0)->isEnabled());
    // By the list above, places 5, 6 and 7 hold 57635, 57634 and 57637, since the separators at 2
    // and 4 are counted too.
    for (int i : {5, 6, 7})
        EXPECT_FALSE(main.at(i)->isEnabled());
}

TEST(MainFrameBars, TheDrawingToolbarStartsHiddenAndFloatingNearItsPlace)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    QToolBar* draw = frame->GetDrawBar();
    EXPECT_TRUE(draw->isHidden());
    EXPECT_TRUE(draw->isFloating());
    // Tells the frame that a figure window has opened without making one, which is enough to bring
    // the bar up.
    frame->OnFigureWindowOpened();
    EXPECT_TRUE(draw->isVisible());
    // A floating toolbar is a window of its own, so pos() is a place on the screen and not inside
    // the frame.
    EXPECT_EQ(draw->pos(), QPoint(650, 100));
}

TEST(MainFrameBars, TheImageBarDocksLeftOrRightOnly)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    QDockWidget* dock = fixture.MainFrame()->GetImageBarDock();
    EXPECT_EQ(fixture.MainFrame()->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    EXPECT_FALSE(dock->isHidden());
}

TEST(MainFrameBars, TogglesShowAndHideTheirBarsWithCheckMarks)
{
    struct Case {
        // The command that toggles a bar, and a function that fetches the bar from a frame. The
        // lambdas capture nothing and so convert to plain function pointers; the table can
        // therefore be written before any frame exists.
        unsigned id;
        QWidget* (*bar)(CMainFrame*);
    } cases[] = {
        {ID_VIEW_TOOLBAR, [](CMainFrame* f) -> QWidget* { return f->GetToolBar(); }},
        {ID_VIEW_STATUS_BAR, [](CMainFrame* f) -> QWidget* { return f->GetStatusBar(); }},
        {ID_VIEW_IMAGEBAR, [](CMainFrame* f) -> QWidget* { return f->GetImageBarDock(); }},
        {ID_VIEW_DRAWBAR, [](CMainFrame* f) -> QWidget* { return f->GetDrawBar(); }},
    };
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    for (const Case& c : cases) {
        QWidget* bar = c.bar(frame);
        // Each bar is judged from the state it starts in, because the drawing toolbar starts
        // hidden and the others shown. For the drawing toolbar before is false: the first command
        // must show and check it, the second hide and uncheck it. isHidden() reads the widget's
        // own state and does not depend on its parents being visible.
        const bool before = !bar->isHidden();
        EXPECT_EQ(Checked(frame, c.id), before) << c.id;
        ASSERT_TRUE(frame->RouteCommand(c.id)) << c.id;
        EXPECT_EQ(!bar->isHidden(), !before) << c.id;
        EXPECT_EQ(Checked(frame, c.id), !before) << c.id;
        ASSERT_TRUE(frame->RouteCommand(c.id)) << c.id;
        EXPECT_EQ(!bar->isHidden(), before) << c.id;
    }
}

TEST(MainFrameBars, TheToolbarToggleNeverTouchesTheDrawingToolbar)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    // The drawing toolbar starts hidden, so it is shown first; otherwise a toggle that wrongly hid
    // it would go unnoticed.
    frame->OnFigureWindowOpened();
    ASSERT_TRUE(frame->GetDrawBar()->isVisible());
    frame->RouteCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(frame->GetToolBar()->isHidden());
    EXPECT_TRUE(frame->GetDrawBar()->isVisible());
    frame->RouteCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(frame->GetToolBar()->isHidden());
    EXPECT_TRUE(frame->GetDrawBar()->isVisible());
}

// At start-up the keyboard is in the tree, where Space marks; on the image bar's first button
// Space would make a new group.
TEST(ImageBarKeys, TheKeyboardStartsInTheTree)
{
    // Declared before the fixture, so it is destroyed after it and the folder outlives the program
    // that uses it.
    TempDictionary dict;
    AppFixture fixture(dict.Folder());
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QTreeWidget* tree = frame->GetImageBar()->GetTree();
    const int groups = tree->topLevelItemCount();
    // focusWidget() is null until the window has the keyboard, so the wait comes before any
    // comparison with the tree.
    ASSERT_TRUE(WaitFor([] { return QApplication::focusWidget() != nullptr; }, 3000));
    EXPECT_EQ(QApplication::focusWidget(), tree);
    // Space goes to whichever widget holds the focus, not to the tree by name. Were a button
    // focused instead, the key would press it, and a new group or a message would show in the
    // checks below.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(tree->topLevelItemCount(), groups);
    EXPECT_EQ(fixture.Messages().Count(), 0);
}

// A letter typed in the tree is not the tree's search by name: the item the user stands on stays
// current, among the groups and among a group's images alike.
TEST(ImageBarKeys, ALetterTypedInTheTreeLeavesTheCurrentItem)
{
    TempDictionary dict;
    AppFixture fixture(dict.Folder());
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    // Being exposed is enough here, because the keys are sent straight to the tree and not to the
    // focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QTreeWidget* tree = frame->GetImageBar()->GetTree();
    ASSERT_GE(tree->topLevelItemCount(), 2);
    // Each row with a sibling of another first letter, to type that letter.
    auto siblings = [tree](QTreeWidgetItem* parent) {
        QList<QTreeWidgetItem*> items;
        const int n = parent ? parent->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n; ++i)
            items << (parent ? parent->child(i) : tree->topLevelItem(i));
        return items;
    };
    int tried = 0;
    // First the groups themselves, then the images of the first group.
    for (QTreeWidgetItem* parent : {static_cast<QTreeWidgetItem*>(nullptr), tree->topLevelItem(0)}) {
        const QList<QTreeWidgetItem*> rows = siblings(parent);
        for (QTreeWidgetItem* at : rows) {
            for (QTreeWidgetItem* other : rows) {
                const QChar letter = other->text(0).at(0).toLower();
                // Typing the letter the current item itself begins with proves nothing, as a
                // search by name could settle on that same item. Names are assumed not to be
                // empty, since their first character is read.
                if (other == at || letter == at->text(0).at(0).toLower())
                    continue;
                SCOPED_TRACE((at->text(0) + " typing " + letter).toStdString());
                tree->setCurrentItem(at);
                QTest::keyClick(tree, letter.toLatin1());
                EXPECT_EQ(tree->currentItem(), at);
                ++tried;
                // One foreign letter is enough for each row, so the search for siblings ends here.
                break;
            }
        }
    }
    // Keeps the test from passing without having typed anything. Two groups such as A and B
    // already give 2, since each row is tried with the other's letter.
    ASSERT_GE(tried, 2) << "the dictionary offers no sibling of another first letter";
    EXPECT_EQ(fixture.Messages().Count(), 0);
}

TEST(FigureWindows, TheDrawingToolbarFollowsTheCount)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    QToolBar* draw = frame->GetDrawBar();
    // The handle is what a closing figure window reports through. It is kept by value, and posting
    // to it needs no pointer to the frame.
    const CWindowHandle handle = frame->GetSafeHandle();
    ASSERT_FALSE(handle.IsNull());

    // Two figures from the bar; closing one keeps the bar, closing the second hides it.
    frame->OnFigureWindowOpened();
    frame->OnFigureWindowOpened();
    EXPECT_EQ(frame->GetFigureWindowCount(), 2);
    // Post only queues the message and returns true while the frame lives. The count changes when
    // the event loop delivers it, hence the wait before the bar is looked at.
    EXPECT_TRUE(handle.Post(WM_FIGURE_CLOSED, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return frame->GetFigureWindowCount() == 1; }));
    EXPECT_FALSE(draw->isHidden());
    EXPECT_TRUE(handle.Post(WM_FIGURE_CLOSED, 7, 9));  // the parameters are not used
    ASSERT_TRUE(WaitFor([&] { return frame->GetFigureWindowCount() == 0; }));
    EXPECT_TRUE(draw->isHidden());

    // Hidden by the user while one is open: opening another shows it again, the count untouched.
    frame->OnFigureWindowOpened();
    // Hiding the bar by its command changes only the bar: the count stays at 1 and goes to 2 with
    // the next window.
    frame->RouteCommand(ID_VIEW_DRAWBAR);
    EXPECT_TRUE(draw->isHidden());
    EXPECT_EQ(frame->GetFigureWindowCount(), 1);
    frame->OnFigureWindowOpened();
    EXPECT_FALSE(draw->isHidden());
    EXPECT_EQ(frame->GetFigureWindowCount(), 2);

    // A window opened otherwise also reports its closing: the count falls below what is open,
    // and hides the bar only when it reaches exactly 0.
    handle.Post(WM_FIGURE_CLOSED);
    handle.Post(WM_FIGURE_CLOSED);
    ASSERT_TRUE(WaitFor([&] { return frame->GetFigureWindowCount() == 0; }));
    EXPECT_TRUE(draw->isHidden());
    // The count is 0 and the command has just shown the bar again. One more closing takes the
    // count to -1, and as that is not 0 the bar stays visible.
    frame->RouteCommand(ID_VIEW_DRAWBAR);
    handle.Post(WM_FIGURE_CLOSED);
    ASSERT_TRUE(WaitFor([&] { return frame->GetFigureWindowCount() == -1; }));
    EXPECT_FALSE(draw->isHidden());
}

TEST(FigureWindows, AfterTheFrameIsGoneTheHandleIsDead)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    const CWindowHandle handle = fixture.MainFrame()->GetSafeHandle();
    // Ends the program while the handle is still held. The handle must then answer for itself that
    // its window is gone, and Post must return false instead of reaching a destroyed frame.
    fixture.Stop();
    EXPECT_FALSE(handle.IsWindow());
    EXPECT_FALSE(handle.Post(WM_FIGURE_CLOSED));
}

TEST(StatusBar, AMenuItemUnderThePointerShowsItsPromptUntilTheMenuCloses)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    QMenu* file = frame->GetMenus(IDR_MAINFRAME).at(0);
    // popup() returns at once, unlike exec(), so the test can go on to move the pointer while the
    // menu is open.
    file->popup(frame->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(WaitFor([&] { return file->isVisible(); }));
    QAction* setup = file->actions().at(2);
    // Ties place 2 to its command before the prompt is checked, so a change in the menu's order
    // fails here and not as a wrong text further down.
    ASSERT_EQ(setup->data().toUInt(), unsigned(ID_FILE_PRINT_SETUP));
    // actionGeometry is in the menu's own coordinates, as mouseMove expects for the widget it is
    // given.
    QTest::mouseMove(file, file->actionGeometry(setup).center());
    ASSERT_TRUE(WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Cambia las opciones de impresora y de impresión"); }));
    file->hide();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Preparado"); }));
}

TEST(StatusBar, EachLockIndicatorShowsItsTextOnlyWhileItsKeyIsLocked)
{
    struct Case {
        bool caps, num, scroll;
        QStringList panes;
    } cases[] = {
        {false, false, false, {QStringLiteral("Preparado"), QString(), QString(), QString()}},
        {true, false, false, {QStringLiteral("Preparado"), QStringLiteral("MAY"), QString(), QString()}},
        {false, true, false, {QStringLiteral("Preparado"), QString(), QStringLiteral("NUM"), QString()}},
        {false, false, true, {QStringLiteral("Preparado"), QString(), QString(), QStringLiteral("DESP")}},
        {true, true, true, {QStringLiteral("Preparado"), QStringLiteral("MAY"), QStringLiteral("NUM"), QStringLiteral("DESP")}},
    };
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    // The width to hold to, measured before any case has put its own text in the pane.
    const int capsWidth = frame->GetIndicatorPane(ID_INDICATOR_CAPS)->width();
    for (const Case& c : cases) {
        // Replaces the reading of the real keyboard, so the result does not hang on which locks
        // are on where the tests run. The lambda refers to c, so the previous query is restored
        // before the loop moves on.
        KeyLockQuery previous = SetKeyLockQuery([&c](LockKey key) {
            return key == LockKey::Caps ? c.caps : key == LockKey::Num ? c.num : c.scroll;
        });
        // What the program does whenever it falls idle.
        frame->UpdateCommandUI();
        EXPECT_EQ(PaneTexts(frame), c.panes) << c.caps << c.num << c.scroll;
        // Lets pending layout work finish before the width is measured. The query is still
        // replaced here, so an idle update during this call sees the same locks.
        QApplication::processEvents();
        SetKeyLockQuery(previous);
        // A blank pane keeps its room: the others do not move.
        EXPECT_EQ(frame->GetIndicatorPane(ID_INDICATOR_CAPS)->width(), capsWidth);
    }
}

TEST(StatusBar, ADisabledMenuItemShowsItsPromptAndStillDoesNothing)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    int saves = 0;
    // A counting handler is attached on purpose: with it the command could run, so a count of 0
    // shows that being disabled is what stopped it.
    frame->OnCommand(ID_FILE_SAVE, [&saves] { ++saves; });
    frame->OnUpdateCommand(ID_FILE_SAVE, [](CCmdUI* ui) { ui->Enable(false); });
    QMenu* images = frame->GetMenus(IDR_MAINFRAME).at(2);
    images->popup(frame->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(WaitFor([&] { return images->isVisible(); }));
    QAction* save = images->actions().at(2);
    ASSERT_EQ(save->data().toUInt(), unsigned(ID_FILE_SAVE));
    ASSERT_FALSE(save->isEnabled());
    QTest::mouseMove(images, images->actionGeometry(save).center());
    EXPECT_TRUE(WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Guarda el documento activo"); }));
    // Clicks on the item itself, since the prompt appearing there must not mean that the item can
    // be chosen.
    QTest::mouseClick(images, Qt::LeftButton, {}, images->actionGeometry(save).center());
    QApplication::processEvents();
    EXPECT_EQ(saves, 0);
    images->hide();
}

TEST(StatusBar, ACommandWithoutAPromptLeavesThePaneBlankWhileUnderThePointer)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    // "Nuevo grupo" in the menu.
    QMenu* images = frame->GetMenus(IDR_MAINFRAME).at(2);
    images->popup(frame->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(WaitFor([&] { return images->isVisible(); }));
    QAction* newGroup = images->actions().at(0);
    ASSERT_EQ(newGroup->data().toUInt(), unsigned(ID_NEW_GROUP));
    // The pane has to hold a text first; otherwise finding it blank below would prove nothing
    // about the pointer.
    ASSERT_EQ(frame->GetMessageText(), QStringLiteral("Preparado"));
    QTest::mouseMove(images, images->actionGeometry(newGroup).center());
    EXPECT_TRUE(WaitFor([&] { return frame->GetMessageText().isEmpty(); }));
    images->hide();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Preparado"); }));

    // A drawing tool's button.
    frame->OnFigureWindowOpened();
    QToolBar* draw = frame->GetDrawBar();
    QTest::mouseMove(draw->widgetForAction(draw->actions().at(0)));
    EXPECT_TRUE(WaitFor([&] { return frame->GetMessageText().isEmpty(); }));
    // Leaving by way of the empty MDI area and entering a main toolbar button shows that the blank
    // prompt does not stick: the next command with a text puts it in the pane.
    QTest::mouseMove(frame->GetMdiArea()->viewport(), QPoint(60, 60));
    QTest::mouseMove(frame->GetToolBar()->widgetForAction(frame->GetToolBar()->actions().at(0)));
    ASSERT_TRUE(WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Abre un documento ya existente"); }));
}

TEST(StatusBar, PanesAndThePromptUnderThePointer)
{
    AppFixture fixture;
    ASSERT_TRUE(fixture.Start());
    CMainFrame* frame = fixture.MainFrame();
    EXPECT_EQ(PaneTexts(frame), (QStringList{QStringLiteral("Preparado"), QString(), QString(), QString()}));

    // Place 12 is button 32789, counting the separators at 2, 4, 8 and 11.
    QWidget* button = frame->GetToolBar()->widgetForAction(frame->GetToolBar()->actions().at(12));
    ASSERT_NE(button, nullptr);
    // The pointer comes into the window first, as a user's does.
    QTest::mouseMove(frame->GetMdiArea()->viewport(), QPoint(60, 60));
    QTest::mouseMove(button);
    ASSERT_TRUE(WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Reconocer la imagen"); }));
    QWidget* open = frame->GetToolBar()->widgetForAction(frame->GetToolBar()->actions().at(0));
    // Straight from one button to the next: the prompt must be replaced without the pointer first
    // passing over empty ground.
    QTest::mouseMove(open);
    ASSERT_TRUE(WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Abre un documento ya existente"); }));
    // Over the MDI area there is no command under the pointer, so the idle text has to return.
    QTest::mouseMove(frame->GetMdiArea()->viewport(), QPoint(60, 60));
    ASSERT_TRUE(WaitFor([&] { return frame->GetMessageText() == QStringLiteral("Preparado"); }));
}
