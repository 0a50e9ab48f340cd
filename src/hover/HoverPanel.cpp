#include "hover/HoverPanel.h"

#include "hover/X11Connection.h"

#include <QGuiApplication>
#include <QTimer>

namespace {

// An override-redirect window is on every workspace anyway; the properties
// say so to pagers and compositors. Qt writes _NET_WM_STATE while mapping,
// so this runs after the window is shown and adds to what Qt wrote.
void stickToAllDesktops(WId window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window)
        return;
    xcb_connection_t *c = x11->connection();
    const uint32_t all = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), X11Connection::atom(c, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &all);
    const xcb_atom_t sticky = X11Connection::atom(c, "_NET_WM_STATE_STICKY");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, xcb_window_t(window), X11Connection::atom(c, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, 1, &sticky);
    xcb_flush(c);
}

} // namespace

// A tool-tip window is override-redirect on X11: no window manager decides
// its place, stacking or focus, so a click on it never activates us.
HoverPanel::HoverPanel(QWidget *parent)
    : QWidget(parent,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    resize(60, 60);
}

void HoverPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { stickToAllDesktops(winId()); });
}
