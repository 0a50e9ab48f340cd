#include "PrivateBus.h"

#include "engine/Notifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// A notification server that records what it is asked to show.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        QString app;
        QString icon;
        QString summary;
        QString body;
        QString desktopEntry;
    };
    QList<Notice> notices;

public slots:
    uint Notify(const QString &app, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        notices.append({app, icon, summary, body, hints.value(u"desktop-entry"_s).toString()});
        return uint(notices.size());
    }
};

TEST(Notifier, PostsTheTitleAndTheNamedFile)
{
#if defined(__SANITIZE_THREAD__)
    // The second bus connection's traffic runs inside the uninstrumented
    // QtDBus and libdbus, which the race checker misreads; nothing here is
    // about threads.
    GTEST_SKIP() << "D-Bus message test";
#endif
    int argc = 1;
    char name[] = "notifier";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    FakeNotifications server;
    QDBusConnection side = bus.serviceConnection(u"notifications"_s);
    ASSERT_TRUE(side.isConnected());
    ASSERT_TRUE(side.registerService(u"org.freedesktop.Notifications"_s));
    ASSERT_TRUE(side.registerObject(u"/org/freedesktop/Notifications"_s, &server, QDBusConnection::ExportAllSlots));

    Notifier::prepare();
    const QString names[] = {u"clip.mp4"_s, u"海邊 (2).jpg"_s, u"a & <b>.mp4"_s};
    for (const QString &file : names)
        Notifier::finished(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.notices.size() == 3; }, 5000));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(server.notices[i].summary, u"下載完成"_s);
        EXPECT_EQ(server.notices[i].body, u"下載完成："_s + names[i]);
        EXPECT_EQ(server.notices[i].app, u"飛梭"_s);
        // The installed icon and menu entry, so the notice shows the application's own icon.
        EXPECT_EQ(server.notices[i].icon, u"vandrel"_s);
        EXPECT_EQ(server.notices[i].desktopEntry, u"vandrel"_s);
    }
    QDBusConnection::disconnectFromBus(u"notifications"_s);
}

} // namespace

#include "test_notifier.moc"

using namespace Qt::StringLiterals;
