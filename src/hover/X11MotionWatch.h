#pragma once

#include "hover/X11Connection.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Pointer movement anywhere on the X screen, with or without a button held:
// XInput2 raw motion selected on the root window, read from a connection of
// its own on the GUI thread. Every burst of events that arrives together is
// one call. Without XInput 2 nothing is reported (the hover tick still polls).
class X11MotionWatch : public QObject
{
    Q_OBJECT
public:
    explicit X11MotionWatch(std::function<void()> onMotion, QObject *parent = nullptr);
    ~X11MotionWatch() override;

    bool active() const { return notifier != nullptr; }

private:
    void drain();

    std::function<void()> onMotion;
    std::shared_ptr<X11Connection> x;
    QSocketNotifier *notifier = nullptr;
    uint8_t xinputOpcode = 0;
};
