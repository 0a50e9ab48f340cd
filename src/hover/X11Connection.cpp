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

namespace {

// The screen number in $DISPLAY (":0.1" is screen 1), 0 when it names none.
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

} // namespace

bool X11Connection::screenSelectionOwned(const QByteArray &prefix) const
{
    const xcb_atom_t selection = atom((prefix + QByteArray::number(displayScreen())).constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return reply && reply->owner != XCB_NONE;
}
