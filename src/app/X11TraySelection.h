#pragma once

#include <QRect>

// The XEmbed system tray (the freedesktop system tray protocol) as the X
// server shows it, asked afresh at every call.
namespace X11TraySelection {

// Whether a tray host owns the screen's _NET_SYSTEM_TRAY selection.
bool present();

// The part of a docked icon's rectangle (native pixels) that its host shows:
// a host that scales the icon's window into a smaller button (lxqt's tray)
// keeps that window larger than its panel, so the rectangle is cut to the
// windows around it and, when that cut anything off, to a square at its
// start. The rectangle itself when nothing is cut or the server cannot say.
QRect visiblePart(unsigned window, const QRect &rect);

} // namespace X11TraySelection
