// The whole program with the keyboard alone: menus by Alt and their letters, the accelerators
// from every kind of window, the small dialogs of the shell.
#include "AcceleratorTable.h"
#include "app/CMainFrame.h"
#include "app/CZOLVApp.h"
#include "dictionary/CImageBar.h"
#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CView.h"
#include "resources/resource.h"
#include "support/AppFixture.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

// The letter that "&" marks in a menu text, as a key; 0 when there is none.
int MnemonicKey(const QString& text)
{
    const QKeySequence seq = QKeySequence::mnemonic(text);
    return seq.isEmpty() ? 0 : (seq[0].toCombined() & ~Qt::KeyboardModifierMask);
}

// The program started afresh with no window, a picture window or a figure window active.
struct Session {
    explicit Session(int docType)
    {
        started = app.Start();
        if (!started)
            return;
        frame = app.MainFrame();
        if (docType >= 0)
            started = app.App()->GetDocTemplates().at(docType)->OpenDocumentFile(QString()) != nullptr;
        frame->activateWindow();
        started = started && QTest::qWaitForWindowActive(frame);
    }
    // The target at the head of the chain: it sees every command that runs.
    CCmdTarget* Head() const
    {
        if (CView* view = frame->GetActiveView())
            return view;
        return frame;
    }
    AppFixture app;
    CMainFrame* frame = nullptr;
    bool started = false;
};

class KeyboardMenus : public ::testing::TestWithParam<int> {};

TEST_P(KeyboardMenus, AltAndTheMarkedLettersReachEveryItem)
{
    // The items as "popup index, item index", taken from a first session.
    QList<std::pair<int, int>> items;
    {
        Session s(GetParam());
        ASSERT_TRUE(s.started);
        const QList<QAction*> tops = s.frame->menuBar()->actions();
        ASSERT_FALSE(tops.isEmpty());
        for (int t = 0; t < tops.size(); ++t) {
            EXPECT_NE(MnemonicKey(tops[t]->text()), 0) << tops[t]->text().toStdString();
            const QList<QAction*> actions = tops[t]->menu()->actions();
            for (int i = 0; i < actions.size(); ++i)
                if (!actions[i]->isSeparator() && MnemonicKey(actions[i]->text()) != 0)
                    items.append({t, i});
        }
    }
    for (const auto& [t, i] : items) {
        Session s(GetParam());
        ASSERT_TRUE(s.started);
        QAction* top = s.frame->menuBar()->actions().at(t);
        QMenu* menu = top->menu();
        QAction* item = menu->actions().at(i);
        const std::string where = top->text().toStdString() + " / " + item->text().toStdString();
        const unsigned id = item->data().toUInt();
        const bool enabled = s.frame->GetCommandState(id).m_bEnabled;
        std::vector<unsigned> sent; // not a QList: comparing an empty one is undefined in Qt's header
        // Probes at the head of the chain, so that nothing real runs; a disabled command's probe
        // is held disabled there, so that it shows should the command run all the same.
        for (QAction* other : menu->actions()) {
            const unsigned oid = other->data().toUInt();
            if (other->isSeparator())
                continue;
            if (!s.frame->GetCommandState(oid).m_bEnabled)
                s.Head()->OnUpdateCommand(oid, [](CCmdUI* ui) { ui->Enable(false); });
            s.Head()->OnCommand(oid, [&sent, oid] { sent.push_back(oid); });
        }
        ASSERT_EQ(s.frame->GetCommandState(id).m_bEnabled, enabled) << where;
        QTest::keyClick(s.frame, static_cast<Qt::Key>(MnemonicKey(top->text())), Qt::AltModifier);
        ASSERT_TRUE(WaitFor([menu] { return QApplication::activePopupWidget() == menu; }, 3000)) << where;
        // Items that share a letter are gone through in turn, from the one after the highlighted
        // item, by pressing it again; Enter runs the one reached ("Temas de &ayuda" and
        // "&Acerca de ZOLV..." share the A).
        const int key = MnemonicKey(item->text());
        int sharing = 0;
        for (QAction* other : menu->actions())
            sharing += !other->isSeparator() && MnemonicKey(other->text()) == key ? 1 : 0;
        if (sharing == 1) {
            QTest::keyClick(menu, static_cast<Qt::Key>(key));
        } else {
            for (int n = 0; n < sharing && menu->activeAction() != item; ++n)
                QTest::keyClick(menu, static_cast<Qt::Key>(key));
            EXPECT_EQ(menu->activeAction(), item) << where;
            QTest::keyClick(menu, Qt::Key_Return);
        }
        if (enabled)
            EXPECT_EQ(sent, std::vector<unsigned>{id}) << where;
        else
            EXPECT_TRUE(sent.empty()) << where;
        while (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
    }
}

INSTANTIATE_TEST_SUITE_P(EachMenu, KeyboardMenus, ::testing::Values(-1, 0, 1));

class KeyboardAccelerators : public ::testing::TestWithParam<std::pair<int, bool>> {};

// Every key of the table, pressed where the keyboard is (the active window's view, or the
// image bar's tree), sends its command when the command is enabled there and nothing else.
TEST_P(KeyboardAccelerators, EveryKeyRunsItsCommandFromWhereTheFocusIs)
{
    const auto [docType, inTree] = GetParam();
    Session s(docType);
    ASSERT_TRUE(s.started);
    QWidget* target = inTree ? static_cast<QWidget*>(s.frame->GetImageBar()->GetTree())
                             : (s.frame->GetActiveView() ? static_cast<QWidget*>(s.frame->GetActiveView()) : s.frame);
    target->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(WaitFor([target] { return QApplication::focusWidget() == target; }, 3000));
    std::vector<unsigned> sent; // not a QList: comparing an empty one is undefined in Qt's header
    std::map<unsigned, bool> enabled;
    for (const Accel& a : kTable128)
        enabled[a.id] = s.frame->GetCommandState(a.id).m_bEnabled;
    // Disabled commands get their probe too, held disabled, so that a key running one shows.
    for (const auto& [id, on] : enabled) {
        if (!on)
            s.Head()->OnUpdateCommand(id, [](CCmdUI* ui) { ui->Enable(false); });
        s.Head()->OnCommand(id, [&sent, id = id] { sent.push_back(id); });
    }
    for (const auto& [id, on] : enabled)
        ASSERT_EQ(s.frame->GetCommandState(id).m_bEnabled, on) << id;
    for (const Accel& a : kTable128) {
        sent.clear();
        QTest::keyClick(QApplication::focusWidget(), a.key, a.mods);
        EXPECT_EQ(sent, enabled[a.id] ? std::vector<unsigned>{a.id} : std::vector<unsigned>{})
            << "key " << QKeySequence(a.key | a.mods).toString().toStdString() << " doc " << docType;
        EXPECT_EQ(QApplication::focusWidget(), target);
    }
}

INSTANTIATE_TEST_SUITE_P(EachWindow, KeyboardAccelerators,
                         ::testing::Values(std::pair{-1, true}, std::pair{0, false}, std::pair{1, false},
                                           std::pair{0, true}, std::pair{1, true}));

} // namespace


