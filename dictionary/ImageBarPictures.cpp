/*
 * Paints the bar's pictures at run time: both public functions start from a transparent pixmap,
 * open an antialiased painter on it and pick a shape helper by resource number. The helpers set
 * their own pen and brush, so they can be called in any order. An unknown number gives a blank
 * picture.
 */
#include "dictionary/ImageBarPictures.h"

#include "resource.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

const QColor kYellow(250, 210, 60);
const QColor kYellowEdge(140, 100, 0);
const QColor kRed(215, 30, 30);
const QColor kRedEdge(110, 0, 0);

QPixmap Blank(int w, int h)
{
    QPixmap pm(w, h);
    // A new pixmap's contents are undefined until it is filled.
    pm.fill(Qt::transparent);
    return pm;
}

void Folder(QPainter& p, QRectF body, const QColor& fill, const QColor& edge)
{
    p.setPen(QPen(edge, 1));
    p.setBrush(fill.darker(115));
    // The tab stands on the body's top edge, so the body needs two free units above it: with top
    // 4.5 the tab spans 2.5 to 4.5.
    p.drawRect(QRectF(body.left(), body.top() - 2, body.width() * 0.45, 2));
    p.setBrush(fill);
    p.drawRect(body);
}

void Pawn(QPainter& p, const QColor& fill, const QColor& edge)
{
    QPainterPath body;
    // Half-unit coordinates centre the one-pixel pen on whole pixels, which keeps straight edges
    // sharp despite antialiasing.
    body.moveTo(5.5, 13.5);
    body.lineTo(6.5, 10);
    body.quadTo(7, 8, 6.5, 7);
    body.lineTo(9.5, 7);
    body.quadTo(9, 8, 9.5, 10);
    body.lineTo(10.5, 13.5);
    body.closeSubpath();
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawPath(body);
    p.drawRect(QRectF(3.5, 13.5, 9, 2));
    p.drawRect(QRectF(5.5, 6, 5, 1));
    p.drawEllipse(QRectF(5.5, 1.5, 5, 5));
}

void Cross(QPainter& p, const QRectF& r, bool vertical)
{
    const double t = r.height() / 3;
    QPainterPath path;
    path.addRect(QRectF(r.left(), r.center().y() - t / 2, r.width(), t));
    if (vertical)
        path.addRect(QRectF(r.center().x() - t / 2, r.top(), t, r.height()));
    // Under the default odd-even rule the square where the bars overlap would be a hole;
    // simplified() then merges both into one outline without inner edges.
    path.setFillRule(Qt::WindingFill);
    p.setPen(QPen(kYellowEdge, 1));
    p.setBrush(kYellow);
    p.drawPath(path.simplified());
}

} // namespace

QPixmap DrawTreeIcon(unsigned iconId)
{
    QPixmap pm = Blank(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (iconId) {
    case IDI_GROUP: Folder(p, QRectF(1.5, 4.5, 13, 9), kYellow, kYellowEdge); break;
    case IDI_GROUP_MARKED: Folder(p, QRectF(1.5, 4.5, 13, 9), kRed, kRedEdge); break;
    case IDI_IMAGE: Pawn(p, Qt::white, Qt::black); break;
    case IDI_IMAGE_MARKED: Pawn(p, kRed, kRedEdge); break;
    default: break;
    }
    return pm;
}

QPixmap DrawBarButton(unsigned bitmapId)
{
    QPixmap pm = Blank(14, 10);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (bitmapId) {
    case IDB_NEWGROUP: {
        Folder(p, QRectF(0.5, 3.5, 9, 6), kYellow, kYellowEdge);
        p.setPen(QPen(kYellowEdge, 1));
        const QPointF c(11.5, 2.5);
        for (const QPointF d : {QPointF(2, 0), QPointF(0, 2), QPointF(1.5, 1.5), QPointF(1.5, -1.5)}) {
            // Four lines through the centre make eight rays: offset (2, 0) runs from x 9.5 to
            // 13.5, just inside the 14-pixel width.
            p.drawLine(c - d, c + d);
        }
        break;
    }
    case IDB_ADDIMAGE: Cross(p, QRectF(2.5, 0.5, 9, 9), true); break;
    case IDB_DELETEITEM: Cross(p, QRectF(2.5, 0.5, 9, 9), false); break;
    default: break;
    }
    return pm;
}
