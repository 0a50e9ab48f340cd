#include "hover/HoverClassifierSteps.h"

#include "hover/PopupAdFilter.h"
#include "sites/LinkRules.h"
#include "sites/MediaURLCleaning.h"
#include "sites/SiteLogic.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace HoverClassifier::detail {

namespace {

constexpr qsizetype linkTitleLength = 199;
constexpr qreal minArea = 20000;
constexpr qreal smallSocialImage = 200;
constexpr qreal fullScreenShare = 0.92;

std::optional<QString> publicOnly(const std::optional<QString> &url)
{
    if (url && SiteLogic::isPublicHTTPURL(*url))
        return url;
    return std::nullopt;
}

template <typename T>
void takeFirst(std::optional<T> &field, const std::optional<T> &value)
{
    if (!field && value)
        field = value;
}

bool isVideoLike(const AXNode &node, bool withChineseWord)
{
    if (node.role == u"AXVideo"_s || node.role == u"AXMedia"_s)
        return true;
    const QString text = (node.sub + u' ' + node.roleDesc + u' ' + node.dom).toLower();
    return text.contains(u"video"_s) || (withChineseWord && text.contains(u"影片"_s));
}

struct MinimumSize
{
    qreal width;
    qreal height;
};

MinimumSize minimumFor(DownloadIntent intent)
{
    switch (intent) {
    case DownloadIntent::video:
        return {160, 90};
    case DownloadIntent::image:
        return {140, 100};
    case DownloadIntent::post:
        return {160, 120};
    }
    return {160, 120};
}

HoverTarget target(DownloadIntent intent, const QString &source, const std::optional<QString> &hint,
                   const QRectF &frame, const std::optional<QString> &title)
{
    return HoverTarget{intent, source, hint, frame, title};
}

} // namespace

bool isVideoPageLink(const AXNode &node)
{
    return node.role == u"AXLink"_s && node.url && SiteLogic::isPublicHTTPURL(*node.url)
        && SiteLogic::classifyLink(*node.url) == LinkKind::videoPage;
}

bool isInteresting(const AXNode &node)
{
    return isVideoPageLink(node) || (node.role == u"AXImage"_s && node.url) || isVideoLike(node, false);
}

bool isUsableTitle(const std::optional<QString> &title, qsizetype maxLength)
{
    return title && !title->isEmpty() && !title->startsWith(u"http"_s)
        && (title->size() <= maxLength || SiteLogic::graphemeCount(*title) <= maxLength);
}

void absorb(const AXNode &node, Signals &s)
{
    const std::optional<QString> url = publicOnly(node.url);
    if (!s.title && isUsableTitle(node.title))
        s.title = node.title;
    if (node.role == u"AXImage"_s) {
        takeFirst(s.imageURL, url);
        takeFirst(s.imageFrame, node.frame);
    }
    if (isVideoLike(node, true)) {
        s.sawVideo = true;
        if (node.role == u"AXVideo"_s || node.sub.contains(u"video"_s, Qt::CaseInsensitive)) {
            s.explicitVideo = true;
        } else {
            const QString dom = node.dom.toLower();
            if (dom.contains(u"html5-video"_s) || dom.contains(u"video-stream"_s))
                s.explicitVideo = true;
        }
        takeFirst(s.videoFrame, node.frame);
        takeFirst(s.videoURL, url);
    }
    if (node.role == u"AXLink"_s && url) {
        const auto kind = SiteLogic::classifyLink(*url);
        if (!s.sawLink) {
            s.sawLink = true;
            s.firstLinkUnclassified = !kind;
        }
        if (kind == LinkKind::socialPost)
            takeFirst(s.postURL, std::optional<QString>(SiteLogic::cleanMediaURL(*url)));
        else if (kind == LinkKind::imageFile)
            takeFirst(s.imageFileURL, url);
        else if (kind == LinkKind::videoPage && !s.videoPageURL) {
            s.videoPageURL = SiteLogic::cleanMediaURL(*url);
            s.videoLinkFrame = node.frame;
            if (isUsableTitle(node.title, linkTitleLength))
                s.videoLinkTitle = node.title;
        }
        takeFirst(s.linkFrame, node.frame);
    }
}

bool acceptable(const QRectF &frame, DownloadIntent intent, bool explicitVideo, bool thumbnailShaped,
                const std::optional<QSizeF> &screen)
{
    const qreal w = frame.width();
    const qreal h = frame.height();
    const MinimumSize min = minimumFor(intent);
    if (w < min.width || h < min.height)
        return false;
    if (w * h < minArea)
        return false;
    if (explicitVideo)
        return true;
    const qreal ratio = w / qMax<qreal>(1, h);
    if (thumbnailShaped && (ratio < 0.4 || ratio > 3.2))
        return false;
    if (ratio < 0.17 || ratio > 6)
        return false;
    if (screen && w > fullScreenShare * screen->width() && h > fullScreenShare * screen->height())
        return false;
    return true;
}

