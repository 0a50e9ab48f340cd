#include "hover/X11ActiveWindow.h"

#include <QHash>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Window classes of the browsers the hover logic knows, by their Linux names.
const QHash<QString, QString> &browserClasses()
{
    static const QHash<QString, QString> table{
        {u"google-chrome"_s, u"com.google.Chrome"_s},        {u"chromium"_s, u"org.chromium.Chromium"_s},
        {u"chromium-browser"_s, u"org.chromium.Chromium"_s}, {u"firefox"_s, u"org.mozilla.firefox"_s},
        {u"firefox-esr"_s, u"org.mozilla.firefox"_s},        {u"brave-browser"_s, u"com.brave.Browser"_s},
        {u"microsoft-edge"_s, u"com.microsoft.edgemac"_s},   {u"vivaldi-stable"_s, u"com.vivaldi.Vivaldi"_s},
        {u"opera"_s, u"com.operasoftware.Opera"_s},
    };
    return table;
}

} // namespace

X11ActiveWindow::X11ActiveWindow(std::shared_ptr<X11Connection> connection) : x(std::move(connection))
{
    if (x) {
        activeAtom = x->atom("_NET_ACTIVE_WINDOW");
        pidAtom = x->atom("_NET_WM_PID");
    }
}

std::optional<QString> X11ActiveWindow::bundleIDForClass(const QString &instance, const QString &windowClass)
{
    const auto &table = browserClasses();
    for (const QString &name : {windowClass, instance}) {
        const auto it = table.constFind(name.toLower());
        if (it != table.constEnd())
            return *it;
    }
    return std::nullopt;
}

xcb_window_t X11ActiveWindow::activeWindow() const
{
    if (!x || activeAtom == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    xcb_connection_t *c = x->get();
    XcbReply<xcb_get_property_reply_t> active(
        xcb_get_property_reply(c, xcb_get_property(c, 0, x->root(), activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!active || xcb_get_property_value_length(active.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(active.get()));
}

std::optional<FrontApp> X11ActiveWindow::frontmost() const { return appOf(activeWindow()); }

std::optional<FrontApp> X11ActiveWindow::frontmostOutsideSelf() const
{
    auto front = frontmost();
    if (front && front->pid == qint32(getpid()))
        return appOf(lastOther.load());
    return front;
}

void X11ActiveWindow::noteActiveWindow()
{
    const xcb_window_t window = activeWindow();
    const auto app = appOf(window);
    if (app && app->pid != qint32(getpid()))
        lastOther.store(window);
}

std::optional<FrontApp> X11ActiveWindow::appOf(xcb_window_t window) const
{
    if (!x || window == XCB_WINDOW_NONE)
        return std::nullopt;
    xcb_connection_t *c = x->get();

    // Both questions go out before either answer is awaited.
    const auto pidCookie = xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    const auto classCookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    XcbReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, pidCookie, nullptr));
    XcbReply<xcb_get_property_reply_t> cls(xcb_get_property_reply(c, classCookie, nullptr));
    if (!pid || xcb_get_property_value_length(pid.get()) < 4)
        return std::nullopt;

    FrontApp app;
    app.pid = qint32(*static_cast<const uint32_t *>(xcb_get_property_value(pid.get())));
    app.window = window;
    if (cls) {
        // Two NUL-terminated strings: the instance, then the class.
        const QByteArray raw(static_cast<const char *>(xcb_get_property_value(cls.get())),
                             xcb_get_property_value_length(cls.get()));
        const QList<QByteArray> parts = raw.split('\0');
        const QString instance = parts.size() > 0 ? QString::fromLocal8Bit(parts[0]) : QString();
        const QString windowClass = parts.size() > 1 ? QString::fromLocal8Bit(parts[1]) : QString();
        app.bundleID = bundleIDForClass(instance, windowClass);
        app.name = windowClass;
    }
    return app;
}
