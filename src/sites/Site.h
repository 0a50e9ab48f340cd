#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// The recognised sites; the raw value of each case is its name.
enum class Site { youtube, x, instagram, vimeo, xpc, tvcf, pinterest, threads, facebook, generic };

enum class MediaKind { video, image };

// What the user wants from a link: one video, one image, or every item of a post.
enum class DownloadIntent { video, image, post };

// What a hovered or pasted link points at.
enum class LinkKind { videoPage, socialPost, imageFile };

QString rawValue(Site site);
std::optional<Site> siteFromRaw(const QString &raw);

QString rawValue(MediaKind kind);
std::optional<MediaKind> mediaKindFromRaw(const QString &raw);

QString rawValue(DownloadIntent intent);
std::optional<DownloadIntent> intentFromRaw(const QString &raw);

inline size_t qHash(Site site, size_t seed = 0) noexcept { return ::qHash(rawValue(site), seed); }

namespace SiteNames {
// The display name of a site: its queue label, and a title when nothing better is known.
QString of(Site site);
}
