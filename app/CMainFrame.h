#pragma once
// The main window: MDI frame with the main toolbar, the status bar, the image bar docked on
// the left and the drawing toolbar that follows the figure windows.

#include "platform/CMDIFrameWnd.h"
#include "platform/core/WindowHandle.h"

class CBezierDoc;
class CDocTemplate;
class CImageBar;
class QDockWidget;
class QLabel;
class QStatusBar;
class QToolBar;
class QTreeWidgetItem;

class CMainFrame : public CMDIFrameWnd {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds the bars and fills the image bar's tree; false makes start-up end.
    bool Create();

    // Applies the "Window size" entries; answers the show command to show the window with.
    // The launch request is not used.
    int RestoreWindowPlacement(int nCmdShow);

    // A figure window was opened from the image bar: count it and show the drawing toolbar.
    void OnFigureWindowOpened();
    int GetFigureWindowCount() const { return m_nFigureWindows; }

    // Where figure frames post WM_FIGURE_CLOSED.
    CWindowHandle GetSafeHandle() const override { return m_handleOwner.Handle(); }

    // The open figure document of an image, or null.
    CBezierDoc* FindFigureDocument(int nImage) const;

    CImageBar* GetImageBar() const { return m_wndImageBar; }
    QDockWidget* GetImageBarDock() const { return m_wndImageDock; }
    QToolBar* GetDrawBar() const { return m_wndDrawBar; }
    QToolBar* GetToolBar() const { return m_wndToolBar; }
    QStatusBar* GetStatusBar() const { return m_wndStatusBar; }

    void OnDestroy() override;

protected:
    // The image bar's button commands: the dictionary editing fills these in.
    void OnNewGroup();
    void OnAddImage();
    void OnDeleteItem();
    // The image bar's tree: a label editing ended; a double click.
    void OnTreeEndLabelEdit(QTreeWidgetItem* item, const QString* pszText, LRESULT* pResult);
    void OnTreeDblClk(LRESULT* pResult);
    // Key down in the image bar's tree: the space bar marks or unmarks the selected item.
    void OnTreeKeyDown(int nKey, LRESULT* pResult);

    void OnUpdateViewImageBar(CCmdUI* pCmdUI);
    void OnViewImageBar();
    void OnViewDrawBar();
    void OnUpdateViewDrawBar(CCmdUI* pCmdUI);
    void OnHelpFinder();
    LRESULT OnFigureClosed(WPARAM wParam, LPARAM lParam);

private:
    bool CreateToolBar();
    bool CreateStatusBar();
    bool CreateImageBar();
    bool CreateDrawBar();
    QToolBar* MakeToolBar(unsigned resourceId, const QString& objectName);
    // The first registered document type named "Figura", or null.
    CDocTemplate* GetFigureTemplate() const;

    CImageBar* m_wndImageBar = nullptr;
    QToolBar* m_wndDrawBar = nullptr;
    int m_nFigureWindows = 0;
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;

    QDockWidget* m_wndImageDock = nullptr;
    CWindowHandleOwner m_handleOwner;
};
