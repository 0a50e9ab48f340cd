#pragma once

// Waiting for the GUI thread's event loop in the hover tests: Qt's own QTRY
// macros report to Qt's test logger, which a GoogleTest program never reads.

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTest>

#include <functional>

// Runs the event loop until the condition holds or the time is up; gives the
// condition's last answer.
inline bool eventually(const std::function<bool()> &condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The screen's pixels in the area once `drawn` holds for them (the last grab
// when the time is up): a shown window's frames reach the X server, and a
// compositor's picture of them the screen, on their own time.
inline QImage screenOnceDrawn(const QRect &area, const std::function<bool(const QImage &)> &drawn, int ms = 10000)
{
    QImage shot;
    eventually(
        [&] {
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                       .toImage();
            return !shot.isNull() && drawn(shot);
        },
        ms);
    return shot;
}
