#pragma once
// Numbered resource ids of ZOLV: commands, menus, toolbars, accelerators, dialogs, controls,
// strings, bitmaps and icons. One number, one meaning per kind; several kinds share numbers
// (menu 128, toolbar 128 and accelerator table 128), as resources of different kinds may.

// ---- Resources numbered by kind ----
// Main window: menu, icon, accelerator table, toolbar and its bitmap, title string.
constexpr unsigned IDR_MAINFRAME = 128;
// Picture document type: template string, menu and icon.
constexpr unsigned IDR_ZOLVTYPE = 129;
// Dictionary listing type: template string only, never registered.
constexpr unsigned IDR_DICTIONARYTYPE = 130;
// Figure document type: template string and menu (no icon of its own).
constexpr unsigned IDR_BEZIERTYPE = 131;
// Drawing toolbar and its bitmap.
constexpr unsigned IDR_DRAWBAR = 132;

// Dialog templates.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_PROGRESS = 134;
constexpr unsigned IDD_IMAGEBAR = 136;
constexpr unsigned IDD_SPLASH = 145;
constexpr unsigned IDD_DETECTOR = 146;
constexpr unsigned IDD_SHAPEINFO = 148;

// Bitmaps.
constexpr unsigned IDB_SPLASH = 144;       // splash window and about box, 486 x 253
constexpr unsigned IDB_NEWGROUP = 138;     // image bar button "ng"
constexpr unsigned IDB_ADDIMAGE = 139;     // image bar button "+"
constexpr unsigned IDB_DELETEITEM = 140;   // image bar button "--"

// Icons (16 x 16 tree icons of the image bar; 128 and 129 the window icons).
constexpr unsigned IDI_MAINFRAME = 128;
constexpr unsigned IDI_ZOLVTYPE = 129;
constexpr unsigned IDI_IMAGE = 136;
constexpr unsigned IDI_GROUP_MARKED = 137;
constexpr unsigned IDI_GROUP = 138;
constexpr unsigned IDI_IMAGE_MARKED = 139;

// ---- Controls ----
constexpr unsigned IDC_STATIC = 0xFFFF;  // controls with no id of their own
constexpr unsigned IDC_OK = 1;
constexpr unsigned IDC_CANCEL = 2;

// Splash window (dialog 145) and about box (dialog 100).
constexpr unsigned IDC_SPLASH_PICTURE = 1017;

// Detector options dialog (146).
constexpr unsigned IDC_SIGMA = 1000;
constexpr unsigned IDC_HIGH = 1001;
constexpr unsigned IDC_LOW = 1002;
constexpr unsigned IDC_SPIN_SIGMA = 1003;
constexpr unsigned IDC_SPIN_HIGH = 1004;
constexpr unsigned IDC_SPIN_LOW = 1005;
constexpr unsigned IDC_RATIO = 1006;
constexpr unsigned IDC_SPIN_RATIO = 1007;
constexpr unsigned IDC_DETECTOR = 1009;
constexpr unsigned IDC_HYSTERESIS = 1010;
constexpr unsigned IDC_LABEL_SIGMA = 1011;
constexpr unsigned IDC_LABEL_HIGH = 1012;
constexpr unsigned IDC_LABEL_LOW = 1013;
constexpr unsigned IDC_LABEL_RATIO = 1014;
constexpr unsigned IDC_LABEL_SMOOTHING = 1015;
constexpr unsigned IDC_LABEL_WINDOW = 1016;
constexpr unsigned IDC_LABEL_THINNING = 1017;
constexpr unsigned IDC_SMOOTHING = 1025;
constexpr unsigned IDC_SPIN_SMOOTHING = 1026;
constexpr unsigned IDC_WINDOW = 1027;
constexpr unsigned IDC_SPIN_WINDOW = 1028;
constexpr unsigned IDC_THINNING = 1029;
constexpr unsigned IDC_SPIN_THINNING = 1030;

// Progress dialog (134).
constexpr unsigned IDC_REPORT = 1006;
constexpr unsigned IDC_PROGRESS = 1008;
constexpr unsigned IDC_CANCEL_RUN = 1023;
constexpr unsigned IDC_KEEP_OPEN = 1026;

