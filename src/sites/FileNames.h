#pragma once

#include <QString>

// File names for the download folder.
namespace SiteLogic {

// A name that is safe as one file name in the download folder: no invisible
// or forbidden characters, no path separator, no leading dot, at most 80
// characters. The fallback (not sanitized) stands in when nothing is left.
QString sanitizeFilename(const QString &name, const QString &fallback = u"下載"_qs);

// The file-name stem of an image address: its last path component without a
// short extension, at most 40 characters; "image_" and a hash of the address
// when the component gives nothing.
QString filenameStem(const QString &address);

// 32-bit FNV-1a of the UTF-8 text as 8 lowercase hex digits.
QString shortHash(const QString &text);

// The file-name hint of item `index` (from 1) of a result of `count` items.
QString carouselFilename(const QString &title, int index, int count);

} // namespace SiteLogic
