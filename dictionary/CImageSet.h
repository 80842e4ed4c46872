#pragma once
// The images of the dictionary (table Imagen).
#include "platform/CRecordset.h"

class CImageSet : public CRecordset {
public:
    CImageSet() = default;

    qint32 m_nro_imagen = 0;
    QString m_nombre;
    QString m_icono; // bound, never read or set by the program
    qint32 m_nro_grupo = 0;

protected:
    QString GetDefaultDBName() const override;
    QString GetDefaultSQL() const override;
    void DoFieldExchange(CFieldExchange* pFX) override;
};
