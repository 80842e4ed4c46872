/*
 * Builds the menus, shortcuts and toolbars as plain lists of command ids, in display order for
 * menus and bars. The resource id given to a loader picks the table, and IDR_MAINFRAME names one
 * of each kind. An id without a table gives an empty list. Each call builds its lists afresh, so a
 * caller may change what it gets without touching the next result.
 */
#include "resources/MenuTable.h"

#include "resources/resource.h"

namespace {
// Id 0 marks a separator, so no real command may have that id.
MenuItemDef Sep() { return MenuItemDef{0, QString()}; }
// The literals hold accented letters and are read as UTF-8, so their bytes must stay in that
// encoding. The shortcut after the tab is just text here: the keys are listed in
// AfxLoadAccelTable, and changing one means changing both places.
MenuItemDef Item(unsigned id, const char* text) { return MenuItemDef{id, QString::fromUtf8(text)}; }

// Shared by the two document menus, IDR_ZOLVTYPE and IDR_BEZIERTYPE, so a change here shows in
// both. The mnemonic of Cortar is its "t" because Copiar has the "C".
MenuPopupDef EditPopup()
{
    return {QStringLiteral("&Editar"),
            {Item(ID_EDIT_UNDO, "&Deshacer\tCtrl+Z"), Sep(), Item(ID_EDIT_CUT, "Cor&tar\tCtrl+X"),
             Item(ID_EDIT_COPY, "&Copiar\tCtrl+C"), Item(ID_EDIT_PASTE, "&Pegar\tCtrl+V")}};
}

// Shared by the same two menus. The title's mnemonic is "t", which leaves "V" to Ver beside it on
// the bar.
MenuPopupDef WindowPopup()
{
    return {QStringLiteral("Ven&tana"),
            {Item(ID_WINDOW_NEW, "&Nueva ventana"), Item(ID_WINDOW_CASCADE, "&Cascada"),
             Item(ID_WINDOW_TILE_HORZ, "&Mosaico"), Item(ID_WINDOW_ARRANGE, "&Organizar iconos")}};
}

// Ends all three menu bars. The "u" is the mnemonic because Archivo already has the "A".
MenuPopupDef HelpPopup()
{
    return {QStringLiteral("Ay&uda"), {Item(ID_HELP_FINDER, "Temas de &ayuda"), Sep(), Item(ID_APP_ABOUT, "&Acerca de ZOLV...")}};
}
} // namespace

