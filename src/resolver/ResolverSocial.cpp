// The site rules for social posts. None of them fails: whatever cannot be
// fetched or parsed becomes a fallback job.
#include "resolver/CurlSession.h"
#include "resolver/HTTP.h"
#include "resolver/Resolver.h"
#include "resolver/SiteRoots.h"
#include "sites/BrowserHeaders.h"
#include "sites/FileNames.h"
#include "sites/Hosts.h"
#include "sites/ImageUpgrade.h"
#include "sites/LinkRules.h"
#include "sites/MediaIds.h"
#include "sites/MediaURLCleaning.h"
#include "sites/RE.h"
#include "sites/RequestAddresses.h"
#include "sites/SiteLogic.h"
#include "sites/SiteParsers.h"

using namespace Qt::StringLiterals;

namespace {

// Shared by the X and Pinterest lookups; pinterest() adds two more headers to its own copy.
HeaderMap jsonHeaders(const QString &referer)
{
    return {{u"Accept"_s, u"application/json"_s},
            {u"Referer"_s, referer},
            {u"User-Agent"_s, QString::fromLatin1(SiteLogic::userAgent)}};
}

// The page's Open Graph tags say that it is a video.
bool declaresVideo(const QString &page)
{
    for (const QString &name : {u"og:video"_s, u"og:video:url"_s, u"og:video:secure_url"_s}) {
        if (!SiteParsers::metaContent(page, name).value_or(QString()).trimmed().isEmpty())
            return true;
    }
    return SiteParsers::metaContent(page, u"og:type"_s).value_or(QString()).startsWith(u"video"_s);
}

} // namespace

// Tries the post's pages in turn, parses one of them and falls back to a job on the link itself
// when the link is no post, no page answers or nothing suitable is picked.
QList<ResolvedDownload> Resolver::threads(const QString &u, const std::optional<QString> &hint,
                                          DownloadIntent intent) const
{
    const QString root = SiteRoots::threads();
    if (const auto post = SiteLogic::threadsPost(u)) {
        std::optional<QString> host;
        if (const auto parsed = SiteLogic::parseURL(u))
            host = parsed->host();
        const QStringList pages = SiteLogic::threadsPageURLs(post->first, post->second, host);
        if (!pages.isEmpty()) {
            const QStringList markers{u"video_versions"_s, u"image_versions2"_s};
            QByteArray text;
            for (const QString &address : pages) {
                const auto answer = page(address, SiteLogic::navHeaders(), QString::fromLatin1(Hosts::threadsMain),
                                         markers);
                if (!answer)
                    continue;
                // Replaces what an earlier address gave. After the loop `text` is the first page
                // holding a marker or, if none did, the last page that answered, which is still
                // parsed. A failed address leaves the previous text in place.
                text = *answer;
                if (holdsMarker(text, markers[0]) || holdsMarker(text, markers[1]))
                    break;
            }
            if (!text.isEmpty()) {
                const auto parsed = SiteParsers::parseMetaHTMLUtf8(text, post->second);
                const auto chosen = pick(useful(parsed.items), hint, intent);
                if (!chosen.isEmpty())
                    return materialize(chosen, Site::threads, root, parsed.title, u);
            }
        }
    }
    return {imageOrVideoFallback(u, hint, intent, Site::threads, root)};
}

QString Resolver::followShareLink(const QString &link)
{
    CurlSession::Request request;
    request.url = link;
    request.headers = SiteLogic::navHeaders();
    request.followRedirects = false;
    // Only the redirect matters: a body ends the fetch at its first bytes.
    request.onData = [](QByteArrayView) { return false; };
    try {
        const QString target = SiteLogic::cleanMediaURL(CurlSession::perform(request).location);
        if (SiteLogic::isPublicHTTPURL(target))
            return target;
    } catch (...) {
        // Unreachable or refused: the link goes on as it is, without a code.
    }
    return link;
}

