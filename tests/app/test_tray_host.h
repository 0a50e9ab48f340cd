#pragma once

// A real tray host (trayer, XEmbed) on the test's X server, and clicks on the
// icon docked in it, made when the X server shows the icon under the pointer.

#include "app/StatusItem.h"
#include "hover/X11Connection.h"
#include "hover/test_hover_input.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

// Starts trayer at the top right; true once this process has handled the
// host's announcement. Qt docks its icon anew, in a new window, whenever a
// host announces itself: an icon shown before then would dock twice, and a
// click could meet the window that is going.
inline bool startTrayHost(QProcess &tray, int ms = 30000)
{
    // Asking starts Qt's watch on the tray. A host still known here would end
    // with the same signal, which could pass for the new host's announcement.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    // The platform's native interface is a QObject (its only base), whose
    // header is private to Qt.
    QSignalSpy announced(reinterpret_cast<QObject *>(QGuiApplication::platformNativeInterface()),
                         SIGNAL(systemTrayWindowChanged(QScreen *)));
    if (!announced.isValid())
        return false;
    tray.start(
        u"trayer"_s,
        {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s, u"--height"_s, u"24"_s});
    if (!tray.waitForStarted())
        return false;
    return QTest::qWaitFor([&] { return !announced.isEmpty() && QSystemTrayIcon::isSystemTrayAvailable(); }, ms);
}

// Stops the host; true once this process has seen it go.
inline bool stopTrayHost(QProcess &tray, int ms = 30000)
{
    tray.kill();
    tray.waitForFinished();
    return QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, ms);
}

// The deepest mapped window under the pointer.
inline xcb_window_t windowUnderPointer(X11Connection &x)
{
    xcb_window_t window = x.root();
    for (;;) {
        XcbReply<xcb_query_pointer_reply_t> reply(
            xcb_query_pointer_reply(x.get(), xcb_query_pointer(x.get(), window), nullptr));
        if (!reply || reply->child == XCB_WINDOW_NONE)
            return window;
        window = reply->child;
    }
}

// The window Qt docks in the tray host (its XEmbed client); 0 before it has one.
inline WId trayIconWindow()
{
    for (QWindow *window : QGuiApplication::allWindows())
        if (window->objectName() == "QSystemTrayIconSysWindow"_L1 && window->handle())
            return window->winId();
    return 0;
}

// A left click on the icon once it is docked and shown. Until the host embeds
// the icon, it stands alone at the origin; the host reparents it into its
// panel (so it has a place there) before it maps it, and a click before then
// meets the host's own window. So the pointer goes onto the icon until the icon
// is what it is over. False when the icon never shows in the host.
inline bool clickTrayIcon(const StatusItem &item, int ms = 30000)
{
    const auto x = X11Connection::open();
    if (!x)
        return false;
    const bool shown = QTest::qWaitFor(
        [&] {
            const QRect icon = item.geometry();
            const WId window = trayIconWindow();
            if (!window || icon.isEmpty() || icon.x() <= 0)
                return false;
            fakeMotion(*x, icon.center().x(), icon.center().y());
            return windowUnderPointer(*x) == window;
        },
        ms);
    if (!shown)
        return false;
    fakeButton(*x, true);
    fakeButton(*x, false);
    return true;
}
