#include "workspace/CZOLVDoc.h"

#include "detect/DetectorPrototypes.h"
#include "platform/CMDIFrameWnd.h"
#include "platform/CWinApp.h"
#include "platform/core/MessageBox.h"
#include "resource.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Why a save cannot even start, when file permissions are the cause; empty otherwise.
QString WhyNotWritable(const QString& path)
{
    const QFileInfo file(path);
    if (file.exists() && !file.isWritable())
        return QStringLiteral("el archivo es de solo lectura");
    const QFileInfo folder(file.absolutePath());
    if (folder.isDir() && !folder.isWritable())
        return QStringLiteral("no hay permiso para crear archivos en la carpeta %1")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    return QString();
}
} // namespace

CZOLVDoc::CZOLVDoc()
{
    OnCommand(ID_RESTORE_IMAGE, [this] { OnRestoreImage(); });
    OnUpdateCommand(ID_RESTORE_IMAGE, [this](CCmdUI* ui) { OnUpdateRestoreImage(ui); });
    OnCommand(ID_OPTIONS, [this] { OnOptions(); });
}

CZOLVDoc::~CZOLVDoc() = default;

bool CZOLVDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

bool CZOLVDoc::OnOpenDocument(const QString& path)
{
    // The framework's opening reports a file that cannot be opened; the picture is read
    // afterwards, by path, and reports its own errors.
    if (!CDocument::OnOpenDocument(path))
        return false;
    return m_dib.LoadFromPath(path, QIODevice::ReadOnly);
}

// The framework's save would store nothing and leave the user's file empty. The picture goes
// into a temporary file that replaces the target only when written whole.
bool CZOLVDoc::OnSaveDocument(const QString& path)
{
    if (m_dib.IsEmpty()) {
        AfxMessageBox(QStringLiteral("No hay ninguna imagen que guardar."));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString why = WhyNotWritable(path);
        AfxMessageBox(why.isEmpty() ? QStringLiteral("Error de escritura")
                                    : QStringLiteral("Error de escritura en %1: %2.").arg(path, why));
        return false;
    }
    if (!m_dib.WriteBmp(file)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        AfxMessageBox(QStringLiteral("Error de escritura"));
        return false;
    }
    m_dib.WrittenAsHeld();
    SetModifiedFlag(false);
    return true;
}

void CZOLVDoc::Serialize(QIODevice&, bool) {}

void CZOLVDoc::OnRestoreImage()
{
    if (GetPathName().isEmpty())
        return;
    OnOpenDocument(GetPathName());
    UpdateAllViews(nullptr, 1);
}

void CZOLVDoc::OnUpdateRestoreImage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!GetPathName().isEmpty());
}

void CZOLVDoc::OnOptions()
{
    EditDetectorOptions(AfxGetMainWnd());
}
