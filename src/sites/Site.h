#pragma once

#include <QHashFunctions>
#include <QObject>
#include <QString>

#include <optional>

// The raw value of each case below is its name (read through the meta-object),
// so renaming a case changes what is stored and logged.
namespace SiteModel {
Q_NAMESPACE

// The recognised sites.
enum class Site
{
    youtube,
    x,
    instagram,
    vimeo,
    xpc,
    tvcf,
    pinterest,
    threads,
    facebook,
    generic
};
Q_ENUM_NS(Site)

enum class MediaKind
{
    video,
    image
};
Q_ENUM_NS(MediaKind)

// What the user wants from a link: one video, one image, or every item of a post.
enum class DownloadIntent
{
    video,
    image,
    post
};
Q_ENUM_NS(DownloadIntent)

// Hashes Site keys by name; beside the enum so the hash containers find it.
size_t qHash(Site site, size_t seed = 0) noexcept;

} // namespace SiteModel

using SiteModel::DownloadIntent;
using SiteModel::MediaKind;
using SiteModel::Site;

// What a hovered or pasted link points at.
enum class LinkKind
{
    videoPage,
    socialPost,
    imageFile
};

QString rawValue(Site site);
std::optional<Site> siteFromRaw(const QString &raw);

QString rawValue(MediaKind kind);
std::optional<MediaKind> mediaKindFromRaw(const QString &raw);

QString rawValue(DownloadIntent intent);
std::optional<DownloadIntent> intentFromRaw(const QString &raw);

namespace SiteNames {
// The display name of a site: its queue label, and a title when nothing better is known.
QString of(Site site);
} // namespace SiteNames
