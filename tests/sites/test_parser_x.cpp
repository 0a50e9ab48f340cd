#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"
#include "sites/ImageUpgrade.h"

#include "parser_testing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using SiteParsers::parseXSyndication;

namespace {

MediaItem photo(const QString &address) { return {MediaKind::image, SiteLogic::upgradeImageURL(address), {}, {}}; }

QString failureOf(const QByteArray &answer)
{
    try {
        parseXSyndication(answer);
    } catch (const ExtractFailure &failure) {
        return failure.message();
    }
    return {};
}

const QString videoBase = u"https://video.twimg.com/ext_tw_video/1869876500000000003/pu/vid/avc1/"_s;

} // namespace

TEST(XSyndication, PhotosVideosAndGifs)
{
    const auto photos = parseXSyndication(parserFixture("x_photos.json"));
    EXPECT_EQ(photos.title, u"夕陽兩張"_s);
    ASSERT_EQ(photos.items.size(), 2); // the "photos" list is not read when mediaDetails gave items
    EXPECT_EQ(photos.items[0], photo(u"https://pbs.twimg.com/media/GfA1bC2dE3fG4hI.jpg"_s));
    EXPECT_EQ(photos.items[1], photo(u"https://pbs.twimg.com/media/GfA1bC2dE3fG4hJ.jpg"_s));
    EXPECT_GT(photos.items[0].urls.size(), 1);

    // MP4 variants by bit rate (one written as a string), the playlist left out; an
    // HLS-only video gives its poster; an unknown type gives nothing.
    const auto video = parseXSyndication(parserFixture("x_video.json"));
    EXPECT_EQ(video.title, u"影片"_s);
    const QList<MediaItem> expected{
        {MediaKind::video,
         {videoBase + u"1080x1920/ddd.mp4?tag=12"_s, videoBase + u"720x1280/ccc.mp4?tag=12"_s,
          videoBase + u"480x852/bbb.mp4?tag=12"_s, videoBase + u"320x568/aaa.mp4?tag=12"_s},
         {},
         {}},
        photo(u"https://pbs.twimg.com/amplify_video_thumb/1869876500000000004/img/QrStUv.jpg"_s),
    };
    EXPECT_EQ(video.items, expected);

    const auto gif = parseXSyndication(parserFixture("x_gif.json"));
    EXPECT_EQ(gif.title, std::nullopt); // the text was only the link
    EXPECT_EQ(
        gif.items,
        (QList<MediaItem>{{MediaKind::video, {u"https://video.twimg.com/tweet_video/GfGifAbCdEf.mp4"_s}, {}, {}}}));
}

TEST(XSyndication, PhotosListAndTitleRules)
{
    const auto fromPhotos = parseXSyndication(R"({"photos":[{"url":"https://pbs.twimg.com/media/A.jpg"},
        {"url":"https://pbs.twimg.com/media/B.png"}, {"nourl":1}, 5], "text":"two  photos\n https://t.co/Ab12 "})");
    EXPECT_EQ(fromPhotos.items,
              (QList<MediaItem>{photo(u"https://pbs.twimg.com/media/A.jpg"_s),
                                photo(u"https://pbs.twimg.com/media/B.png"_s)}));
    EXPECT_EQ(fromPhotos.title, u"two photos"_s);

    const std::pair<const char *, std::optional<QString>> titles[] = {
        {R"({"text":"see https://t.co/abc inside"})", u"see https://t.co/abc inside"_s},
        {R"({"text":"other host https://bit.ly/abc"})", u"other host https://bit.ly/abc"_s},
        {R"({"text":"plain http http://t.co/x1"})", u"plain http"_s},
        {R"({"text":12345})", u"12345"_s},
        {R"({})", std::nullopt},
    };
    for (const auto &[json, title] : titles)
        EXPECT_EQ(parseXSyndication(json).title, title) << json;

    // Wrong shapes give fewer items, never a failure.
    const auto malformed = parseXSyndication(parserFixture("x_malformed.json"));
    EXPECT_TRUE(malformed.items.isEmpty());
    EXPECT_EQ(malformed.title, std::nullopt);
}

TEST(XSyndication, FailsOnAnythingButAnObject)
{
    const QString text = u"X 嵌入 API 回傳格式錯誤"_s;
    for (const QByteArray &answer : {QByteArray("[]"), QByteArray("<!DOCTYPE html><html>rate limited</html>"),
                                     QByteArray(""), QByteArray("\"text\""), parserFixture("x_truncated.json")})
        EXPECT_EQ(failureOf(answer), text) << answer.left(40).toStdString();
}
