// The shell on a StatusNotifierItem panel: lxqt-panel's statusnotifier
// plugin on the test's own X server (with openbox, which turns the panel's
// strut into the work area) and its own session bus (see CMakeLists.txt).
#include "app/AppDelegate.h"
#include "app/DropdownPanel.h"
#include "app/ShowQueueSignal.h"
#include "app/StatusItem.h"
#include "app/StatusNotifierItemLinux.h"
#include "engine/DownloadManager.h"
#include "hover/HoverMonitor.h"
#include "settings/AppPaths.h"
#include "settings/AppSettings.h"

#include "app/test_session_setup.h"
#include "app/test_tray_host.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QQuickView>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// For the failure messages.
inline std::ostream &operator<<(std::ostream &out, const QRect &r)
{
    return out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

using namespace Qt::StringLiterals;

namespace {

// Counts a D-Bus signal's arrivals.
class SignalCounter : public QObject
{
    Q_OBJECT

public:
    int count = 0;

public slots:
    void hit() { ++count; }
};

// A connection of its own, as a host has: its calls go through the bus.
QDBusConnection hostSide()
{
    static QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"host-side"_s);
    return bus;
}

// A property of the item, read as a host reads it; invalid when the item has none.
QVariant itemProperty(const StatusItem &item, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(item.statusNotifier()->serviceName(),
                                                      StatusNotifierItemLinux::objectPath,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.kde.StatusNotifierItem"_s << name;
    // Asked without blocking: the item answers from this very thread.
    QDBusPendingCall pending = hostSide().asyncCall(get);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000))
        return {};
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The sides of the item's pictures as a host reads them.
QList<int> pictureSides(const StatusItem &item)
{
    const QVariant value = itemProperty(item, u"IconPixmap"_s);
    SniPixmapList pictures;
    value.value<QDBusArgument>() >> pictures;
    QList<int> sides;
    for (const SniPixmap &p : pictures) {
        EXPECT_EQ(p.width, p.height);
        EXPECT_EQ(p.argb.size(), qsizetype(p.width) * p.height * 4);
        sides.append(p.width);
    }
    return sides;
}

// The host's Activate at a point, sent as a host sends it.
void hostActivates(const StatusItem &item, const QString &method, int x, int y)
{
    QDBusMessage call = QDBusMessage::createMethodCall(item.statusNotifier()->serviceName(),
                                                       StatusNotifierItemLinux::objectPath,
                                                       u"org.kde.StatusNotifierItem"_s, method);
    call << x << y;
    hostSide().asyncCall(call);
}

bool shown(AppDelegate &delegate, bool visible)
{
    return QTest::qWaitFor([&] { return delegate.dropdown() && delegate.dropdown()->isVisible() == visible; }, 10000);
}

// Whether the card comes to lie as expected (the window manager maps it
// first, then the placement holds).
bool cardComesTo(AppDelegate &delegate, const std::function<bool(const QRect &)> &expected)
{
    return QTest::qWaitFor([&] { return expected(delegate.dropdown()->cardGeometry()); }, 10000);
}

// Pacing between two clicks on the panel's button: a second one within the
// double-click time is the button's double click.
void paceClicks() { QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100); }

class StatusNotifierSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!StatusNotifierPanel::installed())
            GTEST_SKIP() << "lxqt-panel is not installed";
        ASSERT_TRUE(QTest::qWaitFor([] { return !StatusNotifierPanel::watcherPresent(); }, 30000))
            << "a panel of another test still runs";
        setAccessibility(true);
        x = X11Connection::open();
        ASSERT_TRUE(x);
    }

    // A left click on the item's button until the dropdown opens: the panel
    // shows the button once it has read the item's properties.
    bool clickUntilOpen(AppDelegate &delegate)
    {
        return QTest::qWaitFor(
            [&] {
                const QPoint button = StatusNotifierPanel::button();
                if (button.isNull())
                    return false;
                clickAt(*x, button);
                if (shown(delegate, true))
                    return true;
                paceClicks();
                return false;
            },
            60000);
    }

    std::shared_ptr<X11Connection> x;
    StatusNotifierPanel panel;
};

} // namespace

