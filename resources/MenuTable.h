#pragma once
// Menus 128 (no document), 129 (picture document) and 131 (figure document), and accelerator
// table 128, which serves every window.

#include "platform/ResourceTypes.h"

QList<MenuPopupDef> AfxLoadMenu(unsigned id);
QList<AccelDef> AfxLoadAccelTable(unsigned id);
// Toolbars 128 (main) and 132 (drawing); 0 marks a separator.
QList<ToolBarButtonDef> AfxLoadToolBar(unsigned id);
