#pragma once

#include <QString>

// What an earlier run that was killed left behind: yt-dlp's hidden staging
// folders ".vrl-…" in the download folder and the "vr-…" temporaries (bodies
// of direct downloads, cookie exports, tool archives) in the temporary folder.
// Only the user's own entries are removed, and links are never followed. Call
// at start while holding the instance lock, before any download begins.
namespace StartupCleanup {

void removeLeftovers(const QString &downloadFolder, const QString &temporaryFolder);

} // namespace StartupCleanup
