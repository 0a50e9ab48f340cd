/*
 * Checks how a link is sorted by its text alone into video page, social post, image file or none
 * of these, and which download a pasted link starts. The tables run the same kinds of address
 * through functions that differ in strictness: classifyLink wants a fetchable public address and
 * may answer none, intentForPaste has an answer for each link in its table, and looksLikeImageURL
 * looks at the extension and the format item. Several rows matter because two kinds fit and one
 * has to win.
 */
#include "sites/LinkRules.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Turns the optional kind into text, so that a failure prints words on both sides. The switch has
// no default, which lets a compiler warn when an enumerator is added; the "?" is for a value
// outside the enumeration.
std::string name(std::optional<LinkKind> kind)
{
    if (!kind)
        return "none";
    switch (*kind) {
    case LinkKind::videoPage:
        return "videoPage";
    case LinkKind::socialPost:
        return "socialPost";
    case LinkKind::imageFile:
        return "imageFile";
    }
    return "?";
}

} // namespace

// The order of the kinds shows where two fit: an Instagram reel is a video page, while an X status
// stays a post even with /video/1 behind it. Space around the link is ignored, but a space inside
// makes it no link.
TEST(LinkRules, ClassifyLink)
{
    // Near misses stand beside the hits. A Xinpianchang id of three digits and a Pinterest pin of
    // five are too short, and a channel or profile page is not a video. Streamable counts without
    // www alone. For images, the extension matches in either case and a format item can stand in
    // for it, while a path that is just /jpg has no extension.
    const std::pair<const char *, std::optional<LinkKind>> cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", LinkKind::videoPage},
        {"  https://youtu.be/dQw4w9WgXcQ\n", LinkKind::videoPage},
        {"https://www.youtube.com/shorts/abcdefghijk", LinkKind::videoPage},
        {"https://www.youtube.com/@channel", std::nullopt},
        // A reel is a video page before it is a post.
        {"https://www.instagram.com/reel/C0abc/", LinkKind::videoPage},
        {"https://www.instagram.com/p/C0abc/", LinkKind::socialPost},
        {"https://www.instagram.com/someone/", std::nullopt},
        {"https://vimeo.com/123456789", LinkKind::videoPage},
        {"https://vimeo.com/channels/staffpicks/123456", LinkKind::videoPage},
        {"https://vimeo.com/about", std::nullopt},
        {"https://www.xinpianchang.com/a12345678", LinkKind::videoPage},
        {"https://www.xinpianchang.com/a123", std::nullopt},
        {"https://tvcf.co.kr/en/play/AbC1", LinkKind::videoPage},
        {"https://www.facebook.com/watch/?v=123", LinkKind::videoPage},
        {"https://www.facebook.com/page/videos/123/", LinkKind::videoPage},
        {"https://fb.watch/abcDEF/", LinkKind::videoPage},
        {"https://www.facebook.com/share/v/abc/", LinkKind::videoPage},
        {"https://www.facebook.com/page/posts/pfbid0abc", LinkKind::socialPost},
        {"https://www.facebook.com/photo.php?fbid=1", LinkKind::socialPost},
        {"https://www.facebook.com/page", std::nullopt},
        {"https://x.com/user/status/123/video/1", LinkKind::socialPost},
        {"https://twitter.com/user/statuses/123", LinkKind::socialPost},
        {"https://x.com/user", std::nullopt},
        {"https://www.pinterest.com/pin/some-slug--1234567/", LinkKind::socialPost},
        {"https://pin.it/AbCd12", LinkKind::socialPost},
        {"https://www.pinterest.com/pin/12345/", std::nullopt},
        {"https://www.threads.net/@some.one/post/C1d", LinkKind::socialPost},
        {"https://pbs.twimg.com/media/abc.JPG", LinkKind::imageFile},
        {"https://pbs.twimg.com/media/abc?format=webp&name=large", LinkKind::imageFile},
        {"https://example.com/images/a.jpg?w=10", LinkKind::imageFile},
        {"https://example.com/video.mp4", std::nullopt},
        {"https://example.com/jpg", std::nullopt},
        // Other video sites
        {"https://www.tiktok.com/@some.one/video/7300000000000000000", LinkKind::videoPage},
        {"https://vm.tiktok.com/ZMabc123/", LinkKind::videoPage},
        {"https://www.tiktok.com/t/ZTabc/", LinkKind::videoPage},
        {"https://www.tiktok.com/@some.one", std::nullopt},
        {"https://www.bilibili.com/video/BV1xx411c7mD", LinkKind::videoPage},
        {"https://b23.tv/abc123", LinkKind::videoPage},
        {"https://www.dailymotion.com/video/x8abc", LinkKind::videoPage},
        {"https://dai.ly/x8abc", LinkKind::videoPage},
        {"https://www.twitch.tv/videos/123456", LinkKind::videoPage},
        {"https://clips.twitch.tv/FunnyClip-abc", LinkKind::videoPage},
        {"https://www.twitch.tv/somechannel", std::nullopt},
        {"https://streamable.com/abc12", LinkKind::videoPage},
        {"https://www.streamable.com/abc12", std::nullopt},
        {"https://www.nicovideo.jp/watch/sm123", LinkKind::videoPage},
        // Not fetchable: none, whatever the path looks like.
        {"http://192.168.1.10/watch?v=dQw4w9WgXcQ", std::nullopt},
        {"http://localhost/a.jpg", std::nullopt},
        {"ftp://example.com/a.jpg", std::nullopt},
        {"https://example.com/a b.jpg", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[link, kind] : cases)
        EXPECT_EQ(name(SiteLogic::classifyLink(QString::fromUtf8(link))), name(kind)) << link;
}

