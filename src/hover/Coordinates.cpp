#include "hover/Coordinates.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>

#include <mutex>

namespace {

// The primary screen's geometry as last read on the GUI thread. QScreen
// belongs to the GUI thread, so other threads (the hit-test worker) read this.
struct ScreenSnapshot {
    std::mutex lock;
    bool filled = false;
    std::optional<QRect> primary;
};

ScreenSnapshot &snapshot()
{
    static ScreenSnapshot s;
    return s;
}

std::optional<QRect> readPrimary()
{
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return std::nullopt;
    return screens.first()->geometry();
}

void storePrimary(const std::optional<QRect> &primary)
{
    auto &s = snapshot();
    std::lock_guard guard(s.lock);
    s.filled = true;
    s.primary = primary;
}

void refresh()
{
    storePrimary(readPrimary());
}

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

std::optional<QRect> primaryGeometry()
{
    auto *app = qGuiApp;
    if (!app)
        return std::nullopt;
    if (QThread::currentThread() == app->thread()) {
        trackScreens();
        const auto primary = readPrimary();
        storePrimary(primary);
        return primary;
    }
    {
        auto &s = snapshot();
        std::lock_guard guard(s.lock);
        if (s.filled)
            return s.primary;
    }
    // Nothing was read on the GUI thread yet: read once here and let the GUI
    // thread take over from its next turn.
    QMetaObject::invokeMethod(app, [] { trackScreens(); }, Qt::QueuedConnection);
    return readPrimary();
}

} // namespace

qreal Coordinates::primaryTop()
{
    const auto primary = primaryGeometry();
    return primary ? qreal(primary->y()) + primary->height() : 0.0;
}

std::optional<QSizeF> Coordinates::primaryScreenSize()
{
    const auto primary = primaryGeometry();
    if (!primary)
        return std::nullopt;
    return QSizeF(primary->size());
}

QRectF Coordinates::appKitRect(const QRectF &fromAX, qreal top)
{
    return {fromAX.x(), top - fromAX.y() - fromAX.height(), fromAX.width(), fromAX.height()};
}

QRectF Coordinates::appKitRect(const QRectF &fromAX)
{
    return appKitRect(fromAX, primaryTop());
}

QPointF Coordinates::axPoint(const QPointF &fromAppKit, qreal top)
{
    return {fromAppKit.x(), top - fromAppKit.y()};
}

QPointF Coordinates::axPoint(const QPointF &fromAppKit)
{
    return axPoint(fromAppKit, primaryTop());
}

QPointF Coordinates::appKitPoint(const QPointF &fromAX)
{
    return axPoint(fromAX, primaryTop());
}

QRectF Coordinates::axRect(const QRectF &fromAppKit)
{
    return appKitRect(fromAppKit, primaryTop());
}
