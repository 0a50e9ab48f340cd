// X's post-embed answer: the post text and its photos, videos and GIFs.

#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"
#include "sites/Hosts.h"
#include "sites/ImageUpgrade.h"
#include "sites/JSONRead.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

MediaItem imageItem(const QString &address)
{
    return MediaItem{MediaKind::image, SiteLogic::upgradeImageURL(address), {}, {}};
}

// The MP4 variants, highest bit rate first.
QStringList mp4Variants(const QJsonObject &media)
{
    struct Variant
    {
        QString url;
        qint64 bitrate;
    };
    QList<Variant> variants;
    const QJsonArray list = media[u"video_info"_s].toObject()[u"variants"_s].toArray();
    for (const QJsonValue &element : list) {
        if (!element.isObject())
            continue;
        const QJsonObject v = element.toObject();
        const auto url = SiteParsers::string(v[u"url"_s]);
        if (!url || SiteParsers::string(v[u"content_type"_s]) != u"video/mp4"_s)
            continue;
        variants.append({*url, SiteParsers::intValue(v[u"bitrate"_s])});
    }
    std::stable_sort(variants.begin(), variants.end(),
                     [](const Variant &a, const Variant &b) { return a.bitrate > b.bitrate; });
    QStringList urls;
    for (const Variant &v : variants)
        urls.append(v.url);
    return urls;
}

std::optional<QString> postTitle(const QJsonObject &root)
{
    QString text = SiteParsers::string(root[u"text"_s]).value_or(QString());
    // The answer's text ends with the shortened link to the post itself.
    const QRegularExpression trailingLink(u"\\s*https?://"_s + Hosts::pattern(Hosts::xLinkShortener) + u"/\\w+\\s*$"_s,
                                          QRegularExpression::UseUnicodePropertiesOption);
    text.replace(trailingLink, QString());
    return SiteParsers::cleanTitle(text);
}

} // namespace

SiteParsers::ParsedPost SiteParsers::parseXSyndication(const QByteArray &answer)
{
    static const JSONPick::Shape read{{{"mediaDetails", {}}, {"photos", {}}, {"text", {}}}};
    const auto json = readJSON(answer, read);
    if (!json || !json->isObject())
        throw ExtractFailure(u"X 嵌入 API 回傳格式錯誤"_s);
    const QJsonObject root = json->toObject();

    QList<MediaItem> items;
    for (const QJsonValue &element : root[u"mediaDetails"_s].toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject media = element.toObject();
        const QString type = string(media[u"type"_s]).value_or(QString());
        const auto poster = string(media[u"media_url_https"_s]);
        if (type == u"photo"_s) {
            if (poster)
                items.append(imageItem(*poster));
        } else if (type == u"video"_s || type == u"animated_gif"_s) {
            const QStringList variants = mp4Variants(media);
            if (!variants.isEmpty())
                items.append(MediaItem{MediaKind::video, SiteLogic::unique(variants), {}, {}});
            else if (poster)
                items.append(imageItem(*poster));
        }
    }
    if (items.isEmpty()) {
        for (const QJsonValue &element : root[u"photos"_s].toArray()) {
            if (const auto url = string(element.toObject()[u"url"_s]); element.isObject() && url)
                items.append(imageItem(*url));
        }
    }
    return {postTitle(root), items};
}
