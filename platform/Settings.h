#pragma once
// The per-user settings store: QSettings with organisation and application "ZOLV", read and
// written by section and key.

#include <QString>

// Fixes the organisation under which the settings live (the application is the title).
void AfxSetRegistryKey(const QString& key);
QString AfxGetRegistryKey();

QString AfxGetProfileString(const QString& section, const QString& key, const QString& def = {});
int AfxGetProfileInt(const QString& section, const QString& key, int def);
bool AfxWriteProfileString(const QString& section, const QString& key, const QString& value);
bool AfxWriteProfileInt(const QString& section, const QString& key, int value);
