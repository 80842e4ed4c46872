#pragma once
// Shapes of the resource tables (menus, accelerators, toolbars) that resources/ defines and the
// frames load.

#include <QKeySequence>
#include <QList>
#include <QString>

// One menu item; id 0 is a separator. The text carries its "&" mnemonic and, after "\t", the
// shortcut hint that the menu shows.
struct MenuItemDef {
    unsigned id = 0;
    QString text;
};

struct MenuPopupDef {
    QString text;
    QList<MenuItemDef> items;
};

struct AccelDef {
    QKeySequence key;
    unsigned id = 0;
};

// One toolbar button; id 0 is a separator.
struct ToolBarButtonDef {
    unsigned id = 0;
};