// There is no "none" here: a link that fits nothing, such as example.com/article, is treated as a
// video. The reel and the /p/ post split in the same way as in classifyLink.
TEST(LinkRules, IntentForPaste)
{
    const std::pair<const char *, DownloadIntent> cases[] = {
        {"https://x.com/user/status/123", DownloadIntent::post},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", DownloadIntent::video},
        {"https://www.instagram.com/reel/C0abc/", DownloadIntent::video},
        {"https://www.instagram.com/p/C0abc/", DownloadIntent::post},
        {"https://example.com/PHOTO.JPG", DownloadIntent::image},
        {"https://example.com/img?FORMAT=WebP", DownloadIntent::image},
        {"https://example.com/article", DownloadIntent::video},
        // No public-address test here.
        {"http://10.0.0.1/a.png", DownloadIntent::image},
    };
    for (const auto &[link, intent] : cases)
        EXPECT_EQ(SiteLogic::intentForPaste(QString::fromUtf8(link)), intent) << link;
}

TEST(LinkRules, VideoPage)
{
    EXPECT_TRUE(SiteLogic::isVideoPageURL(u"https://m.youtube.com/attribution_link?a=x&v=dQw4w9WgXcQ"_s));
    // The first "=" ends the item name, so this query holds one item, search_query, whose value is
    // "v=dQw4w9WgXcQ". It has no v item, although the text contains v= and an id.
    EXPECT_FALSE(SiteLogic::isVideoPageURL(u"https://www.youtube.com/results?search_query=v=dQw4w9WgXcQ"_s));
    EXPECT_TRUE(SiteLogic::isVideoPageURL(u" https://xinpianchang.com/a12345?x "_s));
    // A post that contains a video is still no video page.
    EXPECT_FALSE(SiteLogic::isVideoPageURL(u"https://x.com/user/status/123/video/1"_s));
    EXPECT_FALSE(SiteLogic::isVideoPageURL(u"https://www.threads.net/@a/post/B"_s));
    EXPECT_FALSE(SiteLogic::isOtherVideoSiteURL(u"not a link"_s));
}

// Either sign is enough: an image extension at the end of the path or a format item naming one, so
// a.Png with format=zip still passes. The scheme and host are needed as well, which rules out
// file: and relative names.
TEST(LinkRules, LooksLikeImageURL)
{
    // Decoding comes after splitting. In form%61t=jpg the name decodes to format and counts, but
    // in format%3Djpg the encoded "=" does not split, so the item has no value. With format=jpg=x
    // the value is "jpg=x", which is no image type, and ";" does not separate items, so "Jpeg;x"
    // fails too. A dot after the extension is tolerated, and %2E in the path is read as a dot.
    const std::pair<const char *, bool> cases[] = {
        {"https://example.com/a.tiff", true},
        {"https://example.com/a.b.HEIC", true},
        {"https://example.com/a.jpg.", true},
        {"https://example.com/a?format=", false},
        {"https://example.com/a?x=1&Format=PNG", true},
        {"file:///home/user/a.jpg", false},
        {"a.jpg", false},
        // Items read as a query reader reads them: the first "=" splits, empty items say nothing.
        {"https://example.com/a?&&format=webp&", true},
        {"https://example.com/a?format=jpg=x", false},
        {"https://example.com/a?format", false},
        {"https://example.com/a?=jpg&format?=png", false},
        {"https://example.com/a?FORMAT=Jpeg;x", false},
        {"https://example.com/a?FORMAT=Jpeg&x", true},
        {"https://example.com/a?x=a.jpg", false},
        {"https://example.com/a.jpg?x=1", true},
        {"https://example.com/.jpg", true},
        {"https://example.com/a..gif", true},
        {"https://example.com/jpg", false},
        {"https://example.com", false},
        {"https://example.com?format=png", true},
        {"https://example.com/a.Png?format=zip", true},
        {"https://example.com/a.jpg.", true},
        {"https://example.com/a%2Ejpg", true},
        {"https://example.com/a?format%3Djpg", false},
        {"https://example.com/a?form%61t=jpg", true},
    };
    for (const auto &[link, image] : cases)
        EXPECT_EQ(SiteLogic::looksLikeImageURL(QString::fromUtf8(link)), image) << link;
}
