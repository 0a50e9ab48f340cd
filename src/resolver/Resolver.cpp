#include "resolver/Resolver.h"

#include "resolver/HTTP.h"
#include "settings/Copy.h"
#include "sites/BrowserHeaders.h"
#include "sites/ChooseItems.h"
#include "sites/ExtractFailure.h"
#include "sites/FileNames.h"
#include "sites/Hosts.h"
#include "sites/ImageUpgrade.h"
#include "sites/LinkRules.h"
#include "sites/MediaIds.h"
#include "sites/MediaURLCleaning.h"
#include "sites/SiteLogic.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// How many file addresses of one parsed item a job keeps, best first.
constexpr qsizetype maxImageFiles = 6;
constexpr qsizetype maxVideoFiles = 4;
// Plain http's default port.
constexpr int httpPort = 80;

} // namespace

QList<ResolvedDownload> Resolver::resolve(const QString &url, const std::optional<QString> &hint,
                                          DownloadIntent intent) const
{
    QString u = SiteLogic::cleanMediaURL(url.trimmed());
    if (!SiteLogic::isPublicHTTPURL(u))
        throw ExtractFailure(Copy::blockedURL);
    if (SiteLogic::isInstagramShareLink(u))
        u = followShareLink(u);
    const Site site = SiteLogic::detectSite(u);
    if (intent == DownloadIntent::image && SiteLogic::isVideoPageURL(u))
        return {cover(u, site, hint)};

    switch (site) {
    case Site::youtube:
        return {video(u, Site::youtube)};
    case Site::vimeo:
        return {vimeo(u)};
    case Site::xpc:
        return xpc(u);
    case Site::x:
        return intent == DownloadIntent::video ? QList{video(u, Site::x)} : x(u, hint, intent);
    case Site::instagram:
        return intent == DownloadIntent::video ? QList{video(u, Site::instagram)} : instagram(u, hint, intent);
    case Site::facebook:
        if (intent == DownloadIntent::video || (intent == DownloadIntent::post && SiteLogic::isVideoPageURL(u)))
            return {video(u, Site::facebook)};
        return facebook(u, hint, intent);
    case Site::tvcf:
        return tvcf(u, hint, intent);
    case Site::pinterest:
        return pinterest(u, hint, intent);
    case Site::threads:
        return threads(u, hint, intent);
    case Site::generic:
        break;
    }
    return generic(u, hint, intent);
}

// The job has no file candidates, so yt-dlp is its only source and url must be an address yt-dlp
// can take.
ResolvedDownload Resolver::video(const QString &url, Site site, const std::optional<QString> &title,
                                 const HeaderMap &headers, bool preferYtDlp)
{
    QStringList fallbacks;
    // The player address is added only when it differs, so the same address is not tried twice.
    if (const auto player = SiteLogic::vimeoPlayerURL(url); player && *player != url)
        fallbacks << *player;
    return ResolvedDownload{.title = title.value_or(QString()),
                            .site = site,
                            .kind = MediaKind::video,
                            .headers = headers,
                            .ytDlpURL = url,
                            .preferYtDlp = preferYtDlp,
                            .ytDlpFallbacks = fallbacks};
}

// The candidates are upgrades of the one address, while the file name comes from the address as
// given. Without ytDlpURL the job has nothing but its candidates.
ResolvedDownload Resolver::imageJob(const QString &image, Site site, const QString &referer, const QString &title,
                                    const std::optional<QString> &ytDlpURL)
{
    return ResolvedDownload{.title = title,
                            .site = site,
                            .kind = MediaKind::image,
                            .fileCandidates = SiteLogic::upgradeImageURL(image),
                            .headers = refererHeaders(referer),
                            .ytDlpURL = ytDlpURL,
                            .filenameHint = SiteLogic::filenameStem(image)};
}

