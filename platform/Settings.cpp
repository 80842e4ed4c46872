/*
 * Reads and writes settings through a QSettings opened anew for each call, under the current
 * organisation and title. Changing either one therefore sends later calls to another store. The
 * string and int writers pass a single pair to AfxWriteProfileValues.
 */
#include "platform/Settings.h"

#include "platform/core/MessageBox.h"

#include <QSettings>

namespace {
QString g_registryKey = QStringLiteral("ZOLV");

QString FullKey(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

QSettings Store()
{
    return QSettings(g_registryKey, AfxGetAppTitle().isEmpty() ? QStringLiteral("ZOLV") : AfxGetAppTitle());
}
} // namespace

void AfxSetRegistryKey(const QString& key) { g_registryKey = key; }
QString AfxGetRegistryKey() { return g_registryKey; }

QString AfxGetProfileString(const QString& section, const QString& key, const QString& def)
{
    QSettings s = Store();
    return s.value(FullKey(section, key), def).toString();
}

int AfxGetProfileInt(const QString& section, const QString& key, int def)
{
    QSettings s = Store();
    bool ok = false;
    // With nothing stored, the default itself is converted. With a default of 5, a stored "12"
    // gives 12 and "abc" gives 5.
    const int value = s.value(FullKey(section, key), def).toInt(&ok);
    // A text that is no number reads as the default rather than as 0.
    return ok ? value : def;
}

bool AfxWriteProfileValues(const QString& section, const QList<std::pair<QString, QVariant>>& values)
{
    QSettings s = Store();
    for (const auto& [key, value] : values)
        s.setValue(FullKey(section, key), value);
    // Writes now instead of at some later moment, so that the status below covers this write as
    // well.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool AfxWriteProfileString(const QString& section, const QString& key, const QString& value)
{
    return AfxWriteProfileValues(section, {{key, value}});
}

bool AfxWriteProfileInt(const QString& section, const QString& key, int value)
{
    return AfxWriteProfileValues(section, {{key, value}});
}
