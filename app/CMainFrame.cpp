/*
 * Builds the main window's menus and bars, and ties the images in the tree to the figure windows
 * that show their curves. Commands reach the handlers through ids registered in the constructor,
 * tree events through signals connected while the image bar is built. An image's number, kept in
 * its tree item, is matched against m_nImage to find its open document. m_nFigureWindows goes up
 * on opening and down on the close message, and drives the drawing bar. Create must succeed before
 * the handlers run, as they use the bars unchecked.
 */
#include "app/CMainFrame.h"

#include "app/CHelpWindow.h"
#include "app/CZOLVApp.h"
#include "dictionary/CImageBar.h"
#include "figure/CBezierDoc.h"
#include "platform/CDocTemplate.h"
#include "platform/CMDIChildWnd.h"
#include "platform/CView.h"
#include "platform/CWindowPlacement.h"
#include "platform/CWinApp.h"
#include "platform/core/MessageBox.h"
#include "resources/MenuTable.h"
#include "resources/Pictures.h"
#include "resources/StringTable.h"
#include "resources/resource.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

namespace {
const QString kWindowSection = QStringLiteral("Window size");
}

CMainFrame::CMainFrame()
    : m_handleOwner([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
          // Messages sent to the handle from GetSafeHandle arrive here; those other than
          // WM_FIGURE_CLOSED answer 0 and change nothing.
          if (message == WM_FIGURE_CLOSED)
              return OnFigureClosed(wParam, lParam);
          return 0;
      })
{
    setObjectName(QStringLiteral("CMainFrame"));
    OnCommand(ID_NEW_GROUP, [this] { OnNewGroup(); });
    OnCommand(ID_ADD_IMAGE, [this] { OnAddImage(); });
    OnCommand(ID_DELETE_ITEM, [this] { OnDeleteItem(); });
    OnUpdateCommand(ID_VIEW_IMAGEBAR, [this](CCmdUI* ui) { OnUpdateViewImageBar(ui); });
    OnCommand(ID_VIEW_IMAGEBAR, [this] { OnViewImageBar(); });
    OnCommand(ID_VIEW_DRAWBAR, [this] { OnViewDrawBar(); });
    OnUpdateCommand(ID_VIEW_DRAWBAR, [this](CCmdUI* ui) { OnUpdateViewDrawBar(ui); });
    OnCommand(ID_HELP_FINDER, [this] { OnHelpFinder(); });
    OnCommand(ID_DEFAULT_HELP, [this] { OnHelpFinder(); });
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::Create()
{
    setWindowTitle(AfxLoadString(IDR_MAINFRAME));
    setWindowIcon(AfxLoadIcon(IDI_MAINFRAME));
    SetDefaultMenuResource(IDR_MAINFRAME);
    for (unsigned id : {IDR_MAINFRAME, IDR_ZOLVTYPE, IDR_BEZIERTYPE}) {
        const QList<MenuPopupDef> menu = AfxLoadMenu(id);
        if (menu.isEmpty())
            return false;
        LoadMenu(id, menu);
    }
    LoadAccelTable(AfxLoadAccelTable(IDR_MAINFRAME));
    // Prompts of the menu items come from the string table as the toolbar's do.
    for (QAction* action : GetAllCommandActions()) {
        const unsigned id = action->data().toUInt();
        action->setStatusTip(AfxLoadPrompt(id));
    }
    // The order matters: the main toolbar and the drawing bar register under the same identifier,
    // and the first one registered answers it. The chain stops at the first bar that fails.
    if (!CreateToolBar() || !CreateStatusBar() || !CreateImageBar() || !CreateDrawBar())
        return false;
    // The keyboard starts in the tree, where Space marks: the first focusable widget would be
    // the new-group button, which Space presses.
    GetImageBar()->GetTree()->setFocus();
    OnUpdateFrameMenu();
    UpdateCommandUI();
    return true;
}

// Makes a toolbar from a resource without placing it: the caller adds it to an area and registers
// it. Answers null when the resource has no buttons.
QToolBar* CMainFrame::MakeToolBar(unsigned resourceId, const QString& objectName)
{
    const QList<ToolBarButtonDef> buttons = AfxLoadToolBar(resourceId);
    if (buttons.isEmpty())
        return nullptr;
    auto* bar = new QToolBar(this);
    bar->setObjectName(objectName);
    bar->setIconSize(QSize(16, 15));
    for (const ToolBarButtonDef& b : buttons) {
        if (b.id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = AddCommandAction(b.id, QString(), AfxLoadPrompt(b.id), AfxLoadToolTip(b.id));
        action->setIcon(AfxLoadToolBarIcon(b.id));
        bar->addAction(action);
    }
    TrackStatusTips(bar);
    return bar;
}

bool CMainFrame::CreateToolBar()
{
    m_wndToolBar = MakeToolBar(IDR_MAINFRAME, QStringLiteral("toolBar128"));
    if (!m_wndToolBar)
        return false;
    m_wndToolBar->setWindowTitle(QStringLiteral("Barra de herramientas"));
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    RegisterControlBar(ID_VIEW_TOOLBAR, m_wndToolBar);
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = statusBar();
    m_wndStatusBar->setObjectName(QStringLiteral("statusBar"));
    SetIdleMessage(AfxLoadString(IDS_IDLEMESSAGE));
    for (unsigned id : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL})
        AddIndicatorPane(id, AfxLoadString(id));
    RegisterControlBar(ID_VIEW_STATUS_BAR, m_wndStatusBar);
    return true;
}

bool CMainFrame::CreateImageBar()
{
    m_wndImageDock = new QDockWidget(QStringLiteral("Barra de imágenes"), this);
    m_wndImageDock->setObjectName(QStringLiteral("imageBarDock"));
    m_wndImageDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_wndImageBar = new CImageBar(m_wndImageDock);
    m_wndImageDock->setWidget(m_wndImageBar);
    addDockWidget(Qt::LeftDockWidgetArea, m_wndImageDock);
    // The bar's buttons give only a command id; routing it is what leads to OnNewGroup, OnAddImage
    // and OnDeleteItem.
    connect(m_wndImageBar, &CImageBar::commandTriggered, this, [this](unsigned id) { RouteCommand(id); });
    connect(m_wndImageBar, &CImageBar::treeKeyDown, this, &CMainFrame::OnTreeKeyDown);
    connect(m_wndImageBar, &CImageBar::treeEndLabelEdit, this, &CMainFrame::OnTreeEndLabelEdit);
    // The tree opens or closes a group on a double click by itself.
    connect(m_wndImageBar->GetTree(), &QTreeWidget::itemDoubleClicked, this, [this] {
        LRESULT result = 0;
        OnTreeDblClk(&result);
    });
    RegisterControlBar(IDD_IMAGEBAR, m_wndImageDock);
    // Filled last, with the signals already connected; a failed fill makes Create fail.
    return m_wndImageBar->FillTree();
}

bool CMainFrame::CreateDrawBar()
{
    m_wndDrawBar = MakeToolBar(IDR_DRAWBAR, QStringLiteral("drawBar132"));
    if (!m_wndDrawBar)
        return false;
    m_wndDrawBar->setWindowTitle(QStringLiteral("Barra de dibujo"));
    m_wndDrawBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_wndDrawBar->setOrientation(Qt::Vertical);
    addToolBar(Qt::RightToolBarArea, m_wndDrawBar);
    // Floating near the screen's (650, 100), hidden until a figure window opens.
    // It never takes the keyboard: it appears while the user may be typing a new image's name.
    m_wndDrawBar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_wndDrawBar->setAttribute(Qt::WA_ShowWithoutActivating);
    // Moved after the flags made the bar a top-level window, so the position counts in screen
    // coordinates and not in the frame's.
    m_wndDrawBar->move(650, 100);
    m_wndDrawBar->adjustSize();
    m_wndDrawBar->hide();
    // The same bar identifier as the main toolbar, which answers it (registered first).
    RegisterControlBar(ID_VIEW_TOOLBAR, m_wndDrawBar);
    return true;
}

int CMainFrame::RestoreWindowPlacement(int)
{
    return CWindowPlacement::Restore(this, kWindowSection);
}

void CMainFrame::OnDestroy()
{
    // The placement is saved first, while the frame is still whole.
    CWindowPlacement::Save(this, kWindowSection);
    m_handleOwner.Close();
    CMDIFrameWnd::OnDestroy();
}

// To be called once for each figure window opened, not when an open one is only activated: each
// count needs one WM_FIGURE_CLOSED to match it, or the drawing bar hides too early or stays on.
void CMainFrame::OnFigureWindowOpened()
{
    ++m_nFigureWindows;
    ShowControlBar(m_wndDrawBar, true);
}

LRESULT CMainFrame::OnFigureClosed(WPARAM, LPARAM)
{
    // With two figure windows, the first close takes the count from 2 to 1 and the bar stays; the
    // second takes it to 0 and hides it.
    if (--m_nFigureWindows == 0)
        ShowControlBar(m_wndDrawBar, false);
    return 0;
}

void CMainFrame::OnNewGroup() { m_wndImageBar->NewGroup(); }

// Adds the image to the tree first and then opens its figure window. Without a figure template the
// message is shown and the new item stays in the tree.
void CMainFrame::OnAddImage()
{
    QTreeWidgetItem* item = m_wndImageBar->AddImage();
    if (!item)
        return;
    CDocTemplate* figures = GetFigureTemplate();
    if (!figures) {
        AfxMessageBox(QStringLiteral("Error en el template"), MB_OK);
        return;
    }
    // The path is empty, so the number given to LoadCurves is what says which figure to show. If
    // no document comes back, the label is still edited.
    if (auto* doc = qobject_cast<CBezierDoc*>(figures->OpenDocumentFile(QString()))) {
        doc->LoadCurves(CImageBar::GetItemData(item));
        OnFigureWindowOpened();
    }
    // Named now, the new image's label ends up as its figure window's title.
    m_wndImageBar->EditLabel(item);
}

void CMainFrame::OnDeleteItem()
{
    QTreeWidgetItem* item = m_wndImageBar->GetSelectedItem();
    // Looked up before the deletion, while the item can still give the image's number. QPointer
    // turns null if the document is destroyed meanwhile, and the window closes only when the
    // deletion went through.
    QPointer<CBezierDoc> doc;
    if (item && item->parent())
        doc = FindFigureDocument(CImageBar::GetItemData(item));
    if (m_wndImageBar->DeleteSelected() && doc)
        doc->OnCloseDocument();
}

void CMainFrame::OnTreeEndLabelEdit(QTreeWidgetItem* item, const QString* pszText, LRESULT* pResult)
{
    // EndLabelEdit settles the name and sets the result, where 0 means refused. Renaming a group
    // touches no title, as a top-level item has no figure.
    QTreeWidgetItem* edited = m_wndImageBar->EndLabelEdit(item, pszText, pResult);
    // A refused name leaves the window's title as it was.
    if (!edited || !edited->parent() || *pResult == 0)
        return;
    if (CBezierDoc* doc = FindFigureDocument(CImageBar::GetItemData(edited)))
        doc->SetTitle(edited->text(0));
}

void CMainFrame::OnTreeDblClk(LRESULT* pResult)
{
    QTreeWidgetItem* item = m_wndImageBar->GetSelectedItem();
    *pResult = 0;
    if (!item || !item->parent())
        return;
    const int nImage = CImageBar::GetItemData(item);
    // An image already open has its window brought forward instead of getting a second one, and
    // the window count is left alone.
    if (CBezierDoc* doc = FindFigureDocument(nImage)) {
        if (CView* view = doc->GetFirstView())
            if (CMDIChildWnd* frame = view->GetParentFrame())
                frame->MDIActivate();
        return;
    }
    CDocTemplate* figures = GetFigureTemplate();
    if (!figures)
        return;
    const QString name = item->text(0);
    // The name stands for the path: no file is read.
    auto* doc = qobject_cast<CBezierDoc*>(figures->OpenDocumentFile(name));
    if (!doc)
        return;
    // A path keeps only what follows its last '/': the title is the whole name.
    doc->SetTitle(name);
    doc->LoadCurves(nImage);
    OnFigureWindowOpened();
}

// Null when there is no application object or no type of that name. The name is read from the
// template's string, so it must stay "Figura" there for images to open.
CDocTemplate* CMainFrame::GetFigureTemplate() const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    for (CDocTemplate* t : app->GetDocTemplates())
        if (t->GetDocString(CDocTemplate::docName) == QStringLiteral("Figura"))
            return t;
    return nullptr;
}

