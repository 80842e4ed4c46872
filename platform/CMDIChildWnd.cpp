#include "platform/CMDIChildWnd.h"

#include "platform/CDocument.h"
#include "platform/CMDIFrameWnd.h"
#include "platform/CView.h"
#include "platform/CWinApp.h"
#include "platform/CWindowPlacement.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QStyle>
#include <QTimer>

CMDIChildWnd::CMDIChildWnd()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A document type without an icon of its own shows a plain document, not the toolkit's logo.
    // One icon for every frame: each new icon would leave its pictures in the toolkit's pixmap
    // cache, which then grows with every window opened until it is full. Never freed, since
    // pixmaps must not outlive the application object.
    static const QIcon* const icon = new QIcon(style()->standardIcon(QStyle::SP_FileIcon));
    setWindowIcon(*icon);
}

CMDIChildWnd::~CMDIChildWnd() = default;

bool CMDIChildWnd::PreCreateWindow(CREATESTRUCT&) { return true; }

CDocument* CMDIChildWnd::GetActiveDocument() const { return m_pView ? m_pView->GetDocument() : nullptr; }

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<CMDIFrameWnd*>(w))
            return frame;
    }
    return AfxGetMainWnd();
}

void CMDIChildWnd::SetView(CView* pView)
{
    m_pView = pView;
    setWidget(pView);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1) {
        // A window brought forward again (its file opened a second time) stays maximised when
        // it or the active one is, and comes back from an icon as it was before.
        QMdiSubWindow* active = mdiArea() ? mdiArea()->activeSubWindow() : nullptr;
        if ((active && active->isMaximized()) || isMaximized())
            nCmdShow = SW_SHOWMAXIMIZED;
        else if (isMinimized())
            nCmdShow = SW_RESTORE;
        else
            nCmdShow = SW_SHOWNORMAL;
    }
    CWindowPlacement::Show(this, nCmdShow);
    if (nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_HIDE)
        MDIActivate();
    if (m_pView && nCmdShow != SW_SHOWMINNOACTIVE)
        m_pView->setFocus();
}

QString TitleShownAsIs(const QString& title)
{
    QString shown = title;
    return shown.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

void CMDIChildWnd::OnUpdateFrameTitle()
{
    CDocument* doc = GetActiveDocument();
    if (!doc)
        return;
    QString title = doc->GetTitle();
    const QList<CView*>& views = doc->GetViews();
    if (views.size() > 1)
        title += QStringLiteral(":%1").arg(views.indexOf(m_pView) + 1);
    setWindowTitle(TitleShownAsIs(title));
    if (CMDIFrameWnd* main = GetMDIFrame())
        main->OnUpdateFrameTitle();
}

void CMDIChildWnd::DestroyWindow()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    OnDestroy();
    if (m_pView) {
        if (CDocument* doc = m_pView->GetDocument())
            doc->RemoveView(m_pView);
    }
    // As in the desktop's multiple-document frames, the active window's going gives the
    // activation back to the window the user was in before it, and a maximised one leaves
    // that window maximised; the area by itself would take the next one in creation order
    // and show it normal. It is handed over before this one hides, so that the area makes no
    // choice of its own in between. The current window counts, as for commands: the area has
    // no active one while another top-level window (a message box) has the focus.
    QMdiArea* area = mdiArea();
    if (area && area->currentSubWindow() == this) {
        const bool wasMaximized = isMaximized();
        const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = history.crbegin(); it != history.crend(); ++it) {
            auto* child = qobject_cast<CMDIChildWnd*>(*it);
            if (child && child != this && !child->IsDestroyed() && !child->isHidden()) {
                area->setActiveSubWindow(child);
                if (wasMaximized && !child->isMaximized())
                    child->showMaximized();
                break;
            }
        }
    }
    hide();
    if (area)
        area->removeSubWindow(this);
    deleteLater();
}

void CMDIChildWnd::MDIActivate()
{
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
}

void CMDIChildWnd::ResizeToClient(QSize client)
{
    ensurePolished();
    QMargins m = contentsMargins();
    if (QLayout* l = layout()) {
        const QMargins lm = l->contentsMargins();
        m += lm;
    }
    QSize viewExtra(0, 0);
    if (m_pView) {
        // The view's own frame, when it has one.
        const int fw = m_pView->frameWidth();
        viewExtra = QSize(2 * fw, 2 * fw);
    }
    const QSize total = client + viewExtra + QSize(m.left() + m.right(), m.top() + m.bottom());
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        m_rcNormal.setSize(total);
    else
        resize(total);
}

void CMDIChildWnd::SetNormalRect(const QRect& rect)
{
    m_rcNormal = rect;
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        setGeometry(rect);
    else
        m_bNormalPending = true;
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    // The frame never closes by itself: the document decides, and destroys it.
    event->ignore();
    if (m_bDestroyed)
        return;
    CDocument* doc = GetActiveDocument();
    if (!doc) {
        DestroyWindow();
        return;
    }
    if (!doc->CanCloseFrame(this))
        return;
    if (doc->GetViews().size() <= 1)
        doc->OnCloseDocument();
    else
        DestroyWindow();
}

void CMDIChildWnd::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && !m_bNormalPending)
        m_rcNormal = geometry();
}

void CMDIChildWnd::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && !m_bNormalPending)
        m_rcNormal = geometry();
}

void CMDIChildWnd::changeEvent(QEvent* event)
{
    bool titleFollows = false;
    if (event->type() == QEvent::WindowStateChange) {
        // Only the minimised and maximised bits matter; the sub-window also reports activation
        // here, and its intermediate states come in no reliable order.
        const Qt::WindowStates mask = Qt::WindowMinimized | Qt::WindowMaximized;
        const Qt::WindowStates now = windowState() & mask;
        if (now != m_lastState) {
            if (now & Qt::WindowMinimized) {
                if (m_lastState & Qt::WindowMaximized)
                    m_bRestoreToMaximized = true;
            } else if (m_lastState & Qt::WindowMinimized) {
                // Restoring a frame minimised from maximised brings it back maximised.
                if (m_bRestoreToMaximized && !(now & Qt::WindowMaximized))
                    QTimer::singleShot(0, this, [this] { if (!m_bDestroyed) showMaximized(); });
                m_bRestoreToMaximized = false;
            } else {
                m_bRestoreToMaximized = false;
            }
            if (!now && m_bNormalPending) {
                // A normal rectangle given while minimised or maximised applies on the way back.
                m_bNormalPending = false;
                const QRect normal = m_rcNormal;
                QTimer::singleShot(0, this, [this, normal] {
                    if (!m_bDestroyed && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
                        setGeometry(normal);
                });
            }
            m_lastState = now;
            titleFollows = true;
        }
    }
    QMdiSubWindow::changeEvent(event);
    // After the sub-window's own handling: leaving the maximised state it sets the main title
    // itself, and that title keeps the brackets of the maximised child.
    if (titleFollows) {
        if (CMDIFrameWnd* main = GetMDIFrame(); main && !m_bDestroyed)
            main->OnUpdateFrameTitle();
    }
}
