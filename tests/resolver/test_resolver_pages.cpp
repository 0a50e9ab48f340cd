// Xinpianchang, TVCF and ordinary pages resolved through the real HTTP stack.
#include "resolver_testing.h"

#include "sites/BrowserHeaders.h"
#include "sites/FileNames.h"
#include "sites/SiteParsers.h"

using namespace Qt::StringLiterals;

namespace {

// Taken from the resolver's own constant, so the header expectations below follow it when it
// changes.
const QString UA = QString::fromLatin1(SiteLogic::userAgent);
const QString xpcLink = u"https://www.xinpianchang.com/a12951234"_s;
const QString xpcAPIHost = u"mod-api.xinpianchang.com"_s;
// The number here is not the one in xpcLink, so the resolver has to learn it from the page it
// reads first. The link, the page fixture and this path must be changed together, or the API
// request misses its route.
const QString xpcAPIPath = u"/mod/api/v2/media/9138765432109876543210"_s;
// Compared whole with the headers of a job, so an extra or missing entry fails the test. The
// Referer ends in a slash and the Origin does not; both forms are expected exactly like that.
const HeaderMap xpcHeaders{{u"User-Agent"_s, UA},
                           {u"Referer"_s, u"https://www.xinpianchang.com/"_s},
                           {u"Origin"_s, u"https://www.xinpianchang.com"_s}};
const HeaderMap tvcfHeaders{
    {u"User-Agent"_s, UA}, {u"Referer"_s, u"https://tvcf.co.kr/"_s}, {u"Origin"_s, u"https://tvcf.co.kr"_s}};

class PagesTest : public ResolverServerTest
{
protected:
    // The base class is set up first, then each test starts with a working play page on the site.
    // A test that needs another page registers the same host and path again, and the later
    // registration is the one that answers.
    void SetUp() override
    {
        ResolverServerTest::SetUp();
        page(u"www.xinpianchang.com"_s, u"/a12951234"_s, u"xpc_page.html"_s);
    }

    // Replaces the answer of the one media path, so a table of answers can be run against the same
    // link.
    static void api(int status, const QByteArray &body) { text(xpcAPIHost, xpcAPIPath, body, status); }

