#include "platform/CCmdTarget.h"

bool CCmdTarget::ExecuteCommand(unsigned id)
{
    auto it = m_commands.find(id);
    if (it == m_commands.end())
        return false;
    // A copy: the handler may replace or remove itself while it runs.
    Handler handler = it->second;
    handler();
    return true;
}

bool CCmdTarget::UpdateCommand(CCmdUI* pCmdUI)
{
    auto it = m_updates.find(pCmdUI->m_nID);
    if (it == m_updates.end())
        return false;
    UpdateHandler handler = it->second;
    handler(pCmdUI);
    return true;
}
