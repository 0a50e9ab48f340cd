/*
 * Sorts an application identifier into the family that decides how its pages are read. Exact
 * matches and one prefix are tried first, then a looser word search; an absent or unmatched
 * identifier gives none.
 */
#include "hover/Browsers.h"

#include <QStringList>

using namespace Qt::StringLiterals;

std::optional<BrowserFamily> Browsers::family(const std::optional<QString> &bundleID)
{
    if (!bundleID)
        return std::nullopt;
    // Every literal below must be lowercase, since it is compared with this lowered copy.
    const QString id = bundleID->toLower();
    if (id == u"com.apple.safari"_s || id == u"com.apple.safaritechnologypreview"_s)
        return BrowserFamily::safari;
    if (id == u"com.kagi.kagimacos"_s || id == u"com.kagi.kagimacos.orion"_s)
        return BrowserFamily::axOnly;
    if (id.startsWith(u"org.mozilla."_s))
        return BrowserFamily::axOnly;
    static const QStringList chromiumIDs{
        u"com.google.chrome"_s,          u"com.google.chrome.canary"_s,   u"com.google.chrome.beta"_s,
        u"com.microsoft.edgemac"_s,      u"com.microsoft.edgemac.beta"_s, u"com.microsoft.edgemac.dev"_s,
        u"company.thebrowser.browser"_s, u"com.brave.browser"_s,          u"org.chromium.chromium"_s,
        u"com.operasoftware.opera"_s,    u"com.vivaldi.vivaldi"_s,        u"com.sigmaos.sigmaos"_s,
        u"company.thebrowser.dia"_s,
    };
    if (chromiumIDs.contains(id))
        return BrowserFamily::chromium;
    // Catches variants the list lacks: "org.example.chrome.nightly" is in no list but contains
    // "chrome", so it counts as chromium.
    for (const auto word : {u"chrome", u"chromium", u"edgemac", u"brave"}) {
        if (id.contains(QStringView(word)))
            return BrowserFamily::chromium;
    }
    return std::nullopt;
}
