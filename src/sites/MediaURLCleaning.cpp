#include "sites/MediaURLCleaning.h"

#include "sites/Hosts.h"
#include "sites/MediaIds.h"
#include "sites/PathComponent.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include <QHash>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// The address put back together; the input when that does not give a valid one.
QString assembled(const QUrl &url, const QString &input)
{
    if (!url.isValid())
        return input;
    const QString text = url.toString(QUrl::FullyEncoded);
    return text.isEmpty() ? input : text;
}

void dropQueryAndFragment(QUrl &url)
{
    url.setQuery(QString());
    url.setFragment(QString());
}

QString instagramClean(const QString &text)
{
    auto url = SiteLogic::parseURL(text);
    if (!url)
        return text;
    // A highlight link names its picture or clip only in this item.
    QString storyMedia;
    if (url->path().startsWith(u"/s/"_s)) {
        const auto items = QUrlQuery(*url).queryItems(QUrl::FullyEncoded);
        for (const auto &[name, value] : items) {
            if (name == u"story_media_id"_s) {
                storyMedia = name + u'=' + value;
                break;
            }
        }
    }
    dropQueryAndFragment(*url);
    if (!storyMedia.isEmpty())
        url->setQuery(storyMedia, QUrl::TolerantMode);
    const QString path = url->path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/'))
        url->setPath(path + u'/', QUrl::TolerantMode);
    return assembled(*url, text);
}

QString xpcClean(const QString &text)
{
    const auto m = RE::first(Hosts::pattern(Hosts::xpcMain) + u"/(a\\d+)"_s, text);
    if (!m)
        return text;
    return u"https://"_s + QLatin1String(Hosts::xpcWww) + u'/' + m->at(1);
}

QString tvcfClean(const QString &text)
{
    const auto m = RE::first(Hosts::pattern(Hosts::tvcfMain) + u"(?:/[a-z]{2})?/play/([A-Za-z0-9_-]+)"_s, text);
    if (!m)
        return text;
    return u"https://"_s + QLatin1String(Hosts::tvcfMain) + u"/play/"_s + m->at(1);
}

} // namespace

bool SiteLogic::isYouTubeWord(const QString &component)
{
    return component == u"videoseries"_s || component == u"live_stream"_s;
}

QString SiteLogic::cleanMediaURL(const QString &link)
{
    const QString text = link.trimmed();
    switch (detectSite(text)) {
    case Site::youtube:
        return cleanYouTube(text);
    case Site::x:
        return cleanX(text);
    case Site::instagram:
        return instagramClean(text);
    case Site::vimeo:
    case Site::generic:
        return text;
    case Site::xpc:
        return xpcClean(text);
    case Site::tvcf:
        return tvcfClean(text);
    case Site::pinterest:
        return cleanPinterest(text).value_or(text);
    case Site::threads:
        return cleanThreads(text).value_or(text);
    case Site::facebook:
        return cleanFacebook(text);
    }
    return text;
}

QString SiteLogic::cleanYouTube(const QString &link)
{
    auto url = parseURL(link);
    if (!url)
        return link;
    const QString host = url->host().toLower();
    const QString path = url->path();
    const QString last = lastPathComponent(path);
    if (host == QLatin1String(Hosts::youtubeShort)
        || (last.size() == 11 && !SiteLogic::isYouTubeWord(last)
            && (path.contains(u"/shorts/"_s) || path.contains(u"/live/"_s) || path.contains(u"/embed/"_s)))) {
        dropQueryAndFragment(*url);
        return assembled(*url, link);
    }
    // Keep the value as the address wrote it.
    const auto items = QUrlQuery(*url).queryItems(QUrl::FullyEncoded);
    for (const auto &[name, value] : items) {
        if (name != u"v"_s)
            continue;
        if (!value.isEmpty())
            url->setQuery(u"v="_s + value, QUrl::TolerantMode);
        break;
    }
    url->setFragment(QString());
    return assembled(*url, link);
}