HeaderMap Resolver::refererHeaders(const std::optional<QString> &referer)
{
    HeaderMap headers{{u"User-Agent"_s, QString::fromLatin1(SiteLogic::userAgent)}};
    // A referer that does not start with lowercase "http", such as an empty string, is left out
    // and only the User-Agent is sent.
    if (referer && referer->startsWith(u"http"_s))
        headers.insert(u"Referer"_s, *referer);
    return headers;
}

// Makes one job for each item, in the same order. The item's own title wins over the shared one;
// fallback serves only videos without a stream address.
QList<ResolvedDownload> Resolver::materialize(const QList<MediaItem> &items, Site site, const QString &referer,
                                              const std::optional<QString> &title,
                                              const std::optional<QString> &fallback)
{
    QList<ResolvedDownload> jobs;
    for (const MediaItem &item : items) {
        QStringList streams, files;
        for (const QString &address : item.urls) {
            // Looks for the playlist endings anywhere in the address, query included, because they
            // are often followed by parameters: "v.m3u8?t=1" is a stream.
            const QString lower = address.toLower();
            (lower.contains(u".m3u8"_s) || lower.contains(u".mpd"_s) ? streams : files) << address;
        }
        const QString jobTitle = item.title.value_or(title.value_or(QString()));
        if (item.kind == MediaKind::image) {
            QStringList candidates = files.mid(0, maxImageFiles);
            // An image item with nothing but stream-like addresses still gets candidates, from its
            // first address. One with no addresses at all yields a job with no candidates and no
            // name hint.
            if (files.isEmpty() && !item.urls.isEmpty())
                candidates = SiteLogic::upgradeImageURL(item.urls.first());
            std::optional<QString> hint;
            if (!candidates.isEmpty())
                hint = SiteLogic::filenameStem(candidates.first());
            jobs << ResolvedDownload{.title = jobTitle,
                                     .site = site,
                                     .kind = MediaKind::image,
                                     .fileCandidates = candidates,
                                     .headers = refererHeaders(referer),
                                     .filenameHint = hint};
        } else {
            // With a.mp4 and b.m3u8 the job tries file a first and has b for yt-dlp; with b.m3u8
            // alone the file list is empty and yt-dlp goes first. Streams after the first are
            // dropped.
            const std::optional<QString> ytDlp = streams.isEmpty() ? fallback : std::optional(streams.first());
            jobs << ResolvedDownload{.title = jobTitle,
                                     .site = site,
                                     .kind = MediaKind::video,
                                     .fileCandidates = files.mid(0, maxVideoFiles),
                                     .headers = refererHeaders(referer),
                                     .ytDlpURL = ytDlp,
                                     .preferYtDlp = files.isEmpty()};
        }
    }
    return jobs;
}

// Drops unusable addresses, then items left with none, so each item returned has at least one
// address and its order is unchanged.
QList<MediaItem> Resolver::useful(const QList<MediaItem> &items)
{
    QList<MediaItem> kept;
    for (MediaItem item : items) {
        QStringList urls;
        for (const QString &address : item.urls)
            if (SiteLogic::isPublicHTTPURL(address) && !address.contains(u"/rsrc.php/"_s))
                urls << address;
        if (urls.isEmpty())
            continue;
        item.urls = urls;
        kept << item;
    }
    return kept;
}

// When chooseItems finds nothing, a post keeps all items and a video intent keeps all videos. An
// image intent gets an empty list, as does a video intent without videos, so callers must handle
// empty.
QList<MediaItem> Resolver::pick(const QList<MediaItem> &items, const std::optional<QString> &hint,
                                DownloadIntent intent)
{
    const QList<MediaItem> chosen = SiteLogic::chooseItems(items, hint, intent);
    if (!chosen.isEmpty())
        return chosen;
    if (intent == DownloadIntent::post)
        return items;
    QList<MediaItem> videos;
    if (intent == DownloadIntent::video)
        for (const MediaItem &item : items)
            if (item.kind == MediaKind::video)
                videos << item;
    return videos;
}

