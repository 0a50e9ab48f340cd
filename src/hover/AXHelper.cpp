#include "hover/AXHelper.h"

using namespace Qt::StringLiterals;

AXHelper::~AXHelper() = default;

std::optional<QRectF> AXHelper::sized(const std::optional<QRectF> &rect)
{
    if (!rect || rect->width() < 1 || rect->height() < 1)
        return std::nullopt;
    return rect;
}

AXNode AXHelper::node(const AXElement &element)
{
    AXNode n;
    n.domID = blob(element, u"AXDOMIdentifier"_s).value_or(QString());
    n.role = string(element, u"AXRole"_s).value_or(QString());
    n.sub = string(element, u"AXSubrole"_s).value_or(QString());
    n.roleDesc = string(element, u"AXRoleDescription"_s).value_or(QString());
    n.dom = blob(element, u"AXDOMClassList"_s).value_or(QString());
    n.url = string(element, u"AXURL"_s);
    n.title = string(element, u"AXTitle"_s);
    if (!n.title)
        n.title = string(element, u"AXDescription"_s);
    n.frame = frame(element);
    return n;
}

QList<AXNode> AXHelper::nodes(const QList<AXElement> &elements)
{
    QList<AXNode> out;
    for (const AXElement &e : elements)
        out.append(node(e));
    return out;
}

AXHelper::Survey AXHelper::survey(const QList<AXElement> &elements, bool roles, bool frames, bool children)
{
    Survey out;
    for (const AXElement &e : elements) {
        if (roles)
            out.roles.append(role(e));
        if (frames)
            out.frames.append(frame(e));
        if (children)
            out.children.append(childList(e));
    }
    return out;
}

QList<AXHelper::ChainLink> AXHelper::chain(const AXElement &element, qsizetype maxLength)
{
    QList<ChainLink> out;
    for (AXElement e = element; e && out.size() < maxLength; e = parent(e))
        out.append(ChainLink{e, node(e), childList(e)});
    return out;
}
