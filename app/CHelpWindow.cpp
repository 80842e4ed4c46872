#include "app/CHelpWindow.h"

#include "platform/core/MessageBox.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QPointer<CHelpWindow> g_window;
}

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CHelpWindow"));
    setWindowTitle(QStringLiteral("Ayuda de ZOLV"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);
    // On a small or scaled screen the guide still opens whole, with room for its frame.
    QSize size(640, 560);
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(size);
}

CHelpWindow* CHelpWindow::Instance() { return g_window; }

bool CHelpWindow::Load(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false;
    m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    return !m_browser->toPlainText().isEmpty();
}

CHelpWindow* CHelpWindow::ShowGuide(const QString& path, QWidget* owner)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        AfxMessageBox(QStringLiteral("No se encuentra la guía de ayuda %1.").arg(path), MB_OK | MB_ICONEXCLAMATION, owner);
        return nullptr;
    }
    // The guide is there: "not found" would send the user looking for a file they can see.
    if (!info.isReadable()) {
        AfxMessageBox(QStringLiteral("No se puede leer la guía de ayuda %1: no hay permiso para leerla.").arg(path),
                      MB_OK | MB_ICONEXCLAMATION, owner);
        return nullptr;
    }
    if (!g_window)
        g_window = new CHelpWindow(owner);
    if (!g_window->Load(path)) {
        AfxMessageBox(QStringLiteral("No se puede leer la guía de ayuda %1.").arg(path), MB_OK | MB_ICONEXCLAMATION, owner);
        g_window->close();
        return nullptr;
    }
    // A guide the user minimized comes back as it was before, maximized or not.
    g_window->setWindowState(g_window->windowState() & ~Qt::WindowMinimized);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}
