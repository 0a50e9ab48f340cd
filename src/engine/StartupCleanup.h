#pragma once

#include <QString>

// What an earlier run that was killed left behind: yt-dlp's hidden staging
// folders ".vrl-…" in the download folder and the "vr-…" temporaries (bodies
// of direct downloads, cookie exports, tool archives) in the application's
// own temporary folder (AppPaths::temporaries(), never a folder other
// programs share). Only the user's own entries are removed, each by
// descriptor from the folder above, so a link is removed itself and never
// followed. Call at start while holding the instance lock, before any
// download begins.
namespace StartupCleanup {

void removeLeftovers(const QString &downloadFolder, const QString &temporaryFolder);

// Ends what a killed run left running (the programs its children started),
// from the process-group records in `recordFolder` (RunGroups), and records
// this run's groups there from now on. Call before removeLeftovers, so that
// nothing writes into what is being removed, and before any child starts.
void endLeftoverRuns(const QString &recordFolder);

} // namespace StartupCleanup
