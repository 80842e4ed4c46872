#pragma once
// The per-user settings store: QSettings with organisation and application "ZOLV", read and
// written by section and key.

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

// Fixes the organisation under which the settings live (the application is the title).
void AfxSetRegistryKey(const QString& key);
QString AfxGetRegistryKey();

QString AfxGetProfileString(const QString& section, const QString& key, const QString& def = {});
int AfxGetProfileInt(const QString& section, const QString& key, int def);
bool AfxWriteProfileString(const QString& section, const QString& key, const QString& value);
bool AfxWriteProfileInt(const QString& section, const QString& key, int value);
// Several keys of one section in one write of the store (each write above rewrites the file).
bool AfxWriteProfileValues(const QString& section, const QList<std::pair<QString, QVariant>>& values);
