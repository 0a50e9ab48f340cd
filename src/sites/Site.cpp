#include "sites/Site.h"

#include <array>
#include <utility>

namespace {

template <typename E, size_t N>
QString rawFrom(const std::array<std::pair<E, const char *>, N> &table, E value)
{
    for (const auto &[e, raw] : table) {
        if (e == value)
            return QString::fromLatin1(raw);
    }
    return {};
}

template <typename E, size_t N>
std::optional<E> caseFrom(const std::array<std::pair<E, const char *>, N> &table, const QString &raw)
{
    for (const auto &[e, r] : table) {
        if (raw == QLatin1String(r))
            return e;
    }
    return std::nullopt;
}

constexpr std::array<std::pair<Site, const char *>, 10> siteRaw{{
    {Site::youtube, "youtube"},
    {Site::x, "x"},
    {Site::instagram, "instagram"},
    {Site::vimeo, "vimeo"},
    {Site::xpc, "xpc"},
    {Site::tvcf, "tvcf"},
    {Site::pinterest, "pinterest"},
    {Site::threads, "threads"},
    {Site::facebook, "facebook"},
    {Site::generic, "generic"},
}};

constexpr std::array<std::pair<MediaKind, const char *>, 2> kindRaw{{
    {MediaKind::video, "video"},
    {MediaKind::image, "image"},
}};

constexpr std::array<std::pair<DownloadIntent, const char *>, 3> intentRaw{{
    {DownloadIntent::video, "video"},
    {DownloadIntent::image, "image"},
    {DownloadIntent::post, "post"},
}};

} // namespace

QString rawValue(Site site) { return rawFrom(siteRaw, site); }
std::optional<Site> siteFromRaw(const QString &raw) { return caseFrom(siteRaw, raw); }
QString rawValue(MediaKind kind) { return rawFrom(kindRaw, kind); }
std::optional<MediaKind> mediaKindFromRaw(const QString &raw) { return caseFrom(kindRaw, raw); }
QString rawValue(DownloadIntent intent) { return rawFrom(intentRaw, intent); }
std::optional<DownloadIntent> intentFromRaw(const QString &raw) { return caseFrom(intentRaw, raw); }

QString SiteNames::of(Site site)
{
    switch (site) {
    case Site::youtube: return QStringLiteral("YouTube");
    case Site::x: return QStringLiteral("X");
    case Site::instagram: return QStringLiteral("Instagram");
    case Site::vimeo: return QStringLiteral("Vimeo");
    case Site::xpc: return QStringLiteral("新片場");
    case Site::tvcf: return QStringLiteral("TVCF");
    case Site::pinterest: return QStringLiteral("Pinterest");
    case Site::threads: return QStringLiteral("Threads");
    case Site::facebook: return QStringLiteral("Facebook");
    case Site::generic: return QStringLiteral("網頁");
    }
    return {};
}
