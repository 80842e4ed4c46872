#pragma once
// The curve records of the dictionary's figures (table Curvas): one row per record, the
// three points (X1, Y1), (X2, Y2), (X3, Y3) of curve nro_curva of image nro_imagen.
#include "platform/CRecordset.h"

class CBezierSet : public CRecordset {
public:
    CBezierSet() = default;

    qint32 m_nro_imagen = 0;
    qint16 m_nro_curva = 0;
    qint32 m_X1 = 0;
    qint32 m_X2 = 0;
    qint32 m_X3 = 0;
    qint32 m_Y1 = 0;
    qint32 m_Y2 = 0;
    qint32 m_Y3 = 0;

protected:
    QString GetDefaultDBName() const override;
    QString GetDefaultSQL() const override;
    void DoFieldExchange(CFieldExchange* pFX) override;
};
