#include "sites/MediaIds.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

struct IdCase
{
    // A label for the failure message, since the function itself cannot be printed.
    const char *name;
    // Holds one of the extractors; vimeoPlayerURL fits as well, although it returns a whole player
    // address instead of a bare id.
    std::function<std::optional<QString>(const QString &)> fn;
    const char *link;
    const char *id; // nullptr: none
};

} // namespace

TEST(MediaIds, Table)
{
    using namespace SiteLogic;
    const IdCase cases[] = {
        {"x", xStatusID, "https://x.com/user/status/1234567890123456789?s=20", "1234567890123456789"},
        {"x", xStatusID, "https://twitter.com/i/web/statuses/42/photo/1", "42"},
        {"x", xStatusID, "https://x.com/user", nullptr},
        {"x", xStatusID, "", nullptr},

        {"ig", igCode, "https://www.instagram.com/p/C0ab_-9/?img_index=1", "C0ab_-9"},
        {"ig", igCode, "https://www.instagram.com/reels/Xy12/", "Xy12"},
        {"ig", igCode, "https://www.instagram.com/tv/Tv1", "Tv1"},
        {"ig", igCode, "https://www.instagram.com/stories/someone/", nullptr},

        {"pin", pinterestPinID, "https://www.pinterest.com/pin/123456/", "123456"},
        {"pin", pinterestPinID, "https://www.pinterest.com/pin/red-fox.art_%E7%8B%90--987654321/", "987654321"},
        {"pin", pinterestPinID, "https://www.pinterest.com/pin/12345/", nullptr},

        {"xpc", xpcVideoID, "https://www.xinpianchang.com/a12345678?from=x", "a12345678"},
        {"xpc", xpcVideoID, "https://www.xinpianchang.com/u123", nullptr},

        {"tvcf", tvcfPlayID, "https://tvcf.co.kr/play/A0b_-1", "A0b_-1"},
        {"tvcf", tvcfPlayID, "https://www.tvcf.co.kr/en/play/XYZ9?x=1", "XYZ9"},
        {"tvcf", tvcfPlayID, "https://tvcf.co.kr/YCf/V.asp", nullptr},

        // The first id-like query item with a clean value wins, in address order.
        {"fb", fbPostID, "https://www.facebook.com/watch/?v=1234567", "1234567"},
        {"fb", fbPostID, "https://www.facebook.com/permalink.php?id=99&story_fbid=77", "99"},
        {"fb", fbPostID, "https://www.facebook.com/photo.php?fbid=a.b&id=555", "555"},
        {"fb", fbPostID, "https://www.facebook.com/story.php?story_fbid=&v=abc", "abc"},
        {"fb", fbPostID, "https://www.facebook.com/page/posts/pfbid02abcDEF/", "pfbid02abcDEF"},
        {"fb", fbPostID, "https://www.facebook.com/page/videos/title/123456789", "123456789"},
        {"fb", fbPostID, "https://www.facebook.com/page/posts/1234", nullptr},
        {"fb", fbPostID, "https://www.facebook.com/photo.php?fbid=a%2Fb", nullptr},

        // A short link's own id beats a "v" query item.
        {"yt", youtubeVideoID, "https://youtu.be/dQw4w9WgXcQ?v=AAAAAAAAAAA", "dQw4w9WgXcQ"},
        {"yt", youtubeVideoID, "https://www.youtube.com/shorts/abcdefghijk", "abcdefghijk"},
        {"yt", youtubeVideoID, "https://www.youtube.com/embed/abcdefghij_?start=3", "abcdefghij_"},
        {"yt", youtubeVideoID, "https://www.youtube.com/watch?feature=x&v=-bcdefghijk", "-bcdefghijk"},
        {"yt", youtubeVideoID, "https://www.youtube.com/watch?v=short", nullptr},

        {"vimeo", vimeoPlayerURL, "https://vimeo.com/123456789", "https://player.vimeo.com/video/123456789"},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/123456789/abcdef0123",
         "https://player.vimeo.com/video/123456789?h=abcdef0123"},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/channels/staffpicks/654321",
         "https://player.vimeo.com/video/654321"},
        {"vimeo", vimeoPlayerURL, "https://player.vimeo.com/video/123456789",
         "https://player.vimeo.com/video/123456789"},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/12345", nullptr},
        {"vimeo", vimeoPlayerURL, "https://example.com/vimeo.com/123456789", nullptr},
        // A video inside a collection is the video, never the collection's number.
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/showcase/3253534/video/119195465",
         "https://player.vimeo.com/video/119195465"},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/album/2632481/video/79010983/",
         "https://player.vimeo.com/video/79010983"},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/groups/travelhd/videos/22439234",
         "https://player.vimeo.com/video/22439234"},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/event/4753126/videos/1046153257",
         "https://player.vimeo.com/video/1046153257"},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/581039021/9603038895",
         "https://player.vimeo.com/video/581039021?h=9603038895"},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/user123/review/581039021/9603038895",
         "https://player.vimeo.com/video/581039021?h=9603038895"},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/showcase/3253534", nullptr},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/album/2632481", nullptr},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/event/4753126", nullptr},
        {"vimeo", vimeoPlayerURL, "https://vimeo.com/showcase/3253534/video/1191a5465", nullptr},

        // Words in an embed path are no ids.
        {"yt", youtubeVideoID, "https://www.youtube.com/embed/videoseries?list=PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG",
         nullptr},
        {"yt", youtubeVideoID, "https://www.youtube.com/embed/live_stream?channel=UC4R8DWoMoI7CAwX8_LjQHig", nullptr},
        {"yt", youtubeVideoID, "https://www.youtube.com/embed/videoseries?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},

        // A share link's code is its own, not the post's.
        {"ig", igCode, "https://www.instagram.com/share/p/BACiUUUYQV", nullptr},
        {"ig", igCode, "https://www.instagram.com/share/reel/BAdkb2o5Y/", nullptr},
        {"ig", igCode, "https://www.instagram.com/p/BACiUUUYQV/", "BACiUUUYQV"},
    };
    for (const auto &c : cases) {
        const auto got = c.fn(QString::fromUtf8(c.link));
        const auto want = c.id ? std::optional(QString::fromUtf8(c.id)) : std::nullopt;
        EXPECT_EQ(got, want) << c.name << ": " << c.link;
    }
}

TEST(MediaIds, ThreadsPost)
{
    using Pair = std::pair<QString, QString>;
    // The alias keeps the comma of the pair's type out of the macro, which would otherwise split
    // its arguments there. The user name keeps its "@".
    EXPECT_EQ(SiteLogic::threadsPost(u"https://www.threads.net/@some.one/post/C1d-E_f?x=1"_s),
              Pair(u"@some.one"_s, u"C1d-E_f"_s));
    // A profile without a post gives no value at all, not a pair with one half empty.
    EXPECT_EQ(SiteLogic::threadsPost(u"https://www.threads.com/@user"_s), std::nullopt);
    EXPECT_EQ(SiteLogic::threadsPost(u""_s), std::nullopt);
}
