#pragma once

#include "hover/AXElement.h"
#include "hover/AXNode.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

using namespace Qt::StringLiterals;

// Result codes of the accessibility layer, as the hover log writes them.
namespace AXError {
constexpr qint32 success = 0;
// The application could not be reached: it is not on the accessibility bus,
// it went away, or it did not answer within the reply limit.
constexpr qint32 cannotComplete = -25204;
// Accessibility is switched off for this session (the bus is not enabled).
constexpr qint32 apiDisabled = -25211;
// There is nothing at that point.
constexpr qint32 noValue = -25212;
} // namespace AXError

// The reading of other applications' user-interface elements: everything the
// classifier and the page-address reader need, so that both run unchanged
// over made-up trees in tests. Attribute names are the hover logic's own
// ("AXRole", "AXTitle", "AXDescription", "AXRoleDescription", "AXSubrole",
// "AXURL", "AXDocument", "AXValue", "AXDOMIdentifier", "AXDOMClassList",
// "AXParent", "AXFocusedWindow", "AXChildren", "AXWindows"); an
// implementation maps them onto its platform.
//
// Every call is synchronous and may block for up to the reply limit of the
// application (0.25 s a request). Failures never throw: they end as an absent
// value or an empty list. Implementations are safe to call from any thread.
class AXHelper
{
public:
    virtual ~AXHelper();

    // The process-wide AT-SPI implementation.
    static AXHelper &shared();

    // The application element of a process; null when the process is not on
    // the accessibility bus. Cached per process id.
    virtual AXElement application(qint32 pid) = 0;

    // The element at a point in accessibility coordinates, asked of the
    // application. Stores the result code in lastElementError(); the element
    // is given only when that code is AXError::success.
    virtual AXElement elementAt(const QPointF &point, const AXElement &app) = 0;

    // The code of the most recent elementAt (0 at start).
    virtual qint32 lastElementError() const = 0;

    // A text attribute (an address comes as its absolute text); absent when
    // reading fails or the value is of another kind.
    virtual std::optional<QString> string(const AXElement &element, const QString &attribute) = 0;

    // A text or a list of texts joined with single spaces; absent when the
    // value is neither (or a list without texts).
    virtual std::optional<QString> blob(const AXElement &element, const QString &attribute) = 0;

    // An attribute whose value is one element ("AXParent", "AXFocusedWindow").
    struct ElementRead
    {
        bool failed = false; // the read itself failed (as opposed to "no element")
        AXElement element;
    };
    virtual ElementRead elementAttribute(const AXElement &element, const QString &attribute) = 0;

    // An attribute whose value is a list of elements ("AXChildren", "AXWindows"),
    // in the application's order; empty on any failure.
    virtual QList<AXElement> elementList(const AXElement &element, const QString &attribute) = 0;

    // The position and size as the application reports them; absent when
    // either cannot be read.
    virtual std::optional<QRectF> extents(const AXElement &element) = 0;

    // Asks the application to expose its web content, by an attribute such as
    // "AXManualAccessibility"; gives the result code.
    virtual qint32 setBoolAttribute(const AXElement &app, const QString &attribute, bool value) = 0;

    // Reads every field of the record, in the order the record lists them: an
    // absent title falls back to the description, a present empty one does not.
    virtual AXNode node(const AXElement &element);
    // The records of several elements, in their order; an implementation may
    // send the reads together.
    virtual QList<AXNode> nodes(const QList<AXElement> &elements);

    // Batch reads for tree walks: the same reads for several elements, which an
    // implementation may send together. Answers come in the elements' order;
    // lists that were not asked for stay empty.
    struct Survey
    {
        QStringList roles;
        QList<std::optional<QRectF>> frames;
        QList<QList<AXElement>> children;
    };
    virtual Survey survey(const QList<AXElement> &elements, bool roles, bool frames, bool children);

    // An element and its ancestors, innermost first, at most maxLength of
    // them, each with its record and its children.
    struct ChainLink
    {
        AXElement element;
        AXNode node;
        QList<AXElement> children;
    };
    virtual QList<ChainLink> chain(const AXElement &element, qsizetype maxLength);

    QList<AXElement> childList(const AXElement &element) { return elementList(element, u"AXChildren"_s); }
    AXElement parent(const AXElement &element) { return elementAttribute(element, u"AXParent"_s).element; }
    QString role(const AXElement &element) { return string(element, u"AXRole"_s).value_or(QString()); }

    // The screen rectangle; absent when unreadable or narrower or lower than 1.
    std::optional<QRectF> frame(const AXElement &element) { return sized(extents(element)); }

protected:
    static std::optional<QRectF> sized(const std::optional<QRectF> &rect);
};