QList<MenuPopupDef> AfxLoadMenu(unsigned id)
{
    switch (id) {
    // This bar has no Editar or Ventana popup, and saving stands under Imágenes instead of
    // Archivo.
    case IDR_MAINFRAME:
        return {
            {QStringLiteral("&Archivo"),
             {Item(ID_FILE_OPEN, "&Abrir...\tCtrl+A"), Sep(), Item(ID_FILE_PRINT_SETUP, "Con&figurar impresora..."), Sep(),
              Item(ID_APP_EXIT, "&Salir")}},
            {QStringLiteral("&Ver"),
             {Item(ID_VIEW_TOOLBAR, "Barra de &herramientas"), Item(ID_VIEW_STATUS_BAR, "Barra de &estado"),
              Item(ID_VIEW_IMAGEBAR, "Barra de imágenes")}},
            {QStringLiteral("&Imágenes"),
             {Item(ID_NEW_GROUP, "Nuevo grupo"), Item(ID_ADD_IMAGE, "Agregar imagen"), Item(ID_FILE_SAVE, "&Guardar\tCtrl+G"),
              Sep(), Item(ID_DELETE_ITEM, "Eliminar"), Item(ID_SELECT_IMAGES, "&Seleccionar imágenes")}},
            {QStringLiteral("&Reconocimiento"), {Item(ID_SEARCH, "&Buscar..."), Item(ID_OPTIONS, "&Opciones...")}},
            HelpPopup(),
        };
    // The one menu with ID_FILE_NEW, ID_FILE_SAVE_AS and ID_RESTORE_IMAGE; here saving is under
    // Archivo.
    case IDR_ZOLVTYPE:
        return {
            {QStringLiteral("&Archivo"),
             {Item(ID_FILE_NEW, "&Nuevo\tCtrl+N"), Item(ID_FILE_OPEN, "&Abrir...\tCtrl+A"), Item(ID_FILE_CLOSE, "&Cerrar"),
              Item(ID_FILE_SAVE, "&Guardar\tCtrl+G"), Item(ID_FILE_SAVE_AS, "Guardar c&omo..."), Sep(),
              Item(ID_FILE_PRINT, "&Imprimir...\tCtrl+I"), Item(ID_FILE_PRINT_PREVIEW, "&Presentación preliminar"),
              Item(ID_FILE_PRINT_SETUP, "Con&figurar impresora..."), Sep(), Item(ID_APP_EXIT, "&Salir")}},
            EditPopup(),
            {QStringLiteral("&Ver"),
             {Item(ID_VIEW_TOOLBAR, "Barra de &herramientas"), Item(ID_VIEW_STATUS_BAR, "Barra de &estado")}},
            {QStringLiteral("&Reconocimiento"),
             {Item(ID_SEARCH, "&Buscar..."), Item(ID_OPTIONS, "&Opciones..."), Sep(),
              Item(ID_RESTORE_IMAGE, "&Restaurar Imagen")}},
            WindowPopup(),
            HelpPopup(),
        };
    // Saving is under Imágenes again, as in the main frame's menu, and there is no Reconocimiento
    // popup.
    case IDR_BEZIERTYPE:
        return {
            {QStringLiteral("&Archivo"),
             {Item(ID_FILE_OPEN, "&Abrir...\tCtrl+A"), Item(ID_FILE_CLOSE, "&Cerrar"), Sep(),
              Item(ID_FILE_PRINT, "&Imprimir...\tCtrl+I"), Item(ID_FILE_PRINT_PREVIEW, "&Presentación preliminar"),
              Item(ID_FILE_PRINT_SETUP, "Con&figurar impresora..."), Sep(), Item(ID_APP_EXIT, "&Salir")}},
            EditPopup(),
            {QStringLiteral("&Ver"),
             {Item(ID_VIEW_TOOLBAR, "Barra de &herramientas"), Item(ID_VIEW_STATUS_BAR, "Barra de &estado"),
              Item(ID_VIEW_DRAWBAR, "Barra de &dibujo"), Item(ID_VIEW_IMAGEBAR, "Barra de &imágenes")}},
            {QStringLiteral("&Imágenes"),
             {Item(ID_NEW_GROUP, "&Nuevo grupo"), Item(ID_ADD_IMAGE, "&Agregar imagen"), Item(ID_FILE_SAVE, "&Guardar\tCtrl+G"),
              Sep(), Item(ID_DELETE_ITEM, "&Eliminar"), Item(ID_IMG_VIEW, "Img view")}},
            WindowPopup(),
            HelpPopup(),
        };
    default:
        return {};
    }
}

QList<AccelDef> AfxLoadAccelTable(unsigned id)
{
    // The document types have no table of their own, though their menus show shortcut hints too.
    if (id != IDR_MAINFRAME)
        return {};
    // Four editing commands have two keys each: copying, for one, is on Ctrl+C and Ctrl+Insert. A
    // command may repeat, but a key may not, since Qt treats a shortcut bound twice as ambiguous.
    // The two F6 entries are for commands that none of the menus above offer.
    return {
        {QKeySequence(Qt::CTRL | Qt::Key_A), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_G), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ID_EDIT_CUT},
        {QKeySequence(Qt::Key_F1), ID_HELP_FINDER},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
    };
}

QList<ToolBarButtonDef> AfxLoadToolBar(unsigned id)
{
    switch (id) {
    case IDR_MAINFRAME:
        // Each 0 separates two groups, so these 17 entries make 11 buttons in 7 groups.
        // ID_SHOW_PROGRESS and ID_RECOGNIZE are in none of the menus above, which leaves this bar
        // as their only entry in these tables.
        return {{ID_FILE_OPEN}, {ID_FILE_SAVE}, {0}, {ID_FILE_PRINT}, {0}, {ID_EDIT_CUT}, {ID_EDIT_COPY}, {ID_EDIT_PASTE},
                {0}, {ID_VIEW_IMAGEBAR}, {ID_SHOW_PROGRESS}, {0}, {ID_RECOGNIZE}, {0}, {ID_RESTORE_IMAGE}, {0}, {ID_OPTIONS}};
    // One separator sets the move tool apart from the three that edit, insert and delete.
    case IDR_DRAWBAR:
        return {{ID_TOOL_MOVE}, {0}, {ID_TOOL_EDIT}, {ID_TOOL_INSERT}, {ID_TOOL_DELETE}};
    default:
        return {};
    }
}
