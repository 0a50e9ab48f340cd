#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

// What the dropdown hangs from, in Qt global coordinates: the tray icon's
// rectangle where the tray gives one, else the point the host reported for
// the click, else the anchor used last, else the screen's corner nearest the
// panel. It is chosen at each show and kept while the dropdown is open, so a
// change of height never moves it. Pure.
namespace DropdownAnchor {

// A point a host reports for a click, as a one-point rectangle; none for the
// origin, which hosts send when they know no place (keyboard activation).
std::optional<QRect> fromPoint(const QPoint &point);

// The right end of the screen's edge where the work area leaves the widest
// band (a panel), as a rectangle across that band; the top right corner when
// the work area is the whole screen.
QRect corner(const QRect &screen, const QRect &workArea);

// An anchor that lies in a panel above or below the work area, stretched to
// the work area's edge, so that the dropdown opens beside the panel, never
// over it; any other anchor as it is.
QRect hold(const QRect &anchor, const QRect &workArea);

} // namespace DropdownAnchor
