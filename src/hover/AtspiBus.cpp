/*
 * Builds, sends and decodes raw libdbus messages for the accessibility bus. A caller takes a
 * connection, builds calls with methodCall or propertyGet, passes them through exchange, and hands
 * each reply to the reader that fits its signature. Failure travels as null all the way: a null
 * target makes a null call, which makes a null reply, which the readers turn into nullopt, so
 * callers can check once at the end. The readers test the wire type before each value they take,
 * because libdbus does not convert between types.
 */
#include "hover/AtspiBus.h"

#include <atspi/atspi.h>

#include <atomic>
#include <mutex>

namespace {

// Steps into the first argument, through a variant when there is one.
bool firstArgument(DBusMessage *reply, DBusMessageIter *outer, DBusMessageIter *arg)
{
    // Also false for a reply that carries no arguments.
    if (!reply || !dbus_message_iter_init(reply, outer))
        return false;
    // Properties.Get wraps its answer in a variant while ordinary methods answer plainly;
    // unwrapping here lets one reader serve both.
    if (dbus_message_iter_get_arg_type(outer) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(outer, arg);
        return true;
    }
    *arg = *outer;
    return true;
}

// The iterator must stand on a string, which callers check first. libdbus hands out a pointer into
// the message, and fromUtf8 copies it, so the result outlives the reply.
QString textOf(DBusMessageIter *it)
{
    const char *s = nullptr;
    dbus_message_iter_get_basic(it, &s);
    return QString::fromUtf8(s ? s : "");
}

// Steps into the items of the first argument when it is an array.
bool arrayItems(DBusMessage *reply, DBusMessageIter *items)
{
    DBusMessageIter outer, arg;
    if (!firstArgument(reply, &outer, &arg) || dbus_message_iter_get_arg_type(&arg) != DBUS_TYPE_ARRAY)
        return false;
    dbus_message_iter_recurse(&arg, items);
    return true;
}

// Calls visit(key, value) for each entry of a dictionary with text keys, the
// value iterator on the entry's value; visit answers false to stop.
template <typename Visit>
void forEachEntry(DBusMessageIter *items, Visit visit)
{
    while (dbus_message_iter_get_arg_type(items) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(items, &entry);
        if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRING) {
            const QString key = textOf(&entry);
            // Moves from the key to the value within the entry; the outer iterator stays on the
            // entry, so visit may step into the value freely.
            dbus_message_iter_next(&entry);
            if (!visit(key, &entry))
                return;
        }
        dbus_message_iter_next(items);
    }
}

// Reads one (so) structure, a bus name followed by an object path, and copies both out of the
// message. AT-SPI's null object still comes back as a Ref, so callers test isNull() as well as the
// optional.
std::optional<AtspiBus::Ref> refOf(DBusMessageIter *it)
{
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRUCT)
        return std::nullopt;
    DBusMessageIter fields;
    dbus_message_iter_recurse(it, &fields);
    if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_STRING)
        return std::nullopt;
    const char *bus = nullptr;
    dbus_message_iter_get_basic(&fields, &bus);
    dbus_message_iter_next(&fields);
    if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_OBJECT_PATH)
        return std::nullopt;
    const char *path = nullptr;
    dbus_message_iter_get_basic(&fields, &path);
    return AtspiBus::Ref{QByteArray(bus), QByteArray(path)};
}

void drain(DBusConnection *c)
{
    // Nobody listens for signals here; whatever arrived besides the answers
    // is dropped so that it cannot pile up.
    while (dbus_connection_dispatch(c) == DBUS_DISPATCH_DATA_REMAINS) {
    }
}

// Atomic because any thread may send while another changes the limit; relaxed order is enough, as
// no other data depends on it.
std::atomic<int> replyLimit = 250;

} // namespace

int AtspiBus::replyLimitMs() { return replyLimit.load(std::memory_order_relaxed); }

void AtspiBus::setReplyLimitMs(int ms) { replyLimit.store(ms, std::memory_order_relaxed); }

AtspiBus::Connection AtspiBus::connection()
{
    // libatspi keeps the bus in a static of its own that is not thread-safe.
    static std::mutex lock;
    std::lock_guard guard(lock);
    // Runs once, before the bus is first opened, so that libdbus has its locks in place. A failure
    // is remembered, and every later call returns null.
    static const bool threadsReady = dbus_threads_init_default();
    if (!threadsReady)
        return {};
    DBusConnection *c = atspi_get_a11y_bus();
    if (!c || !dbus_connection_get_is_connected(c))
        return {};
    // libatspi keeps its own reference to the connection; this extra one is what Connection
    // releases when it goes out of scope.
    return Connection(dbus_connection_ref(c));
}

