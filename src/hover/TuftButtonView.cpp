#include "hover/TuftButtonView.h"

#include "settings/Theme.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QColor colour(const Theme::Rgba &c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

QFont semibold(int pixels)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(QFont::DemiBold);
    return f;
}

// A glyph of the 24-point box, scaled into a 20-point square centred in size.
QPainterPath glyphPath(const QList<Theme::GlyphPoint> &points, const QSizeF &size)
{
    const qreal scale = 20.0 / 24.0;
    const QPointF shift((size.width() - 20) / 2, (size.height() - 20) / 2);
    QPainterPath path;
    for (const auto &pt : points) {
        const QPointF at = QPointF(pt.x * scale, pt.y * scale) + shift;
        if (pt.startsSubpath)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    return path;
}

void drawCentredText(QPainter &p, const QString &text, const QFont &font, const QPointF &centre)
{
    p.setFont(font);
    p.setPen(Qt::white);
    const QFontMetricsF m(font);
    const QRectF box(centre.x() - m.horizontalAdvance(text) / 2, centre.y() - m.height() / 2, m.horizontalAdvance(text),
                     m.height());
    p.drawText(box, Qt::AlignCenter, text);
}

// A soft shadow under the disc: offset (0, 2), blur 8, black at 0.45. The
// blur is a radial fall-off across the blur width around the disc's edge.
void drawShadow(QPainter &p, const QRectF &disc)
{
    const QPointF centre = disc.center() + QPointF(0, 2);
    const qreal radius = disc.width() / 2;
    const qreal blur = 8;
    const qreal outer = radius + blur / 2;
    QRadialGradient g(centre, outer);
    const qreal inner = std::max<qreal>(0, (radius - blur / 2) / outer);
    g.setColorAt(0, QColor(0, 0, 0, int(0.45 * 255)));
    g.setColorAt(inner, QColor(0, 0, 0, int(0.45 * 255)));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, outer, outer);
}

} // namespace

TuftButtonView::TuftButtonView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // Leaving the window always ends hovering, whichever child Qt last saw
    // the pointer over (see leaveEvent).
    window()->installEventFilter(this);
}

bool TuftButtonView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Leave)
        setHovering(false);
    return QWidget::eventFilter(watched, event);
}

QRectF TuftButtonView::disc() const { return QRectF(rect()).adjusted(pad, pad, -pad, -pad); }

void TuftButtonView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF d = disc();
    if (d.width() <= 0 || d.height() <= 0)
        return;
    if (hovering) {
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(1.1, 1.1);
        p.translate(-c);
    }
    drawShadow(p, d);

    QColor fill;
    switch (model.phase) {
    case HoverButtonPhase::done:
        fill = colour(Theme::nsDone);
        break;
    case HoverButtonPhase::failed:
        fill = colour(Theme::nsError);
        break;
    default:
        fill = colour(hovering ? Theme::nsHover : Theme::nsIdle);
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(d);
    drawMark(p);
}

void TuftButtonView::drawMark(QPainter &p) const
{
    const QSizeF size = QSizeF(this->size());
    const QPointF centre = QRectF(rect()).center();
    QPen white(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setBrush(Qt::NoBrush);
    switch (model.phase) {
    case HoverButtonPhase::idle:
        p.setPen(white);
        p.drawPath(glyphPath(Theme::tuftArrow, size));
        break;
    case HoverButtonPhase::done:
        p.setPen(white);
        p.drawPath(glyphPath(Theme::tuftCheck, size));
        break;
    case HoverButtonPhase::failed:
        drawCentredText(p, u"!"_s, semibold(16), centre);
        break;
    case HoverButtonPhase::running: {
        const QRectF ring(centre.x() - 14, centre.y() - 14, 28, 28);
        QPen track(QColor(255, 255, 255, int(0.3 * 255)), 3, Qt::SolidLine, Qt::RoundCap);
        p.setPen(track);
        p.drawEllipse(ring);
        // From straight up, clockwise on screen; a quarter turn before any progress.
        const double sweep = model.progress <= 0.001 ? 0.25 : std::min(model.progress, 0.99);
        QPen arc(Qt::white, 3, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        p.drawArc(ring, 90 * 16, -int(std::lround(sweep * 360 * 16)));
        if (model.progress > 0.001)
            drawCentredText(p, QString::number(std::lround(model.progress * 100)), semibold(10), centre);
        break;
    }
    }
}

void TuftButtonView::setHovering(bool inside)
{
    if (inside == hovering)
        return;
    hovering = inside;
    setCursor(inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
    emit hovered(inside);
    update();
}

// Judged by the screen position: hovering moves the window for the tip, and
// moves the server sent before that carry positions in the old window.
bool TuftButtonView::onDisc(const QPointF &global) const
{
    const QRectF d = disc();
    return d.width() > 0 && d.height() > 0 && d.contains(mapFromGlobal(global));
}

void TuftButtonView::mouseMoveEvent(QMouseEvent *event) { setHovering(onDisc(event->globalPosition())); }

// The pointer can come onto the disc without a move being delivered: the
// window appears under it, or it comes back to where the last move was seen.
void TuftButtonView::enterEvent(QEnterEvent *event) { setHovering(onDisc(event->globalPosition())); }

// A leave can come from such an old move while the pointer is still on the
// disc; where the pointer is now decides.
void TuftButtonView::leaveEvent(QEvent *) { setHovering(isVisible() && onDisc(QCursor::pos())); }

void TuftButtonView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !disc().contains(event->position()))
        return;
    emit clicked(event->modifiers().testFlag(Qt::AltModifier), event->modifiers().testFlag(Qt::ShiftModifier));
}
