/*
 * Turns raw XInput2 motion into a plain callback. The constructor selects the events on the root
 * window and ties the connection's socket to drain(), which empties the queue and calls back once
 * if there was motion. Each early return in the constructor leaves notifier null, which is how
 * active() tells that nothing is watched.
 */
#include "hover/X11MotionWatch.h"

#include <QSocketNotifier>

#include <xcb/xinput.h>

X11MotionWatch::X11MotionWatch(std::function<void()> callback, QObject *parent)
    : QObject(parent),
      onMotion(std::move(callback)),
      x(X11Connection::open())
{
    if (!x)
        return;
    xcb_connection_t *c = x->get();
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present)
        return;
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 0), nullptr));
    if (!version || version->major_version < 2)
        return;
    xinputOpcode = ext->major_opcode;

    // The request reads the mask words straight after the header, so the two must stay adjacent;
    // the 1 counts one 32-bit word.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_void_cookie_t select = xcb_input_xi_select_events_checked(c, x->root(), 1, &selection.head);
    if (XcbReply<xcb_generic_error_t> error{xcb_request_check(c, select)})
        return;

    notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11MotionWatch::drain);
    // Events that xcb queued while waiting for the replies above would not make the socket
    // readable again.
    drain();
}

X11MotionWatch::~X11MotionWatch() = default;

void X11MotionWatch::drain()
{
    bool moved = false;
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(x->get())}) {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto *ge = reinterpret_cast<const xcb_ge_generic_event_t *>(event.get());
        if (ge->extension == xinputOpcode && ge->event_type == XCB_INPUT_RAW_MOTION)
            moved = true;
    }
    // A broken socket would keep waking the notifier.
    if (xcb_connection_has_error(x->get())) {
        delete notifier;
        notifier = nullptr;
        return;
    }
    if (moved && onMotion)
        onMotion();
}
