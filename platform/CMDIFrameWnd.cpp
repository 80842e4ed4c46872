#include "platform/CMDIFrameWnd.h"

#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CView.h"
#include "platform/CWinApp.h"
#include "platform/KeyLocks.h"
#include "platform/core/MessageBox.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <exception>
#include <new>

namespace {
const char* const kCommandProperty = "zolvCommand";
const char* const kAccelProperty = "zolvAccelerator";

// The pointer highlights a disabled menu item too, so that its prompt shows, as in the desktop
// menus the program comes from; a disabled item still does nothing when chosen.
class MenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

CMDIFrameWnd::CMDIFrameWnd(QWidget* parent) : QMainWindow(parent)
{
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // Child windows keep their remembered places even in a smaller main window: the area
    // scrolls so that every part of them, close box included, can still be reached.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMDIFrameWnd::OnSubWindowActivated);
    // The desktop's own keys of a multiple-document frame, besides Ctrl+Tab: Ctrl+F6 goes to the
    // next child window, Ctrl+Shift+F6 to the previous one.
    const std::pair<QKeySequence, void (QMdiArea::*)()> childKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_F6), &QMdiArea::activateNextSubWindow},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), &QMdiArea::activatePreviousSubWindow},
    };
    for (const auto& [key, go] : childKeys) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, m_mdiArea, go);
        addAction(action);
    }
    // Ctrl+F4 closes the window in use. Child windows take it by themselves only where the
    // desktop's keys have it as "close" (not on X11 desktops); a second binding there would
    // make the key ambiguous and close nothing.
    const QKeySequence closeChild(Qt::CTRL | Qt::Key_F4);
    if (!QKeySequence::keyBindings(QKeySequence::Close).contains(closeChild)) {
        auto* action = new QAction(this);
        action->setShortcut(closeChild);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, m_mdiArea, &QMdiArea::closeActiveSubWindow);
        addAction(action);
    }

    OnCommand(57648, [this] { OnWindowNew(); });
    OnCommand(57650, [this] { OnWindowCascade(); });
    OnCommand(57651, [this] { OnWindowTile(); });
    OnCommand(57649, [this] { OnWindowArrange(); });
    for (unsigned id : {57648u, 57649u, 57650u, 57651u}) {
        OnUpdateCommand(id, [this](CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); });
    }
    OnCommand(59392, [this] { OnBarCheck(59392); });
    OnUpdateCommand(59392, [this](CCmdUI* ui) { OnUpdateControlBarMenu(ui); });
    OnCommand(59393, [this] { OnBarCheck(59393); });
    OnUpdateCommand(59393, [this](CCmdUI* ui) { OnUpdateControlBarMenu(ui); });
    OnUpdateCommand(59137, [](CCmdUI* ui) { ui->Enable(AfxIsKeyLocked(LockKey::Caps)); });
    OnUpdateCommand(59138, [](CCmdUI* ui) { ui->Enable(AfxIsKeyLocked(LockKey::Num)); });
    OnUpdateCommand(59139, [](CCmdUI* ui) { ui->Enable(AfxIsKeyLocked(LockKey::Scroll)); });

    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!m_bDestroyed && !m_bRouting)
                UpdateCommandUI();
        });
    }
}

CMDIFrameWnd::~CMDIFrameWnd() = default;

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
    // The current sub-window stays current while another window (a dialog, the floating
    // drawing toolbar) has the focus: its commands still go to the window the user works in.
    auto* child = qobject_cast<CMDIChildWnd*>(m_mdiArea->currentSubWindow());
    return (child && !child->IsDestroyed()) ? child : nullptr;
}

CView* CMDIFrameWnd::GetActiveView() const
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

QList<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    QList<CMDIChildWnd*> frames;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto* child = qobject_cast<CMDIChildWnd*>(w);
        if (child && !child->IsDestroyed())
            frames.append(child);
    }
    return frames;
}

