#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <memory>

// One connection of our own to the X server, for requests from any thread
// (xcb serialises them); events are never read from it.
class X11Connection
{
public:
    // The process-wide connection to $DISPLAY, opened on first use; null when
    // there is no X server.
    static std::shared_ptr<X11Connection> shared();

    // A connection of its own, for a reader of events.
    static std::shared_ptr<X11Connection> open();

    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    xcb_connection_t *get() const { return c; }
    xcb_window_t root() const { return rootWindow; }
    xcb_atom_t atom(const char *name) const { return atom(c, name); }
    // XCB_ATOM_NONE when the server cannot be asked.
    static xcb_atom_t atom(xcb_connection_t *c, const char *name);
    // Whether someone owns the selection of this display's screen named
    // `prefix` and the screen's number ("_NET_SYSTEM_TRAY_S" gives
    // "_NET_SYSTEM_TRAY_S0" on ":0"); false when the server cannot be asked.
    bool screenSelectionOwned(const QByteArray &prefix) const;

private:
    X11Connection(xcb_connection_t *c, xcb_window_t root) : c(c), rootWindow(root) { }
    xcb_connection_t *c;
    xcb_window_t rootWindow;
};

// Frees an xcb reply.
struct XcbFree
{
    void operator()(void *p) const { free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;
