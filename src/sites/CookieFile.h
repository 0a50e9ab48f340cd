#pragma once

#include <QString>

#include <optional>

namespace SiteLogic {

// The request a Cookie header is made for: whether it goes over https, the
// path of the page, and the time it is sent (seconds since 1970, UTC).
struct CookieRequest
{
    bool https = true;
    QString path = QStringLiteral("/");
    qint64 now = 0;
};

// The Cookie header value for a page of `domain` from an exported Netscape
// cookies.txt text: every cookie of that domain or a subdomain of it that
// is unexpired, whose path covers the request's and, when marked secure,
// only for https; in file order. None when no cookie applies.
std::optional<QString> netscapeCookieHeader(const QString &text, const QString &domain, const CookieRequest &request);

} // namespace SiteLogic
