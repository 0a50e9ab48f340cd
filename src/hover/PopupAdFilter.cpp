#include "hover/PopupAdFilter.h"

#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QSet<QString> dialogSubs{u"AXApplicationDialog"_s, u"AXDialog"_s, u"AXSheet"_s, u"AXPopover"_s,
                               u"AXSystemDialog"_s};
const QStringList overlayWords{u"modal"_s,   u"dialog"_s, u"popup"_s, u"pop-up"_s, u"popover"_s,
                               u"overlay"_s, u"mask"_s,   u"toast"_s, u"drawer"_s};
const QStringList promoWords{u"advert"_s,       u"promo"_s,        u"banner"_s,      u"marketing"_s, u"activity"_s,
                             u"notice"_s,       u"campaign"_s,     u"vip"_s,         u"coupon"_s,    u"subscribe"_s,
                             u"login"_s,        u"signin"_s,       u"sign-in"_s,     u"cookie"_s,    u"consent"_s,
                             u"download-app"_s, u"app-download"_s, u"interstitial"_s};
const QStringList adURLWords{u"banner"_s, u"popup"_s,    u"modal"_s, u"promo"_s,    u"advert"_s,   u"/ads/"_s,
                             u"/ad/"_s,   u"activity"_s, u"/vip"_s,  u"campaign"_s, u"marketing"_s};
const QSet<Site> socialSites{Site::instagram, Site::x, Site::facebook, Site::threads, Site::pinterest};
const QSet<QString> closeTitles{u"×"_s, u"✕"_s, u"✖"_s, u"x"_s, u"关闭"_s, u"關閉"_s, u"close"_s};
const QStringList closeWords{u"close"_s, u"关闭"_s, u"關閉"_s, u"dismiss"_s};

bool containsAny(const QString &text, const QStringList &words)
{
    for (const QString &w : words) {
        if (text.contains(w))
            return true;
    }
    return false;
}

// Spaces and tabs only: a line break is part of the text here.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString containerText(const AXNode &node) { return (node.dom + u' ' + node.domID + u' ' + node.roleDesc).toLower(); }

bool isDialogLike(const AXNode &node)
{
    return dialogSubs.contains(node.sub) || node.role == u"AXSheet"_s || node.role == u"AXPopover"_s
        || containsAny(containerText(node), overlayWords);
}

} // namespace

QRectF HoverClassifier::closeZone(const QRectF &targetFrame)
{
    return QRectF(targetFrame.right() - 70, targetFrame.top() - 40, 110, 100);
}

bool HoverClassifier::isPromo(const AXNode &node)
{
    const QString text = containerText(node) + u' ' + node.title.value_or(QString()).toLower();
    if (containsAny(text, promoWords))
        return true;
    return RE::matches(u"(^|[^a-z])ads?([^a-z]|$)"_s, text, RE::caseInsensitive | RE::dotAll);
}

bool HoverClassifier::isCloseControl(const AXNode &node)
{
    const QString title = node.title.value_or(QString());
    if (closeTitles.contains(trimSpacesAndTabs(title).toLower()))
        return true;
    const QString label = trimSpacesAndTabs(
        (title + u' ' + node.dom + u' ' + node.domID + u' ' + node.roleDesc).toLower());
    return containsAny(label, closeWords);
}

namespace {

enum class Verdict
{
    keep,
    drop,
    closeButtonDecides
};

// What the chain alone tells; the nearby nodes matter only to the last case.
Verdict chainVerdict(const QList<AXNode> &chain, const std::optional<QString> &pageURL, const HoverTarget &target)
{
    const bool image = target.intent == DownloadIntent::image;
    const bool social = pageURL && socialSites.contains(SiteLogic::detectSite(*pageURL));
    bool containers = false;
    bool promo = false;
    for (const AXNode &node : chain) {
        containers = containers || isDialogLike(node);
        promo = promo || HoverClassifier::isPromo(node);
    }

    if (image) {
        const QUrl source(target.sourceURL);
        if (source.isValid() && containsAny(source.path().toLower(), adURLWords))
            return Verdict::drop;
    }
    if (promo && containers)
        return Verdict::drop;
    if (image && !social && (promo || containers))
        return Verdict::drop;
    if (image && (promo || !social))
        return Verdict::closeButtonDecides;
    return Verdict::keep;
}

} // namespace

bool HoverClassifier::needsNearby(const QList<AXNode> &chain, const std::optional<QString> &pageURL,
                                  const HoverTarget &target)
{
    return chainVerdict(chain, pageURL, target) == Verdict::closeButtonDecides;
}

bool HoverClassifier::isPopupAd(const QList<AXNode> &chain, const QList<AXNode> &near,
                                const std::optional<QString> &pageURL, const HoverTarget &target)
{
    switch (chainVerdict(chain, pageURL, target)) {
    case Verdict::keep:
        return false;
    case Verdict::drop:
        return true;
    case Verdict::closeButtonDecides:
        break;
    }
    const QRectF zone = closeZone(target.frameAX);
    for (const AXNode &node : near) {
        if (node.frame && node.frame->width() <= maxCloseSide && node.frame->height() <= maxCloseSide
            && isCloseControl(node) && node.frame->intersects(zone))
            return true;
    }
    return false;
}
