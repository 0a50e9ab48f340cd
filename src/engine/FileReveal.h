#pragma once

#include <QString>

// Showing saved files to the user in the desktop's file manager. GUI thread;
// nothing is reported back.
namespace FileReveal {
// Opens the file's folder with the file selected.
void showFile(const QString &path);
// Opens the folder.
void openFolder(const QString &folder);
} // namespace FileReveal
