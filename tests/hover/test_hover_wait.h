#pragma once

// Waiting for the GUI thread's event loop in the hover tests: Qt's own QTRY
// macros report to Qt's test logger, which a GoogleTest program never reads.

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Runs the event loop until the condition holds or the time is up; gives the
// condition's last answer.
inline bool eventually(const std::function<bool()> &condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
