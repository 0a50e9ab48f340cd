// TVCF play pages: stream addresses, the print image and a YouTube id, all
// inside the page's embedded (escaped) JSON.

#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"
#include "sites/Hosts.h"
#include "sites/PatternChars.h"
#include "sites/RE.h"
#include "sites/TextScan.h"

#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The page's JSON escapes quotes, slashes and ampersands; nothing else is
// undone. One pass gives the text of the three replacements made in turn, as
// no replacement can form another's pattern.
QString unescaped(const QString &page)
{
    const QChar *p = page.constData();
    const QChar *const end = p + page.size();
    // Never longer than the page: written in place, then cut to length.
    QString out(page.size(), Qt::Uninitialized);
    QChar *w = out.data();
    const auto at = [&](const QChar *c, qsizetype i) { return end - c > i ? c[i] : QChar(); };
    while (p < end) {
        const QChar *slash = std::find(p, end, u'\\');
        w = std::copy(p, slash, w);
        if (slash == end)
            break;
        const QChar next = at(slash, 1);
        if (next == u'"' || next == u'/') {
            *w++ = next;
            p = slash + 2;
        } else if (next == u'u' && at(slash, 2) == u'0' && at(slash, 3) == u'0' && at(slash, 4) == u'2'
                   && at(slash, 5) == u'6') {
            *w++ = u'&';
            p = slash + 6;
        } else {
            *w++ = u'\\';
            p = slash + 1;
        }
    }
    out.truncate(w - out.constData());
    return out;
}

// A JSON key as the page writes it: "key": (also the anchor of the key's searches).
QString key(const char *name) { return u"\""_s + QString::fromLatin1(name) + u"\":"_s; }

const QString notQuote = u"[^\"]+"_s;

std::optional<QString> firstGroup(const std::optional<QStringList> &match)
{
    if (!match)
        return std::nullopt;
    return match->at(1);
}

// block: the text between the braces of the page's first "streams" object.
QMap<QString, QString> streamTable(const TextScan &page, const std::optional<QString> &block)
{
    QMap<QString, QString> table;
    if (block) {
        for (const QStringList &m : RE::all(u"\"("_s + notQuote + u")\":\"("_s + notQuote + u")\""_s, *block)) {
            if (m[2].startsWith(u"http"_s))
                table.insert(m[1], m[2]);
        }
    }
    if (table.isEmpty()) {
        const auto matches = page.all(u"https?://"_s + Hosts::pattern(Hosts::tvcfStreaming) + u"[^\"\\s<>\\\\]+"_s);
        for (qsizetype i = 0; i < matches.size(); ++i)
            table.insert(u"url"_s + QString::number(i), matches[i][0]);
    }
    return table;
}

// The quality names first, best first; then every other name in sorted order.
QStringList rankedStreams(const QMap<QString, QString> &table)
{
    static const QStringList quality{u"original"_s, u"FHD"_s, u"HD"_s, u"SD"_s, u"mobile"_s};
    QStringList streams;
    const auto add = [&](const QString &address) {
        if (!streams.contains(address))
            streams.append(address);
    };
    for (const QString &name : quality) {
        if (table.contains(name))
            add(table.value(name));
    }
    // QMap iterates its keys in ascending order.
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (!quality.contains(it.key()))
            add(it.value());
    }
    return streams;
}

// "<title>(.*?)</title>" with dot-matches-everything: the first title and the
// first close after it. Without a close there, none follows a later title either.
std::optional<QString> pageTitle(const QString &html, bool searchable)
{
    const auto found = TextScan(html, searchable)
                           .elementViews(
                               u"<title>", Qt::CaseSensitive, [](QStringView) { return true; }, u"</title>");
    if (found.isEmpty())
        return std::nullopt;
    return found.first().body.toString();
}

// The title without "\s*\|\s*TVCF\s*$": that match, when there is one, runs
// from the blanks before the last "|" to the end, so it is read from the end.
QString withoutSiteSuffix(const QString &title)
{
    const auto blankBefore = [&](qsizetype i) { return i > 0 && PatternChars::isBlank(title[i - 1]); };
    qsizetype end = title.size();
    while (blankBefore(end))
        --end;
    if (end < 4 || QStringView(title).sliced(end - 4, 4) != u"TVCF")
        return title;
    qsizetype bar = end - 4;
    while (blankBefore(bar))
        --bar;
    if (bar == 0 || title[bar - 1] != u'|')
        return title;
    qsizetype start = bar - 1;
    while (blankBefore(start))
        --start;
    return title.left(start);
}

} // namespace

TvcfPage SiteParsers::parseTvcf(const QString &html)
{
    // One validity check serves both texts: undoing the escapes moves no surrogate.
    const bool searchable = TextScan::isSearchable(html);
    const std::optional<QString> rawTitle = pageTitle(html, searchable);
    if (rawTitle && rawTitle->contains(u"Just a moment"_s))
        throw ExtractFailure(u"TVCF 的 Cloudflare 驗證擋住了，請直接在瀏覽器的影片頁面上按下載鈕。"_s);

    const QString text = unescaped(html);
    const TextScan page(text, searchable);
    // Every key the page is read for, found in one walk over its text.
    const QList<TextScan::Search> searches{
        {key("streams") + u"\\{([^{}]*)\\}"_s, key("streams")},
        {key("mediaType") + u"\"?(\\d)\"?"_s, key("mediaType")},
        {key("contentType") + u"\"(\\w+)\""_s, key("contentType")},
        {key("youtubeVideoId") + u"\"([\\w-]{11})\""_s, key("youtubeVideoId")},
        {key("url") + u"\"(https://"_s + Hosts::pattern(Hosts::tvcfMedia) + u"/media/print/"_s + notQuote + u")\""_s,
         key("url")},
    };
    const auto found = page.firsts(searches, {}, u"\":");
    TvcfPage result;
    result.streams = rankedStreams(streamTable(page, firstGroup(found[0])));
    result.mediaType = firstGroup(found[1]);
    if (!result.mediaType && firstGroup(found[2]) == u"PRINT"_s)
        result.mediaType = u"2"_s;
    result.youtubeID = firstGroup(found[3]);
    result.imageURL = firstGroup(found[4]);
    if (rawTitle)
        result.title = cleanTitle(withoutSiteSuffix(*rawTitle).trimmed());
    result.isPrint = result.mediaType == u"2"_s;
    return result;
}

QStringList SiteParsers::tvcfCoverCandidates(const QString &html)
{
    const QString text = unescaped(html);
    const TextScan page(text, TextScan::isSearchable(html));
    const QString media = u"\"(https://"_s + Hosts::pattern(Hosts::tvcfMedia);
    QStringList out;
    const std::pair<QString, QString> searches[] = {
        {key("cut") + media + u"/"_s + notQuote + u")\""_s, key("cut")},
        {key("image") + media + u"/media/print/"_s + notQuote + u")\""_s, key("image")},
    };
    for (const auto &[pattern, anchor] : searches) {
        for (const QStringList &m : page.all(pattern, {}, anchor))
            out.append(QString(m[1]).replace(u"\\/"_s, u"/"_s));
    }
    return out;
}