QString SiteLogic::cleanX(const QString &link)
{
    auto url = parseURL(link);
    if (!url)
        return link;
    const QString path = url->path(QUrl::FullyEncoded);
    if (const auto m = RE::first(u"(/status(?:es)?/\\d+)"_s, path)) {
        QString prefix = path.left(path.indexOf(u"/status"_s));
        if (prefix == u"/"_s)
            prefix.clear();
        QString newPath = prefix + m->at(1);
        newPath.replace(u"/statuses/"_s, u"/status/"_s);
        url->setPath(newPath, QUrl::TolerantMode);
    }
    dropQueryAndFragment(*url);
    return assembled(*url, link);
}

QString SiteLogic::cleanFacebook(const QString &link)
{
    auto url = parseURL(link);
    if (!url)
        return link;
    // A wrapper stands for its target, which is read as if pasted itself.
    if (const auto target = facebookWrapperTarget(*url))
        return cleanMediaURL(unwrapLink(*target));
    if (Hosts::endsWith(url->host().toLower(), Hosts::facebookMain))
        url->setHost(QString::fromLatin1(Hosts::facebookWww));
    url->setFragment(QString());

    // What names the media on each path that carries it in the query; a
    // closing "/" does not change the page.
    static const QStringList postNames{u"v"_s, u"id"_s, u"story_fbid"_s, u"fbid"_s};
    static const QHash<QString, QStringList> kept{
        {u"/watch"_s, postNames},
        {u"/permalink.php"_s, postNames},
        {u"/story.php"_s, postNames},
        {u"/photo.php"_s, postNames},
        {u"/photo"_s, postNames},
        {u"/video.php"_s, {u"v"_s}},
        {u"/watch/live"_s, {u"v"_s}},
        {u"/plugins/video.php"_s, {u"href"_s}},
        {u"/plugins/post.php"_s, {u"href"_s}},
        {u"/ads/library"_s, {u"id"_s}},
    };
    QString path = url->path();
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    QStringList items;
    if (const auto names = kept.constFind(path); names != kept.cend()) {
        const auto query = QUrlQuery(*url).queryItems(QUrl::FullyEncoded);
        for (const auto &[name, value] : query) {
            if (names->contains(name))
                items.append(name + u'=' + value);
        }
    }
    url->setQuery(items.isEmpty() ? QString() : items.join(u'&'), QUrl::TolerantMode);
    return assembled(*url, link);
}

std::optional<QString> SiteLogic::facebookWrapperTarget(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (!Hosts::endsWith(host, Hosts::facebookMain) && !Hosts::domainMatch(host, Hosts::facebookShort))
        return std::nullopt;
    const QString path = url.path();
    if (path != u"/l.php"_s && path != u"/flx/warn"_s && path != u"/flx/warn/"_s)
        return std::nullopt;
    return QUrlQuery(url).queryItemValue(u"u"_s, QUrl::FullyDecoded).trimmed();
}

QString SiteLogic::unwrapLink(const QString &link)
{
    // A few wrappers deep at most; a link still wrapped after that is no address.
    constexpr int maxDepth = 4;
    QString text = link.trimmed();
    for (int depth = 0; depth <= maxDepth; ++depth) {
        if (!text.contains(u"l.php"_s) && !text.contains(u"/flx/warn"_s))
            return text;
        const auto url = parseURL(text);
        if (!url)
            return text;
        const auto target = facebookWrapperTarget(*url);
        if (!target)
            return text;
        text = *target;
    }
    return QString();
}

std::optional<QString> SiteLogic::cleanThreads(const QString &link)
{
    const auto url = parseURL(link);
    if (!url || url->host().isEmpty())
        return std::nullopt;
    const auto m = RE::first(u"^/(@[\\w.]+/post/[\\w-]+)"_s, url->path());
    if (!m)
        return std::nullopt;
    return u"https://"_s + url->host() + u'/' + m->at(1);
}

std::optional<QString> SiteLogic::cleanPinterest(const QString &link)
{
    const auto host = hostOf(link);
    if (!host)
        return std::nullopt;
    // Short links are expanded later by the resolver.
    if (Hosts::domainMatch(*host, Hosts::pinterestShort))
        return link;
    const auto id = pinterestPinID(link);
    if (!id)
        return std::nullopt;
    return u"https://"_s + QLatin1String(Hosts::pinterestWww) + u"/pin/"_s + *id + u'/';
}
