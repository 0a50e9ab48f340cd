// The cover picture of a video page, for an image intent on a video address.
// Never fails: with nothing found the job has no candidates.
#include "resolver/HTTP.h"
#include "resolver/Resolver.h"
#include "resolver/SiteRoots.h"
#include "sites/BrowserHeaders.h"
#include "sites/FileNames.h"
#include "sites/Hosts.h"
#include "sites/ImageUpgrade.h"
#include "sites/MediaIds.h"
#include "sites/RE.h"
#include "sites/RequestAddresses.h"
#include "sites/SiteLogic.h"
#include "sites/SiteParsers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A field stays empty when the request fails or the answer lacks it as a string, so each can be
// missing on its own.
struct OEmbed
{
    std::optional<QString> title;
    std::optional<QString> thumbnail;
};

OEmbed oEmbed(const QString &address)
{
    OEmbed out;
    try {
        // Malformed JSON does not throw; it gives a null document, which the object test turns
        // away.
        const QJsonDocument doc = QJsonDocument::fromJson(HTTP::get(address, {}).body);
        if (!doc.isObject())
            return out;
        const QJsonObject o = doc.object();
        if (o.value(u"title"_s).isString())
            out.title = o.value(u"title"_s).toString();
        if (o.value(u"thumbnail_url"_s).isString())
            out.thumbnail = o.value(u"thumbnail_url"_s).toString();
    } catch (...) {
        // No title: the page is read instead.
    }
    return out;
}

// "Name on Instagram: "caption"" keeps the caption alone.
QString instagramCaption(const QString &title)
{
    // For `Ann on Instagram: "Hello"` the match is at the colon, and skipping two characters
    // leaves `"Hello"`, which is trimmed to Hello. The first match is used, so a later `: "`
    // inside the caption survives.
    const qsizetype at = title.indexOf(u": \""_s);
    if (at < 0)
        return title;
    QString rest = title.mid(at + 2);
    const auto trimmable = [](QChar c) { return c == u'"' || c == u'\u201C' || c == u'\u201D' || c == u' '; };
    qsizetype start = 0, end = rest.size();
    // Both loops stop where start meets end, so a caption of only quotes and spaces becomes empty.
    while (start < end && trimmable(rest[start]))
        ++start;
    while (end > start && trimmable(rest[end - 1]))
        --end;
    return rest.mid(start, end - start);
}

} // namespace

// Candidates are gathered in order of preference: the hint, then what the site's own lookup gives,
// then what the page holds. Every later step must keep that order, since the job tries the best
// first.
ResolvedDownload Resolver::cover(const QString &url, Site site, const std::optional<QString> &hint) const
{
    QStringList candidates;
    std::optional<QString> title;
    const auto addUpgrades = [&candidates](const QString &address) {
        candidates << SiteLogic::upgradeImageURL(address);
    };
    if (hint)
        addUpgrades(*hint);

    if (site == Site::youtube) {
        if (const auto id = SiteLogic::youtubeVideoID(url))
            candidates << SiteLogic::youtubeCoverCandidates(*id);
        // The link travels as a single query value, so its own "&" and "=" have to be encoded or
        // they would end it early.
        title = oEmbed(u"https://www."_s + QString::fromLatin1(Hosts::youtubeMain) + u"/oembed?format=json&url="_s
                       + SiteLogic::urlEncodeAll(url))
                    .title;
    } else if (site == Site::vimeo) {
        const OEmbed answer = oEmbed(u"https://"_s + QString::fromLatin1(Hosts::vimeoMain)
                                     + u"/api/oembed.json?width=1920&url="_s + SiteLogic::urlEncodeAll(url));
        title = answer.title;
        if (answer.thumbnail)
            addUpgrades(*answer.thumbnail);
    }

    const bool pageSite = site == Site::instagram || site == Site::xpc || site == Site::tvcf;
    // The page is read when a picture or the title is still missing, and in every case for the
    // three sites with cover parsers of their own. A YouTube link with both already found needs no
    // page request.
    if (candidates.isEmpty() || !title || pageSite) {
        HeaderMap headers = SiteLogic::navHeaders();
        if (site == Site::xpc)
            headers.insert(u"Referer"_s, SiteRoots::xpc());
        if (site == Site::tvcf) {
            headers.insert(u"Referer"_s, SiteRoots::tvcf());
            headers.insert(u"Origin"_s, SiteRoots::tvcfOrigin());
        }
        std::optional<QString> text;
        // The marker makes html ask again with the site's cookie when the first page lacks the
        // picture data. A page still without it is used all the same, for its meta tags.
        if (site == Site::instagram)
            text = html(url, headers, QString::fromLatin1(Hosts::instagramMain), {u"image_versions2"_s});
        else if (site == Site::xpc)
            text = html(url, headers, QString::fromLatin1(Hosts::xpcMain), {u"__NEXT_DATA__"_s});
        // This is the first request for most sites. For Instagram and Xinpianchang it is one more
        // try after html got no page.
        if (!text) {
            try {
                text = HTTP::text(url, headers);
            } catch (...) {
            }
        }
        if (text) {
            // A title from oEmbed is kept; the page only fills a gap.
            if (!title)
                title = SiteParsers::titleText(SiteParsers::metaContent(*text, u"og:title"_s));
            QStringList covers;
            if (site == Site::tvcf)
                covers = SiteParsers::tvcfCoverCandidates(*text);
            else if (site == Site::xpc)
                covers = SiteParsers::xpcCoverCandidates(*text);
            else if (site == Site::instagram)
                if (const auto code = SiteLogic::igCode(url))
                    covers = SiteParsers::igCoverCandidates(*text, *code);
            for (const QString &address : covers)
                addUpgrades(address);
            // Goes behind the parsed covers, and is the one picture the page can give a site
            // without a cover parser.
            if (const auto og = SiteParsers::metaContent(*text, u"og:image"_s); og && SiteLogic::isPublicHTTPURL(*og))
                addUpgrades(*og);
        }
    }

    if (title) {
        if (site == Site::instagram)
            title = instagramCaption(*title);
        // "Spot | TVCF " becomes "Spot". The Unicode option lets \s match wide spaces too, such as
        // U+3000.
        title->remove(QRegularExpression(u"\\s*\\|\\s*TVCF\\s*$"_s, QRegularExpression::UseUnicodePropertiesOption));
    }

    // Keeps the first of equal addresses, so the order of preference survives; the hint and the
    // page's picture can lead to the same upgrades.
    QStringList unique;
    for (const QString &address : candidates)
        if (!unique.contains(address))
            unique << address;

    // Sites without a root of their own below get the video page itself as referer.
    QString referer = url;
    switch (site) {
    case Site::instagram:
        referer = SiteRoots::instagram();
        break;
    case Site::xpc:
        referer = SiteRoots::xpc();
        break;
    case Site::tvcf:
        referer = SiteRoots::tvcf();
        break;
    case Site::facebook:
        referer = SiteRoots::facebook();
        break;
    default:
        break;
    }

    // The file is named by the title, else by the first candidate; with neither there is no hint.
    const QString cleanTitle = title.value_or(QString());
    std::optional<QString> fileHint;
    if (!cleanTitle.isEmpty())
        fileHint = cleanTitle;
    else if (!unique.isEmpty())
        fileHint = SiteLogic::filenameStem(unique.first());
    return ResolvedDownload{.title = cleanTitle,
                            .site = site,
                            .kind = MediaKind::image,
                            .fileCandidates = unique,
                            .headers = refererHeaders(referer),
                            .filenameHint = fileHint};
}
