#include "engine/YtDlpRequest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

YtDlpRequest request(const QString &url, const std::optional<QString> &fallback = std::nullopt)
{
    YtDlpRequest r;
    r.url = url;
    r.destination = u"/dl"_s;
    r.ytDlpPath = u"/bin/yt-dlp"_s;
    r.fallbackTitle = fallback;
    r.stagingName = u".vrl-X"_s;
    return r;
}

QString templateOf(const QStringList &args) { return args.at(args.indexOf(u"-o"_s) + 1); }

TEST(YtDlpRequest, FixedArgumentsThenOptionalOnesThenTheAddress)
{
    YtDlpRequest r = request(u"https://www.youtube.com/watch?v=abc"_s);
    // The format choice keeps its order among the protocols that go through the proxy.
    const QStringList fixed = {
        u"--no-playlist"_s,
        u"--no-mtime"_s,
        u"--windows-filenames"_s,
        u"--trim-filenames"_s,
        u"180"_s,
        u"-f"_s,
        u"bv*[protocol~='^(https?|m3u8(_native)?|http_dash_segments(_generator)?)$']+ba[protocol~='^(https?|m3u8(_"
        u"native)?|http_dash_segments(_generator)?)$']/b[protocol~='^(https?|m3u8(_native)?|http_dash_segments(_"
        u"generator)?)$']"_s,
        u"-S"_s,
        u"res,fps,vcodec:h264,acodec:m4a"_s,
        u"--merge-output-format"_s,
        u"mp4"_s,
        u"--concurrent-fragments"_s,
        u"8"_s,
        u"--retries"_s,
        u"5"_s,
        u"--fragment-retries"_s,
        u"5"_s,
        u"--newline"_s,
        u"--progress"_s,
        u"--progress-template"_s,
        u"download:VDPROG|%(progress.status)s|%(progress.downloaded_bytes)s|%(progress.total_bytes)s|"
        u"%(progress.total_bytes_estimate)s|%(progress.speed)s|%(progress.eta)s"_s,
        u"--print"_s,
        u"before_dl:VDTITLE|%(title)s"_s,
        u"--print"_s,
        u"before_dl:VDTHUMB|%(thumbnail)s"_s,
        u"--print"_s,
        u"before_dl:VDCODEC|%(vcodec)s|%(height)s"_s,
        u"--print"_s,
        u"after_move:VDFILE|%(filepath)s"_s,
        u"-P"_s,
        u"/dl/.vrl-X"_s,
        u"-o"_s,
        u"%(title).120B [%(id)s].%(ext)s"_s,
        u"--no-warnings"_s};
    ASSERT_EQ(fixed.size(), 34);
    EXPECT_EQ(r.arguments(), fixed + (QStringList{u"--"_s, r.url}));

    r.ffmpegPath = u"/opt/ff/ffmpeg"_s;
    r.cookies = CookieBrowser::chrome;
    r.jsRuntime = u"node:/usr/bin/node"_s;
    r.headers = {{u"Referer"_s, u"https://www.youtube.com/"_s},
                 {u"User-Agent"_s, u"UA"_s},
                 {u"Cookie"_s, u"a=b"_s},
                 {u"cookie"_s, u"c=d"_s},
                 {u"Origin"_s, u"https://www.youtube.com"_s}};
    EXPECT_EQ(r.arguments().mid(34),
              (QStringList{u"--ffmpeg-location"_s, u"/opt/ff/ffmpeg"_s, u"--cookies-from-browser"_s, u"chrome"_s,
                           u"--js-runtimes"_s, u"node:/usr/bin/node"_s, u"--referer"_s, u"https://www.youtube.com/"_s,
                           u"--user-agent"_s, u"UA"_s, u"--add-header"_s, u"Origin:https://www.youtube.com"_s, u"--"_s,
                           r.url}));
}

TEST(YtDlpRequest, LowerCaseHeaderNamesAndAnAddressThatLooksLikeAnOption)
{
    YtDlpRequest r = request(u"--exec=touch /tmp/x"_s);
    r.headers = {{u"referer"_s, u"R"_s}, {u"user-agent"_s, u"U"_s}, {u"X-A"_s, u"1"_s}};
    const QStringList args = r.arguments();
    EXPECT_EQ(args.mid(34),
              (QStringList{u"--referer"_s, u"R"_s, u"--user-agent"_s, u"U"_s, u"--add-header"_s, u"X-A:1"_s, u"--"_s,
                           u"--exec=touch /tmp/x"_s}));
}

TEST(YtDlpRequest, OutputTemplateTakesAMeaningfulNameFromTheAddress)
{
    const struct
    {
        QString url;
        std::optional<QString> fallback;
        QString expected;
    } cases[] = {
        {u"https://www.youtube.com/watch?v=1"_s, std::nullopt, u"%(title).120B [%(id)s].%(ext)s"_s},
        {u"https://cdn.example.com/v/abc123/master.m3u8"_s, std::nullopt, u"%(title).120B [abc123].%(ext)s"_s},
        {u"https://cdn.example.com/v/abc123/chunklist_b1.M3U8"_s, std::nullopt, u"%(title).120B [abc123].%(ext)s"_s},
        {u"https://cdn.example.com/x:clip42/index.mpd"_s, std::nullopt, u"%(title).120B [clip42].%(ext)s"_s},
        {u"https://cdn.example.com/media/video.mp4"_s, std::nullopt, u"%(title).120B [video].%(ext)s"_s},
        {u"https://cdn.example.com/100%25/clip.webm"_s, u"Trailer"_s, u"Trailer [clip].%(ext)s"_s},
        {u"https://cdn.example.com/a%25b.ts"_s, u"master"_s, u"%(title).120B [a%%b].%(ext)s"_s},
        {u"https://cdn.example.com/s.mov"_s, u"50% off/now"_s, u"50%% off-now [s].%(ext)s"_s},
        // The title takes at most 120 bytes, like yt-dlp's own "%(title).120B", cut between characters.
        {u"https://cdn.example.com/s.mp4"_s, QString(90, u'字'), QString(40, u'字') + u" [s].%(ext)s"_s},
        {u"https://cdn.example.com/s.mp4"_s, u"😀"_s.repeated(70), u"😀"_s.repeated(30) + u" [s].%(ext)s"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(templateOf(request(c.url, c.fallback).arguments()), c.expected) << c.url.toStdString();
}

TEST(YtDlpRequest, GenericTitles)
{
    for (const std::optional<QString> &title :
         {std::optional<QString>(), std::optional<QString>(u""_s), std::optional<QString>(u"  "_s),
          std::optional<QString>(u"Master"_s), std::optional<QString>(u"\tvideoplayback "_s),
          std::optional<QString>(u"chunklist_b123"_s)})
        EXPECT_TRUE(YtDlpRequest::isGenericTitle(title)) << title.value_or(u"<none>"_s).toStdString();
    EXPECT_FALSE(YtDlpRequest::isGenericTitle(u"Trailer"_s));
}

TEST(YtDlpRequest, EachRequestStagesInAFolderOfItsOwn)
{
    const YtDlpRequest a;
    const YtDlpRequest b;
    EXPECT_TRUE(a.stagingName.startsWith(u".vrl-"_s));
    EXPECT_EQ(a.stagingName.size(), 5 + 36);
    EXPECT_EQ(a.stagingName, a.stagingName.toUpper().replace(u".VRL-"_s, u".vrl-"_s));
    EXPECT_NE(a.stagingName, b.stagingName);
}

} // namespace
