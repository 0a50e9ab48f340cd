// Notifications through the desktop's org.freedesktop.Notifications service on
// the session bus.
#include "engine/Notifier.h"

#include "settings/Copy.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;
} // namespace

void Notifier::prepare()
{
    // The freedesktop service needs no permission; a denied or missing service
    // simply shows nothing, as a denied permission would.
}

void Notifier::finished(const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, u"Notify"_s);
    call << Copy::appName                                    // app_name
         << quint32(0)                                       // replaces_id: a new notice every time
         << u"vandrel"_s                                     // app_icon: the installed hicolor icon
         << Copy::notifyDone                                 // summary
         << Copy::finishedBodyPrefix + name << QStringList() // actions
         << QVariantMap{{u"desktop-entry"_s, u"vandrel"_s}}  // hints: the installed menu entry
         << qint32(-1);                                      // expire_timeout: the server's default
    // Fire and forget: the reply (the notice id) is not needed.
    QDBusConnection::sessionBus().send(call);
}
