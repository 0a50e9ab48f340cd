#include "sites/SiteLogic.h"

#include "sites/Hosts.h"
#include "sites/RE.h"

#include <QTextBoundaryFinder>

const QSet<QString> &SiteLogic::imageExtensions()
{
    static const QSet<QString> set{
        u"jpg"_qs, u"jpeg"_qs, u"png"_qs, u"webp"_qs, u"gif"_qs, u"avif"_qs,
        u"bmp"_qs, u"heic"_qs, u"heif"_qs, u"jfif"_qs, u"tif"_qs, u"tiff"_qs,
    };
    return set;
}

std::optional<QUrl> SiteLogic::parseURL(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> SiteLogic::hostOf(const QString &link)
{
    const auto url = parseURL(link);
    if (!url)
        return std::nullopt;
    const QString host = url->host().toLower();
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

Site SiteLogic::detectSite(const QString &link)
{
    const auto maybeHost = hostOf(link);
    if (!maybeHost)
        return Site::generic;
    const QString &h = *maybeHost;
    using namespace Hosts;

    if (h == QLatin1String(youtubeShort) || domainMatch(h, youtubeMain) || Hosts::endsWith(h, youtubeEmbed))
        return Site::youtube;
    if (domainMatch(h, xMain) || domainMatch(h, xAlternate))
        return Site::x;
    if (domainMatch(h, instagramMain))
        return Site::instagram;
    if (domainMatch(h, vimeoMain))
        return Site::vimeo;
    if (domainMatch(h, xpcMain))
        return Site::xpc;
    if (domainMatch(h, tvcfMain))
        return Site::tvcf;
    if (domainMatch(h, pinterestShort))
        return Site::pinterest;
    if (RE::matches(u"(^|\\.)"_qs + pattern(pinterestLabel) + u"\\.([a-z]{2,3}|co\\.[a-z]{2}|com\\.[a-z]{2})$"_qs, h))
        return Site::pinterest;
    if (domainMatch(h, threadsMain) || domainMatch(h, threadsAlternate))
        return Site::threads;
    if (domainMatch(h, facebookMain) || domainMatch(h, facebookShortVideo) || domainMatch(h, facebookShort))
        return Site::facebook;
    return Site::generic;
}

qsizetype SiteLogic::graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString SiteLogic::leftGraphemes(const QString &text, qsizetype count)
{
    // A grapheme is at least one UTF-16 unit.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype seen = 0; seen < count; ++seen) {
        if (finder.toNextBoundary() == -1)
            return text;
    }
    return text.left(finder.position());
}

bool SiteLogic::isPublicHTTPURL(const QString &link)
{
    // A grapheme is at least one UTF-16 unit, so short texts need no count.
    if (link.size() > 4000 && graphemeCount(link) > 4000)
        return false;
    if (link.contains(u' '))
        return false;
    const auto url = parseURL(link);
    return url && isPublicParsedURL(link, *url);
}

bool SiteLogic::isPublicParsedURL(const QString &link, const QUrl &url)
{
    if (link.size() > 4000 && graphemeCount(link) > 4000)
        return false;
    if (link.contains(u' '))
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http"_qs && scheme != u"https"_qs)
        return false;
    QString host = url.host().toLower();
    while (host.startsWith(u'[') || host.startsWith(u']'))
        host.remove(0, 1);
    while (host.endsWith(u'[') || host.endsWith(u']'))
        host.chop(1);
    if (host.isEmpty())
        return false;
    if (host == u"localhost"_qs || host.endsWith(u".localhost"_qs) || host.endsWith(u".local"_qs)
        || host.endsWith(u".internal"_qs))
        return false;
    return !isPrivateOrLocalIP(host);
}

namespace {

std::optional<int> octet(QStringView piece)
{
    bool ok = false;
    const int value = piece.toInt(&ok, 10);
    if (!ok || value < 0 || value > 255)
        return std::nullopt;
    return value;
}

} // namespace

bool SiteLogic::isPrivateOrLocalIP(const QString &host)
{
    const auto pieces = QStringView(host).split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() == 4) {
        int q[4];
        bool quad = true;
        for (int i = 0; i < 4 && quad; ++i) {
            const auto v = octet(pieces[i]);
            quad = v.has_value();
            if (quad)
                q[i] = *v;
        }
        if (quad) {
            const int a = q[0], b = q[1];
            return a == 0 || a == 10 || a == 127 || (a == 100 && b >= 64 && b <= 127) || (a == 169 && b == 254)
                || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || a >= 224;
        }
    }
    if (host == u"::1"_qs || host == u"0:0:0:0:0:0:0:1"_qs || host.startsWith(u"fe80:"_qs))
        return true;
    return host.contains(u':') && (host.startsWith(u"fc"_qs) || host.startsWith(u"fd"_qs));
}
