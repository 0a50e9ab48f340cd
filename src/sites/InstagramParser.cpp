// Instagram and Threads post pages: both embed the post as JSON in script
// blocks of type application/json, keyed by the post's short code.

#include "sites/SiteParsers.h"

#include "sites/ImageUpgrade.h"
#include "sites/JSONRead.h"
#include "sites/MetaTags.h"
#include "sites/RE.h"
#include "sites/SiteLogic.h"
#include "sites/TextScan.h"

#include <QByteArrayMatcher>
#include <QJsonArray>
#include <QStringMatcher>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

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

// The same blocks in the page's UTF-8 bytes, for a page not decoded yet. The
// decoder keeps every ASCII byte as its own character, whatever surrounds it,
// so the markup stands in the bytes as it stands in the text; the one other
// character the caseless words here can meet is "ſ" (C5 BF), which folds to "s".

// The length in bytes of the ASCII word (small letters and signs) at `at`,
// read without letter case as the text's comparison reads it; -1 when it is
// not there.
qsizetype caselessWordAt(QByteArrayView bytes, qsizetype at, std::string_view word)
{
    qsizetype i = at;
    for (const char w : word) {
        if (i >= bytes.size())
            return -1;
        const auto c = uchar(bytes[i]);
        if (w == 's' && c == 0xC5 && i + 1 < bytes.size() && uchar(bytes[i + 1]) == 0xBF) {
            i += 2;
            continue;
        }
        const char lower = c >= 'A' && c <= 'Z' ? char(c | 0x20) : char(c);
        if (lower != w)
            return -1;
        ++i;
    }
    return i - at;
}

// The first place at or after from where the word (which starts with "<") is, -1 when there is none.
qsizetype findWord(QByteArrayView bytes, qsizetype from, std::string_view word)
{
    const char *data = bytes.data();
    const qsizetype n = bytes.size();
    for (qsizetype at = from; at < n;) {
        const auto *lt = static_cast<const char *>(std::memchr(data + at, '<', size_t(n - at)));
        if (!lt)
            return -1;
        at = lt - data;
        if (caselessWordAt(bytes, at, word) >= 0)
            return at;
        ++at;
    }
    return -1;
}

bool isQuoteByte(char c) { return c == '"' || c == '\''; }

// isJSONScriptTag for the bytes of a start tag.
bool isJSONScriptTagBytes(QByteArrayView tag)
{
    for (qsizetype eq = tag.indexOf('=', 4); eq >= 0; eq = tag.indexOf('=', eq + 1)) {
        if (caselessWordAt(tag, eq - 4, "type") != 4)
            continue;
        if (eq + 1 >= tag.size() || !isQuoteByte(tag[eq + 1]))
            continue;
        const qsizetype length = caselessWordAt(tag, eq + 2, "application/json");
        if (length > 0 && eq + 2 + length < tag.size() && isQuoteByte(tag[eq + 2 + length]))
            return true;
    }
    return false;
}

// jsonScriptBlocks for a page's UTF-8 bytes, in the same walk: each block's
// bytes, which decode to the text the decoded page holds there.
QList<QByteArrayView> jsonScriptBlocks(QByteArrayView page)
{
    QList<QByteArrayView> blocks;
    qsizetype from = 0;
    qsizetype gt = -1; // the first ">" at or after the last start looked at
    while (from <= page.size()) {
        const qsizetype at = findWord(page, from, "<script");
        if (at < 0)
            break;
        if (gt < at)
            gt = page.indexOf('>', at);
        if (gt < 0)
            break;
        if (!isJSONScriptTagBytes(page.sliced(at, gt + 1 - at))) {
            from = gt + 1;
            continue;
        }
        const qsizetype end = findWord(page, gt + 1, "</script>");
        if (end < 0)
            break;
        blocks.append(page.sliced(gt + 1, end - gt - 1));
        from = end + caselessWordAt(page, end, "</script>");
    }
    return blocks;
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

// Keeps the items of the best post with this code in one JSON text, and the
// first caption as the title while there is none.
void readPosts(const std::optional<QJsonValue> &json, const QString &code, QList<MediaItem> &best,
               std::optional<QString> &title)
{
    using namespace SiteParsers;
    if (!json)
        return;
    const QString images = u"image_versions2"_s, carousel = u"carousel_media"_s, videos = u"video_versions"_s;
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

// Whether a block can hold the post: the code and one of the post's keys.
// Decoding is the expensive part, so only such blocks are read.
template <typename Text, typename Matcher>
bool mayHoldPost(Text text, const Matcher &code, const std::array<Text, 3> &keys)
{
    return code.indexIn(text) >= 0
        && std::any_of(keys.begin(), keys.end(), [&](Text key) { return text.contains(key); });
}

QList<MediaItem> metaJSONTexts(const QList<QStringView> &texts, const QString &code, std::optional<QString> &title)
{
    const std::array<QStringView, 3> keys{u"image_versions2", u"video_versions", u"carousel_media"};
    QList<MediaItem> best;
    // A page holds thousands of small blocks; the code's search is prepared once for all of them.
    const QStringMatcher codeMatcher(code);
    for (const QStringView text : texts) {
        if (mayHoldPost(text, codeMatcher, keys))
            readPosts(readText(text), code, best, title);
    }
    return best;
}

// The same for blocks of a page's UTF-8 bytes. An ASCII code is found in the
// bytes wherever the decoded block holds it; a block that is not valid UTF-8
// is read as its decoded text would be.
QList<MediaItem> metaJSONBlocks(const QList<QByteArrayView> &blocks, const QString &code, std::optional<QString> &title)
{
    const std::array<QByteArrayView, 3> keys{"image_versions2", "video_versions", "carousel_media"};
    const bool asciiCode = std::all_of(code.begin(), code.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray codeBytes = code.toUtf8();
    const QByteArrayMatcher codeMatcher(codeBytes);
    QList<MediaItem> best;
    for (const QByteArrayView block : blocks) {
        // The block is followed by the "<" of its close, which ends a broken
        // character there as the decoded page ends it.
        const auto decoded = [&] {
            return QString::fromUtf8(QByteArrayView(block.data(), block.size() + 1)).chopped(1);
        };
        if (!asciiCode) {
            const QString text = decoded();
            QList<MediaItem> items = metaJSONTexts({QStringView(text)}, code, title);
            if (items.size() > best.size())
                best = std::move(items);
            continue;
        }
        if (!mayHoldPost(block, codeMatcher, keys))
            continue;
        readPosts(SiteParsers::readJSON(block.isValidUtf8() ? block.toByteArray() : decoded().toUtf8()), code, best,
                  title);
    }
    return best;
}

// The page's meta tags fill what its JSON left: the og:image when there is
// no item, og:title or og:description when there is no title. The tags are
// found only when needed.
SiteParsers::ParsedPost withMetaTags(QList<MediaItem> items, std::optional<QString> title,
                                     const std::function<QString()> &html)
{
    using namespace SiteParsers;
    std::optional<QString> page;
    std::optional<MetaTags> tags;
    const auto meta = [&](const QString &property) {
        if (!tags) {
            page = html();
            tags.emplace(*page);
        }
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
    return withMetaTags(std::move(items), std::move(title), [&] { return html; });
}

SiteParsers::ParsedPost SiteParsers::parseMetaHTMLUtf8(const QByteArray &page, const QString &code)
{
    std::optional<QString> title;
    QList<MediaItem> items = metaJSONBlocks(jsonScriptBlocks(QByteArrayView(page)), code, title);
    return withMetaTags(std::move(items), std::move(title), [&] { return QString::fromUtf8(page); });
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
