#include "sites/MediaIds.h"

#include "sites/Hosts.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include <QUrlQuery>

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
    return group1InPath(u"/(?:p|reel|reels|tv)/([\\w-]+)"_s, link);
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
        if (auto id = group1(p, link))
            return id;
    }
    return std::nullopt;
}

std::optional<QString> SiteLogic::vimeoPlayerURL(const QString &link)
{
    if (detectSite(link) != Site::vimeo)
        return std::nullopt;
    const auto m = RE::first(Hosts::pattern(Hosts::vimeoMain) + u"/(?:.*?/)?(\\d{6,})(?:/([0-9a-fA-F]{8,}))?"_s, link);
    if (!m)
        return std::nullopt;
    QString out = u"https://"_s + QLatin1String(Hosts::vimeoPlayer) + u"/video/"_s + m->at(1);
    if (!m->at(2).isEmpty())
        out += u"?h="_s + m->at(2);
    return out;
}
