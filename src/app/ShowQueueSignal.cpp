#include "app/ShowQueueSignal.h"

#include "settings/Copy.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

namespace {

const QString path = u"/app/vandrel"_s;

// "app.vandrel.showQueue" splits into the interface "app.vandrel" and the member "showQueue".
QString interfaceName() { return Copy::showNotificationName.section(u'.', 0, -2); }

QString memberName() { return Copy::showNotificationName.section(u'.', -1); }

class Relay : public QObject
{
    Q_OBJECT
public:
    Relay(QObject *parent, std::function<void()> handler) : QObject(parent), m_handler(std::move(handler)) { }

public slots:
    void arrived(const QDBusMessage &message)
    {
        // The session bus belongs to this user; still, only a process of the
        // same user may ask, so check the sender's uid.
        auto bus = QDBusConnection::sessionBus();
        const auto uid = bus.interface()->serviceUid(message.service());
        if (uid.isValid() && uid.value() != ::getuid())
            return;
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

} // namespace

void ShowQueueSignal::post()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.send(QDBusMessage::createSignal(path, interfaceName(), memberName()));
    // A round trip to the bus daemon: messages are ordered, so once it answers
    // the signal has left this process.
    bus.call(QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                            u"org.freedesktop.DBus.Peer"_s, u"Ping"_s));
}

bool ShowQueueSignal::observe(QObject *receiver, std::function<void()> handler)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto *relay = new Relay(receiver, std::move(handler));
    return bus.connect(QString(), path, interfaceName(), memberName(), relay, SLOT(arrived(QDBusMessage)));
}

#include "ShowQueueSignal.moc"

using namespace Qt::StringLiterals;
