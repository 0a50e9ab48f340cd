// Link cleaning, site detection, classification and image-address upgrades
// on any pasted text.
#include "sites/ImageUpgrade.h"
#include "sites/LinkRules.h"
#include "sites/MediaIds.h"
#include "sites/MediaURLCleaning.h"
#include "sites/PlainAddress.h"
#include "sites/SiteLogic.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString link = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString clean = SiteLogic::cleanMediaURL(link);
    SiteLogic::detectSite(link);
    SiteLogic::detectSite(clean);
    SiteLogic::hostOf(link);
    // A link the system may not fetch is never classified (it is judged trimmed).
    const bool isPublic = SiteLogic::isPublicHTTPURL(link.trimmed());
    if (SiteLogic::classifyLink(link) && !isPublic)
        __builtin_trap();
    if (isPublic)
        SiteLogic::intentForPaste(link.trimmed());
    // What the plain reading takes from the text is what the parse gives.
    if (const auto plain = SiteLogic::plainPublicAddress(link)) {
        const auto url = SiteLogic::parseURL(link);
        if (!SiteLogic::isPublicHTTPURL(link) || !url || plain->host.toString() != url->host().toLower()
            || plain->path.toString() != url->path(QUrl::FullyDecoded))
            __builtin_trap();
    }
    SiteLogic::isOtherVideoSiteURL(link);
    SiteLogic::looksLikeImageURL(link);
    SiteLogic::upgradeImageURL(link);
    SiteLogic::pinterestImageCandidates(link);
    SiteLogic::graphemeCount(link);
    return 0;
}
