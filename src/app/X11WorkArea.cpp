#include "app/X11WorkArea.h"

#include "hover/X11Connection.h"

#include <QScreen>

namespace {

// _NET_WORKAREA's rectangle for the current desktop, in native pixels.
QRect nativeWorkArea()
{
    const auto x = X11Connection::shared();
    if (!x)
        return {};
    xcb_connection_t *c = x->get();
    const xcb_atom_t areaAtom = x->atom("_NET_WORKAREA");
    const xcb_atom_t desktopAtom = x->atom("_NET_CURRENT_DESKTOP");
    uint32_t desktop = 0;
    XcbReply<xcb_get_property_reply_t> current(
        xcb_get_property_reply(c, xcb_get_property(c, 0, x->root(), desktopAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (current && xcb_get_property_value_length(current.get()) >= 4)
        desktop = *static_cast<const uint32_t *>(xcb_get_property_value(current.get()));
    XcbReply<xcb_get_property_reply_t> area(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x->root(), areaAtom, XCB_ATOM_CARDINAL, desktop * 4, 4), nullptr));
    if (!area || xcb_get_property_value_length(area.get()) < 16)
        return {};
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(area.get()));
    return QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}

} // namespace

QRect X11WorkArea::of(const QScreen *screen)
{
    if (!screen)
        return {};
    const QRect available = screen->availableGeometry();
    const QRect native = nativeWorkArea();
    if (native.isEmpty())
        return available;
    // Native pixels to Qt's: the screen keeps its origin, its extent is divided by the scale.
    const qreal scale = screen->devicePixelRatio();
    const QRect geometry = screen->geometry();
    const QPointF nativeOrigin(geometry.topLeft());
    const QRectF logical(geometry.topLeft() + (QPointF(native.topLeft()) - nativeOrigin) / scale,
                         QSizeF(native.size()) / scale);
    const QRect area = logical.toAlignedRect() & geometry;
    // A work area spanning several screens leaves this one whole; it is cut to the screen.
    return area.isEmpty() ? available : area;
}
