#pragma once
// The groups of the dictionary (table Grupo).
#include "platform/CRecordset.h"

class CGroupSet : public CRecordset {
public:
    CGroupSet() = default;

    qint32 m_nro_grupo = 0;
    QString m_nombre;

protected:
    QString GetDefaultDBName() const override;
    QString GetDefaultSQL() const override;
    void DoFieldExchange(CFieldExchange* pFX) override;
};
