#include "hover/HoverClassifier.h"

#include "hover/HoverClassifierSteps.h"
#include "hover/PopupAdFilter.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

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
// How far the link walk and the nearby-node walk go below each chain element.
constexpr int linkDepth = 3;
constexpr qsizetype linkChildren = 16;
constexpr int nearDepth = 3;
constexpr qsizetype nearChildren = 24;

bool holdsVideoPageLink(const QList<AXNode> &nodes)
{
    return std::any_of(nodes.cbegin(), nodes.cend(), isVideoPageLink);
}

// A frame, with a little slack, under the point.
bool holdsPoint(const std::optional<QRectF> &frame, const QPointF &point)
{
    return frame && frame->adjusted(-linkSlack, -linkSlack, linkSlack, linkSlack).contains(point);
}

// The walks below get the children of the element they start from and read
// each level's roles, frames and child lists together, one round of requests
// per level. The walks from neighbouring chain elements cover the same
// subtrees again, so one classification remembers what it has read; what the
// walks collect is the same as reading child by child.
class TreeMemo
{
public:
    explicit TreeMemo(AXHelper &helper) : ax(helper) { }

    void remember(const AXHelper::ChainLink &link)
    {
        Known &k = known[key(link.element)];
        k.role = link.node.role;
        k.frame = link.node.frame;
        k.children = link.children;
    }

    AXHelper::Survey survey(const QList<AXElement> &elements, bool roles, bool frames, bool children)
    {
        QList<AXElement> missing;
        QSet<QByteArray> asked;
        for (const AXElement &e : elements) {
            const auto it = known.constFind(key(e));
            if (it == known.constEnd() || (roles && !it->role) || (frames && !it->frame)
                || (children && !it->children)) {
                if (!asked.contains(key(e))) {
                    asked.insert(key(e));
                    missing.append(e);
                }
            }
        }
        if (!missing.isEmpty()) {
            const auto fresh = ax.survey(missing, roles, frames, children);
            for (qsizetype i = 0; i < missing.size(); ++i) {
                Known &k = known[key(missing[i])];
                if (roles)
                    k.role = fresh.roles.value(i);
                if (frames)
                    k.frame = fresh.frames.value(i);
                if (children)
                    k.children = fresh.children.value(i);
            }
        }
        AXHelper::Survey out;
        for (const AXElement &e : elements) {
            const Known &k = known[key(e)];
            if (roles)
                out.roles.append(k.role.value_or(QString()));
            if (frames)
                out.frames.append(k.frame.value_or(std::nullopt));
            if (children)
                out.children.append(k.children.value_or(QList<AXElement>()));
        }
        return out;
    }

    // Reads ahead, one round of requests per depth, what a depth-first walk
    // from these child lists can reach within its budget. Such a walk meets
    // each depth's elements in this order, and before an element it has met
    // every earlier one of its depth and, at each shallower depth, every one
    // up to its ancestor; an element with budget or more of those is never met.
    void readAhead(const QList<QList<AXElement>> &starts, qsizetype childLimit, int depthLimit, int budget, bool roles)
    {
        QList<AXElement> level;
        QList<int> before; // per element: those met before it at shallower depths
        for (const auto &list : starts) {
            level += list.mid(0, childLimit);
            before.resize(level.size(), 0);
        }
        for (int depth = 0; depth <= depthLimit && !level.isEmpty(); ++depth) {
            qsizetype reach = 0;
            while (reach < level.size() && reach + before[reach] < budget)
                ++reach;
            level.resize(reach);
            const bool children = depth + 1 <= depthLimit;
            const auto read = survey(level, roles, true, children);
            QList<AXElement> next;
            QList<int> nextBefore;
            for (qsizetype i = 0; i < read.children.size(); ++i) {
                const QList<AXElement> kids = read.children[i].mid(0, childLimit);
                next += kids;
                nextBefore.resize(next.size(), before[i] + int(i) + 1);
            }
            level = next;
            before = nextBefore;
        }
    }

