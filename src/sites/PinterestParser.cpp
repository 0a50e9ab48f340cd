// Pinterest's pin resource answer: carousels, story pins and plain pins.

#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"
#include "sites/ImageUpgrade.h"
#include "sites/JSONRead.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The addresses one pin image yields, best first.
constexpr qsizetype maxPinAddresses = 6;

const QStringList &preferredSizes()
{
    static const QStringList names{u"orig"_s, u"originals"_s, u"1200x"_s, u"736x"_s,
                                   u"600x"_s, u"564x"_s,      u"474x"_s,  u"236x"_s};
    return names;
}

std::optional<QString> urlOf(const QJsonValue &entry)
{
    if (!entry.isObject())
        return std::nullopt;
    return SiteParsers::string(entry.toObject()[u"url"_s]);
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
        if (!url->contains(u"/originals/"_s))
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
        if (!pieces.isEmpty() && pieces.first().endsWith(u".mp4"_s))
            mp4.append(*url);
        else if (url->contains(u".m3u8"_s))
            hls.append(*url);
    }
    return SiteLogic::unique(mp4 + hls);
}

// The files of the holder's "video_list"; empty unless both are dictionaries.
QStringList videoListURLs(const QJsonValue &holder)
{
    if (!holder.isObject())
        return {};
    const QJsonValue list = holder.toObject()[u"video_list"_s];
    return list.isObject() ? pinVideoURLs(list.toObject()) : QStringList{};
}

QJsonObject choosePin(const QJsonObject &top)
{
    const QJsonValue response = top[u"resource_response"_s];
    if (response.isObject()) {
        const QJsonValue data = response.toObject()[u"data"_s];
        if (data.isObject())
            return data.toObject();
    }
    const QJsonValue data = top[u"data"_s];
    if (data.isObject()) {
        const QJsonObject d = data.toObject();
        if (d.contains(u"images"_s) || d.contains(u"carousel_data"_s))
            return d;
    }
    return top;
}

MediaItem item(MediaKind kind, QStringList urls) { return MediaItem{kind, std::move(urls), {}, {}}; }

QList<MediaItem> carouselItems(const QJsonObject &pin)
{
    QList<MediaItem> items;
    const QJsonValue carousel = pin[u"carousel_data"_s];
    if (!carousel.isObject())
        return items;
    for (const QJsonValue &slot : carousel.toObject()[u"carousel_slots"_s].toArray()) {
        if (QStringList best = pinBest(slot.toObject()[u"images"_s]); slot.isObject() && !best.isEmpty())
            items.append(item(MediaKind::image, std::move(best)));
    }
    return items;
}

QList<MediaItem> storyItems(const QJsonObject &pin)
{
    QList<MediaItem> items;
    const QJsonValue story = pin[u"story_pin_data"_s];
    if (!story.isObject())
        return items;
    for (const QJsonValue &page : story.toObject()[u"pages"_s].toArray()) {
        for (const QJsonValue &element : page.toObject()[u"blocks"_s].toArray()) {
            if (!element.isObject())
                continue;
            const QJsonObject block = element.toObject();
            if (QStringList videos = videoListURLs(block[u"video"_s]); !videos.isEmpty()) {
                items.append(item(MediaKind::video, std::move(videos)));
                continue;
            }
            const QJsonValue image = block[u"image"_s];
            if (QStringList best = pinBest(image.toObject()[u"images"_s]); image.isObject() && !best.isEmpty())
                items.append(item(MediaKind::image, std::move(best)));
        }
    }
    return items;
}

// What choosePin and the item readers look at: the pin's members, wherever the pin stands.
const JSONPick::Shape &pinterestShape()
{
    static const std::vector<JSONPick::Shape::Member> pin{
        {"carousel_data", {}}, {"story_pin_data", {}}, {"videos", {}},      {"images", {}},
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
        throw ExtractFailure(u"Pinterest API 回傳格式錯誤"_s);
    // Any other top level reads as an empty pin: no title, no items.
    const QJsonObject pin = choosePin(json->isObject() ? json->toObject() : QJsonObject());

    QList<MediaItem> items = carouselItems(pin);
    if (items.isEmpty())
        items = storyItems(pin);
    if (items.isEmpty()) {
        if (QStringList videos = videoListURLs(pin[u"videos"_s]); !videos.isEmpty())
            items.append(item(MediaKind::video, std::move(videos)));
        else if (QStringList best = pinBest(pin[u"images"_s]); !best.isEmpty())
            items.append(item(MediaKind::image, std::move(best)));
    }

    std::optional<QString> title;
    for (const QString &key : {u"title"_s, u"grid_title"_s, u"description"_s}) {
        if ((title = string(pin[key])))
            break;
    }
    return {cleanTitle(title), items};
}
