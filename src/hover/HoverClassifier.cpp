#include "hover/HoverClassifier.h"

#include "hover/HoverClassifierSteps.h"
#include "hover/PopupAdFilter.h"

namespace HoverClassifier {

namespace {

using namespace detail;

constexpr int chainLength = 14;
constexpr int linkChainElements = 6;
constexpr int nearChainElements = 9;
constexpr int linkBudget = 60;
constexpr int scanBudget = 40;
constexpr int nearBudget = 160;
constexpr qreal linkSlack = 2;

struct Chain {
    QList<AXElement> elements;
    QList<AXNode> nodes;
};

Chain readChain(AXHelper &ax, const AXElement &element)
{
    Chain chain;
    AXElement current = element;
    while (current && chain.nodes.size() < chainLength) {
        chain.elements.append(current);
        chain.nodes.append(ax.node(current));
        current = ax.parent(current);
    }
    return chain;
}

bool holdsVideoPageLink(const QList<AXNode> &nodes)
{
    return std::any_of(nodes.cbegin(), nodes.cend(), isVideoPageLink);
}

// Video-page links below an element whose frame (with a little slack) holds
// the point. Only links can qualify, so other children cost just their role.
void collectLinks(AXHelper &ax, const AXElement &element, int depth, const QPointF &point, int &budget,
                  QList<AXNode> &out)
{
    constexpr int depthLimit = 3;
    constexpr qsizetype childLimit = 16;
    if (depth > depthLimit || budget <= 0)
        return;
    const QList<AXElement> children = ax.childList(element).mid(0, childLimit);
    for (const AXElement &child : children) {
        if (--budget <= 0)
            return;
        if (ax.role(child) == u"AXLink"_qs) {
            const AXNode node = ax.node(child);
            if (isVideoPageLink(node) && node.frame
                && node.frame->adjusted(-linkSlack, -linkSlack, linkSlack, linkSlack).contains(point)) {
                out.append(node);
                return;
            }
        }
        collectLinks(ax, child, depth + 1, point, budget, out);
        if (holdsVideoPageLink(out))
            return;
    }
}

// The element's own subtree, depth first, until something worth a target shows.
void scan(AXHelper &ax, const AXElement &element, int depth, int &budget, QList<AXNode> &out)
{
    constexpr int depthLimit = 2;
    constexpr qsizetype childLimit = 12;
    if (depth > depthLimit || budget <= 0)
        return;
    const QList<AXElement> children = ax.childList(element).mid(0, childLimit);
    for (const AXElement &child : children) {
        if (--budget <= 0)
            return;
        out.append(ax.node(child));
        if (isInteresting(out.last()))
            return;
        scan(ax, child, depth + 1, budget, out);
        if (!out.isEmpty() && isInteresting(out.last()))
            return;
    }
}

// Everything around the pointer, for the close-button test of the ad filter.
void collectNear(AXHelper &ax, const AXElement &element, int depth, int &budget, QList<AXNode> &out)
{
    constexpr int depthLimit = 3;
    constexpr qsizetype childLimit = 24;
    if (depth > depthLimit || budget <= 0)
        return;
    const QList<AXElement> children = ax.childList(element).mid(0, childLimit);
    for (const AXElement &child : children) {
        if (--budget <= 0)
            return;
        out.append(ax.node(child));
        collectNear(ax, child, depth + 1, budget, out);
    }
}

} // namespace

std::optional<HoverTarget> classify(AXHelper &ax, const AXElement &element, const std::optional<QString> &pageURL,
                                    const std::optional<QPointF> &point, const std::optional<QSizeF> &screen)
{
    if (!element)
        return std::nullopt;
    const Chain chain = readChain(ax, element);

    QList<AXNode> extraLinks;
    QList<AXNode> scanned;
    if (!holdsVideoPageLink(chain.nodes)) {
        if (point) {
            int budget = linkBudget;
            for (const AXElement &el : chain.elements.mid(0, linkChainElements)) {
                collectLinks(ax, el, 0, *point, budget, extraLinks);
                if (holdsVideoPageLink(extraLinks))
                    break;
            }
        }
        const bool chainInteresting = std::any_of(chain.nodes.cbegin(), chain.nodes.cend(), isInteresting);
        if (!holdsVideoPageLink(extraLinks) && !chainInteresting) {
            int budget = scanBudget;
            scan(ax, element, 0, budget, scanned);
        }
    }

    auto target = pickTarget(chain.nodes, scanned, extraLinks, pageURL, screen);
    if (!target)
        return std::nullopt;
    // The nearby nodes only matter to the close-button test, which looks at
    // image targets alone; other targets skip reading them.
    QList<AXNode> near;
    if (target->intent == DownloadIntent::image) {
        int budget = nearBudget;
        for (const AXElement &el : chain.elements.mid(0, nearChainElements)) {
            if (budget < 1)
                break;
            collectNear(ax, el, 0, budget, near);
        }
    }
    if (isPopupAd(chain.nodes, near, pageURL, *target))
        return std::nullopt;
    return target;
}

} // namespace HoverClassifier
