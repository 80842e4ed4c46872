/*
 * Turns resource and command numbers into pictures painted with QPainter. The functions at the end
 * choose a painting helper by number; the helpers get their canvas from Blank, whose density lets
 * the same logical coordinates serve any dpr. Page, Folder and MagnifyingGlass are shapes used by
 * several pictures; they leave the painter's pen and brush changed, so code that draws after them
 * must set its own. An unknown number ends as a null pixmap or an empty icon, which callers can
 * test for.
 */
#include "resources/Pictures.h"

#include "resources/MenuTable.h"
#include "resources/resource.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {
const QColor kFace(192, 192, 192);
const QColor kYellow(255, 208, 64);
const QColor kDarkYellow(176, 128, 0);

// A picture of w x h logical pixels drawn with dpr device pixels to each, so that a denser
// screen gets a drawing of its own instead of an enlarged, blurred one.
QPixmap Blank(int w, int h, qreal dpr)
{
    // At dpr 2 a 16 x 15 picture gets 32 x 30 device pixels. The ratio has to be set before a
    // painter is opened on the pixmap, since it is what makes the painter scale logical
    // coordinates.
    QPixmap pm(QSize(w, h) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap holds undefined pixels until it is filled; transparency lets the toolbar or
    // tree show through around the drawing.
    pm.fill(Qt::transparent);
    return pm;
}

void Page(QPainter& p, const QRect& r)
{
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// The right and bottom edges follow w and h, while the left and top stay put. A w smaller than the
// canvas therefore leaves free space on the right. The lighter flap is painted after the back
// because it overlaps it.
void Folder(QPainter& p, const QColor& body, const QColor& edge, int w, int h)
{
    p.setPen(edge);
    p.setBrush(body);
    QPolygon back;
    back << QPoint(1, 3) << QPoint(5, 3) << QPoint(6, 4) << QPoint(w - 3, 4) << QPoint(w - 3, h - 3) << QPoint(1, h - 3);
    p.drawPolygon(back);
    p.setBrush(body.lighter(120));
    QPolygon flap;
    flap << QPoint(1, h - 3) << QPoint(4, 7) << QPoint(w - 1, 7) << QPoint(w - 4, h - 3);
    p.drawPolygon(flap);
}

// Sizes are all fractions of the radius, so one routine serves the 16-pixel button and the splash.
// The handle starts 0.72 radius along both axes, about 1.02 radius from the centre, which puts it
// at the rim; it is drawn first so that the rim covers its start.
void MagnifyingGlass(QPainter& p, const QPointF& centre, qreal radius)
{
    p.setPen(QPen(QColor(120, 72, 24), radius * 0.45, Qt::SolidLine, Qt::RoundCap));
    const QPointF handleStart = centre + QPointF(radius * 0.72, radius * 0.72);
    p.drawLine(handleStart, handleStart + QPointF(radius * 1.1, radius * 1.1));
    // The lens colours are partly transparent (alpha 200 falling to 150), so what was painted
    // before remains visible through the glass. The gradient's centre is shifted up and left to
    // suggest a highlight.
    QRadialGradient lens(centre - QPointF(radius / 3, radius / 3), radius * 1.2);
    lens.setColorAt(0, QColor(230, 245, 255, 200));
    lens.setColorAt(1, QColor(120, 180, 230, 150));
    p.setBrush(lens);
    // The lower limit keeps the rim visible on small glasses: radius 4.5 would give 0.81 and is
    // raised to 1, while radius 62 gives about 11.2.
    p.setPen(QPen(QColor(40, 40, 40), qMax<qreal>(1.0, radius * 0.18)));
    p.drawEllipse(centre, radius, radius);
}

// Paints by command number on a 16 x 15 canvas. An id without a case yields a null pixmap, and
// AfxLoadToolBarIcon relies on that to recognise it.
QPixmap Button(unsigned id, qreal dpr)
{
    QPixmap pm = Blank(16, 15, dpr);
    QPainter p(&pm);
    switch (id) {
    case ID_FILE_OPEN:
        Folder(p, kYellow, kDarkYellow, 16, 15);
        break;
    case ID_FILE_SAVE:
        p.setPen(Qt::black);
        p.setBrush(QColor(0, 0, 128));
        p.drawRect(1, 1, 13, 12);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 1, 7, 4);
        p.setBrush(Qt::white);
        p.drawRect(3, 8, 9, 5);
        break;
    case ID_FILE_PRINT:
        // The sheet comes first because the printer's body, starting at y 6, has to hide its lower
        // edge at y 7.
        Page(p, QRect(4, 1, 7, 6));
        p.setPen(Qt::black);
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(1, 6, 13, 6);
        p.setPen(QColor(0, 160, 0));
        p.drawPoint(12, 8);
        break;
    case ID_EDIT_CUT:
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(1, 9, 4, 4);
        p.drawEllipse(9, 9, 4, 4);
        p.drawLine(4, 9, 10, 1);
        p.drawLine(10, 9, 4, 1);
        break;
    case ID_EDIT_COPY:
        Page(p, QRect(1, 1, 8, 9));
        Page(p, QRect(6, 4, 8, 9));
        break;
    case ID_EDIT_PASTE:
        p.setPen(Qt::black);
        p.setBrush(QColor(160, 100, 40));
        p.drawRect(1, 2, 10, 11);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 0, 4, 3);
        Page(p, QRect(6, 5, 8, 9));
        break;
    case ID_VIEW_IMAGEBAR:
        Page(p, QRect(3, 0, 10, 14));
        p.setPen(QColor(96, 96, 96));
        for (int y = 3; y <= 11; y += 2)
            p.drawLine(5, y, 11, y);
        break;
    case ID_SHOW_PROGRESS:
        p.setPen(Qt::black);
        p.setBrush(QColor(224, 224, 224));
        p.drawRect(0, 1, 15, 12);
        // An outline drawn with a one-pixel pen reaches one pixel past the given width, so the box
        // spans x 0 to 15 and its inside is x 1 to 14. fillRect has no outline and fills exactly
        // those 14 pixels.
        p.fillRect(1, 2, 14, 3, QColor(0, 0, 128));
        p.setBrush(Qt::white);
        p.drawRect(2, 8, 11, 3);
        // The bar's inside runs from x 3 to 12, ten pixels, of which six are filled: a bar at 60
        // percent.
        p.fillRect(3, 9, 6, 2, QColor(0, 160, 0));
        break;
    case ID_RECOGNIZE:
        p.setRenderHint(QPainter::Antialiasing);
        MagnifyingGlass(p, QPointF(6, 6), 4.5);
        break;
    case ID_RESTORE_IMAGE: {
        Page(p, QRect(1, 0, 10, 14));
        p.setRenderHint(QPainter::Antialiasing);
        const QColor green(0, 150, 0);
        p.setPen(QPen(green, 1.5));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. The arcs
        // cover 30 to 180 and 210 to 360 degrees, and the arrowheads below sit at their ends, on
        // the left at 180 and on the right at 360.
        p.drawArc(QRectF(5, 4, 9, 9), 30 * 16, 150 * 16);
        p.drawArc(QRectF(5, 4, 9, 9), 210 * 16, 150 * 16);
        p.setBrush(green);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF() << QPointF(4, 8) << QPointF(7, 8) << QPointF(5.5, 11));
        p.drawPolygon(QPolygonF() << QPointF(12, 9) << QPointF(15, 9) << QPointF(13.5, 6));
        break;
    }
    case ID_OPTIONS:
        Page(p, QRect(1, 0, 10, 14));
        p.setPen(QColor(96, 96, 96));
        for (int y = 3; y <= 9; y += 3)
            p.drawLine(3, y, 8, y);
        // Smoothing starts only here, so the page and its text lines keep sharp pixels and just
        // the slanted pencil is softened.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(230, 180, 0), 2.5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(14, 2), QPointF(7, 11));
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(7, 11), QPointF(6, 13));
        break;
    case ID_TOOL_MOVE: {
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        QPolygon arrow;
        arrow << QPoint(4, 1) << QPoint(4, 12) << QPoint(7, 9) << QPoint(9, 14) << QPoint(11, 13) << QPoint(9, 8)
              << QPoint(12, 8);
        p.drawPolygon(arrow);
        break;
    }
    case ID_TOOL_EDIT: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        QPolygonF nib;
        nib << QPointF(13, 1) << QPointF(15, 3) << QPointF(8, 10) << QPointF(5, 11) << QPointF(6, 8);
        p.drawPolygon(nib);
        p.setBrush(Qt::NoBrush);
        QPainterPath stroke(QPointF(5, 11));
        stroke.cubicTo(QPointF(3, 13), QPointF(2, 10), QPointF(0, 14));
        p.drawPath(stroke);
        break;
    }
    // Both tools share the anchor square and the horizontal bar; insertion adds the vertical bar,
    // which turns the minus into a plus.
    case ID_TOOL_INSERT:
    case ID_TOOL_DELETE:
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(10, 9, 4, 4);
        p.fillRect(1, 6, 7, 2, Qt::black);
        if (id == ID_TOOL_INSERT)
            p.fillRect(4, 3, 2, 8, Qt::black);
        break;
    default:
        p.end();
        return QPixmap();
    }
    return pm;
}

