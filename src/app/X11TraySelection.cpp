#include "app/X11TraySelection.h"

#include "hover/X11Connection.h"

bool X11TraySelection::present()
{
    const auto x = X11Connection::shared();
    return x && x->screenSelectionOwned("_NET_SYSTEM_TRAY_S");
}
