/*
 * Asks the desktop's accessibility service over the session bus whether assistive access is on,
 * and can switch it on. The check passes when the service reports a bus address and its IsEnabled
 * property is true; no connection, an error or a late answer reads as false. Each call blocks for
 * up to replyLimitMs, so one check can hold its thread for about half a second.
 */
#include "hover/AXTrust.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {

constexpr int replyLimitMs = 250;

QDBusMessage busCall(const QString &interface, const QString &method)
{
    return QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, interface, method);
}

} // namespace

bool AXTrust::trusted()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return false;
    const QDBusMessage address = session.call(busCall(u"org.a11y.Bus"_s, u"GetAddress"_s), QDBus::Block, replyLimitMs);
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()
        || address.arguments().first().toString().isEmpty())
        return false;
    QDBusMessage get = busCall(u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << u"org.a11y.Status"_s << u"IsEnabled"_s;
    const QDBusMessage enabled = session.call(get, QDBus::Block, replyLimitMs);
    if (enabled.type() != QDBusMessage::ReplyMessage || enabled.arguments().isEmpty())
        return false;
    return enabled.arguments().first().value<QDBusVariant>().variant().toBool();
}

void AXTrust::prompt()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return;
    QDBusMessage set = busCall(u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
    // Properties.Set takes its value as a variant, hence the QDBusVariant around the bool.
    set << u"org.a11y.Status"_s << u"IsEnabled"_s << QVariant::fromValue(QDBusVariant(true));
    session.call(set, QDBus::Block, replyLimitMs);
}