TEST_F(StatusNotifierSession, PanelStartedAfterTheApplicationShowsTheIconAndHoldsTheDropdownBelowIt)
{
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    // No tray yet: the queue is a window.
    EXPECT_TRUE(delegate.trayMissing());
    ASSERT_TRUE(shown(delegate, true));
    EXPECT_TRUE(delegate.dropdown()->isWindowed());

    // As at login: the panel starts a moment after the application.
    QTest::qWait(300);
    ASSERT_TRUE(panel.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.trayMissing(); }, 30000)) << "the icon never came";
    const StatusItem &item = *delegate.statusItem();
    EXPECT_TRUE(item.usesStatusNotifier());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return StatusNotifierPanel::registeredItems().join(u' ').contains(item.statusNotifier()->serviceName());
        },
        30000));
    // The window gave way to the tray.
    EXPECT_TRUE(shown(delegate, false));

    // What the host reads: the product's name, no menu (so a right click is an
    // activation), and the same pictures dimmed as undimmed.
    EXPECT_EQ(itemProperty(item, u"Title"_s).toString(), u"飛梭"_s);
    EXPECT_FALSE(itemProperty(item, u"Menu"_s).isValid());
    EXPECT_FALSE(itemProperty(item, u"ItemIsMenu"_s).toBool());
    const QList<int> sides = pictureSides(item);
    EXPECT_EQ(sides, QList<int>(std::begin(StatusItem::pictureSides), std::end(StatusItem::pictureSides)));

    // A click on the icon: under it, below the panel, inside the screen.
    ASSERT_TRUE(clickUntilOpen(delegate)) << "the panel never showed a button that opens the dropdown";
    EXPECT_FALSE(delegate.dropdown()->isWindowed());
    const QPoint button = StatusNotifierPanel::button();
    // 6 below the panel, never over it; right edges aligned with the click.
    const auto belowTheButton = [&](const QRect &card) {
        return card.top() == StatusNotifierPanel::height + 6 && card.left() + card.width() == button.x() + 1;
    };
    EXPECT_TRUE(cardComesTo(delegate, belowTheButton)) << delegate.dropdown()->cardGeometry();

    // The pointer leaves; the hover switch and a new row change the height,
    // and the corner it hangs from stays.
    fakeMotion(*x, 200, 600);
    const QRect before = delegate.dropdown()->cardGeometry();
    SignalCounter newIcon;
    ASSERT_TRUE(hostSide().connect(item.statusNotifier()->serviceName(), StatusNotifierItemLinux::objectPath,
                                   u"org.kde.StatusNotifierItem"_s, u"NewIcon"_s, &newIcon, SLOT(hit())));
    delegate.settings()->setHoverEnabled(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return newIcon.count > 0; }, 10000)) << "hosts are not told of the dimmed icon";
    EXPECT_EQ(pictureSides(item), sides) << "the dimmed icon at the same sizes";
    EXPECT_TRUE(itemProperty(item, u"IconName"_s).toString().isEmpty()) << "a named icon would be drawn undimmed";
    emit delegate.hover()->targetClicked(imageTarget());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.dropdown()->cardGeometry().height() != before.height(); }, 10000))
        << "a row leaves the height as it was";
    EXPECT_TRUE(cardComesTo(delegate, [&](const QRect &card) { return card.topRight() == before.topRight(); }))
        << delegate.dropdown()->cardGeometry() << " was " << before;
    delegate.settings()->setHoverEnabled(true);

    // The host's Activate at a point in the panel: hung from that point, held below the panel.
    delegate.dropdown()->hide();
    hostActivates(item, u"Activate"_s, 700, 10);
    ASSERT_TRUE(shown(delegate, true));
    const auto atTheActivation = [](const QRect &card) {
        return card.left() + card.width() == 701 && card.top() == StatusNotifierPanel::height + 6;
    };
    EXPECT_TRUE(cardComesTo(delegate, atTheActivation)) << delegate.dropdown()->cardGeometry();

    // A second start opens it at the same anchor, wherever the pointer is.
    delegate.dropdown()->hide();
    ShowQueueSignal::post();
    ASSERT_TRUE(shown(delegate, true));
    EXPECT_TRUE(cardComesTo(delegate, atTheActivation)) << delegate.dropdown()->cardGeometry();
    delegate.dropdown()->hide();

    // A right click activates too, and leaves no menu holding the pointer:
    // the next left click reaches the icon and closes the dropdown, and the
    // one after opens it.
    paceClicks();
    clickAt(*x, button, 3);
    ASSERT_TRUE(shown(delegate, true)) << "a right click opens the dropdown";
    EXPECT_FALSE(pointerGrabbedByOthers(*x)) << "a menu holds the pointer";
    paceClicks();
    clickAt(*x, button);
    ASSERT_TRUE(shown(delegate, false));
    paceClicks();
    clickAt(*x, button);
    ASSERT_TRUE(shown(delegate, true));
    delegate.dropdown()->hide();
    EXPECT_TRUE(panel.stop());
}

// Sends the window manager's close request, as a click on the close box does.
void closeBox(X11Connection &x, WId window)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = x.atom("WM_PROTOCOLS");
    event.data.data32[0] = x.atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x.get(), 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    syncWith(x);
}

