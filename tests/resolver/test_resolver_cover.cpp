// Cover pictures for an image intent on a video page, through the real HTTP stack.
#include "resolver_testing.h"

#include "sites/BrowserHeaders.h"
#include "sites/FileNames.h"
#include "sites/ImageUpgrade.h"

using namespace Qt::StringLiterals;

namespace {

const QString UA = QString::fromLatin1(SiteLogic::userAgent);

class CoverTest : public ResolverServerTest
{
protected:
    // Resolves a link that must give exactly one job. The size check does not stop the test, so
    // value(0) is used: it returns a default job for an empty list, where indexing would be
    // invalid.
    static ResolvedDownload cover(const QString &link, const std::optional<QString> &hint = std::nullopt)
    {
        const auto jobs = resolve(link, DownloadIntent::image, hint);
        EXPECT_EQ(jobs.size(), 1);
        return jobs.value(0);
    }
};

TEST_F(CoverTest, YouTubeTitleFromOEmbedSkipsThePage)
{
    const QString watch = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s;
    const QString hint = u"https://img.example.com/thumbs/poster.jpg"_s;
    text(u"www.youtube.com"_s, u"/oembed"_s,
         R"({"title":"Never Gonna","thumbnail_url":"https://x.example.com/t.jpg"})");
    const auto job = cover(watch, hint);
    // The whole job is compared, so fields not named here must hold their defaults; no yt-dlp
    // address is set, for one. The hint's variants come before the standard YouTube covers, and
    // the thumbnail named by oEmbed is not among the candidates.
    EXPECT_EQ(job,
              (ResolvedDownload{.title = u"Never Gonna"_s,
                                .site = Site::youtube,
                                .kind = MediaKind::image,
                                .fileCandidates = SiteLogic::upgradeImageURL(hint)
                                    + SiteLogic::youtubeCoverCandidates(u"dQw4w9WgXcQ"_s),
                                .headers = Resolver::refererHeaders(watch),
                                .filenameHint = u"Never Gonna"_s}));
    const auto seen = server->requestsTo(u"www.youtube.com"_s);
    // A fetch of the watch page would have been a second request to this host.
    ASSERT_EQ(seen.size(), 1);
    // The link is fully percent-encoded, so that its own ?v= cannot be taken for part of the
    // oEmbed query.
    EXPECT_EQ(seen[0].target, u"/oembed?format=json&url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ"_s);
    EXPECT_EQ(seen[0].header(u"User-Agent"_s), UA);
}

TEST_F(CoverTest, YouTubePageWhenOEmbedFails)
{
    const QString watch = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s;
    // The refused oEmbed call is not fatal: title and picture are then read from the page's og:
    // tags, with &amp; decoded in the title.
    text(u"www.youtube.com"_s, u"/oembed"_s, "Unauthorized", 401);
    text(u"www.youtube.com"_s, u"/watch"_s,
         "<meta property=\"og:title\" content=\"Rick &amp; Roll\">"
         "<meta property=\"og:image\" content=\"https://i.ytimg.com/vi/dQw4w9WgXcQ/maxresdefault.jpg\">");
    const QString hint = u"https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg"_s;
    const auto job = cover(watch, hint);
    EXPECT_EQ(job.title, u"Rick & Roll"_s);
    EXPECT_EQ(job.filenameHint, u"Rick & Roll"_s);
    // The hint's largest variant is also the og:image: it appears once, first.
    ASSERT_FALSE(job.fileCandidates.isEmpty());
    EXPECT_EQ(job.fileCandidates.first(), u"https://i.ytimg.com/vi/dQw4w9WgXcQ/maxresdefault.jpg"_s);
    EXPECT_EQ(job.fileCandidates.count(u"https://i.ytimg.com/vi/dQw4w9WgXcQ/maxresdefault.jpg"_s), 1);
    // Removing duplicates changes nothing, so no other candidate is repeated either.
    EXPECT_EQ(SiteLogic::unique(job.fileCandidates), job.fileCandidates);
    const auto pages = server->requestsTo(u"www.youtube.com"_s, u"/watch"_s);
    ASSERT_EQ(pages.size(), 1);
    // The page is asked for with the headers of a browser navigation, and without a Referer.
    EXPECT_EQ(pages[0].header(u"Sec-Fetch-Mode"_s), SiteLogic::navHeaders().value(u"Sec-Fetch-Mode"_s));
    EXPECT_EQ(pages[0].header(u"Referer"_s), std::nullopt);
}

TEST_F(CoverTest, VimeoThumbnailFollowsTheHint)
{
    const QString link = u"https://vimeo.com/123456789"_s;
    const QString hint = u"https://img.example.com/h.jpg"_s;
    const QString thumb = u"https://i.vimeocdn.com/video/4711_640x360.jpg"_s;
    text(u"vimeo.com"_s, u"/api/oembed.json"_s,
         (u"{\"title\":\"Clip\",\"thumbnail_url\":\""_s + thumb + u"\"}"_s).toUtf8());
    const auto job = cover(link, hint);
    // Both addresses are expanded into their variants, and the hint's come first because the order
    // of candidates is kept.
    EXPECT_EQ(job.fileCandidates, SiteLogic::upgradeImageURL(hint) + SiteLogic::upgradeImageURL(thumb));
    EXPECT_EQ(job.title, u"Clip"_s);
    EXPECT_EQ(job.headers, Resolver::refererHeaders(link));
    EXPECT_EQ(hits(u"vimeo.com"_s), 1);
    EXPECT_TRUE(server->requestsTo(u"vimeo.com"_s)[0].target.startsWith(u"/api/oembed.json?width=1920&url="_s));
    // The single oEmbed answer is enough: neither the video page nor the player is fetched.
    EXPECT_TRUE(server->requestsTo(u"player.vimeo.com"_s).isEmpty());
}

TEST_F(CoverTest, InstagramReelCaptionTitle)
{
    const QString reel = u"https://www.instagram.com/reel/DA1bC2dE3fG/"_s;
    // With straight quotes, the caption between them becomes the title and the words before it are
    // dropped. The second row has curly quotes, given as UTF-8 bytes, and there the whole text
    // stays as the title.
    const struct
    {
        const char *ogTitle;
        QString title;
    } cases[] = {
        {"Example on Instagram: &quot;台北的夕陽&quot;", u"台北的夕陽"_s},
        {"Example on Instagram: \xE2\x80\x9C台北\xE2\x80\x9D", u"Example on Instagram: “台北”"_s},
    };
    for (const auto &c : cases) {
        // Each row needs a fresh server, since the route is replaced and the request count below
        // must be 1 per row.
        server->reset();
        text(u"www.instagram.com"_s, u"/reel/DA1bC2dE3fG/"_s,
             QByteArray("<meta property=\"og:title\" content=\"") + c.ogTitle
                 + "\"><meta property=\"og:image\" content=\"https://scontent.cdninstagram.com/v/og_n.jpg\">"
                   "<script>\"image_versions2\"</script>");
        const auto job = cover(reel);
        EXPECT_EQ(job.title, c.title);
        // The Referer is the site's root, not the address of the reel.
        EXPECT_EQ(job.headers, Resolver::refererHeaders(u"https://www.instagram.com/"_s));
        // The picture from the og:image tag is the last resort, behind any other candidate.
        EXPECT_EQ(job.fileCandidates.last(), u"https://scontent.cdninstagram.com/v/og_n.jpg"_s);
        EXPECT_EQ(hits(u"www.instagram.com"_s), 1);
    }
}

TEST_F(CoverTest, TvcfTitleSuffixAndRequestHeaders)
{
    text(u"tvcf.co.kr"_s, u"/play/A000512345"_s,
         "<meta property=\"og:title\" content=\"Film  | TVCF \">"
         "<meta property=\"og:image\" content=\"https://image.tvcf.co.kr/media/cut/A000512345/og.jpg\">"
         "<script>{\"cut\":\"https:\\/\\/image.tvcf.co.kr\\/media\\/cut\\/A000512345\\/cut1.jpg\"}</script>");
    const auto job = cover(u"https://tvcf.co.kr/play/A000512345"_s);
    // The suffix after the bar goes, and so do the two spaces before it: "Film  | TVCF " becomes
    // "Film".
    EXPECT_EQ(job.title, u"Film"_s);
    // The script writes this address with \/ for each slash, so it must be unescaped before use.
    // It ranks above the og:image picture.
    EXPECT_EQ(job.fileCandidates.first(), u"https://image.tvcf.co.kr/media/cut/A000512345/cut1.jpg"_s);
    EXPECT_EQ(job.fileCandidates.last(), u"https://image.tvcf.co.kr/media/cut/A000512345/og.jpg"_s);
    EXPECT_EQ(job.headers.value(u"Referer"_s), u"https://tvcf.co.kr/"_s);
    const auto seen = server->requestsTo(u"tvcf.co.kr"_s);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].header(u"Referer"_s), u"https://tvcf.co.kr/"_s);
    // An Origin is scheme and host alone, hence no closing slash, unlike the Referer.
    EXPECT_EQ(seen[0].header(u"Origin"_s), u"https://tvcf.co.kr"_s);
}

TEST_F(CoverTest, NothingFoundGivesAnEmptyJob)
{
    // No route is registered for this page, so nothing can be read from it. The answer is still
    // one image job with site, kind and headers set, and not a failure.
    const QString watch = u"https://www.facebook.com/watch/?v=1234567890"_s;
    const auto job = cover(watch);
    EXPECT_EQ(job,
              (ResolvedDownload{.site = Site::facebook,
                                .kind = MediaKind::image,
                                .headers = Resolver::refererHeaders(u"https://www.facebook.com/"_s)}));
    // No oEmbed for Facebook: the page alone was asked for.
    EXPECT_EQ(server->requests().size(), 1);

    // With an oEmbed title but nothing else, the title names the file.
    text(u"www.youtube.com"_s, u"/oembed"_s, R"({"title":"Only a title"})");
    const auto titled = cover(u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s);
    EXPECT_EQ(titled.filenameHint, u"Only a title"_s);
}

} // namespace
