// The entry of resolution: cleaning, the public-address test and the table of
// site and intent, watched through the requests the local server sees.
#include "resolver_testing.h"

#include "settings/Copy.h"

using namespace Qt::StringLiterals;

namespace {

class DispatchTest : public ResolverServerTest
{ };

TEST_F(DispatchTest, BlockedLinksMakeNoRequest)
{
    // Points at the running server, so a link wrongly let through would show up among its
    // requests.
    const QString self = u"http://127.0.0.1:"_s + QString::number(server->httpPort()) + u"/watch"_s;
    // The last link is only white space, of which cleaning leaves nothing; it gets the same
    // message as a forbidden address.
    for (const QString &link : {self, u"https://192.168.1.20/a.jpg"_s, u"https://nas.local/video"_s,
                                u"ftp://example.com/a.mp4"_s, u"  \n "_s}) {
        for (DownloadIntent intent : {DownloadIntent::video, DownloadIntent::image, DownloadIntent::post})
            EXPECT_EQ(failure(link, intent), Copy::blockedURL) << link.toStdString();
    }
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(DispatchTest, YouTubeGoesToYtDlp)
{
    const QString watch = u"https://www.youtube.com/watch?v=dQw4w9WgXcQ"_s;
    for (DownloadIntent intent : {DownloadIntent::video, DownloadIntent::post}) {
        // The spaces and the line break around the link must be gone from the job, which is
        // compared with one built from the bare address.
        const auto jobs = resolve(u"  "_s + watch + u"\n"_s, intent);
        EXPECT_EQ(jobs, QList{Resolver::video(watch, Site::youtube)});
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_TRUE(jobs[0].preferYtDlp);
        EXPECT_TRUE(jobs[0].fileCandidates.isEmpty());
    }
    // Handing over to yt-dlp needs no request of our own. This must be checked before the cover
    // part below makes one.
    EXPECT_TRUE(server->requests().isEmpty());

    // An image intent on a video page asks for the cover instead.
    text(u"www.youtube.com"_s, u"/oembed"_s, R"({"title":"T"})");
    const auto cover = resolve(watch, DownloadIntent::image);
    ASSERT_EQ(cover.size(), 1);
    EXPECT_EQ(cover[0].kind, MediaKind::image);
}

TEST_F(DispatchTest, FacebookByPageKindAndIntent)
{
    const QString video = u"https://www.facebook.com/watch/?v=1234567890"_s;
    const QString photo = u"https://www.facebook.com/photo/?fbid=1234567890"_s;
    text(u"www.facebook.com"_s, u"/photo/"_s,
         "<meta property=\"og:image\" content=\"https://scontent.xx.fbcdn.net/v/p_n.jpg\">");
    // The last column tells the branches apart: video jobs are built from the link alone, while
    // both image rows read a page. A photo link with a video intent still becomes a video job.
    const struct
    {
        QString link;
        DownloadIntent intent;
        MediaKind kind;
        int pageRequests;
    } cases[] = {
        {video, DownloadIntent::video, MediaKind::video, 0}, {video, DownloadIntent::post, MediaKind::video, 0},
        {video, DownloadIntent::image, MediaKind::image, 1}, // the cover
        {photo, DownloadIntent::post, MediaKind::image, 1},  // the Facebook rule reads the page
        {photo, DownloadIntent::video, MediaKind::video, 0},
    };
    for (const auto &c : cases) {
        // Drops only the recorded requests; a full reset would also remove the /photo/ route that
        // later rows need.
        server->clearRequests();
        const auto jobs = resolve(c.link, c.intent);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].kind, c.kind) << c.link.toStdString() << " " << rawValue(c.intent).toStdString();
        EXPECT_EQ(server->requests().size(), c.pageRequests) << c.link.toStdString();
    }
}

} // namespace