AtspiBus::Message AtspiBus::methodCall(const Ref &target, const char *interface, const char *method)
{
    if (target.isNull())
        return {};
    return Message(dbus_message_new_method_call(target.bus.constData(), target.path.constData(), interface, method));
}

AtspiBus::Message AtspiBus::propertyGet(const Ref &target, const char *interface, const char *property)
{
    // The interface passed in is an argument of Get, not the interface called. The answer is a
    // variant, which firstArgument looks through.
    Message m = methodCall(target, DBUS_INTERFACE_PROPERTIES, "Get");
    if (m)
        dbus_message_append_args(m.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    return m;
}

void AtspiBus::appendInt32(DBusMessage *m, qint32 value)
{
    // libdbus reads basic values through their address and needs exactly this width. The message
    // must not be null, so check the result of methodCall before appending.
    dbus_int32_t v = value;
    dbus_message_append_args(m, DBUS_TYPE_INT32, &v, DBUS_TYPE_INVALID);
}

void AtspiBus::appendUInt32(DBusMessage *m, quint32 value)
{
    dbus_uint32_t v = value;
    dbus_message_append_args(m, DBUS_TYPE_UINT32, &v, DBUS_TYPE_INVALID);
}

void AtspiBus::appendString(DBusMessage *m, const char *value)
{
    dbus_message_append_args(m, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
}

// replies[i] always belongs to calls[i]: for {A, null, B} the middle reply is null and B's answer
// stays at index 2. Callers can therefore pick answers by position even when some calls were never
// built.
std::vector<AtspiBus::Message> AtspiBus::exchange(DBusConnection *c, std::vector<Message> calls)
{
    std::vector<DBusPendingCall *> pending(calls.size(), nullptr);
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] && !dbus_connection_send_with_reply(c, calls[i].get(), &pending[i], replyLimitMs()))
            pending[i] = nullptr;
    }
    std::vector<Message> replies(calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        // libdbus also leaves this null after a successful send when the connection is already
        // closed.
        if (!pending[i])
            continue;
        dbus_pending_call_block(pending[i]);
        // Passes ownership of the reply to us, so the pending call can be released at once and the
        // reply must be released on every path below.
        DBusMessage *reply = dbus_pending_call_steal_reply(pending[i]);
        dbus_pending_call_unref(pending[i]);
        if (!reply)
            continue;
        // A timeout arrives here too, since libdbus makes up an error reply when the limit runs
        // out.
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
            dbus_message_unref(reply);
            continue;
        }
        replies[i].reset(reply);
    }
    drain(c);
    return replies;
}

AtspiBus::Message AtspiBus::exchangeOne(DBusConnection *c, Message call)
{
    std::vector<Message> calls;
    calls.push_back(std::move(call));
    // There is one reply slot per call, even for a null call, so front() exists.
    return std::move(exchange(c, std::move(calls)).front());
}

std::optional<QString> AtspiBus::readString(DBusMessage *reply)
{
    DBusMessageIter outer, arg;
    if (!firstArgument(reply, &outer, &arg) || dbus_message_iter_get_arg_type(&arg) != DBUS_TYPE_STRING)
        return std::nullopt;
    return textOf(&arg);
}

std::optional<quint32> AtspiBus::readUInt32(DBusMessage *reply)
{
    DBusMessageIter outer, arg;
    if (!firstArgument(reply, &outer, &arg) || dbus_message_iter_get_arg_type(&arg) != DBUS_TYPE_UINT32)
        return std::nullopt;
    dbus_uint32_t v = 0;
    dbus_message_iter_get_basic(&arg, &v);
    return v;
}

std::optional<bool> AtspiBus::readBool(DBusMessage *reply)
{
    DBusMessageIter outer, arg;
    if (!firstArgument(reply, &outer, &arg) || dbus_message_iter_get_arg_type(&arg) != DBUS_TYPE_BOOLEAN)
        return std::nullopt;
    // dbus_bool_t is 32 bits wide; reading straight into a C++ bool would write past it.
    dbus_bool_t v = false;
    dbus_message_iter_get_basic(&arg, &v);
    return v != 0;
}

