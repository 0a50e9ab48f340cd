#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The identity of the system's own page, answer and download requests: a
// desktop Chrome browser.
namespace SiteLogic {

inline constexpr char userAgent[] =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/130.0.0.0 Safari/537.36";

// Headers of a page navigation. A given referer is always sent, even an
// empty one; an empty cookie is not.
QMap<QString, QString> navHeaders(const std::optional<QString> &referer = std::nullopt,
                                  const std::optional<QString> &cookie = std::nullopt);

} // namespace SiteLogic
