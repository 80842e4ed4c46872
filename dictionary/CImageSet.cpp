/*
 * Ties the recordset to the Imagen table of the dictionary database and pairs four of its columns
 * with the members holding the current row.
 */
#include "dictionary/CImageSet.h"

#include "platform/core/AppPaths.h"

QString CImageSet::GetDefaultDBName() const { return AfxGetDictionaryPath(); }

QString CImageSet::GetDefaultSQL() const { return QStringLiteral("[Imagen]"); }

void CImageSet::DoFieldExchange(CFieldExchange* pFX)
{
    DFX_Long(pFX, "[nro_imagen]", m_nro_imagen);
    DFX_Text(pFX, "[nombre]", m_nombre, 255);
    DFX_Text(pFX, "[icono]", m_icono, 255);
    DFX_Long(pFX, "[nro_grupo]", m_nro_grupo);
}
