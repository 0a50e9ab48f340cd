#pragma once

class QWidget;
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
