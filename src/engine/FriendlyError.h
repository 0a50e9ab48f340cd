#pragma once

#include <QString>

// Rewrites the raw text of a failure (yt-dlp's error lines, transport and
// file-system messages) into the one sentence the user reads.
namespace FriendlyError {
// The advice text of the first matching rule; otherwise the last non-blank
// line of the raw text (at most 180 characters); for a blank text a generic
// network advice.
QString message(const QString &raw);
} // namespace FriendlyError