// Separators are dropped before the width is computed, so a picture's place depends on its rank
// among the commands alone: the third command starts at x 32 even if separators precede it. A
// command without a picture still takes up its 16 pixels, left in the face colour.
QPixmap ToolBarStrip(unsigned id, qreal dpr)
{
    QList<unsigned> commands;
    for (const ToolBarButtonDef& b : AfxLoadToolBar(id)) {
        if (b.id != 0)
            commands.append(b.id);
    }
    QPixmap strip = Blank(16 * static_cast<int>(commands.size()), 15, dpr);
    strip.fill(kFace);
    QPainter p(&strip);
    for (int i = 0; i < commands.size(); ++i)
        p.drawPixmap(16 * i, 0, Button(commands[i], dpr));
    return strip;
}

QPixmap BarButton(unsigned id, qreal dpr)
{
    QPixmap pm = Blank(16, 16, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen edge(kDarkYellow, 1);
    switch (id) {
    case IDB_NEWGROUP:
        // The folder is only 14 wide on a 16-wide canvas, leaving room at the upper right for the
        // star.
        Folder(p, kYellow, kDarkYellow, 14, 16);
        p.setPen(QPen(QColor(255, 240, 0), 1));
        for (int a = 0; a < 8; ++a) {
            // Eight rays at steps of 45 degrees. As y grows downwards, a = 2 (90 degrees) points
            // down, ending at (12.5, 6.5).
            const qreal angle = a * 3.14159265 / 4;
            p.drawLine(QPointF(12.5, 3.5), QPointF(12.5 + 3 * std::cos(angle), 3.5 + 3 * std::sin(angle)));
        }
        break;
    case IDB_ADDIMAGE:
        p.setPen(edge);
        p.setBrush(kYellow);
        p.drawRect(QRectF(6, 2, 4, 12));
        p.drawRect(QRectF(2, 6, 12, 4));
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(6.5, 6.5, 3, 3));
        break;
    case IDB_DELETEITEM:
        p.setPen(edge);
        p.setBrush(kYellow);
        // Same rectangle as the horizontal bar of the plus, so the two signs line up when shown
        // side by side.
        p.drawRect(QRectF(2, 6, 12, 4));
        break;
    default:
        p.end();
        return QPixmap();
    }
    return pm;
}

