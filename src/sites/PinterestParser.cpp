// Pinterest's pin resource answer: carousels, story pins and plain pins.

#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"
#include "sites/ImageUpgrade.h"
#include "sites/JSONRead.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The addresses one pin image yields, best first.
constexpr qsizetype maxPinAddresses = 6;

const QStringList &preferredSizes()
{
    static const QStringList names{u"orig"_qs, u"originals"_qs, u"1200x"_qs, u"736x"_qs,
                                   u"600x"_qs, u"564x"_qs,      u"474x"_qs,  u"236x"_qs};
    return names;
}

std::optional<QString> urlOf(const QJsonValue &entry)
{
    if (!entry.isObject())
        return std::nullopt;
    return SiteParsers::string(entry.toObject()[u"url"_qs]);
}

QStringList sortedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// An image-size dictionary's best addresses: the preferred sizes first, at most six.
QStringList pinBest(const QJsonValue &sizes)
{
    if (!sizes.isObject())
        return {};
    const QJsonObject dict = sizes.toObject();
    QStringList order;
    for (const QString &name : preferredSizes()) {
        if (dict.contains(name))
            order.append(name);
    }
    for (const QString &key : sortedKeys(dict)) {
        if (!preferredSizes().contains(key))
            order.append(key);
    }
    QStringList urls;
    for (const QString &key : order) {
        const auto url = urlOf(dict[key]);
        if (!url)
            continue;
        if (!url->contains(u"/originals/"_qs))
            urls += SiteLogic::pinterestImageCandidates(*url);
        urls.append(*url);
    }
    return SiteLogic::unique(urls).mid(0, maxPinAddresses);
}

// A video list's MP4 files, then its HLS playlists.
QStringList pinVideoURLs(const QJsonObject &list)
{
    QStringList mp4, hls;
    for (const QString &key : sortedKeys(list)) {
        const auto url = urlOf(list[key]);
        if (!url)
            continue;
        const QStringList pieces = url->split(u'?', Qt::SkipEmptyParts);
        if (!pieces.isEmpty() && pieces.first().endsWith(u".mp4"_qs))
            mp4.append(*url);
        else if (url->contains(u".m3u8"_qs))
            hls.append(*url);
    }
    return SiteLogic::unique(mp4 + hls);
}

// The files of the holder's "video_list"; empty unless both are dictionaries.
QStringList videoListURLs(const QJsonValue &holder)
{
    if (!holder.isObject())
        return {};
    const QJsonValue list = holder.toObject()[u"video_list"_qs];
    return list.isObject() ? pinVideoURLs(list.toObject()) : QStringList{};
}

QJsonObject choosePin(const QJsonObject &top)
{
    const QJsonValue response = top[u"resource_response"_qs];
    if (response.isObject()) {
        const QJsonValue data = response.toObject()[u"data"_qs];
        if (data.isObject())
            return data.toObject();
    }
    const QJsonValue data = top[u"data"_qs];
    if (data.isObject()) {
        const QJsonObject d = data.toObject();
        if (d.contains(u"images"_qs) || d.contains(u"carousel_data"_qs))
            return d;
    }
    return top;
}

MediaItem item(MediaKind kind, QStringList urls)
{
    return MediaItem{kind, std::move(urls), {}, {}};
}

QList<MediaItem> carouselItems(const QJsonObject &pin)
{
    QList<MediaItem> items;
    const QJsonValue carousel = pin[u"carousel_data"_qs];
    if (!carousel.isObject())
        return items;
    for (const QJsonValue &slot : carousel.toObject()[u"carousel_slots"_qs].toArray()) {
        if (QStringList best = pinBest(slot.toObject()[u"images"_qs]); slot.isObject() && !best.isEmpty())
            items.append(item(MediaKind::image, std::move(best)));
    }
    return items;
}

QList<MediaItem> storyItems(const QJsonObject &pin)
{
    QList<MediaItem> items;
    const QJsonValue story = pin[u"story_pin_data"_qs];
    if (!story.isObject())
        return items;
    for (const QJsonValue &page : story.toObject()[u"pages"_qs].toArray()) {
        for (const QJsonValue &element : page.toObject()[u"blocks"_qs].toArray()) {
            if (!element.isObject())
                continue;
            const QJsonObject block = element.toObject();
            if (QStringList videos = videoListURLs(block[u"video"_qs]); !videos.isEmpty()) {
                items.append(item(MediaKind::video, std::move(videos)));
                continue;
            }
            const QJsonValue image = block[u"image"_qs];
            if (QStringList best = pinBest(image.toObject()[u"images"_qs]); image.isObject() && !best.isEmpty())
                items.append(item(MediaKind::image, std::move(best)));
        }
    }
    return items;
}

// What choosePin and the item readers look at: the pin's members, wherever the pin stands.
const JSONPick::Shape &pinterestShape()
{
    static const std::vector<JSONPick::Shape::Member> pin{
        {"carousel_data", {}}, {"story_pin_data", {}}, {"videos", {}},     {"images", {}},
        {"title", {}},         {"grid_title", {}},     {"description", {}},
    };
    static const JSONPick::Shape top = [] {
        JSONPick::Shape shape{pin};
        shape.members.push_back({"resource_response", JSONPick::Shape{{{"data", JSONPick::Shape{pin}}}}});
        shape.members.push_back({"data", JSONPick::Shape{pin}});
        return shape;
    }();
    return top;
}

} // namespace

SiteParsers::ParsedPost SiteParsers::parsePinterest(const QByteArray &answer)
{
    const auto json = readJSON(answer, pinterestShape());
    if (!json)
        throw ExtractFailure(u"Pinterest API 回傳格式錯誤"_qs);
    // Any other top level reads as an empty pin: no title, no items.
    const QJsonObject pin = choosePin(json->isObject() ? json->toObject() : QJsonObject());

    QList<MediaItem> items = carouselItems(pin);
    if (items.isEmpty())
        items = storyItems(pin);
    if (items.isEmpty()) {
        if (QStringList videos = videoListURLs(pin[u"videos"_qs]); !videos.isEmpty())
            items.append(item(MediaKind::video, std::move(videos)));
        else if (QStringList best = pinBest(pin[u"images"_qs]); !best.isEmpty())
            items.append(item(MediaKind::image, std::move(best)));
    }

    std::optional<QString> title;
    for (const QString &key : {u"title"_qs, u"grid_title"_qs, u"description"_qs}) {
        if ((title = string(pin[key])))
            break;
    }
    return {cleanTitle(title), items};
}
