#pragma once

#include <QString>

// A finished file's size as the queue row shows it, in decimal units.
namespace FileSizeText {

// "1.23 GB", "5.3 MB", "1000 KB"; empty for 0 bytes or less.
QString forBytes(qint64 bytes);

// The size of whatever is at the path, read afresh; empty when it cannot be read.
QString forFile(const QString &path);

} // namespace FileSizeText
