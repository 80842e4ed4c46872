/*
 * Binds the number and name of a [Grupo] row to members, passing 255 as the name's length.
 */
#include "dictionary/CGroupSet.h"

#include "platform/core/AppPaths.h"

QString CGroupSet::GetDefaultDBName() const { return AfxGetDictionaryPath(); }

QString CGroupSet::GetDefaultSQL() const { return QStringLiteral("[Grupo]"); }

void CGroupSet::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "[nro_grupo]", m_nro_grupo);
    DFX_Text(pFX, "[nombre]", m_nombre, 255);
}
