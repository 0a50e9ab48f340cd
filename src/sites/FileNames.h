#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// File names for the download folder.
namespace SiteLogic {

// A name that is safe as one file name in the download folder: no invisible
// or forbidden characters, no path separator, no leading dot or blank, no
// trailing dot or blank, at most 80 characters. The fallback (not sanitized)
// stands in when nothing is left. A safe name comes back unchanged.
QString sanitizeFilename(const QString &name, const QString &fallback = u"下載"_s);

// The longest start of the name whose UTF-8 form takes at most `maxBytes`,
// cut between user-perceived characters, without trailing dots or blanks
// (file systems count a name's bytes: 255 at most).
QString fitFilenameBytes(const QString &name, qsizetype maxBytes);

// The file-name stem of an image address: its last path component without a
// short extension, at most 40 characters; "image_" and a hash of the address
// when the component gives nothing.
QString filenameStem(const QString &address);

// 32-bit FNV-1a of the UTF-8 text as 8 lowercase hex digits.
QString shortHash(const QString &text);

// The file-name hint of item `index` (from 1) of a result of `count` items.
QString carouselFilename(const QString &title, int index, int count);

} // namespace SiteLogic
