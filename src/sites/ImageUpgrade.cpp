#include "sites/ImageUpgrade.h"

#include "sites/Hosts.h"
#include "sites/ImageRules.h"
#include "sites/ImageUrlParts.h"
#include "sites/SiteLogic.h"

#include <QSet>

using namespace ImageUrlParts;
using ImageRules::Subject;

namespace {

using Rule = QStringList (*)(const Subject &, PatternScope &);

// One public rule: the address parsed here, its patterns compiled for this call only.
QStringList runAlone(Rule rule, const QString &address)
{
    const auto s = ImageRules::subject(address);
    if (!s)
        return {};
    PatternScope patterns;
    return rule(*s, patterns);
}

} // namespace

std::optional<Subject> ImageRules::subject(const QString &address)
{
    const auto url = SiteLogic::parseURL(address);
    if (!url)
        return std::nullopt;
    return Subject{address, *url, lowerHost(*url), decodedPath(*url)};
}

QStringList ImageRules::upgrade(const QString &address, PatternScope &patterns)
{
    if (!SiteLogic::isPublicHTTPURL(address))
        return {};
    QStringList all;
    if (const auto s = subject(address)) {
        for (Rule rule : {x, pinterest, wiki, googleUser, metaCDN, ytimg, vimeoThumb, oss, wxhSuffix})
            all += rule(*s, patterns);
    }
    all.append(address);
    // A rule may build an address on another host; only public ones are worth a request.
    QStringList out;
    for (const QString &candidate : SiteLogic::unique(all)) {
        if (candidate == address || SiteLogic::isPublicHTTPURL(candidate))
            out.append(candidate);
    }
    return out;
}

QStringList SiteLogic::upgradeImageURL(const QString &address)
{
    PatternScope patterns;
    return ImageRules::upgrade(address, patterns);
}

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

QStringList SiteLogic::youtubeCoverCandidates(const QString &id)
{
    QStringList out;
    for (const char *name : {"maxresdefault", "sddefault", "hq720", "hqdefault"})
        out.append(u"https://"_qs + QLatin1String(Hosts::youtubeImage) + u"/vi/"_qs + id + u'/' + QLatin1String(name)
                   + u".jpg"_qs);
    return out;
}

QStringList SiteLogic::xImageCandidates(const QString &a) { return runAlone(ImageRules::x, a); }
QStringList SiteLogic::pinterestImageCandidates(const QString &a) { return runAlone(ImageRules::pinterest, a); }
QStringList SiteLogic::wikiCandidates(const QString &a) { return runAlone(ImageRules::wiki, a); }
QStringList SiteLogic::googleUserCandidates(const QString &a) { return runAlone(ImageRules::googleUser, a); }
QStringList SiteLogic::metaCDNCandidates(const QString &a) { return runAlone(ImageRules::metaCDN, a); }
QStringList SiteLogic::ytimgCandidates(const QString &a) { return runAlone(ImageRules::ytimg, a); }
QStringList SiteLogic::vimeoThumbCandidates(const QString &a) { return runAlone(ImageRules::vimeoThumb, a); }
QStringList SiteLogic::ossCandidates(const QString &a) { return runAlone(ImageRules::oss, a); }
QStringList SiteLogic::stripWxHSuffix(const QString &a) { return runAlone(ImageRules::wxhSuffix, a); }

QStringList ImageRules::x(const Subject &s, PatternScope &patterns)
{
    if (s.host != QLatin1String(Hosts::xMedia))
        return {};
    const QString media = u"https://"_qs + QLatin1String(Hosts::xMedia);

    if (const auto m = patterns.first(u"^/media/([\\w-]+)(?:\\.(\\w+))?(?::\\w+)?$"_qs, s.path)) {
        QString format = m->at(2).toLower();
        if (format.isEmpty())
            format = queryValue(s.url, u"format"_qs).value_or(QString()).toLower();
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
    if (const auto m = patterns.first(
            u"^(/profile_images/\\d+/[\\w-]+?)(?:_(?:normal|bigger|mini|x96|reasonably_small|\\d+x\\d+))?(\\.\\w+)$"_qs,
            s.path))
        return {media + m->at(1) + m->at(2)};
    if (const auto m = patterns.first(u"^(/profile_banners/\\d+/\\d+)(?:/\\w+)?$"_qs, s.path))
        return {media + m->at(1) + u"/1500x500"_qs};
    return {};
}

QStringList ImageRules::pinterest(const Subject &s, PatternScope &patterns)
{
    if (s.host != QLatin1String(Hosts::pinterestImage)
        && !s.host.endsWith(u'.' + QLatin1String(Hosts::pinterestImageDomain)))
        return {};
    const auto m = patterns.first(
        u"^/(?:originals|\\d+x(?:\\d+)?(?:_\\w+)?|[\\w]+)/((?:[0-9a-f]{2}/){3}[0-9a-f]+)\\.(\\w+)$"_qs,
        s.path.toLower());
    if (!m)
        return {};
    const QString &name = m->at(1);
    const QString &ext = m->at(2);
    const QString root = u"https://"_qs + QLatin1String(Hosts::pinterestImage);
    QStringList out;
    for (const QString &e : SiteLogic::unique({ext, u"jpg"_qs, u"png"_qs, u"gif"_qs, u"webp"_qs}))
        out.append(root + u"/originals/"_qs + name + u'.' + e);
    out.append(root + u"/736x/"_qs + name + u'.' + ext);
    return out;
}

QStringList ImageRules::googleUser(const Subject &s, PatternScope &)
{
    if (!Hosts::endsWith(s.host, Hosts::googleUserContent))
        return {};
    const qsizetype eq = s.address.lastIndexOf(u'=');
    if (eq < 0)
        return {};
    const QString before = s.address.left(eq);
    if (SiteLogic::graphemeCount(before) <= 11)
        return {};
    return {before + u"=s0"_qs};
}

QStringList ImageRules::ytimg(const Subject &s, PatternScope &patterns)
{
    if (s.host != QLatin1String(Hosts::youtubeImage) && s.host != QLatin1String(Hosts::youtubeImg)
        && !s.host.endsWith(u'.' + QLatin1String(Hosts::youtubeImageDomain)))
        return {};
    const auto m = patterns.first(u"/vi(?:_webp)?/([\\w-]{11})/"_qs, s.address);
    if (!m)
        return {};
    return SiteLogic::youtubeCoverCandidates(m->at(1));
}
