#pragma once

#include "resolver/ResolvedDownload.h"
#include "settings/CookieBrowser.h"
#include "sites/MediaItem.h"
#include "sites/Site.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Answers the value of a "Cookie" header for a registrable domain, or none.
// Called synchronously from the resolving thread; it may block while it exports.
using CookieHeaderProvider = std::function<std::optional<QString>(const QString &domain)>;

// Turns one link, an optional hint (the media under the pointer) and an
// intent into the jobs the download engine carries out. Made per download and
// used on that download's background thread; fetches are made one at a time.
// No cookie is ever sent unless cookieHeader answers one.
class Resolver
{
public:
    Resolver(CookieBrowser cookies = CookieBrowser::none, CookieHeaderProvider cookieHeader = {})
        : cookies(cookies),
          cookieHeader(std::move(cookieHeader))
    { }

    CookieBrowser cookies;
    CookieHeaderProvider cookieHeader;

    // Throws ExtractFailure with the blocked-address text for a link that is
    // not public; the Xinpianchang and TVCF rules throw their own texts.
    QList<ResolvedDownload> resolve(const QString &url, const std::optional<QString> &hint,
                                    DownloadIntent intent) const;

    // The building blocks the site rules share.
    static ResolvedDownload video(const QString &url, Site site, const std::optional<QString> &title = std::nullopt,
                                  const HeaderMap &headers = {}, bool preferYtDlp = true);
    static ResolvedDownload imageJob(const QString &image, Site site, const QString &referer, const QString &title = {},
                                     const std::optional<QString> &ytDlpURL = std::nullopt);
    static HeaderMap refererHeaders(const std::optional<QString> &referer);
    static QList<ResolvedDownload> materialize(const QList<MediaItem> &items, Site site, const QString &referer,
                                               const std::optional<QString> &title,
                                               const std::optional<QString> &fallback);
    static QList<MediaItem> useful(const QList<MediaItem> &items);
    static QList<MediaItem> pick(const QList<MediaItem> &items, const std::optional<QString> &hint,
                                 DownloadIntent intent);
    static ResolvedDownload imageOrVideoFallback(const QString &url, const std::optional<QString> &hint,
                                                 DownloadIntent intent, Site site, const QString &referer);

    // The page text, fetched once more with the domain's cookie when the first
    // text lacks every marker (or there was none). The cookie is sent only to
    // the https form of the page, and only when its host is of that domain.
    // Never throws.
    std::optional<QString> html(const QString &url, const HeaderMap &headers, const std::optional<QString> &domain,
                                const QStringList &markers) const;
    // The same page's bytes as fetched (UTF-8 for the pages read this way), not decoded.
    std::optional<QByteArray> page(const QString &url, const HeaderMap &headers, const std::optional<QString> &domain,
                                   const QStringList &markers) const;
    // Whether the page's decoded text holds the marker.
    static bool holdsMarker(const QByteArray &page, const QString &marker);
    // The https form of an http or https address; none for any other.
    static std::optional<QString> secureAddress(const QString &url);

    // Where an Instagram share link leads, cleaned: one fetch, its redirect
    // read, not followed. The link itself when the answer is no redirect to a
    // public address or the fetch fails. Never throws.
    static QString followShareLink(const QString &link);

private:
    QList<ResolvedDownload> threads(const QString &u, const std::optional<QString> &hint, DownloadIntent intent) const;
    QList<ResolvedDownload> instagram(const QString &u, const std::optional<QString> &hint,
                                      DownloadIntent intent) const;
    QList<ResolvedDownload> x(const QString &u, const std::optional<QString> &hint, DownloadIntent intent) const;
    QList<ResolvedDownload> pinterest(const QString &u, const std::optional<QString> &hint,
                                      DownloadIntent intent) const;
    QList<ResolvedDownload> facebook(const QString &u, const std::optional<QString> &hint, DownloadIntent intent) const;
    QList<ResolvedDownload> xpc(const QString &u) const;
    QList<ResolvedDownload> tvcf(const QString &u, const std::optional<QString> &hint, DownloadIntent intent) const;
    QList<ResolvedDownload> generic(const QString &u, const std::optional<QString> &hint, DownloadIntent intent) const;
    ResolvedDownload cover(const QString &url, Site site, const std::optional<QString> &hint) const;
    ResolvedDownload vimeo(const QString &url) const;
};
