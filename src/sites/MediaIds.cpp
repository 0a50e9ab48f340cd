#include "sites/MediaIds.h"

#include "sites/Hosts.h"
#include "sites/MediaURLCleaning.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> group1(const QString &pattern, const QString &text)
{
    const auto m = RE::first(pattern, text);
    if (!m)
        return std::nullopt;
    return m->at(1);
}

std::optional<QString> group1InPath(const QString &pattern, const QString &link)
{
    const auto url = SiteLogic::parseURL(link);
    if (!url)
        return std::nullopt;
    return group1(pattern, url->path());
}

} // namespace

std::optional<QString> SiteLogic::xStatusID(const QString &link)
{
    return group1InPath(u"/status(?:es)?/(\\d+)"_s, link);
}

std::optional<QString> SiteLogic::igCode(const QString &link)
{
    // A share link carries a code of its own, not the post's.
    if (isInstagramShareLink(link))
        return std::nullopt;
    return group1InPath(u"/(?:p|reel|reels|tv)/([\\w-]+)"_s, link);
}

bool SiteLogic::isInstagramShareLink(const QString &link)
{
    if (detectSite(link) != Site::instagram)
        return false;
    const auto url = parseURL(link);
    return url && url->path().startsWith(u"/share/"_s);
}

std::optional<QString> SiteLogic::pinterestPinID(const QString &link)
{
    return group1InPath(u"/pin/(?:[\\w%.-]+--)?(\\d{6,})"_s, link);
}

std::optional<QString> SiteLogic::xpcVideoID(const QString &link)
{
    return group1(Hosts::pattern(Hosts::xpcMain) + u"/(a\\d+)"_s, link);
}

std::optional<QString> SiteLogic::tvcfPlayID(const QString &link)
{
    return group1(Hosts::pattern(Hosts::tvcfMain) + u"(?:/[a-z]{2})?/play/([A-Za-z0-9_-]+)"_s, link);
}

std::optional<std::pair<QString, QString>> SiteLogic::threadsPost(const QString &link)
{
    const auto url = parseURL(link);
    if (!url)
        return std::nullopt;
    const auto m = RE::first(u"/(@[\\w.]+)/post/([\\w-]+)"_s, url->path());
    if (!m)
        return std::nullopt;
    return std::pair{m->at(1), m->at(2)};
}

std::optional<QString> SiteLogic::fbPostID(const QString &link)
{
    const auto url = parseURL(link);
    if (!url)
        return std::nullopt;
    // The id names rank equally: whichever stands first in the address wins.
    static const QStringList idNames{u"story_fbid"_s, u"fbid"_s, u"v"_s, u"id"_s};
    const auto items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
    for (const auto &[name, value] : items) {
        if (idNames.contains(name) && RE::matches(u"^[\\w-]+$"_s, value))
            return value;
    }
    return group1(u"/(?:posts|videos|reel|reels|photos|permalink)/(?:[^/]+/)*?([\\w-]{5,})/?$"_s, url->path());
}

std::optional<QString> SiteLogic::youtubeVideoID(const QString &link)
{
    const QString patterns[] = {
        Hosts::pattern(Hosts::youtubeShort) + u"/([\\w-]{11})"_s,
        u"/(?:shorts|live|embed)/([\\w-]{11})"_s,
        u"[?&]v=([\\w-]{11})"_s,
    };
    for (const QString &p : patterns) {
        if (auto id = group1(p, link); id && !isYouTubeWord(*id))
            return id;
    }
    return std::nullopt;
}

namespace {

bool isVimeoID(const QString &text)
{
    return text.size() >= 6 && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isVimeoHash(const QString &text)
{
    return text.size() >= 8 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
           });
}

// The video named by a path's components, and the hash that may follow it.
std::optional<SiteLogic::VimeoVideo> vimeoInPath(const QStringList &parts, bool playerHost)
{
    const auto at = [&](qsizetype i) { return i < parts.size() ? parts[i] : QString(); };
    // The video at position i, with the next component as its hash when it is one.
    const auto videoAt = [&](qsizetype i) -> std::optional<SiteLogic::VimeoVideo> {
        if (!isVimeoID(at(i)))
            return std::nullopt;
        SiteLogic::VimeoVideo video{at(i), std::nullopt};
        if (isVimeoHash(at(i + 1)))
            video.hash = at(i + 1);
        return video;
    };
    const QString first = at(0);
    if (playerHost)
        return first == u"video"_s ? videoAt(1) : std::nullopt;
    if (isVimeoID(first))
        return videoAt(0);
    // Collections: their own number is never the video's.
    if (first == u"showcase"_s || first == u"album"_s)
        return at(2) == u"video"_s ? videoAt(3) : std::nullopt;
    if (first == u"event"_s || first == u"groups"_s)
        return at(2) == u"videos"_s ? videoAt(3) : std::nullopt;
    if (first == u"channels"_s)
        return videoAt(2);
    // Any other page: the first component of six or more digits.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (isVimeoID(parts[i]))
            return videoAt(i);
    }
    return std::nullopt;
}

} // namespace

std::optional<SiteLogic::VimeoVideo> SiteLogic::vimeoVideo(const QString &link)
{
    if (detectSite(link) != Site::vimeo)
        return std::nullopt;
    const auto url = parseURL(link);
    if (!url)
        return std::nullopt;
    const bool playerHost = url->host().toLower() == QLatin1String(Hosts::vimeoPlayer);
    auto video = vimeoInPath(url->path().split(u'/', Qt::SkipEmptyParts), playerHost);
    if (video && !video->hash) {
        const auto items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
        for (const auto &[name, value] : items) {
            if ((name == u"h"_s || name == u"unlisted_hash"_s) && isVimeoHash(value)) {
                video->hash = value;
                break;
            }
        }
    }
    return video;
}

std::optional<QString> SiteLogic::vimeoPlayerURL(const QString &link)
{
    const auto video = vimeoVideo(link);
    if (!video)
        return std::nullopt;
    QString out = u"https://"_s + QLatin1String(Hosts::vimeoPlayer) + u"/video/"_s + video->id;
    if (video->hash)
        out += u"?h="_s + *video->hash;
    return out;
}
