#include "sites/Site.h"

#include "settings/EnumText.h"

QString rawValue(Site site) { return EnumText::raw(site); }
std::optional<Site> siteFromRaw(const QString &raw) { return EnumText::fromRaw<Site>(raw); }
QString rawValue(MediaKind kind) { return EnumText::raw(kind); }
std::optional<MediaKind> mediaKindFromRaw(const QString &raw) { return EnumText::fromRaw<MediaKind>(raw); }
QString rawValue(DownloadIntent intent) { return EnumText::raw(intent); }
std::optional<DownloadIntent> intentFromRaw(const QString &raw) { return EnumText::fromRaw<DownloadIntent>(raw); }

size_t SiteModel::qHash(Site site, size_t seed) noexcept { return ::qHash(rawValue(site), seed); }

QString SiteNames::of(Site site)
{
    switch (site) {
    case Site::youtube:
        return QStringLiteral("YouTube");
    case Site::x:
        return QStringLiteral("X");
    case Site::instagram:
        return QStringLiteral("Instagram");
    case Site::vimeo:
        return QStringLiteral("Vimeo");
    case Site::xpc:
        return QStringLiteral("新片場");
    case Site::tvcf:
        return QStringLiteral("TVCF");
    case Site::pinterest:
        return QStringLiteral("Pinterest");
    case Site::threads:
        return QStringLiteral("Threads");
    case Site::facebook:
        return QStringLiteral("Facebook");
    case Site::generic:
        return QStringLiteral("網頁");
    }
    return {};
}
