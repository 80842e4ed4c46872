#pragma once
// The stored curve rows of one image, in nro_curva order: nro_curva, X1, Y1, X2, Y2, X3, Y3.
#include "support/TempDictionary.h"

inline const QString kStoredCurvesSql = QStringLiteral(
    "SELECT nro_curva, X1, Y1, X2, Y2, X3, Y3 FROM Curvas WHERE nro_imagen = ? ORDER BY nro_curva");

inline QList<QVariantList> StoredRows(TempDictionary& dict, int image) { return dict.Rows(kStoredCurvesSql, {image}); }

// The same from a dictionary file anywhere, such as one moved away from the test's path.
inline QList<QVariantList> StoredRowsAt(const QString& path, int image)
{
    return TempDictionary::RowsAt(path, kStoredCurvesSql, {image});
}
