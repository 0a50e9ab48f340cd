#include "sites/SiteLogic.h"

#include "sites/Hosts.h"
#include "sites/RE.h"

#include <QTextBoundaryFinder>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdint>

using namespace Qt::StringLiterals;

const QSet<QString> &SiteLogic::imageExtensions()
{
    static const QSet<QString> set{
        u"jpg"_s, u"jpeg"_s, u"png"_s,  u"webp"_s, u"gif"_s, u"avif"_s,
        u"bmp"_s, u"heic"_s, u"heif"_s, u"jfif"_s, u"tif"_s, u"tiff"_s,
    };
    return set;
}

namespace {

// One text's parse and its lowercased host (empty when none).
struct Parsed
{
    QString text;
    std::optional<QUrl> url;
    QString host;
};

// The rules ask about one link many times over (its site, its public test,
// its cleaning, its kind), and each would parse it again: the last few parses
// of this thread are kept. A parse depends on nothing but the text.
const Parsed &parsed(const QString &text)
{
    constexpr int kept = 8;
    thread_local std::array<Parsed, kept> recent;
    thread_local int next = 0;
    for (const Parsed &p : recent) {
        if (p.text.size() == text.size() && !p.text.isNull() && p.text == text)
            return p;
    }
    Parsed &p = recent[next];
    next = (next + 1) % kept;
    p.text = text;
    p.url.reset();
    p.host.clear();
    QUrl url(text, QUrl::TolerantMode);
    if (url.isValid()) {
        p.host = url.host().toLower();
        p.url = std::move(url);
    }
    return p;
}

} // namespace

std::optional<QUrl> SiteLogic::parseURL(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return parsed(text).url;
}

std::optional<QString> SiteLogic::hostOf(const QString &link)
{
    if (link.isEmpty())
        return std::nullopt;
    const Parsed &p = parsed(link);
    if (!p.url || p.host.isEmpty())
        return std::nullopt;
    return p.host;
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
    // The pattern needs the label itself, which most hosts do not hold.
    static const QString pinterestHost = u"(^|\\.)"_s + pattern(pinterestLabel)
        + u"\\.([a-z]{2,3}|co\\.[a-z]{2}|com\\.[a-z]{2})$"_s;
    if (h.contains(QLatin1String(pinterestLabel)) && RE::matches(pinterestHost, h))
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

namespace {

// The text between "://" and the first "/", "?", "#" or backslash of a link.
QStringView authorityOf(QStringView link)
{
    const qsizetype start = link.indexOf(u"://");
    if (start < 0)
        return {};
    QStringView rest = link.sliced(start + 3);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c == u'/' || c == u'?' || c == u'#' || c == u'\\')
            return rest.first(i);
    }
    return rest;
}

} // namespace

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
    if (scheme != u"http"_s && scheme != u"https"_s)
        return false;
    // A user or password in the address would be sent as credentials.
    if (!url.userInfo().isEmpty() || authorityOf(link).contains(u'@'))
        return false;
    QString host = url.host().toLower();
    while (host.startsWith(u'[') || host.startsWith(u']'))
        host.remove(0, 1);
    while (host.endsWith(u'[') || host.endsWith(u']'))
        host.chop(1);
    // A name with a trailing dot is the same name ("localhost." is "localhost").
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty())
        return false;
    if (host == u"localhost"_s || host.endsWith(u".localhost"_s) || host.endsWith(u".local"_s)
        || host.endsWith(u".internal"_s))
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

bool isPrivateOrLocalIPv4(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    return a == 0 || a == 10 || a == 127 || (a == 100 && b >= 64 && b <= 127) || (a == 169 && b == 254)
        || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || (a == 192 && b == 0 && c == 0)
        || (a == 198 && (b == 18 || b == 19)) || a >= 224;
}

// Every IPv6 form that names the machine itself, its links, multicast, or an
// IPv4 address inside (mapped, compatible, NAT64, 6to4) that is not public.
bool isPrivateOrLocalIPv6(const std::uint8_t (&x)[16])
{
    const auto zero = [&x](int from, int to) {
        for (int i = from; i < to; ++i)
            if (x[i] != 0)
                return false;
        return true;
    };
    if (zero(0, 12)) // ::, ::1 and the deprecated IPv4-compatible ::a.b.c.d
        return true;
    if (zero(0, 10) && x[10] == 0xff && x[11] == 0xff) // ::ffff:a.b.c.d
        return isPrivateOrLocalIPv4(x[12], x[13], x[14]);
    if (x[0] == 0x00 && x[1] == 0x64 && x[2] == 0xff && x[3] == 0x9b && zero(4, 12)) // 64:ff9b::/96
        return isPrivateOrLocalIPv4(x[12], x[13], x[14]);
    if (x[0] == 0x20 && x[1] == 0x02) // 2002::/16
        return isPrivateOrLocalIPv4(x[2], x[3], x[4]);
    return (x[0] & 0xfe) == 0xfc                   // fc00::/7
        || (x[0] == 0xfe && (x[1] & 0x80) == 0x80) // fe80::/10 and fec0::/10
        || x[0] == 0xff;                           // multicast
}

} // namespace

bool SiteLogic::isPrivateOrLocalIP(const QString &host)
{
    // Every address form below needs a digit or a colon: a name of ASCII letters,
    // dots, "-" and "_" alone, as most are, is none of them.
    const auto nameLetter = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'.' || u == u'-' || u == u'_';
    };
    if (std::all_of(host.cbegin(), host.cend(), nameLetter))
        return false;
    const auto pieces = QStringView(host).split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() == 4) {
        std::uint8_t q[4];
        bool quad = true;
        for (int i = 0; i < 4 && quad; ++i) {
            const auto v = octet(pieces[i]);
            quad = v.has_value();
            if (quad)
                q[i] = std::uint8_t(*v);
        }
        if (quad)
            return isPrivateOrLocalIPv4(q[0], q[1], q[2]);
    }
    if (!host.contains(u':'))
        return false;
    // A zone ("%eth0") only ever follows a link-local address.
    if (host.contains(u'%'))
        return true;
    std::uint8_t bytes[16] = {};
    // A colon never stands in a name: what is not an IPv6 address is not public either.
    if (inet_pton(AF_INET6, host.toLatin1().constData(), bytes) != 1)
        return true;
    return isPrivateOrLocalIPv6(bytes);
}
