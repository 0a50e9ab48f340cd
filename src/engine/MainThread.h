#pragma once

#include <functional>

// Crossing to the GUI thread (the thread of the QCoreApplication) from a run.
namespace MainThread {

bool isCurrent();

// Runs `work` on the GUI thread and waits for it (a blocking queued call);
// directly when already there. Without an application, or when it drops the
// call, returns without having run it.
void run(const std::function<void()> &work);

// Queues `work` for the GUI thread and returns at once. Work posted from one
// thread runs in the order it was posted, also relative to run().
void post(std::function<void()> work);

} // namespace MainThread
