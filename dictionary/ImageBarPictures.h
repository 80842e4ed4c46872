#pragma once
// The image bar's pictures, drawn rather than shipped: the four 16 x 16 tree icons (a yellow
// and a red folder, a white and a red chess pawn) and the three button pictures (a folder with
// a star of rays, a plus and a minus sign). Keyed by their resource numbers.
#include <QPixmap>

QPixmap DrawTreeIcon(unsigned iconId);
QPixmap DrawBarButton(unsigned bitmapId);
