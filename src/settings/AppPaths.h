#pragma once

#include <QString>

// The system's fixed file locations, as absolute paths. Each is computed afresh
// on every call, so a change of the user's folders (or of XDG_* in tests) is
// seen at once.
namespace AppPaths {
// "Vandrel" in the user's data folder (XDG_DATA_HOME, ~/.local/share).
QString support();
// The tool folder inside support().
QString bin();
// The installed yt-dlp: the executable inside the one-folder build "yt-dlp-dir".
QString ytDlp();
QString ffmpeg();
QString logFile();
// "tmp" in support(): the application's temporary files (download bodies,
// cookie exports, tool archives), in no folder another program shares.
QString temporaries();
// "runs" in support(): one record per running child's process group.
QString runGroups();
// "飛梭" in the user's Downloads folder (XDG user-dirs), not inside support().
QString defaultDownloads();

// Creates the folder and every missing parent; an existing folder or any
// failure is silently accepted. The support folder, when it is the folder or
// one of its parents, is made (or set back to) 0700, and so are temporaries()
// and runGroups().
void ensureDirectory(const QString &folder);
} // namespace AppPaths
