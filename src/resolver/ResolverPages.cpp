// The Xinpianchang, TVCF and generic page rules. Xinpianchang and TVCF report
// the sites' refusals to the user; the generic rule never fails.
#include "resolver/CurlSession.h"
#include "resolver/HTTP.h"
#include "resolver/Resolver.h"
#include "resolver/SiteRoots.h"
#include "settings/Copy.h"
#include "sites/BrowserHeaders.h"
#include "sites/ExtractFailure.h"
#include "sites/Hosts.h"
#include "sites/LinkRules.h"
#include "sites/MediaIds.h"
#include "sites/PageImages.h"
#include "sites/RequestAddresses.h"
#include "sites/SiteLogic.h"
#include "sites/SiteParsers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

const QString userAgent = QString::fromLatin1(SiteLogic::userAgent);

struct Answer
{
    long status = 0;
    QByteArray body;
};

// The media API request: a plain client with none of the page fetcher's rules
// (no exact-200 rule, no size cap); the address checks of every transfer stay.
Answer mediaAPI(const QString &url)
{
    CurlSession::Request request;
    request.url = url;
    request.headers = {{u"User-Agent"_s, userAgent},
                       {u"Referer"_s, SiteRoots::xpc()},
                       {u"Origin"_s, SiteRoots::xpcOrigin()},
                       {u"Accept"_s, u"application/json"_s}};
    // The total limit is 604800 seconds, a full week, which leaves the 25-second limit on silence
    // as the one that matters.
    request.noDataSeconds = 25;
    request.totalSeconds = 7 * 24 * 3600;
    Answer answer;
    // The body is collected whatever the status, because the error checks in xpc read it.
    // Returning true lets the transfer go on, and the captured answer outlives the blocking
    // perform call.
    request.onData = [&answer](QByteArrayView chunk) {
        answer.body.append(chunk);
        return true;
    };
    answer.status = CurlSession::perform(request).status;
    return answer;
}

// One invalid byte empties the whole text, so a binary body cannot match a text search by chance.
// Stateless makes a sequence cut off at the end an error as well.
QString strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder runs only when its result becomes a QString, so this must not be auto: hasError
    // would then be asked too early.
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// True only for the JSON number 10031 in a top-level object. The string "10031" or a body that is
// not JSON gives false.
bool isTokenStatus(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return false;
    const QJsonValue status = doc.object().value(u"status"_s);
    return status.isDouble() && status.toDouble() == 10031;
}

} // namespace

// Goes from the page to its metadata, from there to the media API, and from that answer to a
// single job. Each step needs the one before, so any failure ends the whole call with a message
// for the user.
QList<ResolvedDownload> Resolver::xpc(const QString &u) const
{
    const HeaderMap pageHeaders{
        {u"User-Agent"_s, userAgent}, {u"Referer"_s, SiteRoots::xpc()}, {u"Accept"_s, u"text/html"_s}};
    const QString text =
        html(u, pageHeaders, QString::fromLatin1(Hosts::xpcMain), {u"__NEXT_DATA__"_s}).value_or(QString());
    // Tested again because html may return a page without the marker when the cookie attempt did
    // not help.
    if (text.isEmpty() || !text.contains(u"__NEXT_DATA__"_s))
        throw ExtractFailure(SiteParsers::xpcWAFMessage());
    const XpcMeta meta = SiteParsers::xpcMeta(text);
    const QString api = SiteLogic::xpcAPIURL(meta.vid, meta.appKey, meta.token, meta.expiredAt);
    if (!SiteLogic::parseURL(api))
        throw ExtractFailure(Copy::blockedURL);

    const Answer answer = mediaAPI(api);
    const QString body = strictUtf8(answer.body);
    if (answer.status == 200) {
        // A 200 answer can still carry a refusal in its body, so this comes before the media is
        // parsed.
        if (isTokenStatus(answer.body))
            throw ExtractFailure(SiteParsers::xpcTokenMessage());
        const XpcMedia media = SiteParsers::parseXpcMedia(answer.body);
        HeaderMap headers = refererHeaders(SiteRoots::xpc());
        headers.insert(u"Origin"_s, SiteRoots::xpcOrigin());
        QStringList files;
        for (const DirectFile &file : media.progressive)
            if (SiteLogic::isPublicHTTPURL(file.url))
                files << file.url;
        // Direct files go first, in the order parsed, and yt-dlp has the HLS address in reserve,
        // or the page when there is none.
        if (!files.isEmpty())
            return {ResolvedDownload{.title = media.title,
                                     .site = Site::xpc,
                                     .kind = MediaKind::video,
                                     .fileCandidates = files,
                                     .headers = headers,
                                     .ytDlpURL = media.hls.value_or(u),
                                     .allowsRangeRetry = true}};
        // Without files the stream is handed to yt-dlp alone, with the same Referer and Origin.
        if (media.hls)
            return {video(*media.hls, Site::xpc, media.title, headers)};
        throw ExtractFailure(u"在新片場找不到影片檔"_s);
    }
    // The order of these tests picks the message. An empty 403 is reported as a block, while a 403
    // with a body goes on to the token test. A 404 counts as a missing video even if its body
    // mentions a token.
    if (answer.status == 403 && answer.body.isEmpty())
        throw ExtractFailure(SiteParsers::xpcWAFMessage());
    if (answer.status == 404)
        throw ExtractFailure(u"新片場找不到這支影片（可能已被刪除或設為私人）"_s);
    // Searched as plain text because an error body need not be JSON; "Invalid Token" matches once
    // lowercased.
    if (body.contains(u"10031"_s) || body.toLower().contains(u"token"_s))
        throw ExtractFailure(SiteParsers::xpcTokenMessage());
    throw ExtractFailure(u"新片場影片資料 API 拒絕讀取（狀態碼 "_s + QString::number(answer.status)
                         + u"），請重新整理影片頁後再試"_s);
}

