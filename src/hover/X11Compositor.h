#pragma once

class QWidget;
class QWindow;
class QRect;
class QRectF;
class QRegion;

// Translucent windows need a compositing manager; without one their
// transparent parts are drawn black. Asked afresh at each show, since a
// compositor can start or stop at any time. GUI thread.
namespace X11Compositor {

// Whether the X screen has a compositing manager (an owner of _NET_WM_CM_Sn).
// True when there is no X server (a Wayland display composites).
bool running();

// The depth of the window's native window (32 with an alpha channel), 0
// when it has none or the server cannot be asked.
int depth(const QWindow *window);

// A window chooses its visual when its native window is made: one made while
// no compositor ran has no alpha channel, and its transparent parts stay
// black after one starts. When that is the case now, the native window is
// given up, to be made again with the visual that fits at the next show;
// answers whether it was. Call while the window is hidden.
bool remakeForCompositor(QWindow *window);

// Cuts the widget's native window to `shape` while no compositor runs (the X
// Shape extension, through QWindow::setMask), and lifts the cut while one
// does. Answers whether the window was cut.
bool shapeWindow(QWidget *window, const QRegion &shape);

// The floating button's window: its disc (zoomed while the pointer is on it)
// and, when shown, its tip; both given as children of `window`'s content.
bool shapeHoverPanel(QWidget *window, const QWidget *button, const QRectF &disc, bool zoomed, const QWidget *tip);

// Before a shaped window moves or grows to `next` (global): its current shape
// widened so the same screen area stays inside it at either place, and the
// pointer over it gets no leave while the server moves it.
void keepShapeAcrossMove(QWidget *window, const QRect &next);

} // namespace X11Compositor