    AXHelper &ax;

private:
    struct Known
    {
        std::optional<QString> role;
        std::optional<std::optional<QRectF>> frame;
        std::optional<QList<AXElement>> children;
    };
    QHash<QByteArray, Known> known;

    static QByteArray key(const AXElement &e) { return e ? e->key() : QByteArray(); }
};

// Video-page links below an element whose frame (with a little slack) holds
// the point. Only links can qualify, so other children cost just their role.
void collectLinks(TreeMemo &memo, const QList<AXElement> &children, int depth, const QPointF &point, int &budget,
                  QList<AXNode> &out)
{
    constexpr int depthLimit = linkDepth;
    constexpr qsizetype childLimit = linkChildren;
    if (depth > depthLimit || budget <= 0)
        return;
    const QList<AXElement> kids = children.mid(0, childLimit);
    // Frames first: only an element under the point can be a link that
    // counts, so only those elements' roles are asked for, together.
    const auto level = memo.survey(kids, false, true, depth + 1 <= depthLimit);
    const auto &grandchildren = level.children;
    QList<AXElement> underPoint;
    for (qsizetype i = 0; i < kids.size(); ++i) {
        if (holdsPoint(level.frames.value(i), point))
            underPoint.append(kids[i]);
    }
    const QStringList roles = memo.survey(underPoint, true, false, false).roles;
    qsizetype next = 0;
    for (qsizetype i = 0; i < kids.size(); ++i) {
        if (--budget <= 0)
            return;
        const bool isUnderPoint = holdsPoint(level.frames.value(i), point);
        const QString role = isUnderPoint ? roles.value(next++) : QString();
        if (role == u"AXLink"_s) {
            const AXNode node = memo.ax.node(kids[i]);
            if (isVideoPageLink(node) && holdsPoint(node.frame, point)) {
                out.append(node);
                return;
            }
        }
        collectLinks(memo, grandchildren.value(i), depth + 1, point, budget, out);
        if (holdsVideoPageLink(out))
            return;
    }
}

// The element's own subtree, depth first, until something worth a target
// shows. With the point known only nodes under it count: the hit element may
// be the whole web area, whose first image can lie anywhere on the page.
void scan(TreeMemo &memo, const QList<AXElement> &children, int depth, const std::optional<QPointF> &point, int &budget,
          QList<AXNode> &out)
{
    constexpr int depthLimit = 2;
    constexpr qsizetype childLimit = 12;
    if (depth > depthLimit || budget <= 0)
        return;
    const QList<AXElement> kids = children.mid(0, childLimit);
    const auto level = memo.survey(kids, false, point.has_value(), depth + 1 <= depthLimit);
    for (qsizetype i = 0; i < kids.size(); ++i) {
        if (--budget <= 0)
            return;
        if (!point || holdsPoint(level.frames.value(i), *point)) {
            out.append(memo.ax.node(kids[i]));
            if (isInteresting(out.last()))
                return;
        }
        scan(memo, level.children.value(i), depth + 1, point, budget, out);
        if (!out.isEmpty() && isInteresting(out.last()))
            return;
    }
}

// Everything around the pointer, for the close-button test of the ad filter.
// That test looks at small frames in the target's close zone only, so other
// nodes are kept with just their frame.
// Candidates keep their place in out and get their records afterwards, all
// in one round (readRecords).
struct NearWalk
{
    QList<AXNode> out;
    QList<qsizetype> candidateAt;
    QList<AXElement> candidates;

    void readRecords(AXHelper &ax)
    {
        const QList<AXNode> records = ax.nodes(candidates);
        for (qsizetype i = 0; i < candidateAt.size(); ++i)
            out[candidateAt[i]] = records.value(i);
    }
};