QAction* CMDIFrameWnd::AddCommandAction(unsigned id, const QString& text, const QString& prompt, const QString& tooltip)
{
    auto* action = new QAction(text, this);
    action->setProperty(kCommandProperty, id);
    action->setData(id);
    action->setStatusTip(prompt);
    action->setToolTip(tooltip);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    m_actions.insert(id, action);
    return action;
}

void CMDIFrameWnd::LoadMenu(unsigned menuId, const QList<MenuPopupDef>& popups)
{
    QList<QMenu*> menus;
    if (!m_menuStyle) {
        m_menuStyle = new MenuStyle;
        m_menuStyle->setParent(this);
    }
    for (const MenuPopupDef& popup : popups) {
        auto* menu = new QMenu(popup.text, this);
        menu->setStyle(m_menuStyle);
        for (const MenuItemDef& item : popup.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            // Menu items carry no shortcut of their own: the accelerator table has the keys,
            // the text after "\t" only shows a hint.
            QAction* action = AddCommandAction(item.id, item.text);
            menu->addAction(action);
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateCommandUI(menu); });
        menus.append(menu);
    }
    m_menus.insert(menuId, menus);
}

void CMDIFrameWnd::LoadAccelTable(const QList<AccelDef>& accels)
{
    for (const AccelDef& accel : accels) {
        auto* action = new QAction(this);
        action->setShortcut(accel.key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setProperty(kAccelProperty, accel.id);
        action->setData(accel.id);
        const unsigned id = accel.id;
        // Keys stay live; whether the command may run is asked when the key is pressed.
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
        addAction(action);
    }
}

bool CMDIFrameWnd::RouteCommand(unsigned id)
{
    if (m_bDestroyed)
        return false;
    const CCmdUI state = GetCommandState(id);
    if (!state.m_bEnabled)
        return false;
    CMDIChildWnd* child = MDIGetActive();
    CView* view = child ? child->GetActiveView() : nullptr;
    CDocument* doc = view ? view->GetDocument() : nullptr;
    CCmdTarget* chain[] = {view, doc, child, this, AfxGetApp()};
    bool handled = false;
    m_bRouting = true;
    QPointer<CMDIFrameWnd> self(this);
    try {
        for (CCmdTarget* target : chain) {
            if (target && target->ExecuteCommand(id)) {
                handled = true;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Its text is the library's, in English.
        AfxMessageBox(QStringLiteral("No hay memoria suficiente para terminar la orden."), MB_OK | MB_ICONEXCLAMATION);
        handled = true;
    } catch (const std::exception& e) {
        // The framework's handling of an exception in a command: its text, and the command ends.
        AfxMessageBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONEXCLAMATION);
        handled = true;
    }
    if (!self)
        return handled;
    m_bRouting = false;
    QTimer::singleShot(0, this, [this] { UpdateCommandUI(); });
    return handled;
}

CCmdUI CMDIFrameWnd::GetCommandState(unsigned id)
{
    CCmdUI ui(id);
    CMDIChildWnd* child = MDIGetActive();
    CView* view = child ? child->GetActiveView() : nullptr;
    CDocument* doc = view ? view->GetDocument() : nullptr;
    CCmdTarget* chain[] = {view, doc, child, this, AfxGetApp()};
    for (CCmdTarget* target : chain) {
        if (target && target->UpdateCommand(&ui))
            return ui;
    }
    bool handled = false;
    for (CCmdTarget* target : chain) {
        if (target && target->HasCommandHandler(id)) {
            handled = true;
            break;
        }
    }
    ui.m_bEnabled = handled;
    return ui;
}

void CMDIFrameWnd::ApplyState(unsigned id, const CCmdUI& state)
{
    for (QAction* action : m_actions.values(id)) {
        if (action->isEnabled() != state.m_bEnabled)
            action->setEnabled(state.m_bEnabled);
        const bool checked = state.m_nCheck != 0;
        if (action->isCheckable() != checked && checked)
            action->setCheckable(true);
        if (action->isCheckable() && action->isChecked() != checked)
            action->setChecked(checked);
        if (state.m_bTextSet && action->text() != state.m_strText)
            action->setText(state.m_strText);
    }
}

void CMDIFrameWnd::UpdateCommandUI()
{
    if (m_bDestroyed)
        return;
    const QList<unsigned> ids = m_actions.uniqueKeys();
    for (unsigned id : ids)
        ApplyState(id, GetCommandState(id));
    for (auto it = m_indicators.cbegin(); it != m_indicators.cend(); ++it) {
        const QString text = GetCommandState(it.key()).m_bEnabled ? it->text : QString();
        if (it->pane->text() != text)
            it->pane->setText(text);
    }
}

void CMDIFrameWnd::UpdateCommandUI(QMenu* menu)
{
    if (m_bDestroyed)
        return;
    for (QAction* action : menu->actions()) {
        const QVariant id = action->property(kCommandProperty);
        if (id.isValid())
            ApplyState(id.toUInt(), GetCommandState(id.toUInt()));
    }
}

void CMDIFrameWnd::RegisterControlBar(unsigned id, QWidget* bar)
{
    if (!m_bars.contains(id))
        m_bars.insert(id, bar);
}

bool CMDIFrameWnd::IsBarVisible(const QWidget* bar)
{
    return bar && !bar->isHidden();
}

void CMDIFrameWnd::ShowControlBar(QWidget* bar, bool bShow)
{
    if (!bar)
        return;
    bar->setVisible(bShow);
}

void CMDIFrameWnd::OnBarCheck(unsigned id)
{
    QWidget* bar = GetControlBar(id);
    if (bar)
        ShowControlBar(bar, !IsBarVisible(bar));
}

void CMDIFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    QWidget* bar = GetControlBar(pCmdUI->m_nID);
    pCmdUI->Enable(bar != nullptr);
    pCmdUI->SetCheck(IsBarVisible(bar) ? 1 : 0);
}

void CMDIFrameWnd::SetIdleMessage(const QString& text)
{
    m_strIdleMessage = text;
    if (!m_messagePane) {
        m_messagePane = new QLabel(this);
        m_messagePane->setObjectName(QStringLiteral("messagePane"));
        statusBar()->addWidget(m_messagePane, 1);
    }
    m_messagePane->setText(text);
}

QLabel* CMDIFrameWnd::AddIndicatorPane(unsigned id, const QString& text)
{
    auto* pane = new QLabel(text, statusBar());
    pane->setObjectName(QStringLiteral("indicator%1").arg(id));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    // Blank or not, the pane keeps the room its text needs.
    pane->setMinimumWidth(pane->sizeHint().width());
    statusBar()->addPermanentWidget(pane);
    m_indicators.insert(id, Indicator{pane, text});
    return pane;
}

void CMDIFrameWnd::SetMessageText(const QString& text)
{
    if (m_messagePane)
        m_messagePane->setText(text.isEmpty() ? m_strIdleMessage : text);
}

QString CMDIFrameWnd::GetMessageText() const
{
    return m_messagePane ? m_messagePane->text() : QString();
}

bool CMDIFrameWnd::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip && m_messagePane) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // A command item under the pointer that has no prompt leaves the pane blank; the idle
        // text comes back when the pointer leaves it or the menu closes.
        if (tip.isEmpty()) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QAction* item = menu ? menu->activeAction() : nullptr;
            if (item && item->property(kCommandProperty).isValid()) {
                m_messagePane->setText(QString());
                return true;
            }
        }
        SetMessageText(tip);
        return true;
    }
    if (event->type() == QEvent::Leave)
        SetMessageText(QString());
    return QMainWindow::event(event);
}

