#pragma once

#include <mutex>

// The one piece of a queue item that a run's background work reads while it
// runs. Set once by cancel(), never cleared: a retry gives the item a new flag,
// so an old run that is still winding down keeps seeing its cancel.
// Shared (std::shared_ptr) between the GUI thread and the run's threads.
class CancelFlag
{
public:
    CancelFlag() = default;
    CancelFlag(const CancelFlag &) = delete;
    CancelFlag &operator=(const CancelFlag &) = delete;

    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex m_lock; // guards m_flag only
    bool m_flag = false;
};
