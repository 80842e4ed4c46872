/*
 * Binds the eight columns of a [Curvas] row to the record's members, in the database at the
 * dictionary path; each column is paired with its member by name.
 */
#include "dictionary/CBezierSet.h"

#include "platform/core/AppPaths.h"

QString CBezierSet::GetDefaultDBName() const { return AfxGetDictionaryPath(); }

QString CBezierSet::GetDefaultSQL() const { return QStringLiteral("[Curvas]"); }

void CBezierSet::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "[nro_imagen]", m_nro_imagen);
    DFX_Short(pFX, "[nro_curva]", m_nro_curva);
    DFX_Long(pFX, "[X1]", m_X1);
    DFX_Long(pFX, "[X2]", m_X2);
    DFX_Long(pFX, "[X3]", m_X3);
    DFX_Long(pFX, "[Y1]", m_Y1);
    DFX_Long(pFX, "[Y2]", m_Y2);
    DFX_Long(pFX, "[Y3]", m_Y3);
}