// Image bar (136): its tree; its buttons carry the command numbers below.
constexpr unsigned IDC_TREE = 1013;

// Shape information popup (148).
constexpr unsigned IDC_SHAPE_TEXT = 1001;

// ---- Commands of ZOLV ----
constexpr unsigned ID_ADD_IMAGE = 1010;          // "Agregar imagen", image bar button "+"
constexpr unsigned ID_NEW_GROUP = 32771;         // "Nuevo grupo", image bar button "ng"
constexpr unsigned ID_SELECT_IMAGES = 32772;     // "&Seleccionar imágenes" (no handler)
constexpr unsigned ID_DELETE_ITEM = 32773;       // "Eliminar", image bar button "--"
constexpr unsigned ID_SEARCH = 32774;            // "&Buscar..." (no handler)
constexpr unsigned ID_OPTIONS = 32775;           // "&Opciones..."
constexpr unsigned ID_TOOL_INSERT = 32776;       // drawing tool: insert an anchor
constexpr unsigned ID_TOOL_DELETE = 32777;       // drawing tool: delete an anchor
constexpr unsigned ID_TOOL_EDIT = 32778;         // drawing tool: edit anchors and handles
constexpr unsigned ID_IMG_VIEW = 32783;          // "Img view"
constexpr unsigned ID_VIEW_IMAGEBAR = 32784;     // "Barra de imágenes"
constexpr unsigned ID_TOOL_MOVE = 32785;         // drawing tool: move the figure
constexpr unsigned ID_SHOW_PROGRESS = 32786;     // "Ver Progreso"
constexpr unsigned ID_VIEW_DRAWBAR = 32787;      // "Barra de &dibujo"
constexpr unsigned ID_RECOGNIZE = 32789;         // "Reconocer"
constexpr unsigned ID_RESTORE_IMAGE = 32795;     // "&Restaurar Imagen"

// ---- Standard commands ----
constexpr unsigned ID_FILE_NEW = 57600;
constexpr unsigned ID_FILE_OPEN = 57601;
constexpr unsigned ID_FILE_CLOSE = 57602;
constexpr unsigned ID_FILE_SAVE = 57603;
constexpr unsigned ID_FILE_SAVE_AS = 57604;
constexpr unsigned ID_FILE_PRINT_SETUP = 57606;
constexpr unsigned ID_FILE_PRINT = 57607;
constexpr unsigned ID_FILE_PRINT_DIRECT = 57608;
constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;
constexpr unsigned ID_EDIT_COPY = 57634;
constexpr unsigned ID_EDIT_CUT = 57635;
constexpr unsigned ID_EDIT_PASTE = 57637;
constexpr unsigned ID_EDIT_UNDO = 57643;
constexpr unsigned ID_WINDOW_NEW = 57648;
constexpr unsigned ID_WINDOW_ARRANGE = 57649;
constexpr unsigned ID_WINDOW_CASCADE = 57650;
constexpr unsigned ID_WINDOW_TILE_HORZ = 57651;
constexpr unsigned ID_APP_ABOUT = 57664;
constexpr unsigned ID_APP_EXIT = 57665;
constexpr unsigned ID_HELP_FINDER = 57667;
constexpr unsigned ID_DEFAULT_HELP = 57671;
constexpr unsigned ID_NEXT_PANE = 57680;
constexpr unsigned ID_PREV_PANE = 57681;
constexpr unsigned ID_VIEW_TOOLBAR = 59392;      // also the bar id of both toolbars
constexpr unsigned ID_VIEW_STATUS_BAR = 59393;   // also the bar id of the status bar

// ---- Strings ----
constexpr unsigned IDS_APP_TITLE = 57344;        // "ZOLV"
constexpr unsigned IDS_IDLEMESSAGE = 57345;      // "Preparado"
constexpr unsigned ID_INDICATOR_CAPS = 59137;    // "MAY"
constexpr unsigned ID_INDICATOR_NUM = 59138;     // "NUM"
constexpr unsigned ID_INDICATOR_SCRL = 59139;    // "DESP"
// Template strings share the numbers of their types: IDR_ZOLVTYPE (129),
// IDR_DICTIONARYTYPE (130), IDR_BEZIERTYPE (131); the main title IDR_MAINFRAME (128).
// Command prompts share the numbers of their commands.
