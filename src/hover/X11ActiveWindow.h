#pragma once

#include "hover/HoverPlatform.h"
#include "hover/X11Connection.h"

#include <memory>
#include <optional>

// The frontmost application from the window manager's EWMH properties: the
// root window's _NET_ACTIVE_WINDOW, that window's _NET_WM_PID and WM_CLASS.
// Any thread.
class X11ActiveWindow {
public:
    explicit X11ActiveWindow(std::shared_ptr<X11Connection> connection = X11Connection::shared());

    // Absent when no window is active, the window manager does not say, or
    // the window names no process.
    std::optional<FrontApp> frontmost() const;

    // The browser identifier for a WM_CLASS pair (instance, class), matched
    // without regard to case; absent for any other application.
    static std::optional<QString> bundleIDForClass(const QString &instance, const QString &windowClass);

private:
    std::shared_ptr<X11Connection> x;
    xcb_atom_t activeAtom = XCB_ATOM_NONE;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
};
