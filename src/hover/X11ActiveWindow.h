#pragma once

#include "hover/HoverPlatform.h"
#include "hover/X11Connection.h"

#include <atomic>
#include <memory>
#include <optional>

// The frontmost application from the window manager's EWMH properties: the
// root window's _NET_ACTIVE_WINDOW, that window's _NET_WM_PID and WM_CLASS.
// It also remembers the last active window of another process, for readers
// that run while this process's own window has the focus. Any thread.
class X11ActiveWindow
{
public:
    explicit X11ActiveWindow(std::shared_ptr<X11Connection> connection = X11Connection::shared());

    // Absent when no window is active, the window manager does not say, or
    // the window names no process.
    std::optional<FrontApp> frontmost() const;

    // The frontmost application; while this process is in front, the last
    // other one that was (absent when that window is gone).
    std::optional<FrontApp> frontmostOutsideSelf() const;

    // Remembers the active window when it belongs to another process; called
    // on every change of _NET_ACTIVE_WINDOW.
    void noteActiveWindow();

    // The browser identifier for a WM_CLASS pair (instance, class), matched
    // without regard to case; absent for any other application.
    static std::optional<QString> bundleIDForClass(const QString &instance, const QString &windowClass);

private:
    xcb_window_t activeWindow() const;
    std::optional<FrontApp> appOf(xcb_window_t window) const;

    std::shared_ptr<X11Connection> x;
    std::atomic<xcb_window_t> lastOther{XCB_WINDOW_NONE};
    xcb_atom_t activeAtom = XCB_ATOM_NONE;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
};
