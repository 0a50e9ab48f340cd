#pragma once

#include "settings/CookieBrowser.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The Cookie header of a browser's logged-in cookies for a cookie domain,
// borrowed from yt-dlp, which can read every browser's cookie store. Each
// browser and domain is exported at most once per 300 seconds; a missing
// header is remembered like any other answer. Callable from any thread; the
// call blocks while yt-dlp runs. Cookie values are never logged.
namespace BrowserCookies {

std::optional<QString> header(const QString &domain, CookieBrowser browser, const QString &ytDlp);

// The same, with the cache's times read from `clock`.
using Clock = std::function<std::chrono::steady_clock::time_point()>;
std::optional<QString> header(const QString &domain, CookieBrowser browser, const QString &ytDlp,
                              const Clock &clock);

} // namespace BrowserCookies
