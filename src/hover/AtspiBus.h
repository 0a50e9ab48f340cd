#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

#include <dbus/dbus.h>

#include <memory>
#include <optional>
#include <vector>

// Plain method calls on the accessibility bus. The connection is the one
// libatspi finds and opens (AT_SPI_BUS_ADDRESS, the X root window, then the
// session bus), but libatspi's event machinery is never started: nothing in
// this process dispatches the bus on a main loop, so calls made from several
// threads at once share no state but libdbus's own, which is thread-safe.
namespace AtspiBus {

// How long one call waits for its answer: 250 ms, so a browser that stalls
// costs the hover loop one late answer, never a frozen pointer. Tests that
// drive real browsers on a loaded machine allow more, so that what they
// check is the answer rather than how fast it came.
int replyLimitMs();
void setReplyLimitMs(int ms);

struct MessageFree
{
    void operator()(DBusMessage *m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageFree>;

struct ConnectionFree
{
    void operator()(DBusConnection *c) const { dbus_connection_unref(c); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionFree>;

// An object on the bus: the owner's unique name and the object path.
struct Ref
{
    QByteArray bus;
    QByteArray path;
    bool isNull() const { return bus.isEmpty() || path.isEmpty() || path == "/org/a11y/atspi/null"; }
    bool operator==(const Ref &) const = default;
};

// The accessibility bus; null when it cannot be reached.
Connection connection();

Message methodCall(const Ref &target, const char *interface, const char *method);
Message propertyGet(const Ref &target, const char *interface, const char *property);
void appendInt32(DBusMessage *m, qint32 value);
void appendUInt32(DBusMessage *m, quint32 value);
void appendString(DBusMessage *m, const char *value);

// Sends every call before waiting for any, then collects the answers in order.
// A null call, a failed send, an error answer or a timeout gives null.
std::vector<Message> exchange(DBusConnection *c, std::vector<Message> calls);
Message exchangeOne(DBusConnection *c, Message call);

// Readers of a reply's first argument; a variant is looked through.
std::optional<QString> readString(DBusMessage *reply);
std::optional<quint32> readUInt32(DBusMessage *reply);
std::optional<bool> readBool(DBusMessage *reply);
std::optional<QRect> readExtents(DBusMessage *reply);                          // (iiii)
std::optional<Ref> readRef(DBusMessage *reply);                                // (so)
std::optional<QList<Ref>> readRefs(DBusMessage *reply);                        // a(so)
std::optional<QHash<QString, QString>> readDict(DBusMessage *reply);           // a{ss}
std::optional<quint64> readStates(DBusMessage *reply);                         // au, two 32-bit words
std::optional<QHash<QString, QString>> readTextProperties(DBusMessage *reply); // a{sv}, texts only
std::optional<Ref> readRefProperty(DBusMessage *reply, const char *name);      // a{sv}, one (so)

} // namespace AtspiBus
