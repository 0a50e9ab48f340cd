/*
 * Checks how parsePinterest turns an API answer into ordered media items and an optional title.
 * Two fixtures fix complete URL lists for an image pin and a video pin, and a table of small
 * answers covers the places where the pin may sit and the forms it may take. The last tests
 * separate two kinds of bad input: readable JSON of the wrong shape gives an empty post, while
 * text that is not JSON throws ExtractFailure.
 */
#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"

#include "parser_testing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using SiteParsers::parsePinterest;

namespace {

// Prefix of the expected picture URLs; video URLs come from another host and are written out in
// full.
const QString pin = u"https://i.pinimg.com/"_s;

// One item is one picture, and its URLs are alternatives for it with the best first.
MediaItem images(QStringList urls) { return {MediaKind::image, std::move(urls), {}, {}}; }

MediaItem videos(QStringList urls) { return {MediaKind::video, std::move(urls), {}, {}}; }

} // namespace

TEST(Pinterest, ImagePinBestSizesFirstAtMostSix)
{
    // The path is the same in each size folder, which is what makes guessing possible: 736x/ plus
    // this path and .jpg leads to originals/ with .png, .gif and .webp. One "orig" URL, three
    // guesses, 736x and 474x make six.
    const QString h = u"3f/8a/12/3f8a12b4c5d6e7f8091a2b3c4d5e6f70"_s;
    const auto post = parsePinterest(parserFixture("pinterest_images.json"));
    // "orig" first, then 736x with its original-format guesses, then 474x; 236x and 170x fall past six.
    EXPECT_EQ(post.items,
              QList<MediaItem>{images({pin + u"originals/"_s + h + u".jpg"_s, pin + u"originals/"_s + h + u".png"_s,
                                       pin + u"originals/"_s + h + u".gif"_s, pin + u"originals/"_s + h + u".webp"_s,
                                       pin + u"736x/"_s + h + u".jpg"_s, pin + u"474x/"_s + h + u".jpg"_s})});
    // The empty "title" is present, so grid_title and description are not used.
    EXPECT_EQ(post.title, std::nullopt);
}

// The pin must give a single video item and no image item beside it. Both MP4 files come ahead of
// both HLS playlists.
TEST(Pinterest, VideoPinMP4BeforeHLSAndAlone)
{
    const auto post = parsePinterest(parserFixture("pinterest_video.json"));
    EXPECT_EQ(post.title, u"Latte art in 15 seconds"_s);
    EXPECT_EQ(post.items,
              QList<MediaItem>{videos({u"https://v1.pinimg.com/videos/mc/720p/a1/b2/c3/a1b2c3d4.mp4?x-amz=1"_s,
                                       u"https://v1.pinimg.com/videos/mc/expMp4/a1/b2/c3/a1b2c3d4_t4.mp4"_s,
                                       u"https://v1.pinimg.com/videos/mc/hls/a1/b2/c3/a1b2c3d4_mobile.m3u8"_s,
                                       u"https://v1.pinimg.com/videos/mc/hls/a1/b2/c3/a1b2c3d4.m3u8"_s})});
}

