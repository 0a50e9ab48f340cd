#pragma once

#include "resolver/ResolvedDownload.h"

#include <QByteArray>
#include <QString>

// The one process-wide fetcher of pages and answers. Only public http and
// https addresses are fetched, nothing is stored between fetches (no cookie
// is sent unless the caller passes a "Cookie" header), and only status 200
// counts. A fetch blocks the calling background thread until it ends.
namespace HTTP {

inline constexpr qsizetype maxBodyBytes = 5'000'000;

struct Response
{
    QByteArray body;  // at most maxBodyBytes
    QString finalURL; // after redirects
};

// Throws ExtractFailure with the blocked-address text (no request made) or
// "HTTP <status>", CurlSession::CurlError on a transport failure. A longer
// body is cut silently. The browser User-Agent is added when headers name none.
Response get(const QString &url, const HeaderMap &headers);

// The body decoded as UTF-8, invalid sequences replaced by U+FFFD.
QString text(const QString &url, const HeaderMap &headers);

} // namespace HTTP
