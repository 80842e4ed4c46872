/*
 * Hands each message to the installed presenter, or prints it and picks the answer itself when
 * there is none. One mutex guards both the title and the presenter.
 */
#include "platform/core/MessageBox.h"

#include <QMutex>
#include <cstdio>

namespace {

QMutex g_mutex;
QString g_appTitle = QStringLiteral("ZOLV");
MessageBoxPresenter g_presenter;

int DefaultAnswer(unsigned type)
{
    // The mask drops the icon bits: 0x24 becomes 0x4, MB_YESNO, and answers IDYES.
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

} // namespace

QString AfxGetAppTitle()
{
    QMutexLocker lock(&g_mutex);
    return g_appTitle;
}

void AfxSetAppTitle(const QString& title)
{
    QMutexLocker lock(&g_mutex);
    g_appTitle = title;
}

int AfxMessageBox(const QString& text, unsigned type, QWidget* owner)
{
    return ZolvMessageBox(owner, text, AfxGetAppTitle(), type);
}

int ZolvMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type)
{
    MessageBoxPresenter presenter;
    {
        // Copied under the lock but called outside it: the mutex is not recursive, so a presenter
        // that asks for the title or shows another message would otherwise deadlock.
        QMutexLocker lock(&g_mutex);
        presenter = g_presenter;
    }
    MessageBoxRequest request{text, caption, type, owner};
    if (presenter)
        return presenter(request);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    return DefaultAnswer(type);
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    QMutexLocker lock(&g_mutex);
    MessageBoxPresenter old = std::move(g_presenter);
    g_presenter = std::move(presenter);
    return old;
}