void collectNear(TreeMemo &memo, const QList<AXElement> &children, int depth, const QRectF &zone, int &budget,
                 NearWalk &walk)
{
    constexpr int depthLimit = nearDepth;
    constexpr qsizetype childLimit = nearChildren;
    if (depth > depthLimit || budget <= 0)
        return;
    const QList<AXElement> kids = children.mid(0, childLimit);
    // Frames and children only: the close-button test needs no roles here.
    const auto level = memo.survey(kids, false, true, depth + 1 <= depthLimit);
    const auto &frames = level.frames;
    const auto &grandchildren = level.children;
    for (qsizetype i = 0; i < kids.size(); ++i) {
        if (--budget <= 0)
            return;
        const auto frame = frames.value(i);
        if (frame && frame->width() <= maxCloseSide && frame->height() <= maxCloseSide && frame->intersects(zone)) {
            walk.candidateAt.append(walk.out.size());
            walk.candidates.append(kids[i]);
            walk.out.append(AXNode{});
        } else {
            AXNode framed;
            framed.frame = frame;
            walk.out.append(framed);
        }
        collectNear(memo, grandchildren.value(i), depth + 1, zone, budget, walk);
    }
}

} // namespace

std::optional<HoverTarget> classify(AXHelper &ax, const AXElement &element, const std::optional<QString> &pageURL,
                                    const std::optional<QPointF> &point, const std::optional<QSizeF> &screen,
                                    AXNode *hitRecord)
{
    if (!element)
        return std::nullopt;
    const QList<AXHelper::ChainLink> chain = ax.chain(element, chainLength);
    if (hitRecord)
        *hitRecord = chain.isEmpty() ? ax.node(element) : chain.first().node;
    QList<AXNode> chainNodes;
    TreeMemo memo(ax);
    for (const auto &link : chain) {
        chainNodes.append(link.node);
        memo.remember(link);
    }

    // The walks around the pointer stay inside the page: the chain elements
    // up to its outermost web area. Above it lie the browser's own views, whose
    // buttons (a find bar's or a side panel's "Close") are no part of the page.
    qsizetype pageLinks = chain.size();
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        if (chainNodes[i].role == u"AXWebArea"_s) {
            pageLinks = i + 1;
            break;
        }
    }
    const auto walkStarts = [&](qsizetype elements) { return chain.mid(0, qMin(elements, pageLinks)); };

    QList<AXNode> extraLinks;
    QList<AXNode> scanned;
    if (!holdsVideoPageLink(chainNodes)) {
        if (point) {
            int budget = linkBudget;
            QList<QList<AXElement>> starts;
            for (const auto &link : walkStarts(linkChainElements))
                starts.append(link.children);
            memo.readAhead(starts, linkChildren, linkDepth, linkBudget, false);
            for (const auto &link : walkStarts(linkChainElements)) {
                collectLinks(memo, link.children, 0, *point, budget, extraLinks);
                if (holdsVideoPageLink(extraLinks))
                    break;
            }
        }
        const bool chainInteresting = std::any_of(chainNodes.cbegin(), chainNodes.cend(), isInteresting);
        if (!holdsVideoPageLink(extraLinks) && !chainInteresting) {
            int budget = scanBudget;
            scan(memo, chain.isEmpty() ? QList<AXElement>() : chain.first().children, 0, point, budget, scanned);
        }
    }

    auto target = pickTarget(chainNodes, scanned, extraLinks, pageURL, screen);
    if (!target)
        return std::nullopt;
    // The nearby nodes only matter to the close-button test, which looks at
    // image targets alone and only where the chain leaves the answer open.
    NearWalk near;
    if (needsNearby(chainNodes, pageURL, *target)) {
        int budget = nearBudget;
        QList<QList<AXElement>> starts;
        for (const auto &link : walkStarts(nearChainElements))
            starts.append(link.children);
        memo.readAhead(starts, nearChildren, nearDepth, nearBudget, false);
        for (const auto &link : walkStarts(nearChainElements)) {
            if (budget < 1)
                break;
            collectNear(memo, link.children, 0, closeZone(target->frameAX), budget, near);
        }
        near.readRecords(ax);
    }
    if (isPopupAd(chainNodes, near.out, pageURL, *target))
        return std::nullopt;
    return target;
}

} // namespace HoverClassifier
