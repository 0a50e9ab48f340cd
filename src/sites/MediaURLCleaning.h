#pragma once

#include <QString>

#include <optional>

// The canonical ("clean") form of a link: tracking parameters, fragments and
// sub-pages dropped, so that one post or video always reads the same.
namespace SiteLogic {

// The trimmed input when no rule applies.
QString cleanMediaURL(const QString &link);

// These give their input back when it does not parse.
QString cleanYouTube(const QString &link);
QString cleanX(const QString &link);
QString cleanFacebook(const QString &link);

// None when the link has no post of its own.
std::optional<QString> cleanThreads(const QString &link);
std::optional<QString> cleanPinterest(const QString &link);

} // namespace SiteLogic
