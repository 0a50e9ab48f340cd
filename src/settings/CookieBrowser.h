#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace CookieBrowsers {
Q_NAMESPACE

// Which browser's logged-in cookies downloads may use; the raw value of each
// case is its name (read through the meta-object), and that is what the
// settings store holds, so a case is never renamed.
enum class CookieBrowser
{
    none,
    chrome,
    safari,
    edge,
    brave,
    firefox,
    vivaldi,
    opera,
    chromium
};
Q_ENUM_NS(CookieBrowser)

} // namespace CookieBrowsers

using CookieBrowsers::CookieBrowser;

QString rawValue(CookieBrowser browser);
std::optional<CookieBrowser> cookieBrowserFromRaw(const QString &raw);

namespace CookieBrowsers {
// The text the settings picker shows for a case.
QString title(CookieBrowser browser);
// The name handed to yt-dlp's --cookies-from-browser; absent for none.
std::optional<QString> ytDlpName(CookieBrowser browser);
// Every case, in declaration order.
QList<CookieBrowser> all();
// The choices the settings picker offers: none and the browsers a Linux
// desktop has (chrome, chromium, firefox). The others only ever arise through
// lastUsed() or an older stored value.
QList<CookieBrowser> selectable();
// The browser an application identifier belongs to, by case-insensitive prefix;
// none for an absent or unknown identifier.
CookieBrowser forBundle(const std::optional<QString> &bundleID);

// The browser the hover monitor last saw in front: one process-wide value, none
// at start and never stored. Safe to read and write from any thread.
CookieBrowser lastUsed();
void setLastUsed(CookieBrowser browser);
} // namespace CookieBrowsers
