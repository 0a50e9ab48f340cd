#include "hover/AtspiAXHelper.h"

#include "hover/AtspiRoles.h"

#include <QUrl>
#include <QtMath>

#include <atspi/atspi-constants.h>

using namespace Qt::StringLiterals;

using AtspiBus::Message;
using AtspiBus::Ref;

namespace {

constexpr const char *accessibleIface = "org.a11y.atspi.Accessible";
constexpr const char *componentIface = "org.a11y.atspi.Component";
constexpr quint32 screenCoords = ATSPI_COORD_TYPE_SCREEN;

// Windows looked at for a hit test, and steps taken down from the first hit.
constexpr int maxWindows = 16;
constexpr int maxHitSteps = 8;
constexpr int maxDocumentDepth = 40;

class AtspiElement final : public AXElementHandle
{
public:
    explicit AtspiElement(Ref r) : ref(std::move(r)) { }
    QByteArray key() const override { return ref.bus + '\n' + ref.path; }
    const Ref ref;
};

const Ref busDaemon{"org.freedesktop.DBus", "/org/freedesktop/DBus"};
const Ref registryRoot{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};

// What one element answers to the calls a record needs.
struct Facts
{
    std::optional<quint32> role;
    QHash<QString, QString> props; // Name, Description
    std::optional<QHash<QString, QString>> attrs;
    std::optional<QString> localizedRole;
    std::optional<QRect> extents;
    std::optional<Ref> parent; // with the properties
    std::optional<QList<Ref>> children;
};

enum Need
{
    needRole = 1,
    needProps = 2,
    needAttrs = 4,
    needLocalRole = 8,
    needExtents = 16,
    needChildren = 32
};
constexpr int needRecord = needRole | needProps | needAttrs | needLocalRole | needExtents;

// Appends the calls of one element's needs, always six, absent ones null.
void addCalls(std::vector<Message> &calls, const Ref &ref, int needs)
{
    const size_t at = calls.size();
    calls.resize(at + 6);
    if (needs & needRole)
        calls[at] = AtspiBus::methodCall(ref, accessibleIface, "GetRole");
    if (needs & needProps) {
        calls[at + 1] = AtspiBus::methodCall(ref, DBUS_INTERFACE_PROPERTIES, "GetAll");
        if (calls[at + 1])
            AtspiBus::appendString(calls[at + 1].get(), accessibleIface);
    }
    if (needs & needAttrs)
        calls[at + 2] = AtspiBus::methodCall(ref, accessibleIface, "GetAttributes");
    if (needs & needLocalRole)
        calls[at + 3] = AtspiBus::methodCall(ref, accessibleIface, "GetLocalizedRoleName");
    if (needs & needExtents) {
        calls[at + 4] = AtspiBus::methodCall(ref, componentIface, "GetExtents");
        if (calls[at + 4])
            AtspiBus::appendUInt32(calls[at + 4].get(), screenCoords);
    }
    if (needs & needChildren)
        calls[at + 5] = AtspiBus::methodCall(ref, accessibleIface, "GetChildren");
}

Facts factsFrom(const std::vector<Message> &replies, size_t at)
{
    Facts f;
    f.parent = AtspiBus::readRefProperty(replies[at + 1].get(), "Parent");
    f.children = AtspiBus::readRefs(replies[at + 5].get());
    f.role = AtspiBus::readUInt32(replies[at].get());
    f.props = AtspiBus::readTextProperties(replies[at + 1].get()).value_or(QHash<QString, QString>());
    f.attrs = AtspiBus::readDict(replies[at + 2].get());
    f.localizedRole = AtspiBus::readString(replies[at + 3].get());
    f.extents = AtspiBus::readExtents(replies[at + 4].get());
    return f;
}

Facts fetch(DBusConnection *c, const Ref &ref, int needs)
{
    std::vector<Message> calls;
    addCalls(calls, ref, needs);
    return factsFrom(AtspiBus::exchange(c, std::move(calls)), 0);
}

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The table's names, except that a page's video or audio element is media
// whatever role the browser gives it (Firefox: a panel with the tag "video").
AtspiRoles::Names roleNames(const Facts &f)
{
    if (!f.role)
        return {};
    AtspiRoles::Names names = AtspiRoles::of(*f.role);
    const QString tag = f.attrs ? f.attrs->value(u"tag"_s) : QString();
    if (tag == u"video"_s)
        names.role = u"AXVideo"_s;
    else if (tag == u"audio"_s)
        names.role = u"AXMedia"_s;
    return names;
}

std::optional<QString> titleOf(const Facts &f) { return nonEmpty(f.props.value(u"Name"_s)); }

std::optional<QString> descriptionOf(const Facts &f)
{
    if (auto d = nonEmpty(f.props.value(u"Description"_s)))
        return d;
    return titleOf(f);
}

std::optional<QString> roleDescriptionOf(const Facts &f)
{
    if (f.attrs) {
        if (auto custom = nonEmpty(f.attrs->value(u"roledescription"_s)))
            return custom;
    }
    return f.localizedRole;
}

// Page classes and ids: only page elements carry a "tag".
std::optional<QString> pageAttribute(const Facts &f, const QString &name)
{
    if (!f.attrs || !f.attrs->contains(u"tag"_s))
        return std::nullopt;
    const auto it = f.attrs->constFind(name);
    if (it == f.attrs->constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<QString> addressFrom(DBusMessage *documentReply)
{
    const auto attrs = AtspiBus::readDict(documentReply);
    if (!attrs)
        return std::nullopt;
    if (auto uri = nonEmpty(attrs->value(u"URI"_s)))
        return uri;
    return nonEmpty(attrs->value(u"DocURL"_s));
}

std::optional<QString> documentAttribute(DBusConnection *c, const Ref &ref)
{
    return addressFrom(
        AtspiBus::exchangeOne(c, AtspiBus::methodCall(ref, "org.a11y.atspi.Document", "GetAttributes")).get());
}

std::optional<Ref> parentRef(DBusConnection *c, const Ref &ref)
{
    const Message reply = AtspiBus::exchangeOne(c, AtspiBus::propertyGet(ref, accessibleIface, "Parent"));
    return AtspiBus::readRef(reply.get());
}

bool isDocument(quint32 role) { return role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME; }

// The address of the page an element belongs to: Chromium answers on every
// node, Firefox only on the document node, so walk up when needed.
std::optional<QString> pageAddress(DBusConnection *c, const Ref &start, int firstDepth = 0)
{
    Ref ref = start;
    for (int depth = firstDepth; depth < maxDocumentDepth && !ref.isNull(); ++depth) {
        if (auto uri = documentAttribute(c, ref))
            return uri;
        const auto role = AtspiBus::readUInt32(
            AtspiBus::exchangeOne(c, AtspiBus::methodCall(ref, accessibleIface, "GetRole")).get());
        if (role && isDocument(*role))
            return std::nullopt;
        const auto parent = parentRef(c, ref);
        if (!parent || parent->bus != ref.bus)
            return std::nullopt;
        ref = *parent;
    }
    return std::nullopt;
}

// An image's source as given; relative tells whether it needs the page
// address to be resolved.
std::optional<QString> imageSource(const Facts &f, bool *relative)
{
    *relative = false;
    const auto src = f.attrs ? nonEmpty(f.attrs->value(u"src"_s)) : std::nullopt;
    if (src && QUrl(*src).isRelative())
        *relative = true;
    return src;
}

bool isImage(quint32 role) { return role == ATSPI_ROLE_IMAGE || role == ATSPI_ROLE_IMAGE_MAP; }

// The one further call an element's address takes, if any: a link's target,
// a document's address, or the page address a relative image source needs.
Message addressCall(const Ref &ref, const Facts &f)
{
    if (!f.role)
        return {};
    const quint32 role = *f.role;
    if (role == ATSPI_ROLE_LINK) {
        Message call = AtspiBus::methodCall(ref, "org.a11y.atspi.Hyperlink", "GetURI");
        if (call)
            AtspiBus::appendInt32(call.get(), 0);
        return call;
    }
    bool relative = false;
    if ((isImage(role) && imageSource(f, &relative) && relative) || isDocument(role))
        return AtspiBus::methodCall(ref, "org.a11y.atspi.Document", "GetAttributes");
    return {};
}

// The address from the element's answers and the answer to its further call.
std::optional<QString> addressOf(DBusConnection *c, const Ref &ref, const Facts &f, DBusMessage *reply)
{
    if (!f.role)
        return std::nullopt;
    const quint32 role = *f.role;
    if (role == ATSPI_ROLE_LINK)
        return nonEmpty(AtspiBus::readString(reply).value_or(QString()));
    if (isImage(role)) {
        bool relative = false;
        const auto src = imageSource(f, &relative);
        if (!src || !relative)
            return src;
        // The page address, from the image itself (Chromium) or further up.
        auto base = addressFrom(reply);
        if (!base && f.parent && f.parent->bus == ref.bus)
            base = pageAddress(c, *f.parent, 1);
        if (!base)
            return std::nullopt;
        return QUrl(*base).resolved(QUrl(*src)).toString();
    }
    if (isDocument(role))
        return addressFrom(reply);
    return std::nullopt;
}

std::optional<QString> urlOf(DBusConnection *c, const Ref &ref, const Facts &f)
{
    const Message reply = AtspiBus::exchangeOne(c, addressCall(ref, f));
    return addressOf(c, ref, f, reply.get());
}

std::optional<QList<Ref>> childRefs(DBusConnection *c, const Ref &ref)
{
    const Message reply = AtspiBus::exchangeOne(c, AtspiBus::methodCall(ref, accessibleIface, "GetChildren"));
    return AtspiBus::readRefs(reply.get());
}

bool nameHasOwner(DBusConnection *c, const QByteArray &bus)
{
    Message call = AtspiBus::methodCall(busDaemon, "org.freedesktop.DBus", "NameHasOwner");
    AtspiBus::appendString(call.get(), bus.constData());
    return AtspiBus::readBool(AtspiBus::exchangeOne(c, std::move(call)).get()).value_or(false);
}

Ref hitAt(DBusConnection *c, const Ref &ref, int x, int y, bool *failed)
{
    Message call = AtspiBus::methodCall(ref, componentIface, "GetAccessibleAtPoint");
    if (call) {
        AtspiBus::appendInt32(call.get(), x);
        AtspiBus::appendInt32(call.get(), y);
        AtspiBus::appendUInt32(call.get(), screenCoords);
    }
    const Message reply = AtspiBus::exchangeOne(c, std::move(call));
    const auto hit = AtspiBus::readRef(reply.get());
    if (!hit) {
        *failed = true;
        return {};
    }
    return hit->isNull() ? Ref{} : *hit;
}

// The record from one element's answers; only links and relative image
// sources cost another request.
AXNode compose(const Facts &f, const std::optional<QString> &url)
{
    AXNode n;
    n.domID = pageAttribute(f, u"id"_s).value_or(QString());
    const auto names = roleNames(f);
    n.role = names.role;
    n.sub = names.sub;
    n.roleDesc = roleDescriptionOf(f).value_or(QString());
    n.dom = pageAttribute(f, u"class"_s).value_or(QString());
    n.url = url;
    n.title = titleOf(f);
    if (!n.title)
        n.title = descriptionOf(f);
    if (f.extents && f.extents->width() >= 1 && f.extents->height() >= 1)
        n.frame = QRectF(*f.extents);
    return n;
}

} // namespace

AXHelper &AXHelper::shared()
{
    static AtspiAXHelper helper;
    return helper;
}

Ref AtspiAXHelper::refOf(const AXElement &element)
{
    const auto *atspi = dynamic_cast<const AtspiElement *>(element.get());
    return atspi ? atspi->ref : Ref{};
}

AXElement AtspiAXHelper::wrap(const Ref &ref)
{
    if (ref.isNull())
        return {};
    return std::make_shared<const AtspiElement>(ref);
}

AXElement AtspiAXHelper::application(qint32 pid)
{
    const auto c = AtspiBus::connection();
    if (!c || pid <= 0)
        return {};
    std::optional<Ref> cached;
    {
        std::lock_guard guard(appsLock);
        const auto it = apps.constFind(pid);
        if (it != apps.constEnd())
            cached = it.value();
    }
    if (cached) {
        if (nameHasOwner(c.get(), cached->bus))
            return wrap(*cached);
        std::lock_guard guard(appsLock);
        apps.remove(pid);
    }
    const auto appRefs = childRefs(c.get(), registryRoot);
    if (!appRefs)
        return {};
    std::vector<Message> calls;
    for (const Ref &app : *appRefs) {
        Message call = AtspiBus::methodCall(busDaemon, "org.freedesktop.DBus", "GetConnectionUnixProcessID");
        AtspiBus::appendString(call.get(), app.bus.constData());
        calls.push_back(std::move(call));
    }
    const auto replies = AtspiBus::exchange(c.get(), std::move(calls));
    Ref found;
    std::lock_guard guard(appsLock);
    for (size_t i = 0; i < replies.size(); ++i) {
        const auto appPid = AtspiBus::readUInt32(replies[i].get());
        if (!appPid)
            continue;
        apps.insert(qint32(*appPid), appRefs->at(qsizetype(i)));
        if (qint32(*appPid) == pid)
            found = appRefs->at(qsizetype(i));
    }
    return wrap(found);
}

AXElement AtspiAXHelper::elementAt(const QPointF &point, const AXElement &app)
{
    const auto fail = [this](qint32 code) {
        lastError.store(code);
        return AXElement();
    };
    const auto c = AtspiBus::connection();
    if (!c)
        return fail(AXError::apiDisabled);
    const Ref appRef = refOf(app);
    if (appRef.isNull())
        return fail(AXError::cannotComplete);
    const auto windows = childRefs(c.get(), appRef);
    if (!windows)
        return fail(AXError::cannotComplete);

    // The active window that holds the point, else the first that holds it
    // (without a window manager no window is active).
    const int x = qFloor(point.x());
    const int y = qFloor(point.y());
    const qsizetype count = qMin<qsizetype>(windows->size(), maxWindows);
    std::vector<Message> calls;
    for (qsizetype i = 0; i < count; ++i) {
        calls.push_back(AtspiBus::methodCall(windows->at(i), accessibleIface, "GetState"));
        Message extents = AtspiBus::methodCall(windows->at(i), componentIface, "GetExtents");
        AtspiBus::appendUInt32(extents.get(), screenCoords);
        calls.push_back(std::move(extents));
    }
    const auto replies = AtspiBus::exchange(c.get(), std::move(calls));
    Ref window;
    for (qsizetype i = 0; i < count; ++i) {
        const auto rect = AtspiBus::readExtents(replies[size_t(2 * i + 1)].get());
        if (!rect || !rect->contains(x, y))
            continue;
        const quint64 states = AtspiBus::readStates(replies[size_t(2 * i)].get()).value_or(0);
        if (states & (quint64(1) << ATSPI_STATE_ACTIVE)) {
            window = windows->at(i);
            break;
        }
        if (window.isNull())
            window = windows->at(i);
    }
    if (window.isNull())
        return fail(AXError::noValue);

    bool failed = false;
    Ref hit = hitAt(c.get(), window, x, y, &failed);
    if (failed)
        return fail(AXError::cannotComplete);
    if (hit.isNull())
        return fail(AXError::noValue);
    // Some toolkits answer with the child at the point rather than the deepest
    // element; go down until the answer stays put.
    for (int step = 0; step < maxHitSteps; ++step) {
        bool stepFailed = false;
        const Ref next = hitAt(c.get(), hit, x, y, &stepFailed);
        if (stepFailed || next.isNull() || next == hit)
            break;
        hit = next;
    }
    lastError.store(AXError::success);
    return wrap(hit);
}

std::optional<QString> AtspiAXHelper::string(const AXElement &element, const QString &attribute)
{
    const auto c = AtspiBus::connection();
    const Ref ref = refOf(element);
    if (!c || ref.isNull())
        return std::nullopt;
    if (attribute == u"AXRole"_s || attribute == u"AXSubrole"_s) {
        const Facts f = fetch(c.get(), ref, needRole | needAttrs);
        if (!f.role)
            return std::nullopt;
        const auto names = roleNames(f);
        return attribute == u"AXRole"_s ? names.role : nonEmpty(names.sub);
    }
    if (attribute == u"AXTitle"_s)
        return titleOf(fetch(c.get(), ref, needProps));
    if (attribute == u"AXDescription"_s)
        return descriptionOf(fetch(c.get(), ref, needProps));
    if (attribute == u"AXRoleDescription"_s)
        return roleDescriptionOf(fetch(c.get(), ref, needAttrs | needLocalRole));
    if (attribute == u"AXURL"_s)
        return urlOf(c.get(), ref, fetch(c.get(), ref, needRole | needAttrs));
    if (attribute == u"AXDocument"_s)
        return documentAttribute(c.get(), ref);
    if (attribute == u"AXValue"_s) {
        Message call = AtspiBus::methodCall(ref, "org.a11y.atspi.Text", "GetText");
        AtspiBus::appendInt32(call.get(), 0);
        AtspiBus::appendInt32(call.get(), -1);
        return AtspiBus::readString(AtspiBus::exchangeOne(c.get(), std::move(call)).get());
    }
    if (attribute == u"AXDOMIdentifier"_s)
        return pageAttribute(fetch(c.get(), ref, needAttrs), u"id"_s);
    if (attribute == u"AXDOMClassList"_s)
        return pageAttribute(fetch(c.get(), ref, needAttrs), u"class"_s);
    return std::nullopt;
}

std::optional<QString> AtspiAXHelper::blob(const AXElement &element, const QString &attribute)
{
    // AT-SPI has no list-valued text attributes: a class list is one text.
    return string(element, attribute);
}

AXHelper::ElementRead AtspiAXHelper::elementAttribute(const AXElement &element, const QString &attribute)
{
    const auto c = AtspiBus::connection();
    const Ref ref = refOf(element);
    if (!c || ref.isNull())
        return {true, {}};
    if (attribute == u"AXParent"_s) {
        const auto parent = parentRef(c.get(), ref);
        if (!parent)
            return {true, {}};
        // Above the application lies the registry's desktop, which is no
        // part of the application.
        if (parent->bus != ref.bus)
            return {false, {}};
        return {false, wrap(*parent)};
    }
    if (attribute == u"AXFocusedWindow"_s) {
        const auto windows = childRefs(c.get(), ref);
        if (!windows)
            return {true, {}};
        std::vector<Message> calls;
        for (const Ref &w : *windows)
            calls.push_back(AtspiBus::methodCall(w, accessibleIface, "GetState"));
        const auto replies = AtspiBus::exchange(c.get(), std::move(calls));
        for (size_t i = 0; i < replies.size(); ++i) {
            const quint64 states = AtspiBus::readStates(replies[i].get()).value_or(0);
            if (states & (quint64(1) << ATSPI_STATE_ACTIVE))
                return {false, wrap(windows->at(qsizetype(i)))};
        }
        return {true, {}};
    }
    return {true, {}};
}

QList<AXElement> AtspiAXHelper::elementList(const AXElement &element, const QString &attribute)
{
    if (attribute != u"AXChildren"_s && attribute != u"AXWindows"_s)
        return {};
    const auto c = AtspiBus::connection();
    const Ref ref = refOf(element);
    if (!c || ref.isNull())
        return {};
    QList<AXElement> out;
    for (const Ref &child : childRefs(c.get(), ref).value_or(QList<Ref>())) {
        if (!child.isNull())
            out.append(wrap(child));
    }
    return out;
}

std::optional<QRectF> AtspiAXHelper::extents(const AXElement &element)
{
    const auto c = AtspiBus::connection();
    const Ref ref = refOf(element);
    if (!c || ref.isNull())
        return std::nullopt;
    const auto rect = fetch(c.get(), ref, needExtents).extents;
    if (!rect)
        return std::nullopt;
    return QRectF(*rect);
}

qint32 AtspiAXHelper::setBoolAttribute(const AXElement &app, const QString &, bool)
{
    const auto c = AtspiBus::connection();
    const Ref ref = refOf(app);
    if (!c || ref.isNull() || !nameHasOwner(c.get(), ref.bus))
        return AXError::cannotComplete;
    return AXError::success;
}

AXNode AtspiAXHelper::node(const AXElement &element)
{
    const auto c = AtspiBus::connection();
    const Ref ref = refOf(element);
    if (!c || ref.isNull())
        return {};
    const Facts f = fetch(c.get(), ref, needRecord);
    return compose(f, urlOf(c.get(), ref, f));
}

QList<AXNode> AtspiAXHelper::nodes(const QList<AXElement> &elements)
{
    QList<AXNode> out;
    const auto c = AtspiBus::connection();
    if (!c || elements.isEmpty())
        return QList<AXNode>(elements.size());
    std::vector<Message> calls;
    for (const AXElement &e : elements)
        addCalls(calls, refOf(e), needRecord);
    const auto replies = AtspiBus::exchange(c.get(), std::move(calls));
    std::vector<Facts> facts;
    std::vector<Message> addressCalls;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        facts.push_back(factsFrom(replies, 6 * size_t(i)));
        addressCalls.push_back(addressCall(refOf(elements[i]), facts.back()));
    }
    const auto addressReplies = AtspiBus::exchange(c.get(), std::move(addressCalls));
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const Ref ref = refOf(elements[i]);
        out.append(ref.isNull() ? AXNode{}
                                : compose(facts[size_t(i)],
                                          addressOf(c.get(), ref, facts[size_t(i)], addressReplies[size_t(i)].get())));
    }
    return out;
}