QList<ResolvedDownload> Resolver::instagram(const QString &u, const std::optional<QString> &hint,
                                            DownloadIntent intent) const
{
    const QString root = SiteRoots::instagram();
    // The same steps as threads(), but with one page address per code, so there is no loop and no
    // choice between answers.
    if (const auto code = SiteLogic::igCode(u)) {
        const auto text = page(SiteLogic::igPostURL(*code), SiteLogic::navHeaders(),
                               QString::fromLatin1(Hosts::instagramMain), {u"image_versions2"_s, u"video_versions"_s});
        if (text) {
            const auto parsed = SiteParsers::parseMetaHTMLUtf8(*text, *code);
            const auto chosen = pick(useful(parsed.items), hint, intent);
            if (!chosen.isEmpty())
                return materialize(chosen, Site::instagram, root, parsed.title, u);
        }
    }
    return {imageOrVideoFallback(u, hint, intent, Site::instagram, root)};
}

QList<ResolvedDownload> Resolver::x(const QString &u, const std::optional<QString> &hint, DownloadIntent intent) const
{
    const QString root = SiteRoots::x();
    // The whole lookup sits in the try, picking and materialize() included, so an exception from
    // either also ends in the fallback. An empty pick gets there without one.
    if (const auto id = SiteLogic::xStatusID(u)) {
        try {
            const auto answer = HTTP::get(SiteLogic::xSyndicationURL(*id), jsonHeaders(SiteRoots::xPostEmbed()));
            const auto parsed = SiteParsers::parseXSyndication(answer.body);
            const auto chosen = pick(parsed.items, hint, intent);
            if (!chosen.isEmpty())
                return materialize(chosen, Site::x, root, parsed.title, u);
        } catch (...) {
            // Unreadable or refused: the fallback below.
        }
    }
    // For an image, the hint wins over the link, and the link serves only if it looks like an
    // image address. An image request with neither still becomes a video job for the post.
    if (intent == DownloadIntent::image && hint)
        return {imageJob(*hint, Site::x, root, {}, u)};
    if (intent == DownloadIntent::image && SiteLogic::looksLikeImageURL(u))
        return {imageJob(u, Site::x, root, {}, u)};
    return {video(u, Site::x, std::nullopt, refererHeaders(root))};
}

