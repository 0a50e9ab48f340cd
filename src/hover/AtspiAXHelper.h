#pragma once

#include "hover/AXHelper.h"
#include "hover/AtspiBus.h"

#include <QHash>

#include <atomic>
#include <mutex>

// The accessibility layer on AT-SPI 2. Elements are (bus name, object path)
// pairs; every read is a method call on the accessibility bus with a reply
// limit of 0.25 s, and the calls one record needs are sent together. A chain
// reads the ancestors it remembers from earlier chains in the same round as
// its first element, and keeps them only where each answer confirms them.
//
// How the hover logic's attributes are read here:
//   AXRole, AXSubrole    the role, through the table in AtspiRoles; a page's
//                        video or audio element (tag) is "AXVideo" or "AXMedia"
//   AXTitle              the name (an empty name counts as none)
//   AXDescription        the description, else the name
//   AXRoleDescription    the page's "roledescription", else the localized role name
//   AXDOMClassList, AXDOMIdentifier  the "class" and "id" object attributes of
//                        page elements (those with a "tag"); the browser's own
//                        views carry class names of their own, which are not page classes
//   AXURL                a link's hyperlink address; an image's "src", resolved
//                        against the page address; a document's address
//   AXDocument           the document's "URI" (Chromium) or "DocURL" (Firefox)
//   AXValue              the text of a text field
//   AXParent             the parent, none above the application
//   AXChildren, AXWindows  the children; the application's children are its windows
//   AXFocusedWindow      the application's active window; without one the read
//                        fails (so that callers fall back to the window list)
// Thread-safe.
class AtspiAXHelper final : public AXHelper
{
public:
    AXElement application(qint32 pid) override;
    AXElement elementAt(const QPointF &point, const AXElement &app) override;
    qint32 lastElementError() const override { return lastError.load(); }
    std::optional<QString> string(const AXElement &element, const QString &attribute) override;
    std::optional<QString> blob(const AXElement &element, const QString &attribute) override;
    ElementRead elementAttribute(const AXElement &element, const QString &attribute) override;
    QList<AXElement> elementList(const AXElement &element, const QString &attribute) override;
    std::optional<QRectF> extents(const AXElement &element) override;
    // AT-SPI browsers expose their content when accessibility was on before
    // they started; there is nothing to switch. The code tells whether the
    // application is on the bus: 0, else AXError::cannotComplete.
    qint32 setBoolAttribute(const AXElement &app, const QString &attribute, bool value) override;
    AXNode node(const AXElement &element) override;
    QList<AXNode> nodes(const QList<AXElement> &elements) override;
    Survey survey(const QList<AXElement> &elements, bool roles, bool frames, bool children) override;
    QList<ChainLink> chain(const AXElement &element, qsizetype maxLength) override;

    // The bus reference behind an element (null for elements of other helpers).
    static AtspiBus::Ref refOf(const AXElement &element);
    static AXElement wrap(const AtspiBus::Ref &ref);

private:
    void remember(const AtspiBus::Ref &child, const AtspiBus::Ref &parent);

    // The parent each element had when last read, so that a chain's known
    // ancestors can be read together with it.
    static constexpr qsizetype maxParents = 4096;
    std::mutex parentsLock; // guards parents
    QHash<QByteArray, AtspiBus::Ref> parents;
    std::mutex appsLock; // guards apps
    QHash<qint32, AtspiBus::Ref> apps;
    std::atomic<qint32> lastError{AXError::success};
};
