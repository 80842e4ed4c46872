#pragma once
// Main frame base: a QMainWindow around a QMdiArea. It owns the command actions (menus,
// accelerators, toolbar buttons), routes each command along the chain active view, its
// document, its frame, this frame, the application, and keeps every action's enabled and
// checked state current (before a menu opens and whenever the event loop falls idle).

#include "platform/CCmdTarget.h"
#include "platform/ResourceTypes.h"
#include "platform/core/WindowHandle.h"

#include <QList>
#include <QMainWindow>
#include <QMultiMap>
#include <QPointer>
#include <map>

class CDocument;
class CMDIChildWnd;
class CView;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStyle;
class QToolBar;

class CMDIFrameWnd : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMDIFrameWnd(QWidget* parent = nullptr);
    ~CMDIFrameWnd() override;

    QMdiArea* GetMdiArea() const { return m_mdiArea; }
    CMDIChildWnd* MDIGetActive() const;
    CView* GetActiveView() const;
    CDocument* GetActiveDocument() const;
    QList<CMDIChildWnd*> GetChildFrames() const;

    // ---- Commands ----
    // A new action that sends the command when triggered. Every menu item, accelerator and
    // toolbar button has its own action; all actions of one number share its state.
    QAction* AddCommandAction(unsigned id, const QString& text, const QString& prompt = {},
                              const QString& tooltip = {});
    QList<QAction*> GetCommandActions(unsigned id) const { return m_actions.values(id); }
    QList<QAction*> GetAllCommandActions() const { return m_actions.values(); }

    // Builds the menus of a resource; SetActiveMenuResource chooses what the menu bar shows.
    void LoadMenu(unsigned menuId, const QList<MenuPopupDef>& popups);
    QList<QMenu*> GetMenus(unsigned menuId) const { return m_menus.value(menuId); }
    unsigned GetActiveMenuResource() const { return m_nActiveMenu; }
    // The menu of the main window with no document (also for types without a menu).
    void SetDefaultMenuResource(unsigned menuId) { m_nDefaultMenu = menuId; }
    void LoadAccelTable(const QList<AccelDef>& accels);

    // Routes a command as the chain does; true when a handler ran. A command whose state is
    // disabled at that moment is not run.
    bool RouteCommand(unsigned id);
    // What the chain says about a command: the first enabling handler decides; without one,
    // enabled when some target handles the command, disabled otherwise.
    CCmdUI GetCommandState(unsigned id);
    // Recomputes every action's state (or those of one menu).
    void UpdateCommandUI();
    void UpdateCommandUI(QMenu* menu);

    // ---- Control bars by identifier (the first bar registered with an id answers it) ----
    void RegisterControlBar(unsigned id, QWidget* bar);
    QWidget* GetControlBar(unsigned id) const { return m_bars.value(id); }
    // Shows or hides at once.
    void ShowControlBar(QWidget* bar, bool bShow);
    static bool IsBarVisible(const QWidget* bar);

    // ---- Status bar ----
    // The message pane shows the prompt of the item under the pointer, else the idle text.
    void SetIdleMessage(const QString& text);
    void SetMessageText(const QString& text);
    QString GetMessageText() const;
    QLabel* GetMessagePane() const { return m_messagePane; }
    // A pane after the message pane that shows its text while its command is enabled and is
    // blank otherwise (the lock-key indicators 59137 to 59139), as wide as its text.
    QLabel* AddIndicatorPane(unsigned id, const QString& text);
    QLabel* GetIndicatorPane(unsigned id) const { return m_indicators.value(id).pane; }
    // Leaving one of the bar's buttons brings the idle text back, as leaving a menu does.
    void TrackStatusTips(QToolBar* bar);

    // ---- Frame ----
    virtual void OnUpdateFrameTitle();
    virtual void OnUpdateFrameMenu();
    // Called once before the frame goes away (placement, say); the documents are closed.
    virtual void OnDestroy() {}
    // Where child frames post their notices (a figure window's WM_FIGURE_CLOSED); none here.
    virtual CWindowHandle GetSafeHandle() const { return {}; }
    // Closes every document and destroys the frame, without asking; deleted later.
    void DestroyWindow();
    bool IsDestroyed() const { return m_bDestroyed; }

    // Framework window commands.
    void OnWindowNew();
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();
    void OnBarCheck(unsigned id);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);

signals:
    void activeFrameChanged(CMDIChildWnd* frame);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnSubWindowActivated(QMdiSubWindow* window);
    void ApplyState(unsigned id, const CCmdUI& state);
    void ScheduleIdleUpdate();

    QMdiArea* m_mdiArea = nullptr;
    QLabel* m_messagePane = nullptr;
    QString m_strIdleMessage;
    QMultiMap<unsigned, QAction*> m_actions;
    QMap<unsigned, QList<QMenu*>> m_menus;
    QStyle* m_menuStyle = nullptr;
    QMap<unsigned, QWidget*> m_bars;
    struct Indicator {
        QLabel* pane = nullptr;
        QString text;
    };
    QMap<unsigned, Indicator> m_indicators;
    unsigned m_nDefaultMenu = 0;
    unsigned m_nActiveMenu = 0;
    QPointer<CMDIChildWnd> m_pLastActive;
    bool m_bIdlePending = false;
    bool m_bDestroyed = false;
    bool m_bRouting = false;
};
