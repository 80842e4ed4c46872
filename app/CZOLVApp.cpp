#include "app/CZOLVApp.h"

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "figure/CBezierDoc.h"
#include "figure/CBezierFrame.h"
#include "figure/CBezierView.h"
#include "platform/CDocTemplate.h"
#include "platform/CWindowPlacement.h"
#include "platform/Settings.h"
#include "platform/core/AppPaths.h"
#include "platform/core/MessageBox.h"
#include "resources/Pictures.h"
#include "resources/StringTable.h"
#include "resources/resource.h"
#include "workspace/CChildFrame.h"
#include "workspace/CZOLVDoc.h"
#include "workspace/CZOLVView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace {
// Where the file name begins: after the last separator of either kind.
qsizetype FileNameStart(const QString& path)
{
    return qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

QString ReplaceExtension(const QString& path, const QString& ext)
{
    const qsizetype nameStart = FileNameStart(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name (a hidden file) is no extension.
    if (dot > nameStart)
        return path.left(dot + 1) + ext;
    return path + QLatin1Char('.') + ext;
}

QWidget* CreateSplash()
{
    // Not kept above other windows: a message of start-up (a dictionary that cannot be opened)
    // comes while it shows, centred as it is, and would be hidden under it.
    auto* splash = new QLabel(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash->setObjectName(QStringLiteral("splash145"));
    splash->setFrameShape(QFrame::Box);
    splash->setLineWidth(1);
    // Drawn for the density of the screen it shows on, so a scaled screen shows it sharp.
    const QPixmap picture = AfxLoadBitmap(IDB_SPLASH, splash->devicePixelRatioF());
    splash->setPixmap(picture);
    splash->setFixedSize(picture.deviceIndependentSize().toSize() + QSize(2, 2));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        splash->move(screen->availableGeometry().center() - splash->rect().center());
    splash->show();
    // Painted now: the rest of start-up keeps the event loop away for a while.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return splash;
}
} // namespace

CZOLVApp* AfxGetZolvApp() { return qobject_cast<CZOLVApp*>(AfxGetApp()); }

CZOLVApp::CZOLVApp(const QString& programPath)
    : m_strProgramPath(programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath)
{
    // No name of its own: the title is string 57344.
    AfxSetAppTitle(AfxLoadString(IDS_APP_TITLE));
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_IMG_VIEW, [this] { OnOpenDictionaryList(); });
}

CZOLVApp::~CZOLVApp()
{
    delete m_pSplash;
}

QString CZOLVApp::DictionaryPathFor(const QString& programPath)
{
    return ReplaceExtension(programPath, QStringLiteral("mdb"));
}

QString CZOLVApp::GetHelpPath() const
{
    return ReplaceExtension(m_strProgramPath, QStringLiteral("html"));
}

CMainFrame* CZOLVApp::GetMainFrame() const
{
    return qobject_cast<CMainFrame*>(GetMainWnd());
}

CMainFrame* CZOLVApp::CreateMainFrame()
{
    auto* frame = new CMainFrame;
    if (!frame->Create()) {
        delete frame;
        return nullptr;
    }
    return frame;
}

bool CZOLVApp::InitInstance()
{
    // Settings under "ZOLV" / "ZOLV"; there is no recent-file list to load.
    AfxSetRegistryKey(QStringLiteral("ZOLV"));

    // Fixed before the main frame exists: the image bar opens the dictionary while it is built.
    m_pszDictionaryPath = DictionaryPathFor(m_strProgramPath);
    AfxSetDictionaryPath(m_pszDictionaryPath);

    m_pSplash = CreateSplash();

    AddDocTemplate(CDocTemplate::Make<CZOLVDoc, CChildFrame, CZOLVView>(IDR_ZOLVTYPE, AfxLoadString(IDR_ZOLVTYPE)));
    AddDocTemplate(
        CDocTemplate::Make<CBezierDoc, CBezierFrame, CBezierView>(IDR_BEZIERTYPE, AfxLoadString(IDR_BEZIERTYPE)));

    CMainFrame* frame = CreateMainFrame();
    if (!frame) {
        delete m_pSplash;
        m_pSplash = nullptr;
        return false;
    }
    SetMainWnd(frame);

    const int nCmdShow = frame->RestoreWindowPlacement(SW_SHOWNORMAL);
    CWindowPlacement::Show(frame, nCmdShow);
    frame->update();

    delete m_pSplash;
    m_pSplash = nullptr;
    // The command line is not looked at: no document opens at start.
    return true;
}

int CZOLVApp::ExitInstance()
{
    return CWinApp::ExitInstance();
}

void CZOLVApp::OnAppAbout()
{
    CAboutDlg dialog(GetMainWnd());
    dialog.DoModal();
}

void CZOLVApp::OnOpenDictionaryList()
{
    for (CDocTemplate* t : GetDocTemplates()) {
        if (t->GetDocString(CDocTemplate::docName) == QLatin1String("Diccionario")) {
            t->OpenDocumentFile(QString(), true);
            return;
        }
    }
    AfxMessageBox(QStringLiteral("Error en el template"), MB_OK);
}
