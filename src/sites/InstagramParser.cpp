// Instagram and Threads post pages: both embed the post as JSON in script
// blocks of type application/json, keyed by the post's short code.

#include "sites/SiteParsers.h"

#include "sites/ImageUpgrade.h"
#include "sites/JSONRead.h"
#include "sites/MetaTags.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"
#include "sites/TextScan.h"

#include <QJsonArray>
#include <QStringMatcher>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isQuote(QChar c) { return c == u'"' || c == u'\''; }

// text.compare(word, Qt::CaseInsensitive) == 0 for a word of small ASCII
// letters and signs, without a call into Qt while the text is ASCII too.
bool sameWord(QStringView text, QStringView word)
{
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return text.compare(word, Qt::CaseInsensitive) == 0;
        const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
        if (lower != word[i].unicode())
            return false;
    }
    return true;
}

// Whether <script[^>]*type=["']application/json["'][^>]*> (letter case
// ignored) matches the start tag: it holds type=, a quote, application/json
// and a quote.
bool isJSONScriptTag(QStringView tag)
{
    const QStringView type = u"type";
    const QStringView json = u"application/json";
    // Found through its "=", which has no letter case: a caseless search for
    // the whole text costs more than the few signs a tag holds.
    for (qsizetype eq = tag.indexOf(u'=', type.size()); eq >= 0; eq = tag.indexOf(u'=', eq + 1)) {
        if (!sameWord(tag.sliced(eq - type.size(), type.size()), type))
            continue;
        const QStringView rest = tag.sliced(eq + 1);
        if (rest.size() > json.size() + 1 && isQuote(rest[0]) && sameWord(rest.sliced(1, json.size()), json)
            && isQuote(rest[json.size() + 1]))
            return true;
    }
    return false;
}

// The texts of the page's script blocks of type application/json, in page
// order, read in place.
QList<QStringView> jsonScriptBlocks(const QString &html)
{
    QList<QStringView> texts;
    for (const TextScan::Element &e :
         TextScan(html).elementViews(u"<script", Qt::CaseInsensitive, isJSONScriptTag, u"</script>"))
        texts.append(e.body);
    return texts;
}

qint64 area(qint64 width, qint64 height)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(width, height, &product))
        return (width < 0) != (height < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return product;
}

// The https addresses of candidate or video-version dictionaries, largest area first.
QStringList rankedByArea(const QJsonValue &list)
{
    struct Ranked
    {
        QString url;
        qint64 area;
    };
    QList<Ranked> ranked;
    for (const QJsonValue &element : list.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        const auto url = SiteParsers::string(o[u"url"_s]);
        if (!url || !url->startsWith(u"https://"_s))
            continue;
        ranked.append({*url, area(SiteParsers::intValue(o[u"width"_s]), SiteParsers::intValue(o[u"height"_s]))});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) { return a.area > b.area; });
    QStringList urls;
    for (const Ranked &r : ranked)
        urls.append(r.url);
    return SiteLogic::unique(urls);
}

QStringList imageCandidateURLs(const QJsonObject &post)
{
    const QJsonValue versions = post[u"image_versions2"_s];
    if (!versions.isObject())
        return {};
    return rankedByArea(versions.toObject()[u"candidates"_s]);
}

QStringList videoVersionURLs(const QJsonObject &post) { return rankedByArea(post[u"video_versions"_s]); }

QList<MediaItem> metaItems(const QJsonObject &post)
{
    QList<QJsonObject> nodes;
    const QJsonArray slides = post[u"carousel_media"_s].toArray();
    for (const QJsonValue &slide : slides) {
        if (slide.isObject())
            nodes.append(slide.toObject());
    }
    if (slides.isEmpty())
        nodes = {post};
    QList<MediaItem> items;
    for (const QJsonObject &node : nodes) {
        if (const QStringList videos = videoVersionURLs(node); !videos.isEmpty())
            items.append(MediaItem{MediaKind::video, videos.mid(0, 4), {}, {}});
        else if (const QStringList images = imageCandidateURLs(node); !images.isEmpty())
            items.append(MediaItem{MediaKind::image, images.mid(0, 4), {}, {}});
    }
    return items;
}