TEST(Pinterest, PinShapes)
{
    struct Case
    {
        const char *what;
        const char *json;
        QList<MediaItem> items;
        // Empty braces in a row mean that no title is expected.
        std::optional<QString> title;
    };
    // Must equal the URL written in the row whose top-level data is not the pin.
    const QString o = pin + u"originals/aa/x.jpg"_s;
    // In the carousel row, the 7 and the slot with empty images give nothing, so two of four slots
    // remain and the cover is not used. In the HLS row the .webm file is neither MP4 nor HLS and
    // is left out. In the size row "736x" has a URL under originals/ and brings no guesses with
    // it.
    const Case cases[] = {
        {"carousel slots in order, a slot without images skipped",
         R"({"resource_response":{"data":{"carousel_data":{"carousel_slots":[
            {"images":{"orig":{"url":"https://i.pinimg.com/originals/aa/1.jpg"}}}, 7, {"images":{}},
            {"images":{"orig":{"url":"https://i.pinimg.com/originals/aa/2.jpg"}}}]},
            "images":{"orig":{"url":"https://i.pinimg.com/originals/aa/cover.jpg"}}, "grid_title":"Carousel"}}})",
         {images({pin + u"originals/aa/1.jpg"_s}), images({pin + u"originals/aa/2.jpg"_s})},
         u"Carousel"_s},
        {"story pages: a block's video wins over its image",
         R"({"data":{"images":{},"story_pin_data":{"pages":[{"blocks":[
            {"video":{"video_list":{"V_HLSV3":{"url":"https://v1.pinimg.com/v/1.m3u8"}}},
             "image":{"images":{"orig":{"url":"https://i.pinimg.com/originals/aa/skip.jpg"}}}},
            {"image":{"images":{"orig":{"url":"https://i.pinimg.com/originals/aa/p.jpg"}}}}]}]},"description":" d "}})",
         {videos({u"https://v1.pinimg.com/v/1.m3u8"_s}), images({pin + u"originals/aa/p.jpg"_s})},
         u"d"_s},
        {"top-level data without images or carousel is not the pin",
         R"({"data":{"title":"inner"},"title":"outer","images":{"orig":{"url":"https://i.pinimg.com/originals/aa/x.jpg"}}})",
         {images({o})},
         u"outer"_s},
        {"HLS sorting first still comes after MP4; a query after .mp4 counts",
         R"({"videos":{"video_list":{"A_HLS":{"url":"https://v1.pinimg.com/a.m3u8"},"B_MP4":{"url":"https://v1.pinimg.com/b.mp4?x=1"},
            "C":{"url":"https://v1.pinimg.com/c.webm"}}}})",
         {videos({u"https://v1.pinimg.com/b.mp4?x=1"_s, u"https://v1.pinimg.com/a.m3u8"_s})},
         {}},
        {"other size names follow the preferred ones, sorted",
         R"({"images":{"zz":{"url":"https://i.pinimg.com/originals/aa/z.jpg"},"736x":{"url":"https://i.pinimg.com/originals/aa/736.jpg"},
            "abc":{"url":"https://i.pinimg.com/originals/aa/abc.jpg"},"orig":{"url":"https://i.pinimg.com/originals/aa/o.jpg"}}})",
         {images({pin + u"originals/aa/o.jpg"_s, pin + u"originals/aa/736.jpg"_s, pin + u"originals/aa/abc.jpg"_s,
                  pin + u"originals/aa/z.jpg"_s})},
         {}},
        {"a top level array is an empty pin",
         R"([{"images":{"orig":{"url":"https://i.pinimg.com/originals/aa/x.jpg"}}}])",
         {},
         {}},
    };
    for (const auto &c : cases) {
        const auto post = parsePinterest(c.json);
        EXPECT_EQ(post.items, c.items) << c.what;
        EXPECT_EQ(post.title, c.title) << c.what;
    }
    // This fixture reads as JSON but has the wrong shape, so the call must return an empty post.
    // An exception here would fail the test.
    const auto malformed = parsePinterest(parserFixture("pinterest_malformed.json"));
    EXPECT_EQ(malformed, SiteParsers::ParsedPost{});
}

TEST(Pinterest, FailsOnlyWhenNotJSON)
{
    // An HTML page, an empty answer and a cut answer must all end in the same failure.
    for (const QByteArray &answer : {QByteArray("<html>"), QByteArray(""), parserFixture("pinterest_truncated.json")}) {
        try {
            parsePinterest(answer);
            // Reached only when nothing was thrown. The answer is cut to 40 bytes to keep the
            // message short.
            ADD_FAILURE() << "no failure for " << answer.left(40).toStdString();
        } catch (const ExtractFailure &failure) {
            // The text is compared in full. knownFailures in the robustness test holds the same
            // text, so a change of wording must be made in both places.
            EXPECT_EQ(failure.message(), u"Pinterest API 回傳格式錯誤"_s);
        }
    }
}
