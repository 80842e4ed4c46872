/*
 * Keeps the dictionary path behind a mutex, so threads can read and replace it concurrently.
 */
#include "platform/core/AppPaths.h"

#include <QMutex>

namespace {
QMutex g_mutex;
QString g_dictionaryPath;
} // namespace

QString AfxGetDictionaryPath()
{
    QMutexLocker lock(&g_mutex);
    return g_dictionaryPath;
}

void AfxSetDictionaryPath(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    g_dictionaryPath = path;
}
