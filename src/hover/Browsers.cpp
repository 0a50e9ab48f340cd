#include "hover/Browsers.h"

#include <QStringList>

std::optional<BrowserFamily> Browsers::family(const std::optional<QString> &bundleID)
{
    if (!bundleID)
        return std::nullopt;
    const QString id = bundleID->toLower();
    if (id == u"com.apple.safari"_qs || id == u"com.apple.safaritechnologypreview"_qs)
        return BrowserFamily::safari;
    if (id == u"com.kagi.kagimacos"_qs || id == u"com.kagi.kagimacos.orion"_qs)
        return BrowserFamily::axOnly;
    if (id.startsWith(u"org.mozilla."_qs))
        return BrowserFamily::axOnly;
    static const QStringList chromiumIDs{
        u"com.google.chrome"_qs, u"com.google.chrome.canary"_qs, u"com.google.chrome.beta"_qs,
        u"com.microsoft.edgemac"_qs, u"com.microsoft.edgemac.beta"_qs, u"com.microsoft.edgemac.dev"_qs,
        u"company.thebrowser.browser"_qs, u"com.brave.browser"_qs, u"org.chromium.chromium"_qs,
        u"com.operasoftware.opera"_qs, u"com.vivaldi.vivaldi"_qs, u"com.sigmaos.sigmaos"_qs,
        u"company.thebrowser.dia"_qs,
    };
    if (chromiumIDs.contains(id))
        return BrowserFamily::chromium;
    for (const auto word : {u"chrome", u"chromium", u"edgemac", u"brave"}) {
        if (id.contains(QStringView(word)))
            return BrowserFamily::chromium;
    }
    return std::nullopt;
}