QPixmap Pawn(const QColor& colour, qreal dpr)
{
    QPixmap pm = Blank(16, 16, dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(5.5, 1.5, 5, 5));
    // The body joins the other parts without a gap: it starts at y 6.5, where the head ends, and
    // stops at y 12, where the base begins.
    QPainterPath body;
    body.moveTo(6.5, 6.5);
    body.lineTo(9.5, 6.5);
    body.lineTo(11, 12);
    body.lineTo(5, 12);
    body.closeSubpath();
    p.drawPath(body);
    p.drawRoundedRect(QRectF(3.5, 12, 9, 3), 1, 1);
    return pm;
}

QPixmap TreeFolder(const QColor& body, const QColor& edge, qreal dpr)
{
    QPixmap pm = Blank(16, 16, dpr);
    QPainter p(&pm);
    Folder(p, body, edge, 16, 16);
    return pm;
}

// Painted from back to front: sky, stem, petals, heart, glass, text, border. The glass must follow
// the flower, which is seen through its translucent lens.
QPixmap Splash(qreal dpr)
{
    const QRect whole(0, 0, 486, 253);
    QPixmap pm = Blank(whole.width(), whole.height(), dpr);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 253);
    sky.setColorAt(0, QColor(20, 40, 110));
    sky.setColorAt(1, QColor(90, 140, 210));
    p.fillRect(whole, sky);

    // A flower: stem, leaves, petals round a yellow heart.
    const QPointF heart(120, 125);
    p.setPen(QPen(QColor(30, 120, 40), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(heart, QPointF(125, 245));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 150, 60));
    p.drawEllipse(QRectF(125, 190, 40, 16));
    p.drawEllipse(QRectF(82, 205, 40, 16));
    p.setBrush(QColor(230, 80, 120));
    for (int i = 0; i < 8; ++i) {
        // Saving and restoring gives each petal a fresh coordinate system. Without it the shifts
        // and turns would add up, and the petals would wander off the heart.
        p.save();
        p.translate(heart);
        p.rotate(45.0 * i);
        // In the turned system a petal reaches from 10 to 48 pixels out from the centre; the
        // heart, of radius 14, is painted later and covers the inner tips.
        p.drawEllipse(QRectF(10, -11, 38, 22));
        p.restore();
    }
    p.setBrush(QColor(250, 210, 40));
    p.drawEllipse(heart, 14, 14);

    // The magnifying glass held over it.
    MagnifyingGlass(p, QPointF(140, 105), 62);

    // Name and version.
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Sans Serif"));
    // Pixel sizes, unlike point sizes, do not vary with the screen's resolution setting, so the
    // text keeps fitting its fixed rectangles.
    title.setPixelSize(76);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(240, 40, 240, 100), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZOLV"));
    QFont small(QStringLiteral("Sans Serif"));
    small.setPixelSize(20);
    p.setFont(small);
    p.drawText(QRect(244, 140, 240, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Versión 1.0"));
    small.setPixelSize(14);
    p.setFont(small);
    p.drawText(QRect(244, 175, 240, 50), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Contornos de figuras en imágenes en escala de grises"));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // drawRect puts the far sides at left + width and top + height. Taking one off places them at
    // x 485 and y 252, within the picture; otherwise they would lie on its limit and be clipped.
    p.drawRect(whole.adjusted(0, 0, -1, -1));
    return pm;
}
} // namespace

QPixmap AfxLoadBitmap(unsigned id, qreal dpr)
{
    switch (id) {
    case IDB_SPLASH:
        return Splash(dpr);
    case IDB_NEWGROUP:
    case IDB_ADDIMAGE:
    case IDB_DELETEITEM:
        return BarButton(id, dpr);
    case IDR_MAINFRAME:
    case IDR_DRAWBAR:
        return ToolBarStrip(id, dpr);
    default:
        return QPixmap();
    }
}

// Looks the command up directly, so it need not belong to a toolbar.
QPixmap AfxLoadToolBarPicture(unsigned commandId, qreal dpr)
{
    return Button(commandId, dpr);
}

QIcon AfxLoadToolBarIcon(unsigned commandId)
{
    QIcon icon;
    for (qreal dpr : {1.0, 2.0}) {
        const QPixmap pm = Button(commandId, dpr);
        // Gives up at the first missing drawing, so the icon holds both densities or nothing.
        if (pm.isNull())
            return QIcon();
        icon.addPixmap(pm);
    }
    return icon;
}

QIcon AfxLoadIcon(unsigned id)
{
    // Each picture also drawn for screens of twice the density; the icon picks the one it needs.
    QIcon icon;
    for (qreal dpr : {1.0, 2.0}) {
        switch (id) {
        case IDI_MAINFRAME:
        case IDI_ZOLVTYPE:
            // Three sizes at two densities put six pixmaps into the icon. The glass scales with
            // the size; its handle ends at about 0.91 of it (0.4 + 0.28 x 1.82), so it stays
            // inside the square.
            for (int size : {16, 32, 48}) {
                QPixmap pm = Blank(size, size, dpr);
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                MagnifyingGlass(p, QPointF(size * 0.4, size * 0.4), size * 0.28);
                // Painting has to be finished before the pixmap is handed to the icon.
                p.end();
                icon.addPixmap(pm);
            }
            break;
        case IDI_GROUP:
            icon.addPixmap(TreeFolder(kYellow, kDarkYellow, dpr));
            break;
        case IDI_GROUP_MARKED:
            icon.addPixmap(TreeFolder(QColor(220, 40, 40), QColor(120, 0, 0), dpr));
            break;
        case IDI_IMAGE:
            icon.addPixmap(Pawn(Qt::white, dpr));
            break;
        case IDI_IMAGE_MARKED:
            icon.addPixmap(Pawn(QColor(220, 40, 40), dpr));
            break;
        default:
            // Reached on the first pass, before anything has been added.
            return QIcon();
        }
    }
    return icon;
}
