/*
 * Drives the platform layer's command routing from end to end: handlers are registered on targets,
 * a command is sent in through the main frame, and the tests look at who ran and what state came
 * back. Running a command and asking for its state go through the same chain of targets, so the
 * tests check both RouteCommand and GetCommandState. Handlers capture locals by reference, which
 * is how a test sees a run or changes an answer between two calls. The later tests check that menu
 * items and actions take their state from that chain.
 */
#include "PlatformHarness.h"

#include "support/MessageBoxRecorder.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <functional>
#include <new>
#include <stdexcept>
#include <gtest/gtest.h>

namespace {
// The next number, kCmd + 1, serves as a second command that no target registers.
constexpr unsigned kCmd = 40001;

// The five targets in the order they are asked. The pointers are borrowed from the harness and the
// objects it opened, so a Chain must not be used after its Harness is gone.
struct Chain {
    CView* view;
    CDocument* doc;
    CMDIChildWnd* child;
    CMDIFrameWnd* main;
    CWinApp* app;
    // The position in this list is the bit number used by the masks and the index into the names
    // printed on failure.
    QList<CCmdTarget*> All() const { return {view, doc, child, main, app}; }
};

// An empty path makes a new document instead of reading a file. The child frame is reached through
// the document's first view.
Chain OpenChain(Harness& h)
{
    CDocument* doc = h.m_template->OpenDocumentFile(QString());
    CView* view = doc->GetFirstView();
    return {view, doc, view->GetParentFrame(), h.m_frame, h.m_app.get()};
}
} // namespace

TEST(CommandRouting, TheFirstTargetOfTheChainWithAHandlerRunsIt)
{
    const char* names[] = {"view", "document", "child frame", "main frame", "application"};
    // Which targets register the command (bit i, from the right, = target i) -> which one runs.
    struct Case {
        unsigned mask;
        int expected;
    } cases[] = {{0b11111, 0}, {0b11110, 1}, {0b11100, 2}, {0b11000, 3}, {0b10000, 4}, {0b10101, 0}, {0b01010, 1}};
    for (const Case& c : cases) {
        Harness h;
        const Chain chain = OpenChain(h);
        int ran = -1;
        for (int i = 0; i < 5; ++i) {
            // Mask 0b01010 registers targets 1 and 3, the document and the main frame; the
            // document is asked first, so 1 is expected.
            if (c.mask & (1u << i))
                chain.All()[i]->OnCommand(kCmd, [&ran, i] { ran = i; });
        }
        EXPECT_TRUE(h.m_frame->RouteCommand(kCmd));
        EXPECT_EQ(ran, c.expected) << "mask " << c.mask << " expected " << names[c.expected];
    }
}

TEST(CommandRouting, EnablingAsksTheWholeChainAndDisablesWhatNobodyHandles)
{
    Harness h;
    const Chain chain = OpenChain(h);
    // Nobody: disabled.
    EXPECT_FALSE(h.m_frame->GetCommandState(kCmd).m_bEnabled);
    // A handler without an enabling handler: enabled.
    chain.app->OnCommand(kCmd, [] {});
    EXPECT_TRUE(h.m_frame->GetCommandState(kCmd).m_bEnabled);
    // An enabling handler further down the chain than the command handler still decides.
    chain.view->OnCommand(kCmd, [] {});
    // The view holds the command handler, yet the main frame, three places further on, sets the
    // state: the search for an enabling handler does not stop at the target that would run the
    // command.
    chain.main->OnUpdateCommand(kCmd, [](CCmdUI* ui) { ui->Enable(false); ui->SetCheck(1); });
    const CCmdUI state = h.m_frame->GetCommandState(kCmd);
    EXPECT_FALSE(state.m_bEnabled);
    EXPECT_EQ(state.m_nCheck, 1);
    // The first enabling handler wins over a later one.
    chain.doc->OnUpdateCommand(kCmd, [](CCmdUI* ui) { ui->Enable(true); });
    EXPECT_TRUE(h.m_frame->GetCommandState(kCmd).m_bEnabled);
}

TEST(CommandRouting, ADisabledCommandIsNotRun)
{
    Harness h;
    int runs = 0;
    h.m_app->OnCommand(kCmd, [&runs] { ++runs; });
    bool enabled = false;
    h.m_app->OnUpdateCommand(kCmd, [&enabled](CCmdUI* ui) { ui->Enable(enabled); });
    // False here means the command was refused although a handler exists; the same call gives true
    // once the captured flag is turned on.
    EXPECT_FALSE(h.m_frame->RouteCommand(kCmd));
    EXPECT_EQ(runs, 0);
    enabled = true;
    EXPECT_TRUE(h.m_frame->RouteCommand(kCmd));
    EXPECT_EQ(runs, 1);
}

