#pragma once

#include <QRect>

class QScreen;

// The work area: the part of a screen that panels and docks leave to
// windows, as the window manager publishes it (_NET_WORKAREA for the current
// desktop), in Qt's global coordinates. The screen's available geometry when
// no window manager publishes one.
namespace X11WorkArea {

QRect of(const QScreen *screen);

} // namespace X11WorkArea
