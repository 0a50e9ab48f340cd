#pragma once

#include <QString>
#include <QUrl>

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

// The target of a Facebook link wrapper ("/l.php", "/flx/warn/"): its "u"
// item, empty when missing; none for any other link.
std::optional<QString> facebookWrapperTarget(const QUrl &url);

// The trimmed link with its wrappers taken off: the address it leads to, or
// the empty text when a wrapper names none.
QString unwrapLink(const QString &link);

// Words YouTube puts in an embed path where an id would stand ("videoseries").
bool isYouTubeWord(const QString &component);

} // namespace SiteLogic