TEST_F(StatusNotifierSession, PanelGoneShowsTheWindowWhoseCloseBoxQuitsAndItsReturnTheIcon)
{
    ASSERT_TRUE(panel.start());
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    EXPECT_FALSE(delegate.trayMissing());
    ASSERT_TRUE(clickUntilOpen(delegate));

    // The panel dies: the queue opens as a window.
    EXPECT_TRUE(panel.stop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.trayMissing(); }, 30000));
    ASSERT_TRUE(shown(delegate, true));
    EXPECT_TRUE(delegate.dropdown()->isWindowed());
    EXPECT_TRUE(logText().contains(u"system tray went away"_s));

    // Its close box quits, as the quit command does (nothing runs, so nothing
    // is asked): the application's event loop ends with 0.
    bool asked = false;
    delegate.askQuitAnyway = [&] {
        asked = true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.dropdown()->window()->isExposed(); }, 10000));
    QTimer::singleShot(0, qApp, [&] { closeBox(*x, delegate.dropdown()->window()->winId()); });
    // Only if the close box does nothing: the loop would run on.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the close box did not quit";
    EXPECT_FALSE(asked);

    // The panel comes back: the icon too, and the window gives way to it.
    ASSERT_TRUE(panel.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.trayMissing(); }, 30000));
    EXPECT_TRUE(shown(delegate, false));
    ASSERT_TRUE(clickUntilOpen(delegate));
    EXPECT_FALSE(delegate.dropdown()->isWindowed());
    delegate.dropdown()->hide();
    EXPECT_TRUE(panel.stop());
}

// An XEmbed host that shows the icon's window scaled into a button of its own
// (lxqt's tray) keeps that window elsewhere: a click whose pointer is off the
// window's rectangle hangs the dropdown from the pointer, a click on it from the icon.
TEST_F(StatusNotifierSession, AnXEmbedClickOffTheIconsWindowHangsTheDropdownFromThePointer)
{
    QProcess tray;
    ASSERT_TRUE(startTrayHost(tray));
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    EXPECT_FALSE(delegate.trayMissing());
    EXPECT_FALSE(delegate.statusItem()->usesStatusNotifier());
    ASSERT_TRUE(clickTrayIcon(*delegate.statusItem())) << "the tray host never showed the icon";
    ASSERT_TRUE(shown(delegate, true));
    const QRect icon = delegate.statusItem()->geometry();
    // Right edges aligned, unless that comes within 8 of the screen's edge.
    const int right = std::min(icon.left() + icon.width(), 1280 - 8);
    const auto underTheIcon = [&](const QRect &card) {
        return card.left() + card.width() == right && card.top() >= icon.top() + icon.height() + 6;
    };
    EXPECT_TRUE(cardComesTo(delegate, underTheIcon)) << delegate.dropdown()->cardGeometry() << " icon " << icon;
    delegate.dropdown()->hide();

    // The host forwards a click made on its own button, far from the window.
    fakeMotion(*x, 700, 10);
    emit delegate.statusItem()->tray()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(shown(delegate, true));
    EXPECT_TRUE(cardComesTo(delegate, [&](const QRect &card) {
        return card.left() + card.width() == 701 && card.top() >= 11 + 6;
    })) << delegate.dropdown()->cardGeometry();
    delegate.dropdown()->hide();
    EXPECT_TRUE(stopTrayHost(tray));
}

namespace {

// A watcher that no host has joined yet, as a desktop may leave one running
// without a panel: on a connection of its own, so its answers go through the bus.
class LoneWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)

public:
    bool host = false;
    QStringList items;
    bool hostRegistered() const { return host; }

public slots:
    void RegisterStatusNotifierItem(const QString &service) { items.append(service); }

signals:
    void StatusNotifierHostRegistered();
};

} // namespace

TEST_F(StatusNotifierSession, AWatcherWithoutAHostIsNoTrayUntilAHostJoins)
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"lone-watcher"_s);
    LoneWatcher watcher;
    ASSERT_TRUE(bus.registerObject(u"/StatusNotifierWatcher"_s, &watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                       | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(bus.registerService(u"org.kde.StatusNotifierWatcher"_s));

    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items.isEmpty(); }, 10000)) << "the item never registered";
    // Nothing would show the icon: the queue is a window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.trayMissing(); }, 10000));
    ASSERT_TRUE(shown(delegate, true));
    EXPECT_TRUE(delegate.dropdown()->isWindowed());

    // A host joins: the icon is shown there and the window gives way.
    watcher.host = true;
    emit watcher.StatusNotifierHostRegistered();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.trayMissing(); }, 10000));
    EXPECT_TRUE(shown(delegate, false));
    bus.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
    bus.unregisterObject(u"/StatusNotifierWatcher"_s);
    QDBusConnection::disconnectFromBus(u"lone-watcher"_s);
}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    useSessionHome(dir);
    QApplication app(argc, argv);
    nameTheApplication();
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmapList>();
    // The window manager publishes the work area the panel's strut leaves.
    QProcess windowManager;
    if (!QStandardPaths::findExecutable(u"openbox"_s).isEmpty()) {
        windowManager.setStandardOutputFile(QProcess::nullDevice());
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.start(u"openbox"_s, {u"--sm-disable"_s});
        windowManager.waitForStarted();
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    windowManager.kill();
    windowManager.waitForFinished();
    return result;
}

#include "statusnotifier_session.moc"
