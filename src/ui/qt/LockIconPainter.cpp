/*
 * Paints the tray icon by hand into transparent premultiplied images: a disc in the colour's fill,
 * then a white padlock whose proportions scale with the size. icon() collects one freshly painted
 * image for each tray size.
 */
#include "ui/qt/LockIconPainter.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace corvane {

QColor LockIconPainter::colour(LockIconColour colour) {
    switch (colour) {
        case LockIconColour::green:
            return QColor(0x34, 0xC7, 0x59);
        case LockIconColour::red:
            return QColor(0xFF, 0x3B, 0x30);
        case LockIconColour::orange:
            return QColor(0xFF, 0x95, 0x00);
        case LockIconColour::grey:
            // Grey falls through to the grey below, as does any value outside the enum.
            break;
    }
    return QColor(0x8E, 0x8E, 0x93);
}

QImage LockIconPainter::paint(LockIconColour colour, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LockIconPainter::colour(colour));
    painter.drawEllipse(QRectF(0, 0, size, size));

    // The padlock takes a little over half the circle, as an 11-point
    // symbol does on a 20-point icon.
    const qreal s = size;
    // At size 20 the body is 8 x 6 at (6, 9.2), with corner radius 1.
    const QRectF body(s * 0.30, s * 0.46, s * 0.40, s * 0.30);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(body, s * 0.05, s * 0.05);
    QPen shackle(Qt::white, s * 0.08);
    shackle.setCapStyle(Qt::FlatCap);
    painter.setPen(shackle);
    painter.setBrush(Qt::NoBrush);
    // At size 20 the bow is 4.8 x 5.6 at (7.6, 4.8), and the shackle pen is 1.6 wide.
    const QRectF bow(s * 0.38, s * 0.24, s * 0.24, s * 0.28);
    QPainterPath path;
    path.moveTo(bow.left(), body.top());
    path.lineTo(bow.left(), bow.center().y());
    path.arcTo(bow, 180, -180);
    path.lineTo(bow.right(), body.top());
    painter.drawPath(path);
    return image;
}

QIcon LockIconPainter::icon(LockIconColour colour) {
    QIcon icon;
    for (const int size : {16, 20, 22, 24, 32, 40, 48, 64})
        icon.addPixmap(QPixmap::fromImage(paint(colour, size)));
    return icon;
}

}  // namespace corvane