QList<ResolvedDownload> Resolver::tvcf(const QString &u, const std::optional<QString> &hint,
                                       DownloadIntent intent) const
{
    const auto id = SiteLogic::tvcfPlayID(u);
    // A link without a play ID is treated like any other web page.
    if (!id)
        return generic(u, hint, intent);
    const QString root = SiteRoots::tvcf();
    // Not caught here: a failed request or a status other than 200 ends the call with that
    // exception.
    const QString text = HTTP::text(SiteLogic::tvcfPlayURL(*id),
                                    {{u"User-Agent"_s, userAgent},
                                     {u"Referer"_s, root},
                                     {u"Origin"_s, SiteRoots::tvcfOrigin()},
                                     {u"Accept"_s, u"text/html,application/xhtml+xml"_s}});
    const TvcfPage page = SiteParsers::parseTvcf(text);

    if (page.isPrint) {
        // The page's own picture wins over the hint, and whichever is used must be a public
        // address.
        const std::optional<QString> image = page.imageURL ? page.imageURL : hint;
        if (!image || !SiteLogic::isPublicHTTPURL(*image))
            throw ExtractFailure(u"這是平面廣告（圖片），不是影片，沒有可下載的檔案"_s);
        return {imageJob(*image, Site::tvcf, root, page.title.value_or(QString()))};
    }

    HeaderMap headers = refererHeaders(root);
    headers.insert(u"Origin"_s, SiteRoots::tvcfOrigin());
    // An address naming both, such as "a.mp4/index.m3u8", is a playlist and belongs to others,
    // since it cannot be saved as a file.
    QStringList mp4s, others;
    for (const QString &stream : page.streams) {
        const QString lower = stream.toLower();
        (lower.contains(u".mp4"_s) && !lower.contains(u".m3u8"_s) ? mp4s : others) << stream;
    }
    if (mp4s.isEmpty() && others.isEmpty()) {
        // The page only embeds the film, so the job belongs to YouTube and carries none of the
        // TVCF headers.
        if (page.youtubeID)
            return {
                video(u"https://www."_s + QString::fromLatin1(Hosts::youtubeMain) + u"/watch?v="_s + *page.youtubeID,
                      Site::youtube, page.title)};
        throw ExtractFailure(u"在 TVCF 頁面找不到影片串流"_s);
    }
    // With streams a, b and c and no mp4, yt-dlp takes a first, then b and c. With mp4 files only,
    // the first also serves as the yt-dlp address; first() is valid because the case of both lists
    // empty has already returned.
    return {ResolvedDownload{.title = page.title.value_or(u"TVCF"_s),
                             .site = Site::tvcf,
                             .kind = MediaKind::video,
                             .fileCandidates = mp4s,
                             .headers = headers,
                             .ytDlpURL = others.isEmpty() ? mp4s.first() : others.first(),
                             .allowsRangeRetry = true,
                             .preferYtDlp = mp4s.isEmpty(),
                             .ytDlpFallbacks = others.mid(1)}};
}

// An image intent tries the hint or the link, then the page's og:image, then yt-dlp. Other intents
// give an image job only if the link itself looks like an image.
QList<ResolvedDownload> Resolver::generic(const QString &u, const std::optional<QString> &hint,
                                          DownloadIntent intent) const
{
    const ResolvedDownload pageVideo = video(u, Site::generic, std::nullopt, {{u"User-Agent"_s, userAgent}});
    const bool wantsImage = intent == DownloadIntent::image;

    if (wantsImage || SiteLogic::looksLikeImageURL(u)) {
        // The hint counts for an image intent alone; otherwise the link is its own target.
        const QString target = wantsImage && hint ? *hint : u;
        if (SiteLogic::looksLikeImageURL(target) || hint) {
            ResolvedDownload job = imageJob(target, Site::generic, u);
            try {
                const QString text = HTTP::text(u, SiteLogic::navHeaders());
                // Variants found in the page replace the upgrades instead of joining them, while
                // the file name still comes from the target.
                if (const QStringList variants = SiteLogic::largestVariant(text, target, u); !variants.isEmpty())
                    job.fileCandidates = variants;
            } catch (...) {
                // The job keeps the address's own upgrades.
            }
            return {job};
        }
    }
    // Returns before any page request, since yt-dlp will read the page itself.
    if (!wantsImage)
        return {pageVideo};

    try {
        const QString text = HTTP::text(u, SiteLogic::navHeaders());
        if (const auto og = SiteParsers::metaContent(text, u"og:image"_s); og && SiteLogic::isPublicHTTPURL(*og))
            return {imageJob(*og, Site::generic, u, SiteParsers::metaContent(text, u"og:title"_s).value_or(QString()))};
    } catch (...) {
    }
    // Reached by an image intent when the page failed to load or names no public picture.
    return {pageVideo};
}
