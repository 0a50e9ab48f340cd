#include "sites/ImageUpgrade.h"

#include "sites/Hosts.h"
#include "sites/ImageRules.h"
#include "sites/ImageUrlParts.h"
#include "sites/PlainAddress.h"
#include "sites/SiteLogic.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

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
    return subject(address, *url);
}

Subject ImageRules::subject(const QString &address, const QUrl &url)
{
    return Subject{address, url, lowerHost(url), decodedPath(url)};
}

namespace {

// Whether host ends with "." and domain, tested in place: every image of a page asks.
bool isSubdomainOf(const QString &host, const char *domain)
{
    return host != QLatin1String(domain) && Hosts::domainMatch(host, domain);
}

bool isPinterestHost(const QString &host)
{
    return host == QLatin1String(Hosts::pinterestImage) || isSubdomainOf(host, Hosts::pinterestImageDomain);
}

bool isYouTubeImageHost(const QString &host)
{
    return host == QLatin1String(Hosts::youtubeImage) || host == QLatin1String(Hosts::youtubeImg)
        || isSubdomainOf(host, Hosts::youtubeImageDomain);
}

// Whether "oss-process" occurs, letter case ignored: found through its "-",
// which has no letter case, as a caseless search for the whole text is slow.
bool holdsOssProcess(const QString &address)
{
    const QStringView word = u"oss-process";
    constexpr qsizetype dash = 3;
    for (qsizetype at = address.indexOf(u'-', dash); at >= 0 && at + word.size() - dash <= address.size();
         at = address.indexOf(u'-', at + 1)) {
        // Only "p" and "P" fold to "p": most dashes are told apart by the letter after them.
        const QChar next = address.at(at + 1);
        if (next != u'p' && next != u'P')
            continue;
        if (QStringView(address).sliced(at - dash, word.size()).compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The rules that can give anything for this address, in the order their
// lists are joined. A page names thousands of pictures, mostly on hosts no
// rule of a server knows, so the host tests pick the rules first, and the two
// rules for any host run only when the text holds what they look for.
QList<Rule> rulesFor(const Subject &s)
{
    using namespace ImageRules;
    QList<Rule> rules;
    const QString &h = s.host;
    if (h == QLatin1String(Hosts::xMedia))
        rules.append(x);
    if (isPinterestHost(h))
        rules.append(pinterest);
    if (Hosts::endsWith(h, Hosts::wikimedia))
        rules.append(wiki);
    if (Hosts::endsWith(h, Hosts::googleUserContent))
        rules.append(googleUser);
    if (Hosts::endsWith(h, Hosts::facebookCDN) || Hosts::endsWith(h, Hosts::instagramCDN)
        || Hosts::endsWith(h, Hosts::facebookMain))
        rules.append(metaCDN);
    if (isYouTubeImageHost(h))
        rules.append(ytimg);
    if (h == QLatin1String(Hosts::vimeoImage))
        rules.append(vimeoThumb);
    // An "@" in the decoded path or an "x-oss-process" item is written plainly or with a "%".
    if (s.address.contains(u'@') || s.address.contains(u'%') || holdsOssProcess(s.address))
        rules.append(oss);
    // "_\d{2,4}x\d{2,4}" needs both letters.
    if (s.path.contains(u'_') && s.path.contains(u'x'))
        rules.append(wxhSuffix);
    return rules;
}

} // namespace

QStringList ImageRules::upgrade(const QString &address, PatternScope &patterns)
{
    // One parse serves the public test and every rule.
    const auto url = SiteLogic::parseURL(address);
    if (!url || !SiteLogic::isPublicParsedURL(address, *url))
        return {};
    return upgradePublic(address, *url, patterns);
}

QStringList ImageRules::upgradePublic(const QString &address, const QUrl &url, PatternScope &patterns)
{
    const Subject s = subject(address, url);
    QStringList all;
    for (Rule rule : rulesFor(s))
        all += rule(s, patterns);
    all.append(address);
    // A rule may build an address on another host; only public ones are worth a request.
    QStringList out;
    for (const QString &candidate : SiteLogic::unique(all)) {
        if (candidate == address || SiteLogic::plainPublicAddress(candidate) || SiteLogic::isPublicHTTPURL(candidate))
            out.append(candidate);
    }
    return out;
}

std::optional<QStringList> ImageRules::upgradePlain(const QString &address, const QString &host, const QString &path)
{
    if (address.isEmpty())
        return std::nullopt;
    const QList<Rule> rules = rulesFor(Subject{address, QUrl(), host, path});
    // What upgradePublic gives when no rule runs: the address alone.
    if (rules.isEmpty())
        return QStringList{address};
    if (rules.size() != 1 || rules.first() != wxhSuffix)
        return std::nullopt;
    // The address is scheme, host and path: with nothing in the path that a
    // parse would encode or decode, the path put back in its place is the
    // text the parse assembles.
    if (address.contains(u'?') || path.isEmpty() || !address.endsWith(path)
        || !std::all_of(path.begin(), path.end(), SiteLogic::isUnchangedPathChar))
        return std::nullopt;
    const qsizetype pathStart = address.size() - path.size();
    const auto m = wxhParts(path);
    if (!m || !wxhSuffixApplies(host))
        return QStringList{address};
    // The same host, a shorter path of the same characters: public too, and never the address.
    QString rebuilt = address.first(pathStart);
    rebuilt.append(m->stem).append(m->extension);
    return QStringList{rebuilt, address};
}

QStringList SiteLogic::upgradeImageURL(const QString &address)
{
    PatternScope patterns;
    return ImageRules::upgrade(address, patterns);
}

QStringList SiteLogic::unique(const QStringList &list)
{
    QStringList out;
    // Most lists are a handful of candidates: comparing them costs less than hashing them.
    if (list.size() <= 16) {
        out.reserve(list.size());
        for (const QString &s : list) {
            if (!s.isEmpty() && !out.contains(s))
                out.append(s);
        }
        return out;
    }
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
        out.append(u"https://"_s + QLatin1String(Hosts::youtubeImage) + u"/vi/"_s + id + u'/' + QLatin1String(name)
                   + u".jpg"_s);
    return out;
}

QStringList SiteLogic::pinterestImageCandidates(const QString &a) { return runAlone(ImageRules::pinterest, a); }
QStringList SiteLogic::xImageCandidates(const QString &a) { return runAlone(ImageRules::x, a); }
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
    const QString media = u"https://"_s + QLatin1String(Hosts::xMedia);

    if (const auto m = patterns.first(u"^/media/([\\w-]+)(?:\\.(\\w+))?(?::\\w+)?$"_s, s.path)) {
        QString format = m->at(2).toLower();
        if (format.isEmpty())
            format = queryValue(s.url, u"format"_s).value_or(QString()).toLower();
        if (format.isEmpty())
            format = u"jpg"_s;
        const QStringList formats = format == u"webp"_s ? QStringList{u"jpg"_s, u"png"_s, u"webp"_s}
                                                        : QStringList{format};
        const QString base = media + u"/media/"_s + m->at(1);
        QStringList out;
        for (const QString &f : formats)
            out.append(base + u"?format="_s + f + u"&name=orig"_s);
        out.append(base + u"?format="_s + formats.first() + u"&name=4096x4096"_s);
        return out;
    }
    if (const auto m = patterns.first(
            u"^(/profile_images/\\d+/[\\w-]+?)(?:_(?:normal|bigger|mini|x96|reasonably_small|\\d+x\\d+))?(\\.\\w+)$"_s,
            s.path))
        return {media + m->at(1) + m->at(2)};
    if (const auto m = patterns.first(u"^(/profile_banners/\\d+/\\d+)(?:/\\w+)?$"_s, s.path))
        return {media + m->at(1) + u"/1500x500"_s};
    return {};
}

QStringList ImageRules::pinterest(const Subject &s, PatternScope &patterns)
{
    if (!isPinterestHost(s.host))
        return {};
    const auto m = patterns.first(
        u"^/(?:originals|\\d+x(?:\\d+)?(?:_\\w+)?|[\\w]+)/((?:[0-9a-f]{2}/){3}[0-9a-f]+)\\.(\\w+)$"_s,
        s.path.toLower());
    if (!m)
        return {};
    const QString &name = m->at(1);
    const QString &ext = m->at(2);
    const QString root = u"https://"_s + QLatin1String(Hosts::pinterestImage);
    QStringList out;
    for (const QString &e : SiteLogic::unique({ext, u"jpg"_s, u"png"_s, u"gif"_s, u"webp"_s}))
        out.append(root + u"/originals/"_s + name + u'.' + e);
    out.append(root + u"/736x/"_s + name + u'.' + ext);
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
    return {before + u"=s0"_s};
}

QStringList ImageRules::ytimg(const Subject &s, PatternScope &patterns)
{
    if (!isYouTubeImageHost(s.host))
        return {};
    const auto m = patterns.first(u"/vi(?:_webp)?/([\\w-]{11})/"_s, s.address);
    if (!m)
        return {};
    return SiteLogic::youtubeCoverCandidates(m->at(1));
}
