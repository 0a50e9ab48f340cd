#include "sites/ImageSniff.h"

#include "sites/PathComponent.h"
#include "sites/SiteLogic.h"

#include <QHash>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> knownExtension(const QString &text)
{
    const QString ext = text.toLower();
    if (!SiteLogic::imageExtensions().contains(ext))
        return std::nullopt;
    if (ext == u"jpeg"_s || ext == u"jfif"_s)
        return u"jpg"_s;
    if (ext == u"tiff"_s)
        return u"tif"_s;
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
        {u"image/jpeg"_s, u"jpg"_s},  {u"image/jpg"_s, u"jpg"_s},   {u"image/pjpeg"_s, u"jpg"_s},
        {u"image/png"_s, u"png"_s},   {u"image/webp"_s, u"webp"_s}, {u"image/gif"_s, u"gif"_s},
        {u"image/avif"_s, u"avif"_s}, {u"image/heic"_s, u"heic"_s}, {u"image/heif"_s, u"heif"_s},
        {u"image/bmp"_s, u"bmp"_s},   {u"image/tiff"_s, u"tif"_s},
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
    return u"jpg"_s;
}

std::optional<QString> SiteLogic::imageExtension(const QString &url)
{
    const auto parsed = parseURL(url);
    if (!parsed)
        return std::nullopt;
    const auto items = QUrlQuery(*parsed).queryItems(QUrl::FullyDecoded);
    for (const auto &[name, value] : items) {
        if (name.toLower() != u"format"_s)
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
        return u"jpg"_s;
    if (data.startsWith("\x89PNG"))
        return u"png"_s;
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return u"gif"_s;
    if (data.size() > 11 && data.startsWith("RIFF") && bytesAt(data, 8, "WEBP"))
        return u"webp"_s;
    if (data.size() >= 12 && (bytesAt(data, 4, "ftypavif") || bytesAt(data, 4, "ftypavis")))
        return u"avif"_s;
    if (data.size() >= 12 && (bytesAt(data, 4, "ftypheic") || bytesAt(data, 4, "ftypmif1")))
        return u"heic"_s;
    return std::nullopt;
}

bool SiteLogic::looksLikeMP4(const QByteArray &data) { return data.size() > 11 && bytesAt(data, 4, "ftyp"); }
