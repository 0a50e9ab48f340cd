// Real addresses as people copy them from the sites, through the paste field's
// own path: what the queue item holds (the cleaned address and the intent)
// and the media id the resolver will read from it.
#include "QueueHarness.h"

#include "settings/Copy.h"
#include "sites/LinkRules.h"
#include "sites/MediaIds.h"
#include "sites/SiteLogic.h"

namespace {

using I = DownloadIntent;

// The id the resolver reads from the queued address, by site: YouTube's video
// id, Vimeo's player page, Instagram's post code; none elsewhere.
std::optional<QString> mediaOf(const QString &address)
{
    switch (SiteLogic::detectSite(address)) {
    case Site::youtube:
        return SiteLogic::youtubeVideoID(address);
    case Site::vimeo:
        return SiteLogic::vimeoPlayerURL(address);
    case Site::instagram:
        return SiteLogic::igCode(address);
    default:
        return std::nullopt;
    }
}

struct PasteCase
{
    const char *pasted;
    const char *queued;
    DownloadIntent intent;
    std::optional<QString> media = std::nullopt;
};

class PasteLinksTest : public QueueTest
{
protected:
    void check(const PasteCase &c)
    {
        const QString pasted = QString::fromUtf8(c.pasted);
        ASSERT_TRUE(manager->enqueuePaste(pasted)) << c.pasted;
        const DownloadItem *item = items().first();
        EXPECT_EQ(item->sourceURL(), QString::fromUtf8(c.queued)) << c.pasted;
        EXPECT_EQ(item->intent(), c.intent) << c.pasted;
        EXPECT_EQ(mediaOf(item->sourceURL()), c.media) << c.pasted;
    }
};

TEST_F(PasteLinksTest, FacebookKeepsWhatNamesTheVideoOrPost)
{
    const PasteCase cases[] = {
        {"https://www.facebook.com/video.php?v=637842556329505&fref=nf",
         "https://www.facebook.com/video.php?v=637842556329505", I::video},
        {"https://m.facebook.com/watch/live/?v=1052336498817683&ref=watch_permalink",
         "https://www.facebook.com/watch/live/?v=1052336498817683", I::video},
        {"https://www.facebook.com/plugins/video.php?height=314&href=https%3A%2F%2Fwww.facebook.com%2Fgoogle%2Fvideos%"
         "2F10153231379946729%2F&show_text=0&width=560",
         "https://www.facebook.com/plugins/video.php?href=https%3A%2F%2Fwww.facebook.com%2Fgoogle%2Fvideos%"
         "2F10153231379946729%2F",
         I::video},
        {"https://www.facebook.com/plugins/post.php?href=https%3A%2F%2Fwww.facebook.com%2Fexample%2Fposts%"
         "2Fpfbid02abc&width=500",
         "https://www.facebook.com/plugins/post.php?href=https%3A%2F%2Fwww.facebook.com%2Fexample%2Fposts%2Fpfbid02abc",
         I::video},
        {"https://www.facebook.com/ads/library/?id=901230958115569&ref=ad",
         "https://www.facebook.com/ads/library/?id=901230958115569", I::video},
        // A closing "/" keeps what the path without it keeps.
        {"https://www.facebook.com/photo.php/?fbid=10152310931276729&set=a.101&type=3",
         "https://www.facebook.com/photo.php/?fbid=10152310931276729", I::post},
        {"https://www.facebook.com/story.php/?story_fbid=2345&id=100064&mibextid=abc",
         "https://www.facebook.com/story.php/?story_fbid=2345&id=100064", I::post},
        {"https://www.facebook.com/permalink.php/?story_fbid=77&id=88&__cft__=x",
         "https://www.facebook.com/permalink.php/?story_fbid=77&id=88", I::post},
        // The paths the rules already knew answer as before.
        {"https://www.facebook.com/watch/?v=1234567890&ref=x", "https://www.facebook.com/watch/?v=1234567890",
         I::video},
        {"https://www.facebook.com/photo.php?fbid=10152310931276729&set=a.101",
         "https://www.facebook.com/photo.php?fbid=10152310931276729", I::post},
        {"https://www.facebook.com/groups/123/posts/456/?comment_id=9",
         "https://www.facebook.com/groups/123/posts/456/", I::post},
        {"https://www.facebook.com/video.php/?v=637842556329505&fref=nf",
         "https://www.facebook.com/video.php/?v=637842556329505", I::video},
    };
    for (const PasteCase &c : cases)
        check(c);
}

TEST_F(PasteLinksTest, FacebookWrappersBecomeTheirTarget)
{
    const PasteCase cases[] = {
        {"https://l.facebook.com/l.php?u=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ%26feature%3Dshare&h="
         "AT0abc",
         "https://www.youtube.com/watch?v=dQw4w9WgXcQ", I::video, u"dQw4w9WgXcQ"_s},
        {"https://www.facebook.com/flx/warn/?u=https%3A%2F%2Fvimeo.com%2F76979871&h=AT1", "https://vimeo.com/76979871",
         I::video, u"https://player.vimeo.com/video/76979871"_s},
        {"https://lm.facebook.com/l.php?u=https%3A%2F%2Fwww.instagram.com%2Fp%2FCxYz123%2F%3Figsh%3Dq",
         "https://www.instagram.com/p/CxYz123/", I::post, u"CxYz123"_s},
        // A wrapper inside a wrapper is taken off too.
        {"https://l.facebook.com/l.php?u=https%3A%2F%2Fl.facebook.com%2Fl.php%3Fu%3Dhttps%253A%252F%252Fexample.com%"
         "252Fa.jpg",
         "https://example.com/a.jpg", I::image},
    };
    for (const PasteCase &c : cases)
        check(c);

    // A target that is missing, not http(s) or not public is refused as such a link is.
    const struct
    {
        const char *pasted;
        QString error;
    } refused[] = {
        {"https://l.facebook.com/l.php?h=AT0", Copy::badURL},
        {"https://l.facebook.com/l.php?u=", Copy::badURL},
        {"https://www.facebook.com/flx/warn/?u=javascript%3Aalert(1)", Copy::badURL},
        {"https://l.facebook.com/l.php?u=ftp%3A%2F%2Fexample.com%2Fa", Copy::badURL},
        {"https://l.facebook.com/l.php?u=http%3A%2F%2F127.0.0.1%2Fclip", Copy::blockedURL},
        {"https://l.facebook.com/l.php?u=http%3A%2F%2F192.168.1.20%2Fclip", Copy::blockedURL},
    };
    for (const auto &c : refused) {
        const qsizetype before = items().size();
        EXPECT_FALSE(manager->enqueuePaste(QString::fromUtf8(c.pasted))) << c.pasted;
        EXPECT_EQ(manager->pasteError(), c.error) << c.pasted;
        EXPECT_EQ(items().size(), before) << c.pasted;
    }
}

TEST_F(PasteLinksTest, VimeoVideosInsideCollectionsAndUnlistedHashes)
{
    const PasteCase cases[] = {
        {"https://vimeo.com/showcase/3253534/video/119195465", "https://vimeo.com/showcase/3253534/video/119195465",
         I::video, u"https://player.vimeo.com/video/119195465"_s},
        {"https://vimeo.com/album/2632481/video/79010983", "https://vimeo.com/album/2632481/video/79010983", I::video,
         u"https://player.vimeo.com/video/79010983"_s},
        {"https://vimeo.com/channels/staffpicks/1046153257", "https://vimeo.com/channels/staffpicks/1046153257",
         I::video, u"https://player.vimeo.com/video/1046153257"_s},
        {"https://vimeo.com/groups/travelhd/videos/22439234", "https://vimeo.com/groups/travelhd/videos/22439234",
         I::video, u"https://player.vimeo.com/video/22439234"_s},
        {"https://vimeo.com/event/4753126/videos/1046153257", "https://vimeo.com/event/4753126/videos/1046153257",
         I::video, u"https://player.vimeo.com/video/1046153257"_s},
        {"https://vimeo.com/581039021/9603038895", "https://vimeo.com/581039021/9603038895", I::video,
         u"https://player.vimeo.com/video/581039021?h=9603038895"_s},
        {"https://vimeo.com/581039021/9603038895?share=copy", "https://vimeo.com/581039021/9603038895?share=copy",
         I::video, u"https://player.vimeo.com/video/581039021?h=9603038895"_s},
        {"https://player.vimeo.com/video/581039021?h=9603038895&badge=0",
         "https://player.vimeo.com/video/581039021?h=9603038895&badge=0", I::video,
         u"https://player.vimeo.com/video/581039021?h=9603038895"_s},
        {"https://vimeo.com/76979871", "https://vimeo.com/76979871", I::video,
         u"https://player.vimeo.com/video/76979871"_s},
        // A collection without a video, and an id that is not digits, name none.
        {"https://vimeo.com/showcase/3253534", "https://vimeo.com/showcase/3253534", I::video},
        {"https://vimeo.com/album/2632481", "https://vimeo.com/album/2632481", I::video},
        {"https://vimeo.com/channels/staffpicks", "https://vimeo.com/channels/staffpicks", I::video},
        {"https://vimeo.com/7697987a", "https://vimeo.com/7697987a", I::video},
    };
    for (const PasteCase &c : cases)
        check(c);
}

TEST_F(PasteLinksTest, YouTubeEmbedWordsAreNoVideoIds)
{
    const PasteCase cases[] = {
        {"https://www.youtube.com/embed/videoseries?list=PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG#t=1",
         "https://www.youtube.com/embed/videoseries?list=PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG", I::video},
        {"https://www.youtube.com/embed/live_stream?channel=UC4R8DWoMoI7CAwX8_LjQHig",
         "https://www.youtube.com/embed/live_stream?channel=UC4R8DWoMoI7CAwX8_LjQHig", I::video},
        {"https://www.youtube-nocookie.com/embed/videoseries?list=PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG",
         "https://www.youtube-nocookie.com/embed/videoseries?list=PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG", I::video},
        // An id in the same place still drops the query.
        {"https://www.youtube.com/embed/dQw4w9WgXcQ?start=10", "https://www.youtube.com/embed/dQw4w9WgXcQ", I::video,
         u"dQw4w9WgXcQ"_s},
    };
    for (const PasteCase &c : cases)
        check(c);
}

TEST_F(PasteLinksTest, InstagramShareAndHighlightLinksAndXImageSizes)
{
    const PasteCase cases[] = {
        // A share link's code is not the post's: the resolver follows it first.
        {"https://www.instagram.com/share/p/BACiUUUYQV", "https://www.instagram.com/share/p/BACiUUUYQV/", I::post},
        {"https://www.instagram.com/share/reel/BAdkb2o5Y?igsh=x", "https://www.instagram.com/share/reel/BAdkb2o5Y/",
         I::video},
        {"https://www.instagram.com/p/CxYz123/?igsh=q", "https://www.instagram.com/p/CxYz123/", I::post, u"CxYz123"_s},
        {"https://www.instagram.com/s/aGlnaGxpZ2h0OjE3OTk2NTMxNzE2MDMzNTE0?story_media_id=3065217386238426443_123&igsh="
         "abc",
         "https://www.instagram.com/s/aGlnaGxpZ2h0OjE3OTk2NTMxNzE2MDMzNTE0/"
         "?story_media_id=3065217386238426443_123",
         I::video},
        {"https://pbs.twimg.com/media/EqcpviCVoAAG-QG.jpg:orig", "https://pbs.twimg.com/media/EqcpviCVoAAG-QG.jpg:orig",
         I::image},
        {"https://pbs.twimg.com/media/EqcpviCVoAAG-QG.png:large",
         "https://pbs.twimg.com/media/EqcpviCVoAAG-QG.png:large", I::image},
        {"https://pbs.twimg.com/media/EqcpviCVoAAG-QG.JPG:thumb",
         "https://pbs.twimg.com/media/EqcpviCVoAAG-QG.JPG:thumb", I::image},
        // Only a size after an image extension makes an image.
        {"https://pbs.twimg.com/media/EqcpviCVoAAG-QG.jpg:huge", "https://pbs.twimg.com/media/EqcpviCVoAAG-QG.jpg:huge",
         I::video},
        {"https://example.com/clip.mp4:orig", "https://example.com/clip.mp4:orig", I::video},
    };
    for (const PasteCase &c : cases)
        check(c);
}

} // namespace
