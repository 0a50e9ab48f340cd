#include "app/MenuGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

void MenuGlyph::draw(QPainter &painter, const QRectF &rect, qreal deviceHeight, const QColor &color)
{
    painter.save();
    // The outline is given with y growing upwards.
    painter.translate(0, deviceHeight);
    painter.scale(1, -1);

    const QRectF r = rect.adjusted(0.35, 0.35, -0.35, -0.35);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(r);

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    const qreal w = r.width();
    const QPointF c = r.center();

    QPen shaft(Qt::black, 0.096 * w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(shaft);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(c.x(), c.y() + 0.28 * w), QPointF(c.x(), c.y() - 0.046 * w));

    QPainterPath head;
    head.moveTo(c.x() - 0.221 * w, c.y() - 0.046 * w);
    head.lineTo(c.x(), c.y() - 0.27 * w);
    head.lineTo(c.x() + 0.221 * w, c.y() - 0.046 * w);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(head);
    painter.restore();

    painter.restore();
}

QImage MenuGlyph::bitmap(int scale, const QColor &color)
{
    QImage image(18 * scale, 18 * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!painter.isActive())
        return image;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(scale, scale);
    draw(painter, QRectF(0, 0, 18, 18), 18, color);
    painter.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QIcon MenuGlyph::statusImage(const QColor &color)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        const QImage image = bitmap(scale, color);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
