#pragma once

// Real tray hosts on the test's X server: trayer (XEmbed), with clicks on the
// icon docked in it, made when the X server shows the icon under the pointer;
// and lxqt-panel (StatusNotifierItem) on the test's session bus.

#include "app/StatusItem.h"
#include "hover/X11Connection.h"
#include "hover/test_hover_input.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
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

// A real StatusNotifierItem host: lxqt-panel with only its statusnotifier
// plugin, at the top right of the test's X server, one button wide (so the
// item's button is the panel's middle), reading a config of its own.
class StatusNotifierPanel
{
public:
    static constexpr int height = 24;
    static constexpr int width = 28;

    StatusNotifierPanel()
    {
        const QByteArray conf = "[General]\n__userfile__=true\npanels=panel1\n\n"
                                "[panel1]\nalignment=1\nposition=Top\npanelSize=24\niconSize=22\nlineCount=1\n"
                                "width=28\nwidth-percent=false\nplugins=statusnotifier\nhidable=false\n\n"
                                "[statusnotifier]\ntype=statusnotifier\n";
        QDir().mkpath(m_config.path() + u"/lxqt"_s);
        QFile file(m_config.path() + u"/lxqt/panel.conf"_s);
        if (file.open(QIODevice::WriteOnly))
            file.write(conf);
    }
    ~StatusNotifierPanel() { stop(); }

    static bool installed() { return !QStandardPaths::findExecutable(u"lxqt-panel"_s).isEmpty(); }

    // Starts the panel; true once its watcher is on the session bus.
    bool start(int ms = 30000)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, m_config.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(u"lxqt-panel"_s, {});
        if (!m_process.waitForStarted())
            return false;
        return QTest::qWaitFor([] { return watcherPresent(); }, ms);
    }

    // Kills the panel; true once its watcher has left the bus.
    bool stop(int ms = 30000)
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.kill();
        m_process.waitForFinished();
        return QTest::qWaitFor([] { return !watcherPresent(); }, ms);
    }

    static bool watcherPresent()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(u"org.kde.StatusNotifierWatcher"_s);
    }

    // The items the panel's watcher holds.
    static QStringList registeredItems()
    {
        QDBusInterface watcher(u"org.kde.StatusNotifierWatcher"_s, u"/StatusNotifierWatcher"_s,
                               u"org.kde.StatusNotifierWatcher"_s, QDBusConnection::sessionBus());
        return watcher.property("RegisteredStatusNotifierItems").toStringList();
    }

    // The item's button: the middle of the panel's window, once it is mapped.
    static QPoint button()
    {
        const auto x = X11Connection::open();
        if (!x)
            return {};
        const QRect panel = findPanel(*x, x->root(), 0);
        return panel.isEmpty() ? QPoint() : panel.center();
    }

private:
    static QRect findPanel(X11Connection &x, xcb_window_t window, int depth)
    {
        xcb_connection_t *c = x.get();
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree || depth > 2)
            return {};
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t w = children[i];
            XcbReply<xcb_get_window_attributes_reply_t> attrs(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
            if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            XcbReply<xcb_get_property_reply_t> cls(xcb_get_property_reply(
                c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
            const QByteArray name = cls ? QByteArray(static_cast<const char *>(xcb_get_property_value(cls.get())),
                                                     xcb_get_property_value_length(cls.get()))
                                        : QByteArray();
            if (name.contains("lxqt-panel")) {
                XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
                XcbReply<xcb_translate_coordinates_reply_t> at(
                    xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, x.root(), 0, 0), nullptr));
                if (g && at && g->width > 1)
                    return QRect(at->dst_x, at->dst_y, g->width, g->height);
                continue;
            }
            if (const QRect inside = findPanel(x, w, depth + 1); !inside.isEmpty())
                return inside;
        }
        return {};
    }

    QTemporaryDir m_config;
    QProcess m_process;
};

// A press and release of a pointer button where the pointer is moved to.
inline void clickAt(X11Connection &x, const QPoint &at, int button = 1)
{
    fakeMotion(x, at.x(), at.y());
    xcb_test_fake_input(x.get(), XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    syncWith(x);
    xcb_test_fake_input(x.get(), XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    syncWith(x);
}

// Whether some client holds the pointer grabbed (a menu left open does):
// a grab of our own fails then.
inline bool pointerGrabbedByOthers(X11Connection &x)
{
    xcb_connection_t *c = x.get();
    XcbReply<xcb_grab_pointer_reply_t> grab(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, x.root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr));
    const bool taken = !grab || grab->status != XCB_GRAB_STATUS_SUCCESS;
    if (!taken)
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    syncWith(x);
    return taken;
}
