#include "app/QuitRequest.h"

#include "settings/Copy.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// "app.vandrel.showQueue" gives the interface "app.vandrel", which also names the service.
QString interfaceName() { return Copy::showNotificationName.section(u'.', 0, -2); }

class Served : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.vandrel")

public:
    Served(QObject *parent, std::function<bool()> quit) : QObject(parent), m_quit(std::move(quit)) { }

    ~Served() override
    {
        if (!registered)
            return;
        // The name goes with the instance, so nobody mistakes this process for a running one.
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterService(QuitRequest::serviceName());
        bus.unregisterObject(QuitRequest::objectPath());
    }

    // Set once the object and the name are this one's.
    bool registered = false;

public slots:
    bool Quit(const QDBusMessage &message)
    {
        auto bus = QDBusConnection::sessionBus();
        // Only a process of the same user may ask.
        const auto uid = bus.interface()->serviceUid(message.service());
        if (uid.isValid() && uid.value() != ::getuid())
            return false;
        // The confirmation is a modal question: asked from the event loop, answered when settled.
        message.setDelayedReply(true);
        QTimer::singleShot(0, this, [this, message] {
            const bool quits = m_quit && m_quit();
            QDBusConnection::sessionBus().send(message.createReply(quits));
        });
        return false;
    }

private:
    std::function<bool()> m_quit;
};

} // namespace

QString QuitRequest::serviceName() { return interfaceName(); }

QString QuitRequest::objectPath() { return u"/app/vandrel"_s; }

bool QuitRequest::serve(QObject *receiver, std::function<bool()> quit)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto *served = new Served(receiver, std::move(quit));
    if (!bus.registerObject(objectPath(), served, QDBusConnection::ExportAllSlots)) {
        delete served;
        return false;
    }
    if (!bus.registerService(serviceName())) {
        bus.unregisterObject(objectPath());
        delete served;
        return false;
    }
    served->registered = true;
    return true;
}

#include "QuitRequest.moc"
