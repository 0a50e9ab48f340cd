// Social posts resolved through the real HTTP stack against the local server,
// which answers under the sites' own host names.
#include "resolver_testing.h"

#include "sites/ImageUpgrade.h"

using namespace Qt::StringLiterals;

namespace {

// These roots serve as the expected Referer values, compared exactly, so the trailing slash
// matters.
const QString igRoot = u"https://www.instagram.com/"_s;
const QString xRoot = u"https://x.com/"_s;
const QString pinRoot = u"https://www.pinterest.com/"_s;
const QString fbRoot = u"https://www.facebook.com/"_s;
const QString threadsRoot = u"https://www.threads.com/"_s;
// Its host belongs to none of the sites tested here, so a job with this address can just have come
// from the hint.
const QString hint = u"https://cdn.example.com/hovered/photo.jpg"_s;

// Keeps the order and the number of the jobs, so one comparison checks how many there are and
// which kind stands where.
QList<MediaKind> kinds(const QList<ResolvedDownload> &jobs)
{
    QList<MediaKind> out;
    for (const auto &job : jobs)
        out << job.kind;
    return out;
}

class SocialTest : public ResolverServerTest
{ };

// A Threads post is looked for under more than one host. The three parts cover a page with media,
// a page with nothing but a preview image, and no page at all.
TEST_F(SocialTest, ThreadsTriesCandidatePagesUntilOneHasMedia)
{
    const QString link = u"https://www.threads.net/@example.threads/post/DC3pQ4rS5tU"_s;
    const QString path = u"/@example.threads/post/DC3pQ4rS5tU"_s;
    // This page does answer, but without the marker of a post, so the search must go on to the
    // other host.
    text(u"www.threads.net"_s, path, "<html>login wall</html>");
    page(u"www.threads.com"_s, path, u"threads_post.html"_s);
    const auto jobs = resolve(link, DownloadIntent::post);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(kinds(jobs), QList({MediaKind::image, MediaKind::image}));
    EXPECT_TRUE(jobs[0].fileCandidates.first().contains(u"500000004_a_n.jpg"_s));
    // The link was on the .net domain, but the Referer is the .com root.
    EXPECT_EQ(jobs[0].headers.value(u"Referer"_s), threadsRoot);
    EXPECT_EQ(jobs[0].site, Site::threads);
    // One hit for each host: the first page is not fetched again after the second has delivered.
    EXPECT_EQ(hits(u"www.threads.net"_s), 1);
    EXPECT_EQ(hits(u"www.threads.com"_s), 1);

    // No page with a marker: the last page that answered is parsed (its og:image here).
    server->reset();
    text(u"www.threads.net"_s, path, "<meta property=\"og:image\" content=\"https://cdn.example.com/og/only.jpg\">");
    // A 404 does not count as an answer, so the .net page before it is the one that gets parsed,
    // although it was not the last one tried.
    text(u"www.threads.com"_s, path, "gone", 404);
    const auto ogJobs = resolve(link, DownloadIntent::post);
    ASSERT_EQ(ogJobs.size(), 1);
    EXPECT_EQ(ogJobs[0].kind, MediaKind::image);
    // Checked from the end of the list, because upgraded forms of the address may stand before the
    // original.
    EXPECT_EQ(ogJobs[0].fileCandidates.last(), u"https://cdn.example.com/og/only.jpg"_s);

    // Nothing answered: the fallback job, here a video job for yt-dlp.
    server->reset();
    // The job keeps the link as the user gave it, on the .net host, and adds the Referer of the
    // main site.
    EXPECT_EQ(resolve(link, DownloadIntent::post),
              QList{Resolver::video(link, Site::threads, std::nullopt, Resolver::refererHeaders(threadsRoot))});
    // With an image intent and a hint, the hint is a better fallback than the post, so an image
    // job comes out of the same failure.
    EXPECT_EQ(resolve(link, DownloadIntent::image, hint),
              QList{Resolver::imageJob(hint, Site::threads, threadsRoot, {}, link)});
}

// A mixed post becomes one job for each item, in the order of the post, and all of them share the
// site's Referer.
TEST_F(SocialTest, InstagramPostPage)
{
    const QString link = u"https://www.instagram.com/p/DB7hJ8kL9mN/"_s;
    page(u"www.instagram.com"_s, u"/p/DB7hJ8kL9mN/"_s, u"instagram_carousel.html"_s);
    const auto jobs = resolve(link, DownloadIntent::post);
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(kinds(jobs), QList({MediaKind::video, MediaKind::image, MediaKind::image}));
    EXPECT_EQ(jobs[0].title, u"三張照片與一段影片"_s);
    // The files read from the page come with the post link as the yt-dlp address; preferYtDlp
    // stays false because there are two files.
    EXPECT_EQ(jobs[0].ytDlpURL, link);
    EXPECT_FALSE(jobs[0].preferYtDlp);
    EXPECT_EQ(jobs[0].fileCandidates.size(), 2);
    for (const auto &job : jobs)
        EXPECT_EQ(job.headers, Resolver::refererHeaders(igRoot));

    const auto seen = server->requestsTo(u"www.instagram.com"_s);
    ASSERT_EQ(seen.size(), 1);
    // No cookie hook was passed, and the page had what was needed, so the post is read in one
    // request without cookies.
    EXPECT_EQ(seen[0].header(u"Cookie"_s), std::nullopt);
    // The page is requested the way a browser opens a document, not as a script's background
    // request.
    EXPECT_EQ(seen[0].header(u"Sec-Fetch-Mode"_s), u"navigate"_s);

    // A video intent never fetches the post.
    server->clearRequests();
    // This job is made without the Referer headers, unlike the fallback video jobs elsewhere in
    // these tests.
    EXPECT_EQ(resolve(link, DownloadIntent::video), QList{Resolver::video(link, Site::instagram)});
    EXPECT_TRUE(server->requests().isEmpty());
}

// A page that loads but holds no post gives a job, not an error: the post link for yt-dlp, or the
// hint if an image was wanted. No hook is passed, so no repeat with cookies takes place.
TEST_F(SocialTest, InstagramWithoutItemsFallsBack)
{
    const QString link = u"https://www.instagram.com/p/C9xQ2mVrT4k/"_s;
    text(u"www.instagram.com"_s, u"/p/C9xQ2mVrT4k/"_s, "<html>nothing here</html>");
    EXPECT_EQ(resolve(link, DownloadIntent::post),
              QList{Resolver::video(link, Site::instagram, std::nullopt, Resolver::refererHeaders(igRoot))});
    EXPECT_EQ(resolve(link, DownloadIntent::image, hint),
              QList{Resolver::imageJob(hint, Site::instagram, igRoot, {}, link)});
}

// A first fetch without the marker asks the hook once. A second fetch follows if the hook returns
// a cookie that is not empty, and its result counts if it succeeds.
TEST_F(SocialTest, PageFetchRetriesOnceWithTheCookieHook)
{
    const QString link = u"https://www.instagram.com/p/DA1bC2dE3fG/"_s;
    const QString path = u"/p/DA1bC2dE3fG/"_s;
    // Expected in each row where the post could not be read, whether the hook gave nothing or the
    // repeat failed.
    const auto fallback = QList{Resolver::video(link, Site::instagram, std::nullopt, Resolver::refererHeaders(igRoot))};
    // The last column counts fetches of the page: 2 when there was a cookie to try, 1 when the
    // hook returned nothing or an empty text. The status matters just for the rows that get as far
    // as the repeat.
    const struct
    {
        const char *name;
        std::optional<QString> cookie;
        int retryStatus;
        bool parsed;
        int requests;
    } cases[] = {
        {"answers", u"sessionid=abc"_s, 200, true, 2},
        {"answers nothing", std::nullopt, 200, false, 1},
        {"answers empty", u""_s, 200, false, 1},
        {"retry fails", u"sessionid=abc"_s, 500, false, 2},
    };
    for (const auto &c : cases) {
        // Clears both routes and recorded requests. Without it the hits of earlier rows would add
        // to the count checked below.
        server->reset();
        text(u"www.instagram.com"_s, path, "<html>log in to see this post</html>");
        FixtureServer::Response withCookie;
        withCookie.status = c.retryStatus;
        withCookie.file = FixtureServer::fixturePath(u"parsers/instagram_video.html"_s);
        // This route answers for the same path if the request carries exactly this cookie; other
        // requests still get the login page. The post can therefore be parsed only when the cookie
        // really was sent.
        server->route(u"www.instagram.com"_s, path, withCookie, {{u"Cookie"_s, u"sessionid=abc"_s}});
        QStringList asked;
        // Records the domain on each call, so the list shows both how often the hook ran and what
        // it was asked for.
        const CookieHeaderProvider hook = [&](const QString &domain) {
            asked << domain;
            return c.cookie;
        };
        const auto jobs = resolve(link, DownloadIntent::post, std::nullopt, hook);
        // Exactly one question in every row, for the bare domain, even when the answer was nothing
        // or the repeat failed.
        EXPECT_EQ(asked, QStringList{u"instagram.com"_s}) << c.name;
        EXPECT_EQ(hits(u"www.instagram.com"_s), c.requests) << c.name;
        if (c.parsed) {
            ASSERT_EQ(jobs.size(), 1) << c.name;
            EXPECT_EQ(jobs[0].title, u"Clip on Instagram"_s);
            EXPECT_EQ(jobs[0].fileCandidates.size(), 3);
        } else {
            // A failed repeat must not surface as an error; it ends in the same job as having no
            // cookie.
            EXPECT_EQ(jobs, fallback) << c.name;
        }
    }

    // A page that already has its marker asks no cookie.
    server->reset();
    page(u"www.instagram.com"_s, path, u"instagram_video.html"_s);
    bool asked = false;
    // The jobs are ignored here; what counts is whether the hook was called at all.
    resolve(link, DownloadIntent::post, std::nullopt, [&](const QString &) {
        asked = true;
        return std::optional(u"sessionid=abc"_s);
    });
    EXPECT_FALSE(asked);
}

TEST_F(SocialTest, BrowserCookiesTravelOnlyOverHttpsToTheirOwnDomain)
{
    // A plain-http page is read in clear without cookies; the cookie retry goes to its https form.
    const QString path = u"/example/posts/pfbid0abc"_s;
    // The route is bound to host and path and not to the scheme, so it answers the http and the
    // https request alike. The scheme is read from the recorded requests instead.
    text(u"www.facebook.com"_s, path, "<html>log in</html>");
    int asked = 0;
    const CookieHeaderProvider hook = [&](const QString &) {
        ++asked;
        return std::optional(u"c_user=1; xs=secret"_s);
    };
    resolve(u"http://www.facebook.com/example/posts/pfbid0abc"_s, DownloadIntent::post, std::nullopt, hook);
    EXPECT_EQ(asked, 1);
    const auto seen = server->requestsTo(u"www.facebook.com"_s, path);
    // The order tells the story: first http without a cookie, then https with the cookie.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].scheme, u"http"_s);
    EXPECT_EQ(seen[0].header(u"Cookie"_s), std::nullopt);
    EXPECT_EQ(seen[1].scheme, u"https"_s);
    EXPECT_EQ(seen[1].header(u"Cookie"_s), u"c_user=1; xs=secret"_s);

    // A Threads page on the alternate domain never gets the main domain's cookies.
    server->reset();
    text(u"www.threads.net"_s, u"/@someone/post/C1a2B3c4D5e"_s, "<html>log in</html>");
    // Neither host shows a marker, so the search covers both domains and the hook has a reason to
    // be asked.
    text(u"www.threads.com"_s, u"/@someone/post/C1a2B3c4D5e"_s, "<html>log in</html>");
    resolve(u"https://www.threads.net/@someone/post/C1a2B3c4D5e"_s, DownloadIntent::post, std::nullopt, hook);
    for (const auto &request : server->requestsTo(u"www.threads.net"_s))
        EXPECT_EQ(request.header(u"Cookie"_s), std::nullopt);
    // Looks at every recorded request and not just those to the .net host: if one carries a
    // cookie, it must have gone to the main domain's host.
    for (const auto &request : server->requests()) {
        if (request.header(u"Cookie"_s)) {
            EXPECT_EQ(request.host, u"www.threads.com"_s);
        }
    }
}

// A post is read through the embed service and not from its own page. The post id is taken from
// the link and put into the query.
TEST_F(SocialTest, XPostEmbed)
{
    const QString link = u"https://x.com/example/status/1869876543210987654"_s;
    // Registered by path alone; the query with the id and the token does not affect the match.
    page(u"cdn.syndication.twimg.com"_s, u"/tweet-result"_s, u"x_photos.json"_s);
    const auto jobs = resolve(link, DownloadIntent::post);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(kinds(jobs), QList({MediaKind::image, MediaKind::image}));
    EXPECT_EQ(jobs[0].headers, Resolver::refererHeaders(xRoot));
    EXPECT_TRUE(jobs[0].fileCandidates.first().startsWith(u"https://pbs.twimg.com/media/GfA1bC2dE3fG4hI"_s));
    const auto seen = server->requestsTo(u"cdn.syndication.twimg.com"_s);
    ASSERT_EQ(seen.size(), 1);
    // Checks the id and that some token parameter follows it, without fixing the token's value.
    EXPECT_TRUE(seen[0].target.startsWith(u"/tweet-result?id=1869876543210987654&token="_s));
    EXPECT_EQ(seen[0].header(u"Accept"_s), u"application/json"_s);
    // The request for the post names the embed platform as Referer, while the resulting jobs carry
    // the x.com root.
    EXPECT_EQ(seen[0].header(u"Referer"_s), u"https://platform.twitter.com/"_s);

    // An answer that is not JSON: a video job for the post, also for an image intent without a hint.
    text(u"cdn.syndication.twimg.com"_s, u"/tweet-result"_s, "<html>rate limited</html>");
    // Replacing the answer on the same route is enough; the link and the request stay the same for
    // the three calls that follow.
    const auto videoJob = QList{Resolver::video(link, Site::x, std::nullopt, Resolver::refererHeaders(xRoot))};
    EXPECT_EQ(resolve(link, DownloadIntent::post), videoJob);
    EXPECT_EQ(resolve(link, DownloadIntent::image), videoJob);
    EXPECT_EQ(resolve(link, DownloadIntent::image, hint), QList{Resolver::imageJob(hint, Site::x, xRoot, {}, link)});

    // No status id: the hint's image job, without any request.
    server->reset();
    const QString profile = u"https://x.com/example"_s;
    EXPECT_EQ(resolve(profile, DownloadIntent::image, hint),
              QList{Resolver::imageJob(hint, Site::x, xRoot, {}, profile)});
    // The address itself looks like a picture, so without a hint it takes the hint's place in the
    // job.
    const QString picture = u"https://x.com/example/media/pic.jpg"_s;
    EXPECT_EQ(resolve(picture, DownloadIntent::image), QList{Resolver::imageJob(picture, Site::x, xRoot, {}, picture)});
    EXPECT_TRUE(server->requests().isEmpty());
}

// The short link is expanded first, the pin id is read from the expanded address, and the pin is
// then requested from the site's resource address.
TEST_F(SocialTest, PinterestShortLinkAndPinAnswer)
{
    // The target has an extra path segment and a query, and neither may end up in the pin id.
    server->redirect(u"pin.it"_s, u"/AbCdEf"_s,
                     u"https://www.pinterest.com/pin/987654321098765432/sent/?utm_source=x"_s);
    text(u"www.pinterest.com"_s, u"/pin/987654321098765432/sent/"_s, "<html>pin</html>");
    page(u"www.pinterest.com"_s, u"/resource/PinResource/get/"_s, u"pinterest_images.json"_s);
    const auto jobs = resolve(u"https://pin.it/AbCdEf"_s, DownloadIntent::post);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].kind, MediaKind::image);
    EXPECT_EQ(jobs[0].fileCandidates.first(),
              u"https://i.pinimg.com/originals/3f/8a/12/3f8a12b4c5d6e7f8091a2b3c4d5e6f70.jpg"_s);
    EXPECT_EQ(jobs[0].headers, Resolver::refererHeaders(pinRoot));
    // Filtered by path, because the expanded pin page is on the same host and its requests would
    // otherwise be counted too.
    const auto seen = server->requestsTo(u"www.pinterest.com"_s, u"/resource/PinResource/get/"_s);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].target.contains(u"987654321098765432"_s));
    // The brackets are meant literally: the header names the kind of page, and the pin's own id is
    // not filled in.
    EXPECT_EQ(seen[0].header(u"X-Pinterest-PWS-Handler"_s), u"www/pin/[id].js"_s);
    EXPECT_EQ(seen[0].header(u"X-Requested-With"_s), u"XMLHttpRequest"_s);
    EXPECT_EQ(seen[0].header(u"Referer"_s), pinRoot);

    // A video pin prefers yt-dlp even when it carries MP4 files.
    page(u"www.pinterest.com"_s, u"/resource/PinResource/get/"_s, u"pinterest_video.json"_s);
    const auto video = resolve(u"https://www.pinterest.com/pin/876543210987654321/"_s, DownloadIntent::post);
    ASSERT_EQ(video.size(), 1);
    EXPECT_EQ(video[0].kind, MediaKind::video);
    EXPECT_FALSE(video[0].fileCandidates.isEmpty());
    EXPECT_TRUE(video[0].preferYtDlp);
    // For this pin the yt-dlp address is the playlist from the answer, not the pin's link.
    EXPECT_EQ(video[0].ytDlpURL, u"https://v1.pinimg.com/videos/mc/hls/a1/b2/c3/a1b2c3d4_mobile.m3u8"_s);

    // A failed expansion leaves the short link, which has no pin id: its page, then the video job.
    server->reset();
    const QString shortLink = u"https://pin.it/Broken"_s;
    EXPECT_EQ(resolve(shortLink, DownloadIntent::post),
              QList{Resolver::video(shortLink, Site::pinterest, std::nullopt, Resolver::refererHeaders(pinRoot))});
    // One hit for the attempt to expand the link and one for reading it as a page; both fail, as
    // no route is left after the reset.
    EXPECT_EQ(hits(u"pin.it"_s), 2);
}

