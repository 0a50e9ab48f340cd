/*
 * Checks that a shared link is reduced to a stable address for the same page, with tracking items,
 * fragments and extra path parts gone. The first test sends links through cleanMediaURL, which
 * covers the sites and trims the rest; the second calls single site cleaners with input they
 * cannot use.
 */
#include "sites/MediaURLCleaning.h"
#include "support/PrintValues.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(MediaURLCleaning, CleanMediaURL)
{
    // What stays depends on the site. A YouTube watch link keeps just v, but if v is empty the
    // query stays and the fragment alone goes. Facebook keeps its id items in their given order,
    // so story_fbid=7&ref=x&id=9 becomes story_fbid=7&id=9, and moves its subdomains to www, while
    // fb.com and fb.watch keep their host. X and Pinterest links are cut down to the id:
    // statuses/123/photo/1 becomes status/123. Vimeo and unknown pages keep query and fragment,
    // and text that is no link is merely trimmed.
    const std::pair<const char *, const char *> cases[] = {
        // YouTube
        {"  https://www.youtube.com/watch?feature=share&v=dQw4w9WgXcQ&t=42#c \n",
         "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
        {"https://www.youtube.com/watch?v=&list=PL1#x", "https://www.youtube.com/watch?v=&list=PL1"},
        {"https://youtu.be/dQw4w9WgXcQ?si=abc&t=3#x", "https://youtu.be/dQw4w9WgXcQ"},
        {"https://www.youtube.com/shorts/abcdefghijk?feature=share", "https://www.youtube.com/shorts/abcdefghijk"},
        {"https://www.youtube.com/shorts/abcdefghijk/?feature=share", "https://www.youtube.com/shorts/abcdefghijk/"},
        {"https://www.youtube.com/embed/abcdefghijk?start=10", "https://www.youtube.com/embed/abcdefghijk"},
        {"https://www.youtube.com/playlist?list=PL1#top", "https://www.youtube.com/playlist?list=PL1"},
        // X
        {"https://twitter.com/user/statuses/123/photo/1?s=20", "https://twitter.com/user/status/123"},
        {"https://x.com/i/web/status/99/video/1#m", "https://x.com/i/web/status/99"},
        {"https://x.com/status/123?x=1", "https://x.com/status/123"},
        {"https://x.com/user/media?x=1#y", "https://x.com/user/media"},
        // Instagram
        {"https://www.instagram.com/p/C0abc?igsh=xyz#f", "https://www.instagram.com/p/C0abc/"},
        {"https://www.instagram.com/reel/C0abc/?utm_source=ig", "https://www.instagram.com/reel/C0abc/"},
        // Vimeo and other pages stay as they are.
        {"https://vimeo.com/123456789?share=copy#t=1", "https://vimeo.com/123456789?share=copy#t=1"},
        {" https://example.com/page?a=1#b ", "https://example.com/page?a=1#b"},
        // Xinpianchang and TVCF
        {"https://xinpianchang.com/a12345?from=search", "https://www.xinpianchang.com/a12345"},
        {"https://www.xinpianchang.com/u1234", "https://www.xinpianchang.com/u1234"},
        {"https://www.tvcf.co.kr/en/play/AbC_-1?x=1", "https://tvcf.co.kr/play/AbC_-1"},
        {"https://tvcf.co.kr/YCf/V.asp", "https://tvcf.co.kr/YCf/V.asp"},
        // Pinterest
        {"https://nl.pinterest.com/pin/some-slug--1234567/?mt=login", "https://www.pinterest.com/pin/1234567/"},
        {"https://pin.it/AbCd12", "https://pin.it/AbCd12"},
        {"https://www.pinterest.com/someone/board/", "https://www.pinterest.com/someone/board/"},
        // Threads
        {"https://www.threads.net/@some.one/post/C1d-E_f/media?xmt=1#x",
         "https://www.threads.net/@some.one/post/C1d-E_f"},
        {"https://www.threads.com/@someone", "https://www.threads.com/@someone"},
        // Facebook
        {"https://m.facebook.com/watch/?v=123&ref=share#x", "https://www.facebook.com/watch/?v=123"},
        {"https://www.facebook.com/groups/1/posts/2/?comment_id=3", "https://www.facebook.com/groups/1/posts/2/"},
        {"https://facebook.com/permalink.php?story_fbid=7&ref=x&id=9",
         "https://www.facebook.com/permalink.php?story_fbid=7&id=9"},
        {"https://web.facebook.com/photo/?fbid=5&set=a.1", "https://www.facebook.com/photo/?fbid=5"},
        {"https://www.facebook.com/watch?ref=x", "https://www.facebook.com/watch"},
        {"https://fb.watch/abc/?mibextid=1", "https://fb.watch/abc/"},
        {"https://fb.com/story.php?id=1&x=2", "https://fb.com/story.php?id=1"},
        // Not a link.
        {"  not a link  ", "not a link"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SiteLogic::cleanMediaURL(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// The site cleaners report failure in two ways: those for YouTube, X and Facebook return the text
// unchanged, those for Threads and Pinterest return no value. A caller has to handle both.
TEST(MediaURLCleaning, SiteCleanersOnOddInput)
{
    // The site cleaners give back what they cannot parse.
    EXPECT_EQ(SiteLogic::cleanYouTube(u""_s), u""_s);
    EXPECT_EQ(SiteLogic::cleanX(u""_s), u""_s);
    EXPECT_EQ(SiteLogic::cleanFacebook(u""_s), u""_s);
    // The user segment lacks its "@", so this is not taken as a post.
    EXPECT_EQ(SiteLogic::cleanThreads(u"https://www.threads.net/someone/post/x"_s), std::nullopt);
    // The path would fit, but without a host it is refused.
    EXPECT_EQ(SiteLogic::cleanThreads(u"/@a/post/b"_s), std::nullopt);
    // Five digits are one too few for a pin, the same bound as when the id is extracted.
    EXPECT_EQ(SiteLogic::cleanPinterest(u"https://www.pinterest.com/pin/12345/"_s), std::nullopt);
    EXPECT_EQ(SiteLogic::cleanPinterest(u"not a link"_s), std::nullopt);
}
