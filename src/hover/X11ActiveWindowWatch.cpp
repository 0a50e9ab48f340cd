#include "hover/X11ActiveWindowWatch.h"

#include <QSocketNotifier>

X11ActiveWindowWatch::X11ActiveWindowWatch(std::function<void()> callback, QObject *parent)
    : QObject(parent),
      onChange(std::move(callback)),
      x(X11Connection::open())
{
    if (!x)
        return;
    xcb_connection_t *c = x->get();
    activeAtom = x->atom("_NET_ACTIVE_WINDOW");
    if (activeAtom == XCB_ATOM_NONE)
        return;
    // Event masks are kept per client, so this leaves other clients' alone.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_void_cookie_t select = xcb_change_window_attributes_checked(c, x->root(), XCB_CW_EVENT_MASK, &mask);
    if (XcbReply<xcb_generic_error_t> error{xcb_request_check(c, select)})
        return;

    notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11ActiveWindowWatch::drain);
    drain();
}

X11ActiveWindowWatch::~X11ActiveWindowWatch() = default;

void X11ActiveWindowWatch::drain()
{
    bool changed = false;
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(x->get())}) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (notify->atom == activeAtom)
            changed = true;
    }
    if (xcb_connection_has_error(x->get())) {
        delete notifier;
        notifier = nullptr;
        return;
    }
    if (changed && onChange)
        onChange();
}
