#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Addresses of the requests the resolver sends to the sites.
namespace SiteLogic {

// The default application key of the Xinpianchang media API, configured at
// build time; none when it is not configured as 17 lowercase hex digits.
std::optional<QString> xpcDefaultAppKey();

// Percent-encodes (as UTF-8) everything but Unicode letters, digits and "-._~";
// a text that is not valid UTF-16 comes back unchanged.
QString urlEncodeAll(const QString &text);

QString igPostURL(const QString &code);
QString tvcfPlayURL(const QString &id);
QString pinterestResourceURL(const QString &id);
QString xSyndicationURL(const QString &id);

// Candidate post pages: the hinted host first, then the two Threads domains.
QStringList threadsPageURLs(const QString &user, const QString &code, const std::optional<QString> &hostHint);

// An empty appKey falls back to the configured default. The expiry is sent
// only together with a token.
QString xpcAPIURL(const QString &vid, const QString &appKey, const std::optional<QString> &token,
                  const std::optional<QString> &expiredAt);

} // namespace SiteLogic
