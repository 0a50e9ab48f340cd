#pragma once

#include <QFile>
#include <QString>

#include <optional>

// Unpacking and checking the downloaded tool archives. Nothing here throws;
// a false or empty answer means the archive is unusable.
namespace ToolArchive {

// Unpacks every entry of the zip into the existing folder. The whole archive
// is refused (false) when an entry has an absolute path or a ".." component,
// when a symbolic link leads outside the folder, or when the entries come to
// more than 1 GiB, so nothing can land or point outside the folder and the
// disk is not filled; the caller removes what was written.
bool unzip(const QString &archive, const QString &folder);

// Writes the decompressed gzip stream into the open file. Input that is not
// gzip, truncated, corrupt or more than 1 GiB unpacked gives false.
bool gunzip(const QString &archive, QFile &out);

// Lowercase hexadecimal SHA-256 of the file's bytes; empty when unreadable.
QString sha256(const QString &path);

// The digest that a SHA2-256SUMS text ("<hex>  <name>" per line, the name
// optionally marked "*" for binary) gives for the file name, lowercased.
std::optional<QString> publishedDigest(const QString &sums, const QString &fileName);

} // namespace ToolArchive
