#pragma once

#include <QString>

// The login item on Linux: an XDG autostart entry for this program in
// ~/.config/autostart (the XDG config home). Enabled means the entry exists
// and is not hidden. There is no approval step on Linux.
namespace XdgAutostart {

enum class Status
{
    notRegistered,
    enabled
};

QString entryPath();
Status status();

// Both throw std::runtime_error with the file system's text when they fail.
void registerApp(const QString &executable);
void unregisterApp();

// The entry's text for an executable; its path is quoted as desktop entries require.
QString entryText(const QString &executable);
// Whether the entry on disk is exactly the one registerApp would write now.
bool isCurrent(const QString &executable);
// Whether the executable lies inside this project's build folder, which a
// login item must not start (the next build or a clean removes it).
bool inBuildTree(const QString &executable);

} // namespace XdgAutostart