TEST(CommandRouting, WithNoActiveWindowOnlyTheFramesAndTheApplicationAnswer)
{
    Harness h;
    CDocument* doc = h.m_template->OpenDocumentFile(QString());
    int docRuns = 0;
    doc->OnCommand(kCmd, [&docRuns] { ++docRuns; });
    // Shows that the document did answer while it was open, so the refusals after closing come
    // from the closing.
    EXPECT_TRUE(h.m_frame->GetCommandState(kCmd).m_bEnabled);
    doc->OnCloseDocument();
    Harness::Flush();
    EXPECT_FALSE(h.m_frame->GetCommandState(kCmd).m_bEnabled);
    EXPECT_FALSE(h.m_frame->RouteCommand(kCmd));
    EXPECT_EQ(docRuns, 0);
}

TEST(CommandRouting, AnExceptionInAHandlerEndsTheCommandWithItsText)
{
    const struct {
        std::function<void()> handler;
        const char* says;
    } cases[] = {
        {[] { throw std::runtime_error("La tabla Curvas no existe"); }, "La tabla Curvas no existe"},
        // The library's own text would be English.
        {[] { throw std::bad_alloc(); }, "No hay memoria suficiente para terminar la orden."},
    };
    for (const auto& c : cases) {
        Harness h;
        MessageBoxRecorder boxes;
        h.m_app->OnCommand(kCmd, c.handler);
        // A handler that throws still counts as having taken the command, so the result is true
        // and the error shows only in the message box.
        EXPECT_TRUE(h.m_frame->RouteCommand(kCmd)) << c.says;
        ASSERT_EQ(boxes.Count(), 1) << c.says;
        EXPECT_EQ(boxes.Last().text.toStdString(), c.says);
        // The mask keeps only the bits for the buttons, so the icon is left open.
        EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_OK) << c.says;
    }
}

TEST(CommandActions, StatesFollowTheChainBeforeMenusOpenAndWhenIdle)
{
    Harness h;
    // The middle entry, with id 0 and no text, takes a place among the actions too, which puts
    // "Otra" at index 2.
    h.m_frame->LoadMenu(1, {{QStringLiteral("&Prueba"), {{kCmd, QStringLiteral("&Orden")}, {0, {}}, {kCmd + 1, QStringLiteral("Otra")}}}});
    h.m_frame->SetDefaultMenuResource(1);
    h.m_frame->OnUpdateFrameMenu();
    QMenu* menu = h.m_frame->GetMenus(1).at(0);
    ASSERT_EQ(menu->actions().size(), 3);
    QAction* item = menu->actions().at(0);
    QAction* other = menu->actions().at(2);
    h.m_frame->UpdateCommandUI();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(other->isEnabled());

    bool checked = true;
    h.m_app->OnCommand(kCmd, [] {});
    h.m_app->OnUpdateCommand(kCmd, [&checked](CCmdUI* ui) { ui->SetCheck(checked ? 1 : 0); });
    // Before the menu opens.
    emit menu->aboutToShow();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(other->isEnabled());
    // When the event loop falls idle.
    checked = false;
    // Qt's dispatcher emits this signal before it waits for events; emitting it by hand gives the
    // idle moment without running a loop.
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(item->isEnabled());
}

TEST(CommandActions, TriggeringAnActionRoutesItsCommand)
{
    Harness h;
    int runs = 0;
    h.m_app->OnCommand(kCmd, [&runs] { ++runs; });
    QAction* a = h.m_frame->AddCommandAction(kCmd, QStringLiteral("X"), QStringLiteral("Hace X"), QStringLiteral("X"));
    // Brings the action's state up to date first, because Qt ignores trigger() on a disabled
    // action.
    h.m_frame->UpdateCommandUI();
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(a->statusTip(), QStringLiteral("Hace X"));
}

TEST(CommandRouting, CommandsStillReachTheWindowInUseWhileTheProgramIsInactive)
{
    Harness h;
    const Chain chain = OpenChain(h);
    int runs = 0;
    chain.view->OnCommand(kCmd, [&runs] { ++runs; });
    // What the area receives when the user switches to another program.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(h.m_frame->GetMdiArea(), &deactivate);
    // Qt itself now reports no active window, so the checks below pass only if the frame does not
    // rely on that answer alone.
    ASSERT_EQ(h.m_frame->GetMdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(h.m_frame->MDIGetActive(), chain.child);
    EXPECT_EQ(h.m_frame->GetActiveDocument(), chain.doc);
    EXPECT_TRUE(h.m_frame->GetCommandState(kCmd).m_bEnabled);
    EXPECT_TRUE(h.m_frame->RouteCommand(kCmd));
    EXPECT_EQ(runs, 1);
}
