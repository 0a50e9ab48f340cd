#pragma once

// A made-up accessibility tree for tests of the hover logic: elements are
// numbered entries with the attributes the logic reads.

#include "hover/AXHelper.h"

#include <QHash>
#include <QList>

#include <functional>

#include <optional>

using namespace Qt::StringLiterals;

class FakeAXTree final : public AXHelper
{
public:
    struct Entry
    {
        QString role = {};
        // An optional left unset reads as absent, while one holding an empty string is returned as
        // an empty string; the plain strings cannot tell the two apart.
        std::optional<QString> url = {};
        std::optional<QRectF> extents = {};
        std::optional<QString> title = {};
        QString dom = {};
        QString domID = {};
        QString sub = {};
        QString roleDesc = {};
        std::optional<QString> description = {};
        QHash<QString, QString> more = {}; // any other text attribute, e.g. "AXValue"
    };

    // Adds an element under parent (-1: a root) and gives its number.
    int add(int parent, Entry entry)
    {
        // Growing the list can move its items, so a reference from entryOf() must not be kept
        // across this call.
        entries.append(Item{std::move(entry), parent, {}});
        // The number is the list index: the first add(-1, ...) gives 0, then add(0, ...) gives 1
        // and puts 1 among the children of 0.
        const int id = int(entries.size()) - 1;
        if (parent >= 0)
            entries[parent].children.append(id);
        return id;
    }

    // An element's attributes, to change in place as a page does.
    Entry &entryOf(int id) { return entries[id].entry; }

    // Makes a new handle on every call, so the same element compares equal by key(), not by
    // pointer.
    AXElement el(int id) const { return id < 0 ? AXElement() : std::make_shared<const Handle>(id); }
    static int idOf(const AXElement &e)
    {
        // The cast yields null for a null element or another kind of handle, and both become -1.
        const auto *h = dynamic_cast<const Handle *>(e.get());
        return h ? h->id : -1;
    }

    // What application() and elementAt() answer.
    QHash<qint32, int> apps;
    // While negative, elementAt() returns null and reports hitError.
    int hit = -1;
    qint32 hitError = AXError::noValue;
    // AXFocusedWindow per application element: absent means the read fails.
    QHash<int, int> focusedWindow;
    int nodeReads = 0;
    int attributeReads = 0;
    int hitTests = 0;

    AXElement application(qint32 pid) override { return el(apps.value(pid, -1)); }
    // Called on the hit test's thread once it has its answer, before giving it.
    std::function<void()> afterHitTest;

    AXElement elementAt(const QPointF &, const AXElement &) override
    {
        ++hitTests;
        lastError = hit >= 0 ? AXError::success : hitError;
        const AXElement answer = el(hit);
        if (afterHitTest)
            afterHitTest();
        return answer;
    }
    qint32 lastElementError() const override { return lastError; }

    std::optional<QString> string(const AXElement &e, const QString &a) override
    {
        ++attributeReads;
        const Entry *x = entry(e);
        if (!x)
            return std::nullopt;
        if (a == u"AXRole"_s)
            return nonEmpty(x->role);
        if (a == u"AXSubrole"_s)
            return nonEmpty(x->sub);
        if (a == u"AXRoleDescription"_s)
            return nonEmpty(x->roleDesc);
        if (a == u"AXURL"_s)
            return x->url;
        if (a == u"AXTitle"_s)
            return x->title;
        if (a == u"AXDescription"_s)
            return x->description;
        // Looked up last, so an entry here under a name handled above, such as "AXTitle", is never
        // read.
        if (x->more.contains(a))
            return x->more.value(a);
        return std::nullopt;
    }
    std::optional<QString> blob(const AXElement &e, const QString &a) override
    {
        const Entry *x = entry(e);
        if (!x)
            return std::nullopt;
        if (a == u"AXDOMClassList"_s)
            return nonEmpty(x->dom);
        if (a == u"AXDOMIdentifier"_s)
            return nonEmpty(x->domID);
        // Only reads passed on here add to attributeReads; the two DOM attributes above do not.
        return string(e, a);
    }
    ElementRead elementAttribute(const AXElement &e, const QString &a) override
    {
        const int id = idOf(e);
        if (id < 0)
            return {true, {}};
        // A root's parent is -1, which gives a successful read of a null element, not a failed
        // one.
        if (a == u"AXParent"_s)
            return {false, el(entries[id].parent)};
        if (a == u"AXFocusedWindow"_s) {
            if (!focusedWindow.contains(id))
                return {true, {}};
            return {false, el(focusedWindow.value(id))};
        }
        return {true, {}};
    }
    QList<AXElement> elementList(const AXElement &e, const QString &a) override
    {
        const int id = idOf(e);
        QList<AXElement> out;
        if (id < 0 || (a != u"AXChildren"_s && a != u"AXWindows"_s))
            return out;
        // Windows are simply the application's children, in the order they were added.
        for (int child : entries[id].children)
            out.append(el(child));
        return out;
    }
    std::optional<QRectF> extents(const AXElement &e) override
    {
        const Entry *x = entry(e);
        return x ? x->extents : std::nullopt;
    }
    qint32 setBoolAttribute(const AXElement &app, const QString &, bool) override
    {
        return app ? AXError::success : AXError::cannotComplete;
    }
    AXNode node(const AXElement &e) override
    {
        ++nodeReads;
        return AXHelper::node(e);
    }

private:
    struct Handle final : AXElementHandle
    {
        explicit Handle(int i) : id(i) { }
        QByteArray key() const override { return QByteArray::number(id); }
        int id;
    };
    struct Item
    {
        Entry entry;
        int parent;
        QList<int> children;
    };
    QList<Item> entries;
    qint32 lastError = AXError::success;

    const Entry *entry(const AXElement &e) const
    {
        const int id = idOf(e);
        return id < 0 || id >= entries.size() ? nullptr : &entries[id].entry;
    }
    static std::optional<QString> nonEmpty(const QString &s) { return s.isEmpty() ? std::nullopt : std::optional(s); }
};
