#include "settings/CookieBrowser.h"

#include "settings/Copy.h"
#include "settings/EnumText.h"

#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Tested in this order; the first prefix the lowercased identifier starts with wins.
constexpr std::array<std::pair<const char *, CookieBrowser>, 7> bundlePrefixes{{
    {"com.apple.safari", CookieBrowser::safari},
    {"com.google.chrome", CookieBrowser::chrome},
    {"com.microsoft.edgemac", CookieBrowser::edge},
    {"com.brave.browser", CookieBrowser::brave},
    {"org.mozilla.", CookieBrowser::firefox},
    {"com.vivaldi.", CookieBrowser::vivaldi},
    {"com.operasoftware.", CookieBrowser::opera},
}};

// Guards lastUsedValue only: the main thread and the hover threads both write it.
QMutex lastUsedLock;
CookieBrowser lastUsedValue = CookieBrowser::none;

} // namespace

QString rawValue(CookieBrowser browser) { return EnumText::raw(browser); }

std::optional<CookieBrowser> cookieBrowserFromRaw(const QString &raw) { return EnumText::fromRaw<CookieBrowser>(raw); }

QString CookieBrowsers::title(CookieBrowser browser)
{
    switch (browser) {
    case CookieBrowser::none:
        return Copy::cookiesOff;
    case CookieBrowser::chrome:
        return Copy::cookiesChrome;
    case CookieBrowser::safari:
        return Copy::cookiesSafari;
    case CookieBrowser::edge:
        return u"Edge"_s;
    case CookieBrowser::brave:
        return u"Brave"_s;
    case CookieBrowser::firefox:
        return Copy::cookiesFirefox;
    case CookieBrowser::vivaldi:
        return u"Vivaldi"_s;
    case CookieBrowser::opera:
        return u"Opera"_s;
    case CookieBrowser::chromium:
        return Copy::cookiesChromium;
    }
    return {};
}

std::optional<QString> CookieBrowsers::ytDlpName(CookieBrowser browser)
{
    if (browser == CookieBrowser::none)
        return std::nullopt;
    return rawValue(browser);
}

QList<CookieBrowser> CookieBrowsers::all() { return EnumText::all<CookieBrowser>(); }

QList<CookieBrowser> CookieBrowsers::selectable()
{
    return {CookieBrowser::none, CookieBrowser::chrome, CookieBrowser::chromium, CookieBrowser::firefox};
}

CookieBrowser CookieBrowsers::forBundle(const std::optional<QString> &bundleID)
{
    if (!bundleID)
        return CookieBrowser::none;
    const QString id = bundleID->toLower();
    for (const auto &[prefix, browser] : bundlePrefixes) {
        if (id.startsWith(QLatin1String(prefix)))
            return browser;
    }
    return CookieBrowser::none;
}

CookieBrowser CookieBrowsers::lastUsed()
{
    QMutexLocker locker(&lastUsedLock);
    return lastUsedValue;
}

void CookieBrowsers::setLastUsed(CookieBrowser browser)
{
    QMutexLocker locker(&lastUsedLock);
    lastUsedValue = browser;
}
