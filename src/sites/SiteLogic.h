#pragma once

#include "sites/Site.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// The site rules: stateless functions over link text. They never fail; an
// unrecognised link gives no value, false or an empty list.
namespace SiteLogic {

// The 12 lowercase image file extensions the link rules know.
const QSet<QString> &imageExtensions();

// The platform parse of a link: the unchanged text, nothing guessed or trimmed.
std::optional<QUrl> parseURL(const QString &text);

Site detectSite(const QString &link);

// The lowercased host, or none when the text does not parse or has no host.
std::optional<QString> hostOf(const QString &link);

// True when the system may fetch the link: a public http or https address
// that carries no user or password.
bool isPublicHTTPURL(const QString &link);

// The same for a link already parsed: url is parseURL(link).
bool isPublicParsedURL(const QString &link, const QUrl &url);

// Given a lowercased host without brackets: true for a private, local or reserved address.
bool isPrivateOrLocalIP(const QString &host);

// Number of user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString &text);

// The first `count` user-perceived characters; the whole text when it is shorter.
QString leftGraphemes(const QString &text, qsizetype count);

} // namespace SiteLogic
