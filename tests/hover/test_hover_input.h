#pragma once

// Pointer input for the hover tests through XTest, as a device would give it
// (a warp, which is how xdotool moves the pointer, is no device input and
// gives no raw motion).

#include "hover/X11Connection.h"

#include <xcb/xtest.h>

inline void syncWith(X11Connection &x)
{
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
}

inline void fakeMotion(X11Connection &x, int px, int py)
{
    xcb_test_fake_input(x.get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.root(), int16_t(px), int16_t(py), 0);
    syncWith(x);
}

inline void fakeButton(X11Connection &x, bool down)
{
    xcb_test_fake_input(x.get(), down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_WINDOW_NONE,
                        0, 0, 0);
    syncWith(x);
}
