#pragma once

// The desktop side of the hover tests on a private X server: pointer input
// through XTest, as a device would give it (a warp, which is how xdotool moves
// the pointer, is no device input and gives no raw motion), and the active
// window, which no window manager names there.

#include "hover/X11Connection.h"

#include <QCoreApplication>

#include <xcb/xtest.h>

inline void syncWith(X11Connection &x)
{
    XcbReply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
}

inline void fakeMotion(X11Connection &x, int px, int py)
{
    xcb_test_fake_input(x.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.root(), int16_t(px), int16_t(py), 0);
    syncWith(x);
}

inline void fakeButton(X11Connection &x, bool down)
{
    xcb_test_fake_input(x.get(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0,
                        0, 0);
    syncWith(x);
}

// The input given so far has been handled by the X server (it answered a
// request sent after it), and the event loop has read whatever the server
// sent this process's connections meanwhile.
inline void drainInput(X11Connection &x)
{
    syncWith(x);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Names the process's largest mapped top-level window as the active one, as a
// window manager would; false when it has none yet.
inline bool activateWindowOf(X11Connection &x, qint32 pid)
{
    xcb_connection_t *c = x.get();
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr));
    if (!tree)
        return false;
    const xcb_atom_t pidAtom = x.atom("_NET_WM_PID");
    xcb_window_t best = XCB_WINDOW_NONE;
    int bestArea = 0;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = children[i];
        XcbReply<xcb_get_property_reply_t> p(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        XcbReply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        if (!p || xcb_get_property_value_length(p.get()) < 4 || !attrs || !geometry
            || attrs->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (qint32(*static_cast<const uint32_t *>(xcb_get_property_value(p.get()))) != pid)
            continue;
        const int area = geometry->width * geometry->height;
        if (area > bestArea) {
            best = w;
            bestArea = area;
        }
    }
    if (best == XCB_WINDOW_NONE)
        return false;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x.root(), x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &best);
    syncWith(x);
    return true;
}
