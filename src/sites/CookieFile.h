#pragma once

#include <QString>

#include <optional>

namespace SiteLogic {

// The Cookie header value for a page of `domain` from an exported Netscape
// cookies.txt text: every cookie of that domain or a subdomain of it, in file
// order. None when no cookie applies.
std::optional<QString> netscapeCookieHeader(const QString &text, const QString &domain);

} // namespace SiteLogic
