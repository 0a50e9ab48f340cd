#include "sites/ImageUpgrade.h"

#include "sites/Hosts.h"
#include "sites/ImageUrlParts.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"

#include <QSet>

using namespace ImageUrlParts;

QStringList SiteLogic::unique(const QStringList &list)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &s : list) {
        if (s.isEmpty() || seen.contains(s))
            continue;
        seen.insert(s);
        out.append(s);
    }
    return out;
}

QStringList SiteLogic::upgradeImageURL(const QString &address)
{
    if (!isPublicHTTPURL(address))
        return {};
    QStringList all;
    for (auto rule : {xImageCandidates, pinterestImageCandidates, wikiCandidates, googleUserCandidates,
                      metaCDNCandidates, ytimgCandidates, vimeoThumbCandidates, ossCandidates, stripWxHSuffix})
        all += rule(address);
    all.append(address);
    // A rule may build an address on another host; only public ones are worth a request.
    QStringList out;
    for (const QString &candidate : unique(all)) {
        if (isPublicHTTPURL(candidate))
            out.append(candidate);
    }
    return out;
}

QStringList SiteLogic::youtubeCoverCandidates(const QString &id)
{
    QStringList out;
    for (const char *name : {"maxresdefault", "sddefault", "hq720", "hqdefault"})
        out.append(u"https://"_qs + QLatin1String(Hosts::youtubeImage) + u"/vi/"_qs + id + u'/' + QLatin1String(name)
                   + u".jpg"_qs);
    return out;
}

QStringList SiteLogic::xImageCandidates(const QString &address)
{
    const auto url = parseURL(address);
    if (!url || lowerHost(*url) != QLatin1String(Hosts::xMedia))
        return {};
    const QString path = decodedPath(*url);
    const QString media = u"https://"_qs + QLatin1String(Hosts::xMedia);

    if (const auto m = RE::first(u"^/media/([\\w-]+)(?:\\.(\\w+))?(?::\\w+)?$"_qs, path)) {
        QString format = m->at(2).toLower();
        if (format.isEmpty())
            format = queryValue(*url, u"format"_qs).value_or(QString()).toLower();
        if (format.isEmpty())
            format = u"jpg"_qs;
        const QStringList formats = format == u"webp"_qs ? QStringList{u"jpg"_qs, u"png"_qs, u"webp"_qs}
                                                          : QStringList{format};
        const QString base = media + u"/media/"_qs + m->at(1);
        QStringList out;
        for (const QString &f : formats)
            out.append(base + u"?format="_qs + f + u"&name=orig"_qs);
        out.append(base + u"?format="_qs + formats.first() + u"&name=4096x4096"_qs);
        return out;
    }
    if (const auto m = RE::first(
            u"^(/profile_images/\\d+/[\\w-]+?)(?:_(?:normal|bigger|mini|x96|reasonably_small|\\d+x\\d+))?(\\.\\w+)$"_qs,
            path))
        return {media + m->at(1) + m->at(2)};
    if (const auto m = RE::first(u"^(/profile_banners/\\d+/\\d+)(?:/\\w+)?$"_qs, path))
        return {media + m->at(1) + u"/1500x500"_qs};
    return {};
}

QStringList SiteLogic::pinterestImageCandidates(const QString &address)
{
    const auto url = parseURL(address);
    if (!url)
        return {};
    const QString host = lowerHost(*url);
    if (host != QLatin1String(Hosts::pinterestImage)
        && !host.endsWith(u'.' + QLatin1String(Hosts::pinterestImageDomain)))
        return {};
    const auto m = RE::first(
        u"^/(?:originals|\\d+x(?:\\d+)?(?:_\\w+)?|[\\w]+)/((?:[0-9a-f]{2}/){3}[0-9a-f]+)\\.(\\w+)$"_qs,
        decodedPath(*url).toLower());
    if (!m)
        return {};
    const QString &name = m->at(1);
    const QString &ext = m->at(2);
    const QString root = u"https://"_qs + QLatin1String(Hosts::pinterestImage);
    QStringList out;
    for (const QString &e : unique({ext, u"jpg"_qs, u"png"_qs, u"gif"_qs, u"webp"_qs}))
        out.append(root + u"/originals/"_qs + name + u'.' + e);
    out.append(root + u"/736x/"_qs + name + u'.' + ext);
    return out;
}

QStringList SiteLogic::googleUserCandidates(const QString &address)
{
    const auto url = parseURL(address);
    if (!url || !Hosts::endsWith(lowerHost(*url), Hosts::googleUserContent))
        return {};
    const qsizetype eq = address.lastIndexOf(u'=');
    if (eq < 0)
        return {};
    const QString before = address.left(eq);
    if (graphemeCount(before) <= 11)
        return {};
    return {before + u"=s0"_qs};
}

QStringList SiteLogic::ytimgCandidates(const QString &address)
{
    const auto url = parseURL(address);
    if (!url)
        return {};
    const QString host = lowerHost(*url);
    if (host != QLatin1String(Hosts::youtubeImage) && host != QLatin1String(Hosts::youtubeImg)
        && !host.endsWith(u'.' + QLatin1String(Hosts::youtubeImageDomain)))
        return {};
    const auto m = RE::first(u"/vi(?:_webp)?/([\\w-]{11})/"_qs, address);
    if (!m)
        return {};
    return youtubeCoverCandidates(m->at(1));
}
