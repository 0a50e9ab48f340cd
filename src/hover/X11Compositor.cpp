#include "hover/X11Compositor.h"

#include "hover/X11Connection.h"

#include <QByteArray>
#include <QPainterPath>
#include <QPolygon>
#include <QRectF>
#include <QRegion>
#include <QWidget>
#include <QWindow>

bool X11Compositor::running()
{
    const std::shared_ptr<X11Connection> x = X11Connection::shared();
    if (!x)
        return true;
    // A compositing manager owns the screen's _NET_WM_CM_Sn selection.
    return x->screenSelectionOwned("_NET_WM_CM_S");
}

int X11Compositor::depth(const QWindow *window)
{
    const std::shared_ptr<X11Connection> x = X11Connection::shared();
    if (!x || !window || !window->handle())
        return 0;
    xcb_connection_t *c = x->get();
    XcbReply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_drawable_t(window->winId())), nullptr));
    return reply ? reply->depth : 0;
}

bool X11Compositor::remakeForCompositor(QWindow *window)
{
    // Without a compositor a window with an alpha channel does no harm: it is drawn opaque or cut to its shape.
    if (!window || !window->handle() || window->isVisible() || !running())
        return false;
    const int now = depth(window);
    if (now == 0 || now == 32)
        return false;
    window->destroy();
    return true;
}

bool X11Compositor::shapeWindow(QWidget *window, const QRegion &shape)
{
    // On the native window only (the X Shape extension): a widget mask would
    // also make Qt deliver the pointer's leaving whenever the window grows.
    window->winId();
    QWindow *handle = window->windowHandle();
    if (!handle)
        return false;
    if (running()) {
        handle->setMask(QRegion());
        return false;
    }
    handle->setMask(shape);
    return true;
}

bool X11Compositor::shapeHoverPanel(QWidget *window, const QWidget *button, const QRectF &disc, bool zoomed,
                                    const QWidget *tip)
{
    // Only the disc as drawn, zoomed by a tenth under the pointer; its shadow is left out.
    const QPointF origin = button->mapTo(window, QPoint(0, 0));
    const qreal grow = zoomed ? disc.width() * 0.05 : 0;
    QPainterPath round;
    round.addEllipse(disc.translated(origin).adjusted(-grow, -grow, grow, grow));
    QRegion shape(round.toFillPolygon().toPolygon());
    if (tip && tip->isVisibleTo(window)) {
        QPainterPath box;
        box.addRoundedRect(QRectF(tip->mapTo(window, QPoint(0, 0)), QSizeF(tip->size())), 6, 6);
        shape |= QRegion(box.toFillPolygon().toPolygon());
    }
    return shapeWindow(window, shape);
}

void X11Compositor::keepShapeAcrossMove(QWidget *window, const QRect &next)
{
    QWindow *handle = window->windowHandle();
    if (!handle || handle->mask().isEmpty())
        return;
    // The old shape in both the old and the new window's coordinates: while the
    // server moves the window the pointer stays inside it, and no leave arrives.
    const QRegion shape = handle->mask();
    handle->setMask(shape | shape.translated(window->geometry().topLeft() - next.topLeft()));
}