std::optional<HoverTarget> pickTarget(const QList<AXNode> &chain, const QList<AXNode> &scanned,
                                      const QList<AXNode> &extraLinks, const std::optional<QString> &pageURL,
                                      const std::optional<QSizeF> &screen)
{
    Signals s;
    for (const AXNode &node : chain)
        absorb(node, s);
    for (const AXNode &node : extraLinks)
        absorb(node, s);
    if (!s.videoPageURL && !s.postURL && !s.imageURL && !s.sawVideo) {
        for (const AXNode &node : scanned)
            absorb(node, s);
    }

    std::optional<QString> pageLink;
    std::optional<LinkKind> pageKind;
    if (pageURL && SiteLogic::isPublicHTTPURL(*pageURL)) {
        pageLink = SiteLogic::cleanMediaURL(*pageURL);
        pageKind = SiteLogic::classifyLink(*pageLink);
    }
    const auto isPublic = [](const QString &url) { return SiteLogic::isPublicHTTPURL(url); };

    // 1. A link to a video page. When the first link met was of no known kind,
    // only a video page itself can still give a target (rule 2).
    if (s.videoPageURL) {
        if (s.firstLinkUnclassified) {
            if (pageKind != LinkKind::videoPage)
                return std::nullopt;
        } else {
            struct Candidate
            {
                std::optional<QRectF> frame;
                bool explicitVideo;
            };
            const Candidate candidates[] = {
                {s.imageFrame, false},
                {s.videoFrame, s.explicitVideo},
                {s.videoLinkFrame ? s.videoLinkFrame : s.linkFrame, false},
            };
            for (const Candidate &c : candidates) {
                if (c.frame && acceptable(*c.frame, DownloadIntent::video, c.explicitVideo, true, screen))
                    return target(DownloadIntent::video, *s.videoPageURL, s.imageURL, *c.frame,
                                  s.videoLinkTitle ? s.videoLinkTitle : s.title);
            }
            return std::nullopt;
        }
    }

    // 2. The page itself is a video page.
    if (pageKind == LinkKind::videoPage) {
        const auto frame = s.videoFrame ? s.videoFrame : s.imageFrame;
        if (isPublic(*pageLink) && frame && acceptable(*frame, DownloadIntent::video, true, false, screen))
            return target(DownloadIntent::video, *pageLink, s.imageURL, *frame, s.title);
        return std::nullopt;
    }

    // 3. A video on the page.
    if (s.sawVideo && (s.videoURL || pageLink)) {
        const QString source = s.videoURL ? *s.videoURL : *pageLink;
        if (isPublic(source) && s.videoFrame
            && acceptable(*s.videoFrame, DownloadIntent::video, s.explicitVideo, false, screen))
            return target(DownloadIntent::video, source, s.imageURL, *s.videoFrame, s.title);
        return std::nullopt;
    }

    // 4. A social post.
    if (s.postURL || pageKind == LinkKind::socialPost) {
        const QString post = s.postURL ? *s.postURL : *pageLink;
        bool toImageRule = false;
        if (!s.imageFrame && !s.videoFrame) {
            if (s.linkFrame && acceptable(*s.linkFrame, DownloadIntent::post, false, true, screen))
                return target(DownloadIntent::post, post, std::nullopt, *s.linkFrame, s.title);
            toImageRule = true;
        }
        if (!toImageRule) {
            const QRectF frame = s.imageFrame ? *s.imageFrame : *s.videoFrame;
            if (isPublic(post) && acceptable(frame, DownloadIntent::post, false, false, screen))
                return target(DownloadIntent::post, post, std::nullopt, frame, s.title);
            return std::nullopt;
        }
    }

    // 5. An image.
    const auto imageAddress = s.imageURL ? s.imageURL : s.imageFileURL;
    if (imageAddress && s.imageFrame) {
        const QRectF &frame = *s.imageFrame;
        if (pageLink && SiteLogic::detectSite(*pageLink) != Site::generic
            && qMax(frame.width(), frame.height()) < smallSocialImage)
            return std::nullopt;
        if (isPublic(*imageAddress) && acceptable(frame, DownloadIntent::image, false, false, screen))
            return target(DownloadIntent::image, *imageAddress, imageAddress, frame, s.title);
        return std::nullopt;
    }

    // 6. The page stands for what is shown.
    if (pageLink && s.imageFrame && !(SiteLogic::detectSite(*pageLink) == Site::generic && !pageKind)) {
        if (isPublic(*pageLink) && acceptable(*s.imageFrame, DownloadIntent::post, false, false, screen))
            return target(DownloadIntent::post, *pageLink, std::nullopt, *s.imageFrame, s.title);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<HoverTarget> classifyNodes(const QList<AXNode> &chain, const QList<AXNode> &scanned,
                                         const QList<AXNode> &extraLinks, const std::optional<QString> &pageURL,
                                         const QList<AXNode> &near, const std::optional<QSizeF> &screen)
{
    auto t = pickTarget(chain, scanned, extraLinks, pageURL, screen);
    if (t && HoverClassifier::isPopupAd(chain, near, pageURL, *t))
        return std::nullopt;
    return t;
}

} // namespace HoverClassifier::detail
