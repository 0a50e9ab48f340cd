#pragma once

// The XEmbed system tray (the freedesktop system tray protocol) as the X
// server shows it, asked afresh at every call.
namespace X11TraySelection {

// Whether a tray host owns the screen's _NET_SYSTEM_TRAY selection.
bool present();

} // namespace X11TraySelection
