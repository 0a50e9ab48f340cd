#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>

class QPainter;

// The fallback tray icon: a solid disc with a downward arrow cut out of it.
namespace MenuGlyph {

// 18 by 18 points, at scales 1 and 2. Drawn in `color`: the tray has no
// template images, so the shell passes the panel's text colour.
QIcon statusImage(const QColor &color = Qt::black);

// One bitmap of the icon at the given scale (18·scale pixels square).
QImage bitmap(int scale, const QColor &color = Qt::black);

// Draws the shape into `rect`, given in y-up coordinates within a painter
// whose device is `deviceHeight` units tall.
void draw(QPainter &painter, const QRectF &rect, qreal deviceHeight, const QColor &color = Qt::black);

} // namespace MenuGlyph
