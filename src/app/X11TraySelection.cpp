#include "app/X11TraySelection.h"

#include "hover/X11Connection.h"

#include <algorithm>

bool X11TraySelection::present()
{
    const auto x = X11Connection::shared();
    if (!x)
        return false;
    const xcb_atom_t selection = x->atom("_NET_SYSTEM_TRAY_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x->get(), xcb_get_selection_owner(x->get(), selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

QRect X11TraySelection::visiblePart(unsigned window, const QRect &rect)
{
    const auto x = X11Connection::shared();
    if (!x || !window || rect.isEmpty())
        return rect;
    QRect visible = rect;
    xcb_window_t current = window;
    // Up to the root: each ancestor's rectangle on the screen clips what is seen.
    for (int depth = 0; depth < 32; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(x->get(), xcb_query_tree(x->get(), current), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == x->root())
            break;
        current = tree->parent;
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x->get(), xcb_get_geometry(x->get(), current), nullptr));
        XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            x->get(), xcb_translate_coordinates(x->get(), current, x->root(), 0, 0), nullptr));
        if (!geometry || !origin)
            return rect;
        visible &= QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }
    if (visible.isEmpty() || visible == rect)
        return rect;
    const int side = std::min(visible.width(), visible.height());
    return QRect(visible.topLeft(), QSize(side, side));
}
