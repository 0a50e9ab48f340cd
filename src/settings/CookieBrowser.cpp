#include "settings/CookieBrowser.h"

#include "settings/Copy.h"

#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<CookieBrowser, const char *>, 9> browserRaw{{
    {CookieBrowser::none, "none"},
    {CookieBrowser::chrome, "chrome"},
    {CookieBrowser::safari, "safari"},
    {CookieBrowser::edge, "edge"},
    {CookieBrowser::brave, "brave"},
    {CookieBrowser::firefox, "firefox"},
    {CookieBrowser::vivaldi, "vivaldi"},
    {CookieBrowser::opera, "opera"},
    {CookieBrowser::chromium, "chromium"},
}};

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

QString rawValue(CookieBrowser browser)
{
    for (const auto &[b, raw] : browserRaw) {
        if (b == browser)
            return QString::fromLatin1(raw);
    }
    return {};
}

std::optional<CookieBrowser> cookieBrowserFromRaw(const QString &raw)
{
    for (const auto &[b, r] : browserRaw) {
        if (raw == QLatin1String(r))
            return b;
    }
    return std::nullopt;
}

QString CookieBrowsers::title(CookieBrowser browser)
{
    switch (browser) {
    case CookieBrowser::none: return Copy::cookiesOff;
    case CookieBrowser::chrome: return Copy::cookiesChrome;
    case CookieBrowser::safari: return Copy::cookiesSafari;
    case CookieBrowser::edge: return u"Edge"_qs;
    case CookieBrowser::brave: return u"Brave"_qs;
    case CookieBrowser::firefox: return Copy::cookiesFirefox;
    case CookieBrowser::vivaldi: return u"Vivaldi"_qs;
    case CookieBrowser::opera: return u"Opera"_qs;
    case CookieBrowser::chromium: return Copy::cookiesChromium;
    }
    return {};
}

std::optional<QString> CookieBrowsers::ytDlpName(CookieBrowser browser)
{
    if (browser == CookieBrowser::none)
        return std::nullopt;
    return rawValue(browser);
}

QList<CookieBrowser> CookieBrowsers::all()
{
    QList<CookieBrowser> out;
    for (const auto &entry : browserRaw)
        out.append(entry.first);
    return out;
}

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
