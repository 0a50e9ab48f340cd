#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

// File names in the download folder and the first bytes of a downloaded file.
// Stateless; any thread.
namespace FileSave {

// A path in `directory` for a new file: the sanitised stem with the extension
// (dots trimmed, lower-cased), else the same name with " (2)" … " (499)"; the
// stem is cut so that each whole name fits in 255 bytes of UTF-8. When
// all are taken the " (499)" name comes back although it exists; callers move
// files there with a move that never overwrites.
QString uniqueURL(const QString &directory, const QString &stem, const QString &ext);

// Moves a file to a path that must not exist yet, never replacing what is
// there (also across file systems, by copying). The moved file gets
// savedFileMode(), whatever the private mode it had. The error text, or none.
std::optional<QString> move(const QString &from, const QString &to);

// The mode of a file the user saves: 0666 under the process's umask.
mode_t savedFileMode();

// At most the first 32 bytes of the file; empty when it cannot be read.
QByteArray header(const QString &path);

} // namespace FileSave
