#pragma once

#include "settings/CookieBrowser.h"

#include <QString>

// Rewrites the raw text of a failure (yt-dlp's error lines, transport and
// file-system messages) into the one sentence the user reads.
namespace FriendlyError {
// The advice text of the first matching rule; otherwise the last non-blank
// line of the raw text (at most 180 characters); for a blank text a generic
// network advice. `cookies` is the browser whose cookies the failed run read
// (none when it read none), named when they could not be read.
QString message(const QString &raw, CookieBrowser cookies = CookieBrowser::none);

// True when the raw text says yt-dlp could not read a browser's cookies (no
// cookie store, a refused keyring, a store it cannot open) and nothing else
// went wrong after that.
bool cookiesUnreadable(const QString &raw);
} // namespace FriendlyError
