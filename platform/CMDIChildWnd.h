#pragma once
// MDI child frame: one view of a document inside the main frame's MDI area. Derived frames
// hook the first activation (ActivateFrame) and the destruction (OnDestroy).

#include "platform/CCmdTarget.h"

#include <QMdiSubWindow>
#include <QRect>

class CDocument;
class CMDIFrameWnd;

// Qt reads "[*]" in a window title as the changed-mark placeholder and drops it; a document or
// image may be named with it, so titles are set with it doubled, which Qt shows as typed.
QString TitleShownAsIs(const QString& title);
class CView;

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // Creation geometry in the MDI area's client coordinates; -1 lets the area place it.
    struct CREATESTRUCT {
        int x = -1;
        int y = -1;
        int cx = -1;
        int cy = -1;
    };
    // Called before the frame is placed; adjust cs to fix a position or size.
    virtual bool PreCreateWindow(CREATESTRUCT& cs);

    CView* GetActiveView() const { return m_pView; }
    CDocument* GetActiveDocument() const;
    CMDIFrameWnd* GetMDIFrame() const;

    // Shows and activates the frame; -1 keeps the framework's choice (maximised when the
    // active frame or this one is maximised, restored when this one is an icon, else normal).
    // Called when the frame is first made visible, and when its document is opened again.
    virtual void ActivateFrame(int nCmdShow = -1);
    // Last call before the frame goes away, while its view and document still exist.
    virtual void OnDestroy() {}
    virtual void OnUpdateFrameTitle();

    // Destroys the frame and its view: OnDestroy, then out of the MDI area, deleted at the next
    // turn of the event loop. Safe to call twice.
    void DestroyWindow();
    bool IsDestroyed() const { return m_bDestroyed; }

    // Makes this the active frame of the MDI area.
    void MDIActivate();

    // Sizes the frame so that its view's area has the given size.
    void ResizeToClient(QSize client);

    // The rectangle of the normal state, kept while minimised or maximised.
    QRect GetNormalRect() const { return m_rcNormal; }
    void SetNormalRect(const QRect& rect);
    bool IsRestoreToMaximized() const { return m_bRestoreToMaximized; }
    void SetRestoreToMaximized(bool b) { m_bRestoreToMaximized = b; }

private:
    friend class CDocTemplate;
    void SetView(CView* pView);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CView* m_pView = nullptr;
    QRect m_rcNormal;
    bool m_bRestoreToMaximized = false;
    bool m_bNormalPending = false;
    Qt::WindowStates m_lastState;
    bool m_bDestroyed = false;
};
