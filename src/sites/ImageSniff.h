#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The file type of downloaded data.
namespace SiteLogic {

// The extension to save a downloaded image under: by its media type, else its
// signature, else its address, else "jpg".
QString extensionForImage(const std::optional<QString> &contentType, const std::optional<QString> &url,
                          const QByteArray &header);

// The image extension an address names in a "format" query item or its path, normalised.
std::optional<QString> imageExtension(const QString &url);

// The image extension the first bytes of data stand for.
std::optional<QString> sniffImage(const QByteArray &data);

bool looksLikeMP4(const QByteArray &data);

} // namespace SiteLogic
