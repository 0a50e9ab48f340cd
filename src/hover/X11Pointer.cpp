/*
 * Asks the X server for the pointer's place relative to the root window, with one blocking round
 * trip per call and no cached position.
 */
#include "hover/X11Pointer.h"

X11Pointer::X11Pointer(std::shared_ptr<X11Connection> connection) : x(std::move(connection)) { }

std::optional<QPointF> X11Pointer::position() const
{
    if (!x)
        return std::nullopt;
    XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(x->get(), xcb_query_pointer(x->get(), x->root()), nullptr));
    if (!reply)
        return std::nullopt;
    return QPointF(reply->root_x, reply->root_y);
}