// Searches the documents of every template named "Figura", not just the first, and answers the
// first document whose m_nImage matches. The cast skips documents of another class.
CBezierDoc* CMainFrame::FindFigureDocument(int nImage) const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    for (CDocTemplate* t : app->GetDocTemplates()) {
        if (t->GetDocString(CDocTemplate::docName) != QStringLiteral("Figura"))
            continue;
        for (CDocument* d : t->GetDocuments())
            if (auto* doc = qobject_cast<CBezierDoc*>(d); doc && doc->m_nImage == nImage)
                return doc;
    }
    return nullptr;
}

void CMainFrame::OnTreeKeyDown(int nKey, LRESULT* pResult)
{
    if (nKey == Qt::Key_Space && m_wndImageBar->GetSelectedItem())
        m_wndImageBar->ToggleMark(m_wndImageBar->GetSelectedItem());
    // No typed character takes part in the tree's search by name.
    *pResult = 1;
}

void CMainFrame::OnUpdateViewImageBar(CCmdUI* pCmdUI)
{
    // Read from the bar itself and not from a kept flag, so the check mark stays right when the
    // user closes the dock by its own button.
    pCmdUI->SetCheck(IsBarVisible(m_wndImageDock) ? 1 : 0);
}

void CMainFrame::OnViewImageBar()
{
    ShowControlBar(m_wndImageDock, !IsBarVisible(m_wndImageDock));
}

void CMainFrame::OnViewDrawBar()
{
    // Leaves the window count alone; the next figure window opened shows the bar again.
    ShowControlBar(m_wndDrawBar, !IsBarVisible(m_wndDrawBar));
}

void CMainFrame::OnUpdateViewDrawBar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(IsBarVisible(m_wndDrawBar) ? 1 : 0);
}

void CMainFrame::OnHelpFinder()
{
    CZOLVApp* app = AfxGetZolvApp();
    // Without an application object the path is empty, and ShowGuide then reports the guide as not
    // found.
    CHelpWindow::ShowGuide(app ? app->GetHelpPath() : QString(), this);
}
