#pragma once

#include "sites/MediaItem.h"
#include "sites/PageHelpers.h"
#include "sites/ParserRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The parsers of fetched pages and answers. Pure functions of their input, any
// thread; the ones that can fail throw ExtractFailure with their own text.
// Items come out with title and filenameHint empty.
namespace SiteParsers {

// A post's title and its media, in post order.
struct ParsedPost
{
    std::optional<QString> title;
    QList<MediaItem> items;

    friend bool operator==(const ParsedPost &, const ParsedPost &) = default;
};

// Instagram and Threads post pages, which share one page layout: the post
// JSON embedded in the page, else its og:image. Never fails.
ParsedPost parseMetaHTML(const QString &html, const QString &code);

// The same for the page's bytes as fetched, read as UTF-8: the answer of
// parseMetaHTML(QString::fromUtf8(page), code) without decoding the whole page.
ParsedPost parseMetaHTMLUtf8(const QByteArray &page, const QString &code);

// The items of the post with this short code among the page's JSON texts;
// fills title from the post caption while it is empty.
QList<MediaItem> parseMetaJSONTexts(const QStringList &texts, const QString &code, std::optional<QString> &title);

// The post's cover image addresses, largest first; public addresses only.
QStringList igCoverCandidates(const QString &html, const QString &code);

// X's post-embed answer.
ParsedPost parseXSyndication(const QByteArray &answer);

// Pinterest's pin resource answer.
ParsedPost parsePinterest(const QByteArray &answer);

// A TVCF play page; fails when the page is a browser check.
TvcfPage parseTvcf(const QString &html);

// A TVCF page's cut images, then its print images.
QStringList tvcfCoverCandidates(const QString &html);

// A Xinpianchang video page's id, key and play token for the media API.
XpcMeta xpcMeta(const QString &html);

// The Xinpianchang media API's answer.
XpcMedia parseXpcMedia(const QByteArray &answer);

// Public cover image addresses in a Xinpianchang page's application data.
QStringList xpcCoverCandidates(const QString &html);

// The texts the resolver shows when Xinpianchang asks for a browser
// verification and when the play authorisation has expired.
QString xpcWAFMessage();
QString xpcTokenMessage();

} // namespace SiteParsers
