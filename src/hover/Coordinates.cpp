#include "hover/Coordinates.h"

#include "engine/MainThread.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QThread>

#include <mutex>

namespace {

// One screen as Qt sees it: its place in device-independent pixels and its
// device-pixel ratio. Its top-left corner is the same in both spaces.
struct Screen
{
    QRect geometry;
    qreal ratio = 1;
};
using Screens = QList<Screen>;

// The screens as last read on the GUI thread, the primary first. QScreen
// belongs to the GUI thread, so other threads (the hit-test worker) read this.
struct ScreenSnapshot
{
    std::mutex lock;
    bool filled = false;
    Screens screens;
};

ScreenSnapshot &snapshot()
{
    static ScreenSnapshot s;
    return s;
}

Screens readScreens()
{
    Screens out;
    for (QScreen *screen : QGuiApplication::screens())
        out.append(Screen{screen->geometry(), screen->devicePixelRatio()});
    return out;
}

void storeScreens(const Screens &screens)
{
    auto &s = snapshot();
    std::lock_guard guard(s.lock);
    s.filled = true;
    s.screens = screens;
}

void refresh() { storeScreens(readScreens()); }

// Runs on the GUI thread: keeps the snapshot in step with screen changes.
void trackScreens()
{
    static bool tracking = false;
    if (tracking)
        return;
    tracking = true;
    auto *app = qGuiApp;
    const auto watch = [](QScreen *screen) {
        QObject::connect(screen, &QScreen::geometryChanged, qGuiApp, [] { refresh(); });
        QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, qGuiApp, [] { refresh(); });
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, app, [watch](QScreen *screen) {
        watch(screen);
        refresh();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { refresh(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { refresh(); });
    refresh();
}

Screens screens()
{
    auto *app = qGuiApp;
    if (!app)
        return {};
    if (QThread::currentThread() == app->thread()) {
        trackScreens();
        const auto now = readScreens();
        storeScreens(now);
        return now;
    }
    {
        auto &s = snapshot();
        std::lock_guard guard(s.lock);
        if (s.filled)
            return s.screens;
    }
    // Nothing was read on the GUI thread yet: read once here and let the GUI
    // thread take over from its next turn.
    MainThread::post([] { trackScreens(); });
    return readScreens();
}

// The screen a point lies on, in Qt's global coordinates (inDevicePixels
// false) or in accessibility coordinates; the primary one when it lies on none.
std::optional<Screen> screenAt(const QPointF &point, bool inDevicePixels)
{
    const Screens all = screens();
    for (const Screen &s : all) {
        const QRectF area = inDevicePixels ? QRectF(QPointF(s.geometry.topLeft()), QSizeF(s.geometry.size()) * s.ratio)
                                           : QRectF(s.geometry);
        if (area.contains(point))
            return s;
    }
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

// Scales about the screen's top-left corner, which both spaces share.
QPointF scaled(const QPointF &p, const std::optional<Screen> &s, qreal factor)
{
    if (!s)
        return p;
    const QPointF origin(s->geometry.topLeft());
    return origin + (p - origin) * factor;
}

} // namespace

qreal Coordinates::primaryTop()
{
    const Screens all = screens();
    if (all.isEmpty())
        return 0.0;
    const QRect primary = all.first().geometry;
    return qreal(primary.y()) + primary.height();
}

std::optional<QSizeF> Coordinates::primaryScreenSize()
{
    const Screens all = screens();
    if (all.isEmpty())
        return std::nullopt;
    return QSizeF(all.first().geometry.size()) * all.first().ratio;
}

QPointF Coordinates::qtPoint(const QPointF &fromAX)
{
    const auto s = screenAt(fromAX, true);
    return scaled(fromAX, s, s ? 1 / s->ratio : 1);
}

QRectF Coordinates::qtRect(const QRectF &fromAX)
{
    const auto s = screenAt(fromAX.center(), true);
    const qreal k = s ? 1 / s->ratio : 1;
    return {scaled(fromAX.topLeft(), s, k), fromAX.size() * k};
}

QPointF Coordinates::axPointFromQt(const QPointF &fromQt)
{
    const auto s = screenAt(fromQt, false);
    return scaled(fromQt, s, s ? s->ratio : 1);
}

QRectF Coordinates::axRectFromQt(const QRectF &fromQt)
{
    const auto s = screenAt(fromQt.center(), false);
    const qreal k = s ? s->ratio : 1;
    return {scaled(fromQt.topLeft(), s, k), fromQt.size() * k};
}

QRectF Coordinates::appKitRect(const QRectF &fromQt, qreal top)
{
    return {fromQt.x(), top - fromQt.y() - fromQt.height(), fromQt.width(), fromQt.height()};
}

QPointF Coordinates::axPoint(const QPointF &fromAppKit, qreal top) { return {fromAppKit.x(), top - fromAppKit.y()}; }

QRectF Coordinates::windowRect(const QRectF &fromAppKit) { return appKitRect(fromAppKit, primaryTop()); }

QPointF Coordinates::appKitPointFromQt(const QPointF &fromQt) { return axPoint(fromQt, primaryTop()); }

QRectF Coordinates::appKitRect(const QRectF &fromAX) { return appKitRect(qtRect(fromAX), primaryTop()); }

QPointF Coordinates::axPoint(const QPointF &fromAppKit) { return axPointFromQt(axPoint(fromAppKit, primaryTop())); }

QPointF Coordinates::appKitPoint(const QPointF &fromAX) { return axPoint(qtPoint(fromAX), primaryTop()); }

QRectF Coordinates::axRect(const QRectF &fromAppKit) { return axRectFromQt(appKitRect(fromAppKit, primaryTop())); }