    // A TVCF play page with these streams (name → address) and extras in its data.
    static void tvcf(const QString &id, const QString &title, const QStringList &streams, const QString &extra = {})
    {
        // Written by hand as JSON: the streams {a, b} give {"streams":{"s0":"a","s1":"b"}}. The
        // addresses go in unescaped, so they must not contain quotes or backslashes.
        QString data = u"{\"streams\":{"_s;
        // The comma comes before each entry but the first. The index is filled into the key before
        // the address is appended, so a percent sign in an address is not taken for a placeholder.
        for (qsizetype i = 0; i < streams.size(); ++i)
            data += (i ? u","_s : QString()) + u"\"s%1\":\""_s.arg(i) + streams[i] + u'"';
        // The extra text lands after the closing brace of the streams and inside the outer object,
        // so it has to bring its own leading comma.
        data += u"}"_s + extra + u"}"_s;
        text(u"tvcf.co.kr"_s, u"/play/"_s + id,
             (u"<html><title>"_s + title + u"</title><script>"_s + data + u"</script></html>"_s).toUtf8());
    }
};

// Follows the whole chain for a good page: the page gives the media id and the token, the API
// gives the files, and the two end up in one job.
TEST_F(PagesTest, XinpianchangProgressiveFiles)
{
    page(xpcAPIHost, xpcAPIPath, u"xpc_media.json"_s);
    // The hook does offer a cookie, which gives the check for a missing Cookie header below its
    // meaning.
    const auto jobs = resolve(xpcLink, DownloadIntent::video, std::nullopt,
                              [](const QString &) { return std::optional(u"sid=1"_s); });
    // The files run from the tallest down, 1080, 720, 540, whatever host they are on. The playlist
    // is kept apart as the yt-dlp address, and preferYtDlp stays false because there are files.
    EXPECT_EQ(jobs,
              (QList{ResolvedDownload{.title = u"城市夜景短片"_s,
                                      .site = Site::xpc,
                                      .kind = MediaKind::video,
                                      .fileCandidates = {u"https://mod-video.xpccdn.com/1080p.mp4?sign=b"_s,
                                                         u"https://mod-video.xpccdn.com/720p.mp4?sign=a"_s,
                                                         u"https://bak.xpccdn.com/540p.mp4"_s},
                                      .headers = xpcHeaders,
                                      .ytDlpURL = u"https://mod-hls.xpccdn.com/hls/abc/index.m3u8?sign=x"_s,
                                      .allowsRangeRetry = true,
                                      .preferYtDlp = false}}));
    const auto calls = server->requestsTo(xpcAPIHost);
    // An assertion that stops the test, since the next lines index into the list.
    ASSERT_EQ(calls.size(), 1);
    // The token is not part of the link; it has to be carried over from the page into the query of
    // the API request.
    EXPECT_TRUE(calls[0].target.contains(u"token=detail-play-token"_s));
    EXPECT_EQ(calls[0].header(u"Origin"_s), u"https://www.xinpianchang.com"_s);
    EXPECT_EQ(calls[0].header(u"Referer"_s), u"https://www.xinpianchang.com/"_s);
    EXPECT_EQ(calls[0].header(u"Accept"_s), u"application/json"_s);
    EXPECT_EQ(calls[0].header(u"Cookie"_s), std::nullopt);
    // The page had its marker, so no cookie was needed for it either.
    EXPECT_EQ(server->requestsTo(u"www.xinpianchang.com"_s).size(), 1);
}

// A page without its marker leads to one question for a cookie and one more fetch. When that fetch
// brings the same page again, the resolver gives up with a message.
TEST_F(PagesTest, XinpianchangVerificationPage)
{
    // Takes the place of the page from SetUp. The route has no condition on the cookie, so the
    // second fetch gets the same answer as the first.
    text(u"www.xinpianchang.com"_s, u"/a12951234"_s, "<html>slide to verify</html>");
    int asked = 0;
    // The hook is asked for the bare domain, without the www of the host that was fetched.
    const QString message = failure(xpcLink, DownloadIntent::video, [&](const QString &domain) {
        ++asked;
        EXPECT_EQ(domain, u"xinpianchang.com"_s);
        return std::optional(u"acw_tc=1"_s);
    });
    EXPECT_EQ(message, SiteParsers::xpcWAFMessage());
    EXPECT_EQ(asked, 1);
    const auto seen = server->requestsTo(u"www.xinpianchang.com"_s);
    // The first request is the plain one, the second the repeat that carries the cookie from the
    // hook.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].header(u"Cookie"_s), u"acw_tc=1"_s);
    // The API request needs what the page holds, so a page that cannot be read must end the work
    // before the API host is contacted.
    EXPECT_TRUE(server->requestsTo(xpcAPIHost).isEmpty());
}

// Each row is one API answer and the message the user should see for it; the page before it is the
// good one from SetUp.
TEST_F(PagesTest, XinpianchangAPIAnswers)
{
    // The placeholder takes the HTTP status, so refused.arg(500) is the text for a 500 whose body
    // says nothing known.
    const QString refused = u"新片場影片資料 API 拒絕讀取（狀態碼 %1），請重新整理影片頁後再試"_s;
    // The body counts as well as the status. A 403 with an empty body gets the verification
    // message, while a 403 saying "forbidden" gets the general refusal. The code 10031 or the
    // words "Bad Token" mean an expired token under 200, 500 and 502 alike, in JSON or in plain
    // text. In the last row the one file has a private address and is dropped, so a good answer
    // still ends with no file.
    const struct
    {
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {403, "", SiteParsers::xpcWAFMessage()},
        {200, R"({"status":10031,"message":"expired"})", SiteParsers::xpcTokenMessage()},
        {500, "Bad Token", SiteParsers::xpcTokenMessage()},
        {502, "code 10031", SiteParsers::xpcTokenMessage()},
        {500, "internal error", refused.arg(500)},
        {403, "forbidden", refused.arg(403)},
        {404, "missing", u"新片場找不到這支影片（可能已被刪除或設為私人）"_s},
        {200, R"({"data":{"title":"T","resource":{"progressive":[{"height":720,"url":"http://10.0.0.1/a.mp4"}]}}})",
         u"在新片場找不到影片檔"_s},
    };
    // The rows share one server and one path, each overwriting the answer before it. The status
    // and body are printed on failure because the message alone does not tell which row it was.
    for (const auto &c : cases) {
        api(c.status, c.body);
        EXPECT_EQ(failure(xpcLink, DownloadIntent::video), c.message) << c.status << " " << c.body.constData();
    }

    // Only private files but a playlist: a video job of the playlist.
    api(200,
        R"({"data":{"title":"T","resource":{"hls":{"url":"https://hls.xpccdn.com/a.m3u8"},)"
        R"("progressive":[{"height":720,"url":"http://192.168.0.2/a.mp4"}]}}})");
    // Dropping the private file must not drop the title or the headers: the playlist job still
    // carries both.
    EXPECT_EQ(resolve(xpcLink, DownloadIntent::video),
              QList{Resolver::video(u"https://hls.xpccdn.com/a.m3u8"_s, Site::xpc, u"T"_s, xpcHeaders)});
}

// Runs a video page and a print page through the same kind of address; what the page holds, not
// the link or the intent, decides the kind of job.
TEST_F(PagesTest, TvcfPlayPage)
{
    page(u"tvcf.co.kr"_s, u"/play/A000512345"_s, u"tvcf_play.html"_s);
    const auto jobs = resolve(u"https://tvcf.co.kr/play/A000512345"_s, DownloadIntent::video);
    // The order of the files is part of the check: org, then hd, then m, with their query strings
    // intact. The m3u8 stream appears as the yt-dlp address and not among the files.
    EXPECT_EQ(
        jobs,
        (QList{ResolvedDownload{.title = u"새 광고 필름"_s,
                                .site = Site::tvcf,
                                .kind = MediaKind::video,
                                .fileCandidates = {u"https://stream.tvcf.co.kr/vod/A000512345/org.mp4?token=ab&exp=1"_s,
                                                   u"https://stream.tvcf.co.kr/vod/A000512345/hd.mp4?token=ab&exp=1"_s,
                                                   u"https://stream.tvcf.co.kr/vod/A000512345/m.mp4"_s},
                                .headers = tvcfHeaders,
                                .ytDlpURL = u"https://stream.tvcf.co.kr/vod/A000512345/alt.m3u8"_s,
                                .allowsRangeRetry = true,
                                .preferYtDlp = false}}));
    const auto seen = server->requestsTo(u"tvcf.co.kr"_s);
    // One fetch is enough here: the streams are read from the play page itself, with no second
    // request to this host.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].header(u"Origin"_s), u"https://tvcf.co.kr"_s);
    EXPECT_EQ(seen[0].header(u"Referer"_s), u"https://tvcf.co.kr/"_s);
    EXPECT_EQ(seen[0].header(u"Accept"_s), u"text/html,application/xhtml+xml"_s);

    page(u"tvcf.co.kr"_s, u"/play/P0001"_s, u"tvcf_print.html"_s);
    const QString print = u"https://image.tvcf.co.kr/media/print/P0001/full.jpg"_s;
    // The intent asks for a video, yet a print page gives an image job. Its Referer is the site's
    // root, not the play page.
    EXPECT_EQ(resolve(u"https://tvcf.co.kr/play/P0001"_s, DownloadIntent::video),
              QList{Resolver::imageJob(print, Site::tvcf, u"https://tvcf.co.kr/"_s, u"인쇄 광고"_s)});
}

TEST_F(PagesTest, TvcfStreamsSplitIntoFilesAndPlaylists)
{
    const QString mp4 = u"https://stream.tvcf.co.kr/v/a.mp4"_s;
    const QString hls1 = u"https://stream.tvcf.co.kr/v/a.m3u8"_s;
    // The name contains .mp4 but ends in .m3u8, so a test that merely looked for .mp4 would
    // wrongly put it among the files.
    const QString hls2 = u"https://stream.tvcf.co.kr/v/b.mp4.m3u8"_s;
    // With {mp4, hls1, hls2} the file becomes the candidate, hls1 the yt-dlp address and hls2 its
    // fallback. With playlists alone there are no candidates and preferYtDlp turns true. With a
    // single file that file also serves as the yt-dlp address, and the empty page title is
    // replaced by "TVCF".
    const struct
    {
        QStringList streams;
        QString title;
        ResolvedDownload expected;
    } cases[] = {
        {{mp4, hls1, hls2},
         u"Film"_s,
         ResolvedDownload{.title = u"Film"_s,
                          .site = Site::tvcf,
                          .kind = MediaKind::video,
                          .fileCandidates = {mp4},
                          .headers = tvcfHeaders,
                          .ytDlpURL = hls1,
                          .allowsRangeRetry = true,
                          .preferYtDlp = false,
                          .ytDlpFallbacks = {hls2}}},
        {{hls1, hls2},
         u"Film"_s,
         ResolvedDownload{.title = u"Film"_s,
                          .site = Site::tvcf,
                          .kind = MediaKind::video,
                          .headers = tvcfHeaders,
                          .ytDlpURL = hls1,
                          .allowsRangeRetry = true,
                          .preferYtDlp = true,
                          .ytDlpFallbacks = {hls2}}},
        {{mp4},
         QString(),
         ResolvedDownload{.title = u"TVCF"_s,
                          .site = Site::tvcf,
                          .kind = MediaKind::video,
                          .fileCandidates = {mp4},
                          .headers = tvcfHeaders,
                          .ytDlpURL = mp4,
                          .allowsRangeRetry = true,
                          .preferYtDlp = false}},
    };
    // The post intent must lead to the same video jobs as a video intent would. Each row
    // overwrites the page of id B1.
    for (const auto &c : cases) {
        tvcf(u"B1"_s, c.title, c.streams);
        EXPECT_EQ(resolve(u"https://tvcf.co.kr/play/B1"_s, DownloadIntent::post), QList{c.expected});
    }

    // There are no streams, but the page names a YouTube video: the job moves to that site with a
    // watch address built from the id. The " | TVCF" ending is cut from the title.
    tvcf(u"B2"_s, u"Embedded | TVCF"_s, {}, u",\"youtubeVideoId\":\"dQw4w9WgXcQ\""_s);
    EXPECT_EQ(resolve(u"https://tvcf.co.kr/play/B2"_s, DownloadIntent::video),
              QList{Resolver::video(u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s, Site::youtube, u"Embedded"_s)});
    // Neither streams nor a video id, so there is nothing left to build a job from and the
    // resolver reports an error.
    tvcf(u"B3"_s, u"Empty"_s, {});
    EXPECT_EQ(failure(u"https://tvcf.co.kr/play/B3"_s, DownloadIntent::video), u"在 TVCF 頁面找不到影片串流"_s);
    // A print page without a usable image gets its own message, unlike P0001 above, whose image
    // was found.
    text(u"tvcf.co.kr"_s, u"/play/B4"_s, "<title>Print</title><script>{\"contentType\":\"PRINT\"}</script>");
    EXPECT_EQ(failure(u"https://tvcf.co.kr/play/B4"_s, DownloadIntent::video),
              u"這是平面廣告（圖片），不是影片，沒有可下載的檔案"_s);
    // A refused page is reported by its status and not as a page without streams.
    text(u"tvcf.co.kr"_s, u"/play/B5"_s, "denied", 403);
    EXPECT_EQ(failure(u"https://tvcf.co.kr/play/B5"_s, DownloadIntent::video), u"HTTP 403"_s);

    // Without a play id the generic rule answers, here without any request.
    server->clearRequests();
    const QString other = u"https://tvcf.co.kr/YCf/V.asp"_s;
    // The generic job has no title and just the User-Agent as header; the TVCF Referer and Origin
    // are not added.
    EXPECT_EQ(resolve(other, DownloadIntent::video),
              QList{Resolver::video(other, Site::generic, std::nullopt, {{u"User-Agent"_s, UA}})});
    EXPECT_TRUE(server->requests().isEmpty());
}

// Goes through the rules for an address that no special site claims. The intent, the hint and the
// page content are varied in turn, and the routes set on the way stay in force for the steps after
// them.
TEST_F(PagesTest, GenericPages)
{
    const QString article = u"https://news.example.com/story/1"_s;
    // The expected result in several places below: the address itself handed on as a video,
    // without a title.
    const auto videoJob = QList{Resolver::video(article, Site::generic, std::nullopt, {{u"User-Agent"_s, UA}})};
    const QString hint = u"https://img.example.com/photos/hint.jpg"_s;

    // Video and post intents need no request, hint or not.
    EXPECT_EQ(resolve(article, DownloadIntent::video, hint), videoJob);
    EXPECT_EQ(resolve(article, DownloadIntent::post), videoJob);
    EXPECT_TRUE(server->requests().isEmpty());

    // An image intent with a hint: the hint's image job, the page as Referer, even for a hint
    // that does not look like an image, and even when the page cannot be fetched.
    const QString odd = u"https://img.example.com/render?id=5"_s;
    EXPECT_EQ(resolve(article, DownloadIntent::image, odd), QList{Resolver::imageJob(odd, Site::generic, article)});
    // No route exists for this page yet, so its fetch fails, but it must have been tried. The
    // calls before this one sent nothing, so the single hit belongs to the image intent.
    EXPECT_EQ(hits(u"news.example.com"_s), 1);

    // The page's own larger variant of the hinted image leads the candidates.
    const QString small = u"https://img.example.com/photos/cat-300x200.jpg"_s;
    // Differs from the small one just in its size suffix, which is what ties the two together as
    // one picture.
    const QString large = u"https://img.example.com/photos/cat-1200x800.jpg"_s;
    text(u"news.example.com"_s, u"/story/1"_s,
         ("<img src=\"" + small + "\" srcset=\"" + large + " 1200w, " + small + " 300w\">").toUtf8());
    const auto variants = resolve(article, DownloadIntent::image, small);
    ASSERT_EQ(variants.size(), 1);
    // Stops the test before first() is called on an empty list.
    ASSERT_FALSE(variants[0].fileCandidates.isEmpty());
    EXPECT_EQ(variants[0].fileCandidates.first(), large);
    // The name still comes from the hinted picture, although the download starts with the larger
    // one.
    EXPECT_EQ(variants[0].filenameHint, SiteLogic::filenameStem(small));

    // No hint: the page's og:image, with its og:title as it stands.
    text(u"news.example.com"_s, u"/story/1"_s,
         "<meta property=\"og:image\" content=\"https://img.example.com/og.png\">"
         "<meta property=\"og:title\" content=\"Big  News\">");
    EXPECT_EQ(resolve(article, DownloadIntent::image),
              QList{Resolver::imageJob(u"https://img.example.com/og.png"_s, Site::generic, article, u"Big  News"_s)});
    // An og:image on the local machine is not accepted, which leaves the page without an image.
    // Even an image intent then ends in the generic video job.
    text(u"news.example.com"_s, u"/story/1"_s, "<meta property=\"og:image\" content=\"http://127.0.0.1/og.png\">");
    EXPECT_EQ(resolve(article, DownloadIntent::image), videoJob);

    // An image address takes the image path whatever the intent; the page's larger variant leads.
    const QString picture = u"https://img.example.com/photos/cat-300x200.jpg"_s;
    const auto pictureJobs = resolve(picture, DownloadIntent::video);
    ASSERT_EQ(pictureJobs.size(), 1);
    EXPECT_EQ(pictureJobs[0].kind, MediaKind::image);
    // There is no page around a bare picture address, so the picture stands as its own Referer.
    EXPECT_EQ(pictureJobs[0].headers.value(u"Referer"_s), picture);
    // The address as given stays in the list as the last resort, behind the larger variants.
    EXPECT_EQ(pictureJobs[0].fileCandidates.last(), picture);
}

} // namespace
