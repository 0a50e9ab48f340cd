#pragma once

#include <QString>

// A folder path with the home folder written as "~", for the dropdown.
namespace ShortPath {

// "~/Downloads/x" for a folder inside home; any other path unchanged. Only a
// whole leading path component counts: with home "/home/al", "/home/alx" stays.
QString shorten(const QString &path, const QString &home);
// With the user's home folder.
QString shorten(const QString &path);

} // namespace ShortPath