QList<ResolvedDownload> Resolver::pinterest(const QString &u, const std::optional<QString> &hint,
                                            DownloadIntent intent) const
{
    const QString root = SiteRoots::pinterest();
    // From here on `p` stands for the pin: the id lookup, the page request and the resulting jobs
    // use it instead of `u`.
    QString p = u;
    const auto host = SiteLogic::hostOf(u);
    if (host && Hosts::domainMatch(*host, Hosts::pinterestShort)) {
        try {
            // The request is made only to learn where the short link leads; the body is ignored.
            // If the final address cannot be cleaned, it is used as it came.
            const QString expanded = HTTP::get(u, SiteLogic::navHeaders()).finalURL;
            p = SiteLogic::cleanPinterest(expanded).value_or(expanded);
        } catch (...) {
            // The short link itself goes on; it has no pin id.
        }
    } else {
        p = SiteLogic::cleanPinterest(u).value_or(u);
    }

    if (const auto id = SiteLogic::pinterestPinID(p)) {
        try {
            HeaderMap headers = jsonHeaders(root);
            // "[id]" is sent literally; the pin's id goes only into the request address.
            headers.insert(u"X-Pinterest-PWS-Handler"_s, u"www/pin/[id].js"_s);
            headers.insert(u"X-Requested-With"_s, u"XMLHttpRequest"_s);
            const auto answer = HTTP::get(SiteLogic::pinterestResourceURL(*id), headers);
            const auto parsed = SiteParsers::parsePinterest(answer.body);
            const auto chosen = pick(parsed.items, hint, intent);
            if (!chosen.isEmpty()) {
                QList<ResolvedDownload> jobs = materialize(chosen, Site::pinterest, root, parsed.title, p);
                for (ResolvedDownload &job : jobs) {
                    // Image jobs stay as materialize() made them. Video jobs are switched to
                    // yt-dlp and get the pin page as its address, unless one is already set.
                    if (job.kind != MediaKind::video)
                        continue;
                    job.preferYtDlp = true;
                    if (!job.ytDlpURL)
                        job.ytDlpURL = p;
                }
                return jobs;
            }
        } catch (...) {
            // The pin page below.
        }
    }

    // Reached when there is no pin id or the lookup gave nothing. With a hint, an image request is
    // answered without loading the pin page.
    if (intent == DownloadIntent::image && hint)
        return {imageJob(*hint, Site::pinterest, root, {}, p)};

    // Built before the request because three exits below return it: the page cannot be loaded, it
    // shows signs of a video, or it has no image address.
    const ResolvedDownload pageVideo = video(p, Site::pinterest, std::nullopt, refererHeaders(root));
    QString text;
    try {
        text = HTTP::text(p, SiteLogic::navHeaders(root));
    } catch (...) {
        return {pageVideo};
    }
    // Must come before the image search: a page with both a video and a picture would otherwise
    // become an image job.
    if (text.contains(u"\"video_list\""_s) || text.contains(u"V_HLSV"_s))
        return {pageVideo};

    QStringList found;
    // "[^{}]*?" keeps the match inside the "orig" object, so a "url" from a neighbouring object is
    // not taken. Slashes may be escaped in the page's JSON, so "\/" is turned back into "/".
    for (const QStringList &match : RE::all(u"\"orig\"\\s*:\\s*\\{[^{}]*?\"url\"\\s*:\\s*\"(https:[^\"]+)\""_s, text))
        found << QString(match.value(1)).replace(u"\\/"_s, u"/"_s);
    // Added last, so the cut to three below keeps it only when the page gave fewer than three
    // "orig" addresses.
    if (const auto og = SiteParsers::metaContent(text, u"og:image"_s); og && SiteLogic::isPublicHTTPURL(*og))
        found << *og;

    QStringList candidates;
    for (const QString &address : found.mid(0, 3))
        candidates << SiteLogic::upgradeImageURL(address);
    if (candidates.isEmpty())
        return {pageVideo};

    const QString title = SiteParsers::titleText(SiteParsers::metaContent(text, u"og:title"_s)).value_or(QString());
    // found.first() is valid here, since an empty list has already returned. The stem comes from
    // the address before its upgrade.
    const QString fileHint = title.isEmpty() ? SiteLogic::filenameStem(found.first()) : title;
    // One job with up to three addresses for the same picture. Upgrading can turn two of them into
    // the same address, hence unique().
    return {ResolvedDownload{.title = title,
                             .site = Site::pinterest,
                             .kind = MediaKind::image,
                             .fileCandidates = SiteLogic::unique(candidates),
                             .headers = refererHeaders(root),
                             .filenameHint = fileHint}};
}

QList<ResolvedDownload> Resolver::facebook(const QString &u, const std::optional<QString> &hint,
                                           DownloadIntent intent) const
{
    const QString root = SiteRoots::facebook();
    const auto text = html(u, SiteLogic::navHeaders(root), QString::fromLatin1(Hosts::facebookMain), {u"og:image"_s});
    // A post that holds a video is the video, not its preview picture.
    if (text && intent == DownloadIntent::post && declaresVideo(*text))
        return {video(u, Site::facebook, std::nullopt, refererHeaders(root))};
    if (text) {
        const auto og = SiteParsers::metaContent(*text, u"og:image"_s);
        if (og && SiteLogic::isPublicHTTPURL(*og) && !og->contains(u"/rsrc.php/"_s)
            && intent != DownloadIntent::video) {
            const QString title = SiteParsers::metaContent(*text, u"og:title"_s).value_or(QString());
            return {imageJob(*og, Site::facebook, root, title, u)};
        }
    }
    return {imageOrVideoFallback(u, hint, intent, Site::facebook, root)};
}