AXHelper::Survey AtspiAXHelper::survey(const QList<AXElement> &elements, bool roles, bool frames, bool children)
{
    Survey out;
    const auto c = AtspiBus::connection();
    std::vector<Message> calls;
    for (const AXElement &e : elements) {
        const Ref ref = refOf(e);
        if (roles)
            calls.push_back(AtspiBus::methodCall(ref, accessibleIface, "GetRole"));
        if (frames) {
            Message call = AtspiBus::methodCall(ref, componentIface, "GetExtents");
            if (call)
                AtspiBus::appendUInt32(call.get(), screenCoords);
            calls.push_back(std::move(call));
        }
        if (children)
            calls.push_back(AtspiBus::methodCall(ref, accessibleIface, "GetChildren"));
    }
    std::vector<Message> replies = c ? AtspiBus::exchange(c.get(), std::move(calls))
                                     : std::vector<Message>(calls.size());
    size_t next = 0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (roles) {
            const auto role = AtspiBus::readUInt32(replies[next++].get());
            out.roles.append(role ? AtspiRoles::of(*role).role : QString());
        }
        if (frames) {
            const auto rect = AtspiBus::readExtents(replies[next++].get());
            out.frames.append(sized(rect ? std::optional<QRectF>(QRectF(*rect)) : std::nullopt));
        }
        if (children) {
            QList<AXElement> list;
            for (const Ref &child : AtspiBus::readRefs(replies[next++].get()).value_or(QList<Ref>())) {
                if (!child.isNull())
                    list.append(wrap(child));
            }
            out.children.append(list);
        }
    }
    return out;
}

