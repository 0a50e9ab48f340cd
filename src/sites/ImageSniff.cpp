#include "sites/ImageSniff.h"

#include "sites/PathComponent.h"
#include "sites/SiteLogic.h"

#include <QHash>
#include <QUrlQuery>

namespace {

std::optional<QString> knownExtension(const QString &text)
{
    const QString ext = text.toLower();
    if (!SiteLogic::imageExtensions().contains(ext))
        return std::nullopt;
    if (ext == u"jpeg"_qs || ext == u"jfif"_qs)
        return u"jpg"_qs;
    if (ext == u"tiff"_qs)
        return u"tif"_qs;
    return ext;
}

bool bytesAt(const QByteArray &data, qsizetype offset, const char *text)
{
    return QByteArrayView(data).sliced(std::min(offset, data.size())).startsWith(QByteArrayView(text));
}

} // namespace

QString SiteLogic::extensionForImage(const std::optional<QString> &contentType, const std::optional<QString> &url,
                                     const QByteArray &header)
{
    static const QHash<QString, QString> byMediaType{
        {u"image/jpeg"_qs, u"jpg"_qs}, {u"image/jpg"_qs, u"jpg"_qs},   {u"image/pjpeg"_qs, u"jpg"_qs},
        {u"image/png"_qs, u"png"_qs},  {u"image/webp"_qs, u"webp"_qs}, {u"image/gif"_qs, u"gif"_qs},
        {u"image/avif"_qs, u"avif"_qs}, {u"image/heic"_qs, u"heic"_qs}, {u"image/heif"_qs, u"heif"_qs},
        {u"image/bmp"_qs, u"bmp"_qs},  {u"image/tiff"_qs, u"tif"_qs},
    };
    const auto pieces = contentType.value_or(QString()).split(u';', Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) {
        const auto found = byMediaType.constFind(pieces.first().toLower().trimmed());
        if (found != byMediaType.cend())
            return *found;
    }
    if (auto sniffed = sniffImage(header))
        return *sniffed;
    if (url) {
        if (auto named = imageExtension(*url))
            return *named;
    }
    return u"jpg"_qs;
}

std::optional<QString> SiteLogic::imageExtension(const QString &url)
{
    const auto parsed = parseURL(url);
    if (!parsed)
        return std::nullopt;
    const auto items = QUrlQuery(*parsed).queryItems(QUrl::FullyDecoded);
    for (const auto &[name, value] : items) {
        if (name.toLower() != u"format"_qs)
            continue;
        if (auto ext = knownExtension(value))
            return ext;
        break;
    }
    const QString last = lastPathComponent(parsed->path());
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    return knownExtension(last.sliced(dot + 1));
}

std::optional<QString> SiteLogic::sniffImage(const QByteArray &data)
{
    if (data.startsWith("\xFF\xD8\xFF"))
        return u"jpg"_qs;
    if (data.startsWith("\x89PNG"))
        return u"png"_qs;
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return u"gif"_qs;
    if (data.size() > 11 && data.startsWith("RIFF") && bytesAt(data, 8, "WEBP"))
        return u"webp"_qs;
    if (data.size() >= 12 && (bytesAt(data, 4, "ftypavif") || bytesAt(data, 4, "ftypavis")))
        return u"avif"_qs;
    if (data.size() >= 12 && (bytesAt(data, 4, "ftypheic") || bytesAt(data, 4, "ftypmif1")))
        return u"heic"_qs;
    return std::nullopt;
}

bool SiteLogic::looksLikeMP4(const QByteArray &data)
{
    return data.size() > 11 && bytesAt(data, 4, "ftyp");
}
