#include "app/X11TraySelection.h"

#include "hover/X11Connection.h"

bool X11TraySelection::present()
{
    const auto x = X11Connection::shared();
    if (!x)
        return false;
    const xcb_atom_t selection = x->atom("_NET_SYSTEM_TRAY_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x->get(), xcb_get_selection_owner(x->get(), selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}