// With the resource address refusing throughout, the result depends on the pin's page, which is
// replaced step by step.
TEST_F(SocialTest, PinterestPageFallback)
{
    const QString link = u"https://www.pinterest.com/pin/123456789/"_s;
    const QString path = u"/pin/123456789/"_s;
    text(u"www.pinterest.com"_s, u"/resource/PinResource/get/"_s, "{}", 403);

    // A page that shows a playlist marks the pin as a video. The job then carries the pin's link,
    // not the playlist address found in the page.
    text(u"www.pinterest.com"_s, path, R"(<script>{"V_HLSV4":{"url":"https://v1.pinimg.com/x.m3u8"}}</script>)");
    const auto videoJob = QList{
        Resolver::video(link, Site::pinterest, std::nullopt, Resolver::refererHeaders(pinRoot))};
    EXPECT_EQ(resolve(link, DownloadIntent::post), videoJob);

    QStringList origs;
    // Four addresses, one more than the resolver keeps, so the limit of three shows in the result.
    for (const char *name : {"1111", "2222", "3333", "4444"})
        origs << u"https://i.pinimg.com/originals/aa/bb/cc/"_s + QLatin1String(name) + u".jpg"_s;
    QString body = u"<meta property=\"og:title\" content=\"Red &amp; Fox\"><meta property=\"og:image\" "
                   "content=\"https://i.pinimg.com/736x/dd/ee/ff/og.jpg\"><script>"_s;
    for (const QString &o : origs)
        body += u"\"orig\": {\"width\": 10, \"url\": \""_s + QString(o).replace(u"/"_s, u"\\/"_s) + u"\"},"_s;
    body += u"</script>"_s;
    text(u"www.pinterest.com"_s, path, body.toUtf8());
    QStringList expected;
    // The first three in page order are kept, each in its upgraded form. The og:image is not among
    // them, since the originals take its place.
    for (const QString &o : origs.mid(0, 3))
        expected << SiteLogic::upgradeImageURL(o);
    const auto jobs = resolve(link, DownloadIntent::post);
    ASSERT_EQ(jobs.size(), 1);
    // The entity in the title is decoded, so &amp; becomes &, and the decoded title also serves as
    // the name for the file.
    EXPECT_EQ(jobs[0],
              (ResolvedDownload{.title = u"Red & Fox"_s,
                                .site = Site::pinterest,
                                .kind = MediaKind::image,
                                .fileCandidates = SiteLogic::unique(expected),
                                .headers = Resolver::refererHeaders(pinRoot),
                                .filenameHint = u"Red & Fox"_s}));

    // Only a non-public og:image: nothing collected, the video job.
    text(u"www.pinterest.com"_s, path, "<meta property=\"og:image\" content=\"https://10.0.0.5/a.jpg\">");
    EXPECT_EQ(resolve(link, DownloadIntent::post), videoJob);

    // An image intent with a hint needs no page.
    server->clearRequests();
    EXPECT_EQ(resolve(link, DownloadIntent::image, hint),
              QList{Resolver::imageJob(hint, Site::pinterest, pinRoot, {}, link)});
    // The count is limited to the path of the pin's page, which is the fetch that the hint makes
    // needless.
    EXPECT_EQ(hits(u"www.pinterest.com"_s, path), 0);
}

// A preview image is used if it is a real picture; the site's own placeholder graphics do not
// count.
TEST_F(SocialTest, FacebookPreviewImage)
{
    const QString link = u"https://www.facebook.com/example/posts/pfbid0abc"_s;
    const QString path = u"/example/posts/pfbid0abc"_s;
    text(u"www.facebook.com"_s, path,
         "<meta property=\"og:image\" content=\"https://static.xx.fbcdn.net/rsrc.php/v3/placeholder.png\">");
    const auto videoJob = QList{Resolver::video(link, Site::facebook, std::nullopt, Resolver::refererHeaders(fbRoot))};
    // The placeholder is thrown away, which leaves nothing to show, so the post goes to yt-dlp as
    // a video job.
    EXPECT_EQ(resolve(link, DownloadIntent::post), videoJob);

    const QString og = u"https://scontent.xx.fbcdn.net/v/t39/12345678_n.jpg"_s;
    text(u"www.facebook.com"_s, path,
         "<meta property=\"og:title\" content=\"A  post\"><meta property=\"og:image\" content=\"" + og.toUtf8()
             + "\">");
    // The title keeps both of its spaces, as the page has it.
    EXPECT_EQ(resolve(link, DownloadIntent::post),
              QList{Resolver::imageJob(og, Site::facebook, fbRoot, u"A  post"_s, link)});
    const auto seen = server->requestsTo(u"www.facebook.com"_s, path);
    ASSERT_FALSE(seen.isEmpty());
    // The page was read for both calls above, so the last request is the one that belongs to the
    // image job.
    EXPECT_EQ(seen.last().header(u"Referer"_s), fbRoot);

    // A video page with a post intent is a video job without a fetch.
    server->clearRequests();
    const QString watch = u"https://www.facebook.com/watch/?v=1234567890"_s;
    const auto jobs = resolve(watch, DownloadIntent::post);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].kind, MediaKind::video);
    // Made directly from the link, this job has no Referer, unlike the video job that follows a
    // page without a usable image.
    EXPECT_TRUE(jobs[0].headers.isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(SocialTest, FacebookPostThatDeclaresAVideoIsTheVideo)
{
    const QString og = u"https://scontent.xx.fbcdn.net/v/t15/preview_n.jpg"_s;
    const QByteArray preview = "<meta property=\"og:image\" content=\"" + og.toUtf8() + "\">";
    const struct
    {
        QString link;
        QString path;
        QByteArray head;
        bool video;
    } cases[] = {
        {u"https://www.facebook.com/example/posts/pfbid02xyz"_s, u"/example/posts/pfbid02xyz"_s,
         "<meta property=\"og:video\" content=\"https://video.xx.fbcdn.net/v/clip.mp4\">", true},
        {u"https://www.facebook.com/permalink.php?story_fbid=77&id=88"_s, u"/permalink.php"_s,
         "<meta property=\"og:video:url\" content=\"https://video.xx.fbcdn.net/v/clip.mp4\">", true},
        {u"https://www.facebook.com/story.php?story_fbid=12&id=34"_s, u"/story.php"_s,
         "<meta property=\"og:video:secure_url\" content=\"https://video.xx.fbcdn.net/v/clip.mp4\">", true},
        {u"https://www.facebook.com/example/posts/pfbid03type"_s, u"/example/posts/pfbid03type"_s,
         "<meta property=\"og:type\" content=\"video.other\">", true},
        // Only a picture, another type or an empty video tag: the picture as before.
        {u"https://www.facebook.com/example/posts/pfbid04pic"_s, u"/example/posts/pfbid04pic"_s, "", false},
        {u"https://www.facebook.com/example/posts/pfbid05art"_s, u"/example/posts/pfbid05art"_s,
         "<meta property=\"og:type\" content=\"article\">", false},
        {u"https://www.facebook.com/example/posts/pfbid06nil"_s, u"/example/posts/pfbid06nil"_s,
         "<meta property=\"og:video\" content=\" \">", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        server->clearRequests();
        text(u"www.facebook.com"_s, c.path, "<html><head>" + c.head + preview + "</head></html>");
        const auto picture = QList{Resolver::imageJob(og, Site::facebook, fbRoot, {}, c.link)};
        EXPECT_EQ(resolve(c.link, DownloadIntent::post),
                  c.video
                      ? QList{Resolver::video(c.link, Site::facebook, std::nullopt, Resolver::refererHeaders(fbRoot))}
                      : picture);
        EXPECT_EQ(hits(u"www.facebook.com"_s, c.path), 1);
        // Asked for the picture, the user gets the picture.
        EXPECT_EQ(resolve(c.link, DownloadIntent::image), picture);
    }
}

TEST_F(SocialTest, InstagramShareLinkIsFollowedToThePostsOwnCode)
{
    const QString post = u"https://www.instagram.com/p/DB7hJ8kL9mN/"_s;
    page(u"www.instagram.com"_s, u"/p/DB7hJ8kL9mN/"_s, u"instagram_carousel.html"_s);
    // The share code itself names another post, which must not be read.
    page(u"www.instagram.com"_s, u"/p/BACiUUUYQV/"_s, u"instagram_carousel.html"_s);
    server->redirect(u"www.instagram.com"_s, u"/share/p/BACiUUUYQV/"_s, post + u"?igsh=MTc4MmM1YmI2Ng=="_s, 301);

    const auto jobs = resolve(u"https://www.instagram.com/share/p/BACiUUUYQV"_s, DownloadIntent::post);
    ASSERT_EQ(jobs.size(), 3);
    EXPECT_EQ(jobs[0].ytDlpURL, post);
    EXPECT_EQ(hits(u"www.instagram.com"_s, u"/share/p/BACiUUUYQV/"_s), 1);
    EXPECT_EQ(hits(u"www.instagram.com"_s, u"/p/DB7hJ8kL9mN/"_s), 1);
    EXPECT_EQ(hits(u"www.instagram.com"_s, u"/p/BACiUUUYQV/"_s), 0);

    // A video intent hands yt-dlp the post, not the share link.
    server->redirect(u"www.instagram.com"_s, u"/share/reel/BAdkb2o5Y/"_s,
                     u"https://www.instagram.com/reel/C1reel99/"_s);
    EXPECT_EQ(resolve(u"https://www.instagram.com/share/reel/BAdkb2o5Y"_s, DownloadIntent::video),
              QList{Resolver::video(u"https://www.instagram.com/reel/C1reel99/"_s, Site::instagram)});

    // A target that is not public, or no redirect at all: the share link goes
    // on without a code, to yt-dlp.
    server->clearRequests();
    server->redirect(u"www.instagram.com"_s, u"/share/p/BBlocked1/"_s, u"http://127.0.0.1/p/DB7hJ8kL9mN/"_s);
    text(u"www.instagram.com"_s, u"/share/p/BPlain22/"_s, "<html>no redirect</html>");
    for (const QString &share :
         {u"https://www.instagram.com/share/p/BBlocked1/"_s, u"https://www.instagram.com/share/p/BPlain22/"_s}) {
        EXPECT_EQ(resolve(share, DownloadIntent::post),
                  QList{Resolver::video(share, Site::instagram, std::nullopt, Resolver::refererHeaders(igRoot))})
            << share.toStdString();
    }
    EXPECT_EQ(hits(u"www.instagram.com"_s, u"/p/DB7hJ8kL9mN/"_s), 0);
}

} // namespace
