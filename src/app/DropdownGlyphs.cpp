#include "app/DropdownGlyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Every outline is drawn in a 24 x 24 box.
void strokeGlyph(QPainter &p, const QString &name, const QColor &colour)
{
    QPen pen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == u"xmark") {
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (name == u"arrow.clockwise") {
        const QRectF ring(4.5, 4.5, 15, 15);
        p.drawArc(ring, 75 * 16, -300 * 16);
        QPainterPath head;
        head.moveTo(10.5, 1.8);
        head.lineTo(14.6, 4.8);
        head.lineTo(10.8, 8.2);
        p.drawPath(head);
    } else if (name == u"folder") {
        QPainterPath path;
        path.moveTo(3, 7);
        path.lineTo(3, 18.5);
        path.quadTo(3, 20, 4.5, 20);
        path.lineTo(19.5, 20);
        path.quadTo(21, 20, 21, 18.5);
        path.lineTo(21, 9.5);
        path.quadTo(21, 8, 19.5, 8);
        path.lineTo(11.5, 8);
        path.lineTo(9.5, 5.5);
        path.lineTo(4.5, 5.5);
        path.quadTo(3, 5.5, 3, 7);
        p.drawPath(path);
        p.drawLine(QPointF(3, 11), QPointF(21, 11));
    } else if (name == u"arrow.down") {
        pen.setWidthF(2.8);
        p.setPen(pen);
        p.drawLine(QPointF(12, 4), QPointF(12, 19));
        QPainterPath head;
        head.moveTo(5.5, 13);
        head.lineTo(12, 19.5);
        head.lineTo(18.5, 13);
        p.drawPath(head);
    } else if (name == u"cursorarrow") {
        QPainterPath path;
        path.moveTo(6, 3);
        path.lineTo(6, 19);
        path.lineTo(10, 15.2);
        path.lineTo(12.8, 21);
        path.lineTo(15.4, 19.8);
        path.lineTo(12.7, 14.2);
        path.lineTo(18, 14);
        path.closeSubpath();
        p.setBrush(colour);
        pen.setWidthF(1.2);
        p.setPen(pen);
        p.drawPath(path);
    } else if (name == u"pause.circle") {
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(10, 8.5), QPointF(10, 15.5));
        p.drawLine(QPointF(14, 8.5), QPointF(14, 15.5));
    } else if (name == u"gearshape") {
        QPainterPath teeth;
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            const QPointF in(12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a));
            const QPointF out(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
            teeth.moveTo(in);
            teeth.lineTo(out);
        }
        pen.setWidthF(3.2);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawPath(teeth);
        pen.setWidthF(2.4);
        p.setPen(pen);
        p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
        p.drawEllipse(QPointF(12, 12), 2.6, 2.6);
    } else if (name == u"chevron.left") {
        pen.setWidthF(2.8);
        p.setPen(pen);
        QPainterPath path;
        path.moveTo(15, 4.5);
        path.lineTo(7.5, 12);
        path.lineTo(15, 19.5);
        p.drawPath(path);
    }
}

} // namespace

DropdownGlyphs::DropdownGlyphs() : QQuickImageProvider(QQuickImageProvider::Image) { }

QImage DropdownGlyphs::draw(const QString &name, const QColor &colour, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    strokeGlyph(p, name, colour);
    return image;
}

QImage DropdownGlyphs::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString name = slash < 0 ? id : id.left(slash);
    const QColor colour = slash < 0 ? QColor(Qt::black) : QColor(u"#"_s + id.mid(slash + 1));
    const int side = requestedSize.isValid() && requestedSize.width() > 0 ? requestedSize.width() : 24;
    const QImage image = draw(name, colour.isValid() ? colour : QColor(Qt::black), side);
    if (size)
        *size = image.size();
    return image;
}