// Answers the next modal dialog once it has the keyboard, as a user would.
template <typename Fn>
void WhenModalActive(Fn fn)
{
    QTimer::singleShot(0, [fn] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (WaitFor([w] { return w->isActiveWindow() && QApplication::focusWidget(); }, 3000))
            fn(w);
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
    });
}

TEST(KeyboardDialogs, TheNewListIsChosenWithTheKeysAndItsLabelLetterReachesIt)
{
    struct Case {
        std::function<void(QWidget*)> keys;
        int pictures;
        int figures;
    } cases[] = {
        // The list has the keyboard first; Enter takes the highlighted type.
        {[](QWidget*) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, 1, 0},
        {[](QWidget*) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
         },
         0, 1},
        // Away from the list, "&Nuevo" (Alt+N) brings the keyboard back to it.
        {[](QWidget* dlg) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             EXPECT_FALSE(qobject_cast<QListWidget*>(QApplication::focusWidget()));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
             EXPECT_EQ(QApplication::focusWidget(), dlg->findChild<QListWidget*>());
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         0, 1},
        {[](QWidget*) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        Session s(-1);
        ASSERT_TRUE(s.started);
        bool answered = false;
        WhenModalActive([&](QWidget* w) {
            answered = true;
            c.keys(w);
        });
        QTest::keyClick(s.frame, Qt::Key_N, Qt::ControlModifier);
        EXPECT_TRUE(answered);
        const QList<CDocTemplate*> types = s.app.App()->GetDocTemplates();
        EXPECT_EQ(types[0]->GetDocuments().size(), c.pictures);
        EXPECT_EQ(types[1]->GetDocuments().size(), c.figures);
    }
}

TEST(KeyboardDialogs, TheNewListsLabelShowsItsLetterNotAnAmpersand)
{
    Session s(-1);
    ASSERT_TRUE(s.started);
    QSize label;
    QSize plain;
    WhenModalActive([&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l->text() == QStringLiteral("&Nuevo")) {
                label = l->sizeHint();
                QLabel same(QStringLiteral("Nuevo"), w);
                same.setFont(l->font());
                plain = same.sizeHint();
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    s.frame->RouteCommand(ID_FILE_NEW);
    ASSERT_TRUE(label.isValid());
    // An ampersand shown as text would make the label wider than its word.
    EXPECT_EQ(label.width(), plain.width());
}

TEST(KeyboardDialogs, TheAboutBoxClosesWithEnterAsWithEscape)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        Session s(-1);
        ASSERT_TRUE(s.started);
        bool closed = false;
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !WaitFor([w] { return w->isActiveWindow(); }, 3000))
                return;
            QTest::keyClick(w, key);
            closed = !w->isVisible();
            if (w->isVisible())
                static_cast<QDialog*>(w)->reject();
        });
        EXPECT_TRUE(s.frame->RouteCommand(ID_APP_ABOUT));
        EXPECT_TRUE(closed) << QKeySequence(key).toString().toStdString();
    }
}

TEST(KeyboardWindows, ControlF6AndControlTabGoThroughTheOpenWindowsAndControlF4ClosesOne)
{
    Session s(0);
    ASSERT_TRUE(s.started);
    ASSERT_TRUE(s.app.App()->GetDocTemplates().at(1)->OpenDocumentFile(QString()));
    ASSERT_TRUE(s.app.App()->GetDocTemplates().at(0)->OpenDocumentFile(QString()));
    auto title = [&s] { return s.frame->GetActiveDocument() ? s.frame->GetActiveDocument()->GetTitle() : QString(); };
    ASSERT_EQ(title(), QStringLiteral("ZOLV2"));
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } steps[] = {
        {Qt::Key_F6, Qt::ControlModifier},
        {Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Tab, Qt::ControlModifier},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const Step& step : steps) {
        const QString before = title();
        QTest::keyClick(QApplication::focusWidget(), step.key, step.mods);
        EXPECT_NE(title().toStdString(), before.toStdString()) << QKeySequence(step.key | step.mods).toString().toStdString();
        // There and back again: the same key with Shift returns to where it started.
        if (step.mods & Qt::ShiftModifier) {
            EXPECT_EQ(title().toStdString(), "ZOLV2");
        }
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s.frame->GetChildFrames().size(), 2);
    EXPECT_EQ(s.app.App()->GetDocTemplates().at(0)->GetDocuments().size(), 1);
}