// For an image intent the hint comes first, with the page kept as the yt-dlp address, then the
// link itself if it looks like an image. Everything else becomes a yt-dlp job.
ResolvedDownload Resolver::imageOrVideoFallback(const QString &url, const std::optional<QString> &hint,
                                                DownloadIntent intent, Site site, const QString &referer)
{
    if (intent == DownloadIntent::image && hint)
        return imageJob(*hint, site, referer, {}, url);
    if (intent == DownloadIntent::image && SiteLogic::looksLikeImageURL(url))
        return imageJob(url, site, referer);
    return video(url, site, std::nullopt, refererHeaders(referer));
}

std::optional<QString> Resolver::html(const QString &url, const HeaderMap &headers,
                                      const std::optional<QString> &domain, const QStringList &markers) const
{
    // None means that no request succeeded; a page with an empty body gives an empty string
    // instead.
    const std::optional<QByteArray> bytes = page(url, headers, domain, markers);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

bool Resolver::holdsMarker(const QByteArray &page, const QString &marker)
{
    // The decoder keeps every ASCII byte as its own character, so an ASCII
    // marker is in the bytes wherever it is in the decoded text.
    if (std::all_of(marker.begin(), marker.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        // libc's search reads a multi-megabyte page several times faster than QByteArray's.
        const QByteArray needle = marker.toLatin1();
        // An empty marker counts as held, as it does for QString::contains, and never reaches
        // memmem.
        return needle.isEmpty()
            || ::memmem(page.constData(), size_t(page.size()), needle.constData(), size_t(needle.size())) != nullptr;
    }
    // Only decoding gives the right answer here: U+FFFD, for one, appears in the text where the
    // bytes were malformed.
    return QString::fromUtf8(page).contains(marker);
}

// One marker is enough to accept the first answer. With an empty marker list no answer is accepted
// early, so the cookie request follows whenever its conditions hold.
std::optional<QByteArray> Resolver::page(const QString &url, const HeaderMap &headers,
                                         const std::optional<QString> &domain, const QStringList &markers) const
{
    std::optional<QByteArray> first;
    try {
        // A failed request only leaves first empty; the cookie attempt below may still succeed.
        first = HTTP::get(url, headers).body;
    } catch (...) {
    }
    if (first)
        for (const QString &marker : markers)
            if (holdsMarker(*first, marker))
                return first;
    // The browser's cookies go only over https, and only to a host of their own domain.
    const std::optional<QString> secure = secureAddress(url);
    const std::optional<QString> host = secure ? SiteLogic::hostOf(*secure) : std::nullopt;
    // The provider is tested before use because calling an empty std::function throws, and it is
    // asked only after the host matches because it may block.
    if (domain && cookieHeader && host && Hosts::domainMatch(*host, domain->toLower().toLatin1().constData())) {
        const std::optional<QString> cookie = cookieHeader(*domain);
        if (cookie && !cookie->isEmpty()) {
            HeaderMap withCookie = headers;
            // Replaces a cookie header the caller gave in any letter case, so two are not sent.
            Headers::set(withCookie, u"Cookie"_s, *cookie);
            try {
                // Returned without looking for the markers again, so a caller that depends on one
                // must check for it. If this request fails, the first answer stands.
                return HTTP::get(*secure, withCookie).body;
            } catch (...) {
            }
        }
    }
    return first;
}

std::optional<QString> Resolver::secureAddress(const QString &url)
{
    auto parsed = SiteLogic::parseURL(url);
    if (!parsed)
        return std::nullopt;
    const QString scheme = parsed->scheme().toLower();
    if (scheme == u"https"_s)
        return url;
    if (scheme != u"http"_s)
        return std::nullopt;
    parsed->setScheme(u"https"_s);
    // A port named for plain http would not answer TLS.
    if (parsed->port() == httpPort)
        parsed->setPort(-1);
    return parsed->toString(QUrl::FullyEncoded);
}
