#include "sites/SiteParsers.h"

#include "sites/ExtractFailure.h"
#include "sites/RequestAddresses.h"

#include "parser_testing.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

using SiteParsers::parseXpcMedia;
using SiteParsers::xpcCoverCandidates;
using SiteParsers::xpcMeta;

namespace {

QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ExtractFailure &failure) {
        return failure.message();
    }
    return u"(no failure)"_s;
}

QString pageWith(const QString &json)
{
    return u"<html><body><script id=\"__NEXT_DATA__\" type=\"application/json\">"_s + json
        + u"</script></body></html>"_s;
}

QString detailPage(const QString &detail)
{
    return pageWith(u"{\"props\":{\"pageProps\":{\"detail\":"_s + detail + u"}}}"_s);
}

const QString defaultKey = SiteLogic::xpcDefaultAppKey().value_or(QString());

} // namespace

TEST(XpcPage, MetaFromApplicationData)
{
    // The empty fields of the video fall through to the detail; media_id is wider than 64 bits.
    const XpcMeta expected{u"9138765432109876543210"_s, defaultKey, u"城市 夜景短片"_s, u"detail-play-token"_s,
                           u"1734600000"_s};
    EXPECT_EQ(xpcMeta(parserFixtureText("xpc_page.html")), expected);

    const auto own = xpcMeta(detailPage(
        uR"({"title":"t","vid":"d","video":{"vid":"VID1","appKey":"0123456789abcdef0","token":"tok","expiredAt":"2025-01-01"},
            "media_play_token":"other"})"_s));
    EXPECT_EQ(own, (XpcMeta{u"VID1"_s, u"0123456789abcdef0"_s, u"t"_s, u"tok"_s, u"2025-01-01"_s}));

    const auto numeric = xpcMeta(detailPage(uR"({"video":"not an object","media_id":12951234})"_s));
    EXPECT_EQ(numeric, (XpcMeta{u"12951234"_s, defaultKey, {}, {}, {}}));
}

TEST(XpcPage, Failures)
{
    const QString blocked = u"新片場頁面被網站的瀏覽器驗證擋下。請在影片頁面上按下載鈕。"_s;
    const QString noData = u"在新片場頁面找不到影片資料"_s;
    const std::pair<QString, QString> cases[] = {
        {u"<html><title>WAF</title><script>var a=1;</script></html>"_s, blocked},
        {pageWith(u"{\"props\":"_s), blocked},
        {pageWith(u"[1,2]"_s), blocked},
        {parserFixtureText("xpc_page_truncated.html"), blocked},
        {pageWith(u"{\"props\":{\"pageProps\":{}}}"_s), noData},
        {pageWith(u"{\"props\":[]}"_s), noData},
        {parserFixtureText("xpc_page_malformed.html"), noData},
        {detailPage(uR"({"video":{"vid":""},"video_library_id":"","media_id":null,"vid":""})"_s), noData},
    };
    for (const auto &[html, message] : cases)
        EXPECT_EQ(failureOf([&] { xpcMeta(html); }), message) << html.left(80).toStdString();
}

TEST(XpcMedia, FilesTallestFirst)
{
    const XpcMedia expected{
        u"城市夜景短片"_s,
        {{1080, u"https://mod-video.xpccdn.com/1080p.mp4?sign=b"_s},
         {720, u"https://mod-video.xpccdn.com/720p.mp4?sign=a"_s},
         {540, u"https://bak.xpccdn.com/540p.mp4"_s}}, // the 360p entry's own address is private: dropped
        u"https://mod-hls.xpccdn.com/hls/abc/index.m3u8?sign=x"_s,
    };
    EXPECT_EQ(parseXpcMedia(parserFixture("xpc_media.json")), expected);

    const auto ties = parseXpcMedia(R"({"data":{"resource":{"progressive":[{"url":"https://a.example.com/1"},
        {"url":"https://a.example.com/2","height":0},{"url":"https://a.example.com/3","height":-1}]}}})");
    EXPECT_EQ(
        ties,
        (XpcMedia{
            u"新片場"_s,
            {{0, u"https://a.example.com/1"_s}, {0, u"https://a.example.com/2"_s}, {-1, u"https://a.example.com/3"_s}},
            std::nullopt}));
    // Wrong shapes inside the answer are absent values, not failures.
    EXPECT_EQ(parseXpcMedia(parserFixture("xpc_media_malformed.json")), (XpcMedia{u"42"_s, {}, {}}));
}

TEST(XpcMedia, Failures)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"not json", u"新片場 API 回傳格式錯誤"_s},
        {"[]", u"新片場 API 回傳格式錯誤"_s},
        {parserFixture("xpc_media_truncated.json"), u"新片場 API 回傳格式錯誤"_s},
        {R"({"status":1,"message":"參數錯誤","data":{}})", u"新片場 API 錯誤：參數錯誤"_s},
        {R"({"status":"403","data":{}})", u"新片場 API 錯誤：未知錯誤"_s},
        {R"({"status":0,"data":[]})", u"新片場 API 錯誤：未知錯誤"_s},
        {R"({"message":"gone"})", u"新片場 API 錯誤：gone"_s},
    };
    for (const auto &[answer, message] : cases)
        EXPECT_EQ(failureOf([&] { parseXpcMedia(answer); }), message) << answer.toStdString();
}

TEST(XpcCover, PublicCoverKeysWithinSixLevels)
{
    QStringList fixture = xpcCoverCandidates(parserFixtureText("xpc_page.html"));
    fixture.sort();
    EXPECT_EQ(fixture,
              (QStringList{u"https://cs.xinpianchang.com/uploadfile/article/2024/12/19/cover.jpeg"_s,
                           u"https://oss-xpc0.xpccdn.com/user/cover.jpg"_s}));

    // The detail is level 0; the object holding CoverURL is level 6, the one under "g" level 7.
    const QString deep = detailPage(
        uR"({"a":{"b":{"c":{"d":{"e":{"f":{"CoverURL":"https://x.example.com/6.jpg","g":{"cover":"https://x.example.com/7.jpg"}}}}}}}})"_s);
    EXPECT_EQ(xpcCoverCandidates(deep), QStringList{u"https://x.example.com/6.jpg"_s});

    QString list;
    for (int i = 0; i < 11; ++i)
        list += (i ? u","_s : u""_s) + u"{\"cover\":\"https://x.example.com/%1.jpg\"}"_s.arg(i);
    const QStringList ten = xpcCoverCandidates(detailPage(u"{\"items\":["_s + list + u"]}"_s));
    EXPECT_EQ(ten.size(), 10);
    EXPECT_FALSE(ten.contains(u"https://x.example.com/10.jpg"_s));

    EXPECT_EQ(xpcCoverCandidates(
                  detailPage(uR"({"cover":"not an address","coverObj":{"url":"https://x.example.com/u.jpg"}})"_s)),
              QStringList{});
    EXPECT_EQ(xpcCoverCandidates(detailPage(uR"("https://x.example.com/top.jpg")"_s)), QStringList{});
    EXPECT_EQ(xpcCoverCandidates(u"<html>verification</html>"_s), QStringList{});
}

TEST(XpcTexts, FixedMessages)
{
    EXPECT_EQ(SiteParsers::xpcWAFMessage(), u"新片場需要驗證：請先在瀏覽器打開影片滑過驗證後再試"_s);
    EXPECT_EQ(SiteParsers::xpcTokenMessage(), u"新片場播放授權已過期，請重新整理頁面後再試"_s);
}
