#pragma once

#include <QObject>

#include <functional>

// The second launch's request to the running instance to show its queue: the
// D-Bus signal app.vandrel.showQueue on the user's session bus.
namespace ShowQueueSignal {

// Sends the signal and waits until the bus has taken it, so the caller may exit at once.
void post();

// Calls `handler` on the receiver's thread each time the signal arrives.
// Returns false when the session bus cannot be reached.
bool observe(QObject *receiver, std::function<void()> handler);

} // namespace ShowQueueSignal