std::optional<QRect> AtspiBus::readExtents(DBusMessage *reply)
{
    DBusMessageIter outer, arg;
    if (!firstArgument(reply, &outer, &arg) || dbus_message_iter_get_arg_type(&arg) != DBUS_TYPE_STRUCT)
        return std::nullopt;
    DBusMessageIter fields;
    dbus_message_iter_recurse(&arg, &fields);
    dbus_int32_t v[4] = {0, 0, 0, 0};
    // The order is x, y, width, height. A missing or differently typed field rejects the whole
    // rectangle rather than leaving zeros in it.
    for (auto &value : v) {
        if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_INT32)
            return std::nullopt;
        dbus_message_iter_get_basic(&fields, &value);
        dbus_message_iter_next(&fields);
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

std::optional<AtspiBus::Ref> AtspiBus::readRef(DBusMessage *reply)
{
    DBusMessageIter outer, arg;
    if (!firstArgument(reply, &outer, &arg))
        return std::nullopt;
    return refOf(&arg);
}

std::optional<QList<AtspiBus::Ref>> AtspiBus::readRefs(DBusMessage *reply)
{
    DBusMessageIter items;
    if (!arrayItems(reply, &items))
        return std::nullopt;
    QList<Ref> refs;
    // Items that are not (so) are skipped, so positions can shift against the reply. An empty
    // array gives an empty list, while nullopt means there was no array at all.
    while (dbus_message_iter_get_arg_type(&items) != DBUS_TYPE_INVALID) {
        if (const auto ref = refOf(&items))
            refs.append(*ref);
        dbus_message_iter_next(&items);
    }
    return refs;
}

std::optional<QHash<QString, QString>> AtspiBus::readDict(DBusMessage *reply)
{
    DBusMessageIter items;
    if (!arrayItems(reply, &items))
        return std::nullopt;
    QHash<QString, QString> dict;
    forEachEntry(&items, [&](const QString &key, DBusMessageIter *value) {
        // Entries with other value types are left out; should a key repeat, the last text wins.
        if (dbus_message_iter_get_arg_type(value) == DBUS_TYPE_STRING)
            dict.insert(key, textOf(value));
        return true;
    });
    return dict;
}

std::optional<quint64> AtspiBus::readStates(DBusMessage *reply)
{
    DBusMessageIter items;
    if (!arrayItems(reply, &items))
        return std::nullopt;
    quint64 states = 0;
    for (int word = 0; word < 2 && dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_UINT32; ++word) {
        dbus_uint32_t v = 0;
        dbus_message_iter_get_basic(&items, &v);
        // The first word holds states 0 to 31 and the second 32 to 63: words 2 and 1 give
        // 0x100000002. The widening must come before the shift, because shifting a 32-bit value by
        // 32 is undefined. A lone word leaves the upper half zero.
        states |= quint64(v) << (32 * word);
        dbus_message_iter_next(&items);
    }
    return states;
}

std::optional<QHash<QString, QString>> AtspiBus::readTextProperties(DBusMessage *reply)
{
    DBusMessageIter items;
    if (!arrayItems(reply, &items))
        return std::nullopt;
    QHash<QString, QString> props;
    forEachEntry(&items, [&](const QString &key, DBusMessageIter *entry) {
        // In a{sv} each value sits in its own variant, which firstArgument does not unwrap, so it
        // is opened here.
        if (dbus_message_iter_get_arg_type(entry) == DBUS_TYPE_VARIANT) {
            DBusMessageIter value;
            dbus_message_iter_recurse(entry, &value);
            if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING)
                props.insert(key, textOf(&value));
        }
        return true;
    });
    return props;
}

std::optional<AtspiBus::Ref> AtspiBus::readRefProperty(DBusMessage *reply, const char *name)
{
    DBusMessageIter items;
    if (!arrayItems(reply, &items))
        return std::nullopt;
    // Stays empty when the property is absent or holds something other than a reference; the
    // search ends at the first entry with the name.
    std::optional<Ref> found;
    forEachEntry(&items, [&](const QString &key, DBusMessageIter *entry) {
        if (key != QLatin1String(name))
            return true;
        if (dbus_message_iter_get_arg_type(entry) == DBUS_TYPE_VARIANT) {
            DBusMessageIter value;
            dbus_message_iter_recurse(entry, &value);
            found = refOf(&value);
        }
        return false;
    });
    return found;
}
