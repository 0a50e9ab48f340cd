/*
 * Opens connections to the X server and looks up atoms over them; a caller shares one connection
 * or takes its own, and each closes when its last shared_ptr goes.
 */
#include "hover/X11Connection.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

std::shared_ptr<X11Connection> X11Connection::open()
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through an error object, which must still be disconnected.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::shared_ptr<X11Connection>(new X11Connection(c, it.data->root));
}

std::shared_ptr<X11Connection> X11Connection::shared()
{
    static std::mutex lock; // guards the connection below
    static std::shared_ptr<X11Connection> connection;
    std::lock_guard guard(lock);
    // A failed xcb connection never recovers, so the next call replaces it; holders of the old
    // pointer keep the dead one.
    if (!connection || xcb_connection_has_error(connection->get()))
        connection = open();
    return connection;
}

X11Connection::~X11Connection() { xcb_disconnect(c); }

xcb_atom_t X11Connection::atom(xcb_connection_t *c, const char *name)
{
    auto cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}
