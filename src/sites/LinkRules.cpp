#include "sites/LinkRules.h"

#include "sites/Hosts.h"
#include "sites/MediaIds.h"
#include "sites/MediaURLCleaning.h"
#include "sites/PlainAddress.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

using Hosts::pattern;

std::optional<LinkKind> SiteLogic::classifyLink(const QString &link)
{
    const QString text = unwrapLink(link);
    if (!isPublicHTTPURL(text))
        return std::nullopt;
    if (isVideoPageURL(text))
        return LinkKind::videoPage;
    if (isSocialPostURL(text))
        return LinkKind::socialPost;
    if (looksLikeImageURL(text))
        return LinkKind::imageFile;
    return std::nullopt;
}

DownloadIntent SiteLogic::intentForPaste(const QString &link)
{
    const QString text = unwrapLink(link);
    if (isVideoPageURL(text))
        return DownloadIntent::video;
    if (isSocialPostURL(text))
        return DownloadIntent::post;
    if (looksLikeImageURL(text))
        return DownloadIntent::image;
    return DownloadIntent::video;
}

bool SiteLogic::isVideoPageURL(const QString &link)
{
    const QString clean = cleanMediaURL(link);
    switch (detectSite(clean)) {
    case Site::youtube:
        return RE::matches(pattern(Hosts::youtubeShort) + u"/[\\w-]{11}|/(watch|shorts|live|embed)(/|\\?)"_s, clean)
            || RE::matches(u"[?&]v=[\\w-]{11}"_s, clean);
    case Site::instagram:
        return RE::matches(u"/(reel|reels|tv)/[\\w-]+"_s, clean);
    case Site::vimeo:
        return vimeoVideo(clean).has_value();
    case Site::xpc:
        return RE::matches(pattern(Hosts::xpcMain) + u"/a\\d{4,}"_s, clean);
    case Site::tvcf:
        return RE::matches(pattern(Hosts::tvcfMain) + u"(?:/[a-z]{2})?/play/[\\w-]+"_s, clean);
    case Site::facebook:
        return RE::matches(
            u"/(videos|reel|reels)/|[/]watch|"_s + pattern(Hosts::facebookShortVideo) + u"/|/share/[vr]/"_s, clean);
    case Site::x:
    case Site::pinterest:
    case Site::threads:
        return false;
    case Site::generic:
        return isOtherVideoSiteURL(clean);
    }
    return false;
}

bool SiteLogic::isOtherVideoSiteURL(const QString &link)
{
    const auto host = hostOf(link);
    if (!host)
        return false;
    const QString &h = *host;
    using Hosts::domainMatch;
    QString videoPattern;
    if (domainMatch(h, Hosts::tiktokMain)) {
        videoPattern = u"/@[\\w.-]+/video/\\d+|/video/\\d+|^https?://(?:vm|vt)\\."_s + pattern(Hosts::tiktokMain)
            + u"/[\\w-]+|/t/[\\w-]+"_s;
    } else if (domainMatch(h, Hosts::bilibiliMain)) {
        videoPattern = u"/video/(?:BV|av)\\w+|/bangumi/play/|/festival/"_s;
    } else if (h == QLatin1String(Hosts::bilibiliShort)) {
        videoPattern = pattern(Hosts::bilibiliShort) + u"/[\\w-]+"_s;
    } else if (domainMatch(h, Hosts::dailymotionMain)) {
        videoPattern = u"/video/\\w+"_s;
    } else if (h == QLatin1String(Hosts::dailymotionShort)) {
        return true;
    } else if (domainMatch(h, Hosts::twitchMain)) {
        videoPattern = u"/clip/[\\w-]+|/videos/\\d+|^https?://clips\\."_s + pattern(Hosts::twitchMain) + u"/[\\w-]+"_s;
    } else if (h == QLatin1String(Hosts::streamableMain)) {
        videoPattern = pattern(Hosts::streamableMain) + u"/\\w+$"_s;
    } else if (domainMatch(h, Hosts::niconicoMain)) {
        videoPattern = u"/watch/(?:sm|nm|so)?\\d+"_s;
    } else {
        return false;
    }
    return RE::matches(videoPattern, link);
}

bool SiteLogic::isSocialPostURL(const QString &link)
{
    const QString text = link.trimmed();
    switch (detectSite(text)) {
    case Site::x:
        return RE::matches(u"/status(?:es)?/\\d+"_s, text);
    case Site::instagram:
        return RE::matches(u"/(p|reel|reels|tv)/[\\w-]+"_s, text);
    case Site::pinterest:
        if (RE::matches(u"/pin/(?:[\\w%.-]+--)?\\d{6,}"_s, text))
            return true;
        // Every short link counts as a post.
        return Hosts::endsWith(hostOf(text).value_or(QString()), Hosts::pinterestShort);
    case Site::threads:
        return RE::matches(u"/@[\\w.]+/post/[\\w-]+"_s, text);
    case Site::facebook:
        return RE::matches(
            u"/(videos|reels?|posts|photos|permalink)(/|\\?|$)|/watch([/?]|$)|/photo/?(?:\\?|$)|story\\.php|permalink\\.php|photo\\.php|/share/[vr]/|"_s
                + pattern(Hosts::facebookShortVideo) + u"/[\\w-]+"_s,
            text);
    case Site::youtube:
    case Site::vimeo:
    case Site::xpc:
    case Site::tvcf:
    case Site::generic:
        return false;
    }
    return false;
}

namespace {

bool isImageExtension(QStringView text) { return SiteLogic::imageExtensions().contains(text.toString().toLower()); }

// The last piece of a path split at ".": an image extension, also with the
// size X's image server puts after it ("jpg:orig").
bool isImagePiece(QStringView piece)
{
    static const QStringList sizes{u"orig"_s, u"large"_s, u"medium"_s, u"small"_s, u"thumb"_s};
    const qsizetype colon = piece.lastIndexOf(u':');
    if (colon >= 0 && !piece.first(colon).contains(u'/')
        && sizes.contains(piece.sliced(colon + 1).toString(), Qt::CaseInsensitive))
        return isImageExtension(piece.first(colon));
    return !piece.contains(u'/') && isImageExtension(piece);
}

// The test below for an address of the plainest shape, whose text is what the
// parse would give: nothing is encoded, so the path and items read in place.
bool plainLooksLikeImage(QStringView link, const SiteLogic::PlainAddress &plain)
{
    const auto pieces = plain.path.split(u'.', Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && isImagePiece(pieces.last()))
        return true;
    const qsizetype query = link.indexOf(u'?');
    if (query < 0)
        return false;
    for (const QStringView item : link.sliced(query + 1).split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        const QStringView name = eq < 0 ? item : item.first(eq);
        const QStringView value = eq < 0 ? QStringView() : item.sliced(eq + 1);
        if (name.compare(u"format", Qt::CaseInsensitive) == 0 && isImageExtension(value))
            return true;
    }
    return false;
}

} // namespace

bool SiteLogic::looksLikeImageURL(const QString &link)
{
    // Pages ask this of every link they hold.
    if (const auto plain = plainPublicAddress(link))
        return plainLooksLikeImage(link, *plain);
    const auto url = parseURL(link);
    if (!url || url->host().isEmpty())
        return false;
    const auto pieces = url->path().toLower().split(u'.', Qt::SkipEmptyParts);
    if (!pieces.isEmpty() && isImagePiece(pieces.last()))
        return true;
    const auto items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
    for (const auto &[name, value] : items) {
        if (name.toLower() == u"format"_s && imageExtensions().contains(value.toLower()))
            return true;
    }
    return false;
}
