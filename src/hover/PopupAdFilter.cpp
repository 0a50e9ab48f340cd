#include "hover/PopupAdFilter.h"

#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include <QSet>
#include <QUrl>

namespace {

const QSet<QString> dialogSubs{u"AXApplicationDialog"_qs, u"AXDialog"_qs, u"AXSheet"_qs, u"AXPopover"_qs,
                               u"AXSystemDialog"_qs};
const QStringList overlayWords{u"modal"_qs,   u"dialog"_qs,  u"popup"_qs, u"pop-up"_qs, u"popover"_qs,
                               u"overlay"_qs, u"mask"_qs,    u"toast"_qs, u"drawer"_qs};
const QStringList promoWords{u"advert"_qs,   u"promo"_qs,        u"banner"_qs,       u"marketing"_qs,
                             u"activity"_qs, u"notice"_qs,       u"campaign"_qs,     u"vip"_qs,
                             u"coupon"_qs,   u"subscribe"_qs,    u"login"_qs,        u"signin"_qs,
                             u"sign-in"_qs,  u"cookie"_qs,       u"consent"_qs,      u"download-app"_qs,
                             u"app-download"_qs, u"interstitial"_qs};
const QStringList adURLWords{u"banner"_qs,   u"popup"_qs, u"modal"_qs,    u"promo"_qs, u"advert"_qs,     u"/ads/"_qs,
                             u"/ad/"_qs,     u"activity"_qs, u"/vip"_qs, u"campaign"_qs, u"marketing"_qs};
const QSet<Site> socialSites{Site::instagram, Site::x, Site::facebook, Site::threads, Site::pinterest};
const QSet<QString> closeTitles{u"×"_qs, u"✕"_qs, u"✖"_qs, u"x"_qs, u"关闭"_qs, u"關閉"_qs, u"close"_qs};
const QStringList closeWords{u"close"_qs, u"关闭"_qs, u"關閉"_qs, u"dismiss"_qs};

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

QString containerText(const AXNode &node)
{
    return (node.dom + u' ' + node.domID + u' ' + node.roleDesc).toLower();
}

bool isDialogLike(const AXNode &node)
{
    return dialogSubs.contains(node.sub) || node.role == u"AXSheet"_qs || node.role == u"AXPopover"_qs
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
    return RE::matches(u"(^|[^a-z])ads?([^a-z]|$)"_qs, text, RE::caseInsensitive | RE::dotAll);
}

bool HoverClassifier::isCloseControl(const AXNode &node)
{
    const QString title = node.title.value_or(QString());
    if (closeTitles.contains(trimSpacesAndTabs(title).toLower()))
        return true;
    const QString label =
        trimSpacesAndTabs((title + u' ' + node.dom + u' ' + node.domID + u' ' + node.roleDesc).toLower());
    return containsAny(label, closeWords);
}

bool HoverClassifier::isPopupAd(const QList<AXNode> &chain, const QList<AXNode> &near,
                                const std::optional<QString> &pageURL, const HoverTarget &target)
{
    const bool image = target.intent == DownloadIntent::image;
    const bool social = pageURL && socialSites.contains(SiteLogic::detectSite(*pageURL));
    bool containers = false;
    bool promo = false;
    for (const AXNode &node : chain) {
        containers = containers || isDialogLike(node);
        promo = promo || isPromo(node);
    }

    if (image) {
        const QUrl source(target.sourceURL);
        if (source.isValid() && containsAny(source.path().toLower(), adURLWords))
            return true;
    }
    if (promo && containers)
        return true;
    if (image && !social && (promo || containers))
        return true;
    if (image && (promo || !social)) {
        const QRectF zone = closeZone(target.frameAX);
        for (const AXNode &node : near) {
            if (node.frame && node.frame->width() <= maxCloseSide && node.frame->height() <= maxCloseSide
                && isCloseControl(node) && node.frame->intersects(zone))
                return true;
        }
    }
    return false;
}
