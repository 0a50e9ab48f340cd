#pragma once

#include "engine/CancelFlag.h"
#include "settings/CookieBrowser.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The Cookie header of a browser's logged-in cookies for a cookie domain,
// borrowed from yt-dlp, which can read every browser's cookie store. Each
// browser and domain is exported at most once per 300 seconds; a missing
// header is remembered like any other answer. Callable from any thread; the
// call blocks while yt-dlp runs, 60 seconds at most. Cookie values are never logged.
namespace BrowserCookies {

// A set `cancel` ends a running export at once (its file removed); the
// answer is then none and is not remembered.
std::optional<QString> header(const QString &domain, CookieBrowser browser, const QString &ytDlp,
                              const CancelFlag *cancel = nullptr);

// The same, with the cache's times and the export's time limit read from `clock`.
using Clock = std::function<std::chrono::steady_clock::time_point()>;
std::optional<QString> header(const QString &domain, CookieBrowser browser, const QString &ytDlp, const Clock &clock,
                              const CancelFlag *cancel = nullptr);

// For quitting: ends every running export and waits (a few seconds at most)
// until each has removed its file; later calls export nothing.
void stopAll();

} // namespace BrowserCookies