bool isPostWithCode(const QJsonObject &o, const QString &code, std::initializer_list<QString> keys)
{
    if (SiteParsers::string(o[u"code"_s]) != code)
        return false;
    return std::any_of(keys.begin(), keys.end(), [&](const QString &key) { return o.contains(key); });
}

std::optional<QJsonValue> readText(QStringView text) { return SiteParsers::readJSON(text.toUtf8()); }

QList<MediaItem> metaJSONTexts(const QList<QStringView> &texts, const QString &code, std::optional<QString> &title)
{
    using namespace SiteParsers;
    const QString images = u"image_versions2"_s, carousel = u"carousel_media"_s, videos = u"video_versions"_s;
    QList<MediaItem> best;
    // A page holds thousands of small blocks; the code's search is prepared once for all of them.
    const QStringMatcher codeMatcher(code);
    for (const QStringView text : texts) {
        // Decoding is the expensive part, so only blocks that can hold the post are read.
        if (codeMatcher.indexIn(text) < 0
            || !(text.contains(images) || text.contains(videos) || text.contains(carousel)))
            continue;
        const auto json = readText(text);
        if (!json)
            continue;
        QList<QJsonObject> posts;
        walk(*json, 0, [&](const QJsonObject &o) {
            if (isPostWithCode(o, code, {images, carousel, videos}))
                posts.append(o);
        });
        for (const QJsonObject &post : posts) {
            QList<MediaItem> items = metaItems(post);
            if (!title || title->isEmpty()) {
                const QJsonValue caption = post[u"caption"_s];
                if (caption.isObject()) {
                    if (auto cleaned = cleanTitle(string(caption.toObject()[u"text"_s])))
                        title = std::move(cleaned);
                }
            }
            if (items.size() > best.size())
                best = std::move(items);
        }
    }
    return best;
}

} // namespace

QList<MediaItem> SiteParsers::parseMetaJSONTexts(const QStringList &texts, const QString &code,
                                                 std::optional<QString> &title)
{
    return metaJSONTexts(QList<QStringView>(texts.begin(), texts.end()), code, title);
}

SiteParsers::ParsedPost SiteParsers::parseMetaHTML(const QString &html, const QString &code)
{
    std::optional<QString> title;
    QList<MediaItem> items = metaJSONTexts(jsonScriptBlocks(html), code, title);
    // The meta tags are found only when the page's JSON left something to fill.
    std::optional<MetaTags> tags;
    const auto meta = [&](const QString &property) {
        if (!tags)
            tags.emplace(html);
        return metaContent(*tags, property);
    };
    if (items.isEmpty()) {
        const auto image = meta(u"og:image"_s);
        if (image && SiteLogic::isPublicHTTPURL(*image))
            items = {MediaItem{MediaKind::image, {*image}, {}, {}}};
    }
    if (!title)
        title = meta(u"og:title"_s);
    if (!title)
        title = meta(u"og:description"_s);
    return {cleanTitle(title), items};
}

QStringList SiteParsers::igCoverCandidates(const QString &html, const QString &code)
{
    const QString images = u"image_versions2"_s;
    QStringList found;
    for (const QStringView text : jsonScriptBlocks(html)) {
        if (!text.contains(code) || !text.contains(images))
            continue;
        const auto json = readText(text);
        if (!json)
            continue;
        walk(*json, 0, [&](const QJsonObject &o) {
            if (isPostWithCode(o, code, {images}))
                found += imageCandidateURLs(o);
        });
        if (!found.isEmpty())
            break;
    }
    if (found.isEmpty()) {
        if (const auto image = metaContent(html, u"og:image"_s))
            found = {*image};
    }
    QStringList out;
    for (const QString &address : found) {
        if (SiteLogic::isPublicHTTPURL(address))
            out.append(address);
    }
    return out;
}
