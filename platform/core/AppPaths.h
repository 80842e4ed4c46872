#pragma once
// Program-wide paths fixed at start-up and read by the layers below the application.
#include <QString>

// Full path of the dictionary database; the recordsets' default database name.
QString AfxGetDictionaryPath();
void AfxSetDictionaryPath(const QString& path);