void CMDIFrameWnd::TrackStatusTips(QToolBar* bar)
{
    for (QAction* action : bar->actions()) {
        if (QWidget* button = bar->widgetForAction(action))
            button->installEventFilter(this);
    }
}

bool CMDIFrameWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Leave)
        SetMessageText(QString());
    // A button with no prompt shows none (a button with one sends its own status tip).
    if (event->type() == QEvent::Enter && m_messagePane) {
        auto* button = qobject_cast<QToolButton*>(watched);
        QAction* action = button ? button->defaultAction() : nullptr;
        if (action && action->property(kCommandProperty).isValid() && action->statusTip().isEmpty())
            m_messagePane->setText(QString());
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMDIFrameWnd::OnUpdateFrameTitle()
{
    const QString base = AfxGetAppTitle();
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    if (!doc) {
        setWindowTitle(TitleShownAsIs(base));
        return;
    }
    // The document's own title; a maximised child shows its window's title (":2" for a second
    // window) in brackets, as the desktop's multiple-document frames do. Doubled as a whole: a
    // name ending in "[*" or starting with "*]" makes the mark with the brackets.
    if (child->isMaximized()) {
        // The child's title as typed: it was set with every "[*]" doubled.
        QString childTitle = child->windowTitle();
        childTitle = childTitle.isEmpty() ? doc->GetTitle()
                                          : childTitle.replace(QLatin1String("[*][*]"), QLatin1String("[*]"));
        setWindowTitle(TitleShownAsIs(QStringLiteral("%1 - [%2]").arg(base, childTitle)));
    } else {
        setWindowTitle(TitleShownAsIs(QStringLiteral("%1 - %2").arg(base, doc->GetTitle())));
    }
}

void CMDIFrameWnd::OnUpdateFrameMenu()
{
    unsigned menuId = m_nDefaultMenu;
    if (CDocument* doc = GetActiveDocument()) {
        if (CDocTemplate* t = doc->GetDocTemplate()) {
            if (m_menus.contains(t->GetResourceID()))
                menuId = t->GetResourceID();
        }
    }
    if (menuId == m_nActiveMenu && !menuBar()->actions().isEmpty())
        return;
    m_nActiveMenu = menuId;
    menuBar()->clear();
    for (QMenu* menu : m_menus.value(menuId))
        menuBar()->addMenu(menu);
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow*)
{
    CMDIChildWnd* child = MDIGetActive();
    if (child != m_pLastActive) {
        CView* oldView = m_pLastActive ? m_pLastActive->GetActiveView() : nullptr;
        CView* newView = child ? child->GetActiveView() : nullptr;
        if (oldView)
            oldView->OnActivateView(false, newView, oldView);
        m_pLastActive = child;
        emit activeFrameChanged(child);
    }
    OnUpdateFrameMenu();
    OnUpdateFrameTitle();
    UpdateCommandUI();
}

void CMDIFrameWnd::DestroyWindow()
{
    if (m_bDestroyed)
        return;
    if (CWinApp* app = AfxGetApp())
        app->CloseAllDocuments(true);
    OnDestroy();
    m_bDestroyed = true;
    hide();
    deleteLater();
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event)
{
    if (m_bDestroyed) {
        event->accept();
        return;
    }
    CWinApp* app = AfxGetApp();
    if (app && !app->SaveAllModified()) {
        event->ignore();
        return;
    }
    event->accept();
    DestroyWindow();
}

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* active = MDIGetActive();
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tmpl)
        return;
    CMDIChildWnd* frame = tmpl->CreateNewFrame(doc, active);
    if (frame)
        tmpl->InitialUpdateFrame(frame, doc, true);
}

void CMDIFrameWnd::OnWindowCascade() { m_mdiArea->cascadeSubWindows(); }

void CMDIFrameWnd::OnWindowTile() { m_mdiArea->tileSubWindows(); }

void CMDIFrameWnd::OnWindowArrange()
{
    // Minimised windows in a row along the bottom of the area.
    const QRect area = m_mdiArea->viewport()->rect();
    int x = 0;
    for (CMDIChildWnd* frame : GetChildFrames()) {
        if (!frame->isMinimized())
            continue;
        const QSize size = frame->size();
        frame->move(x, area.bottom() - size.height() + 1);
        x += size.width();
    }
}