QList<AXHelper::ChainLink> AtspiAXHelper::chain(const AXElement &element, qsizetype maxLength)
{
    QList<ChainLink> out;
    const auto c = AtspiBus::connection();
    Ref ref = refOf(element);
    if (!c)
        return out;
    std::vector<Ref> links;
    std::vector<Facts> facts;
    // Record, parent and children of each element, and of the ancestors
    // remembered above it, in one round of requests; each answer's own parent
    // must match the guess above it, else the walk goes on from that parent.
    while (!ref.isNull() && qsizetype(links.size()) < maxLength) {
        std::vector<Ref> guess{ref};
        {
            std::lock_guard guard(parentsLock);
            for (auto it = parents.constFind(ref.bus + '\n' + ref.path);
                 it != parents.constEnd() && qsizetype(links.size() + guess.size()) < maxLength;
                 it = parents.constFind(it->bus + '\n' + it->path))
                guess.push_back(*it);
        }
        std::vector<Message> calls;
        for (const Ref &r : guess)
            addCalls(calls, r, needRecord | needChildren);
        const auto replies = AtspiBus::exchange(c.get(), std::move(calls));
        ref = Ref{};
        for (size_t i = 0; i < guess.size(); ++i) {
            Facts f = factsFrom(replies, 6 * i);
            const std::optional<Ref> parent = f.parent;
            links.push_back(guess[i]);
            facts.push_back(std::move(f));
            if (!parent || parent->bus != guess[i].bus)
                break;
            remember(guess[i], *parent);
            if (i + 1 < guess.size() && *parent == guess[i + 1])
                continue;
            ref = *parent;
            break;
        }
    }
    // The addresses that take a further call, all in one more round.
    std::vector<Message> calls;
    for (size_t i = 0; i < links.size(); ++i)
        calls.push_back(addressCall(links[i], facts[i]));
    const auto replies = AtspiBus::exchange(c.get(), std::move(calls));
    for (size_t i = 0; i < links.size(); ++i) {
        QList<AXElement> children;
        for (const Ref &child : facts[i].children.value_or(QList<Ref>())) {
            if (!child.isNull())
                children.append(wrap(child));
        }
        const auto url = addressOf(c.get(), links[i], facts[i], replies[i].get());
        out.append(ChainLink{wrap(links[i]), compose(facts[i], url), children});
    }
    return out;
}

void AtspiAXHelper::remember(const Ref &child, const Ref &parent)
{
    std::lock_guard guard(parentsLock);
    // Bounded: elements of closed pages are never asked about again.
    if (parents.size() >= maxParents)
        parents.clear();
    parents.insert(child.bus + '\n' + child.path, parent);
}
