#pragma once

#include <QString>

#include <optional>
#include <utility>

// Each site's media id as it stands in a link. A link that does not parse or
// does not match gives none.
namespace SiteLogic {

// The digits of an X post.
std::optional<QString> xStatusID(const QString &link);

// The shortcode of an Instagram post, reel or video; none for a share link.
std::optional<QString> igCode(const QString &link);

// An Instagram "/share/" link, which leads to a post under another code.
bool isInstagramShareLink(const QString &link);

// A pin number of at least six digits, after an optional "slug--".
std::optional<QString> pinterestPinID(const QString &link);

// "a" followed by digits.
std::optional<QString> xpcVideoID(const QString &link);

std::optional<QString> tvcfPlayID(const QString &link);

// The user with its leading "@", and the post code.
std::optional<std::pair<QString, QString>> threadsPost(const QString &link);

// The id of a Facebook post or video, from its query or its path.
std::optional<QString> fbPostID(const QString &link);

// The 11-character YouTube video id.
std::optional<QString> youtubeVideoID(const QString &link);

struct VimeoVideo
{
    QString id;                  // six or more digits
    std::optional<QString> hash; // an unlisted video's, eight or more hex digits

    friend bool operator==(const VimeoVideo &, const VimeoVideo &) = default;
};

// The Vimeo video a link names, also inside a showcase, album, channel,
// group or live event; none for a collection page without a video.
std::optional<VimeoVideo> vimeoVideo(const QString &link);

// The embeddable player page of a Vimeo video, with the hash of an unlisted one.
std::optional<QString> vimeoPlayerURL(const QString &link);

} // namespace SiteLogic
