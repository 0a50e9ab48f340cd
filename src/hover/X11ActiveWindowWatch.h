#pragma once

#include "hover/X11Connection.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Changes of the window manager's active window: PropertyNotify of the root
// window's _NET_ACTIVE_WINDOW, read from a connection of its own on the GUI
// thread. Each burst of events that arrives together is one call.
class X11ActiveWindowWatch : public QObject
{
    Q_OBJECT
public:
    explicit X11ActiveWindowWatch(std::function<void()> onChange, QObject *parent = nullptr);
    ~X11ActiveWindowWatch() override;

    bool active() const { return notifier != nullptr; }

private:
    void drain();

    std::function<void()> onChange;
    std::shared_ptr<X11Connection> x;
    QSocketNotifier *notifier = nullptr;
    xcb_atom_t activeAtom = XCB_ATOM_NONE;
};
