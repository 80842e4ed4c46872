#pragma once
// The program's pictures, drawn in code: the splash picture, the toolbar buttons, the image
// bar's buttons and tree icons, and the window icons.

#include <QIcon>
#include <QPixmap>

// Bitmaps: 144 (splash and about box, 486 x 253), 138, 139, 140 (image bar buttons), and the
// toolbar strips 128 (eleven buttons) and 132 (four buttons) of 16 x 15 pictures side by side.
// Sizes are in logical pixels; dpr is the density of the screen the picture is drawn for.
QPixmap AfxLoadBitmap(unsigned id, qreal dpr = 1.0);
// The 16 x 15 picture of one toolbar button, by command number; null for an unknown one.
QPixmap AfxLoadToolBarPicture(unsigned commandId, qreal dpr = 1.0);
// The same picture as a button's icon, drawn for plain and double-density screens.
QIcon AfxLoadToolBarIcon(unsigned commandId);
// Icons: 128 and 129 (magnifying glass), 136 to 139 (tree icons of the image bar).
QIcon AfxLoadIcon(unsigned id);
