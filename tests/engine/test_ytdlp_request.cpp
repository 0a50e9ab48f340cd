#include "engine/YtDlpRequest.h"

#include <gtest/gtest.h>

namespace {

YtDlpRequest request(const QString &url, const std::optional<QString> &fallback = std::nullopt)
{
    YtDlpRequest r;
    r.url = url;
    r.destination = u"/dl"_qs;
    r.ytDlpPath = u"/bin/yt-dlp"_qs;
    r.fallbackTitle = fallback;
    r.stagingName = u".vrl-X"_qs;
    return r;
}

QString templateOf(const QStringList &args)
{
    return args.at(args.indexOf(u"-o"_qs) + 1);
}

TEST(YtDlpRequest, FixedArgumentsThenOptionalOnesThenTheAddress)
{
    YtDlpRequest r = request(u"https://www.youtube.com/watch?v=abc"_qs);
    const QStringList fixed = {
        u"--no-playlist"_qs, u"--no-mtime"_qs, u"--windows-filenames"_qs, u"--trim-filenames"_qs, u"180"_qs,
        u"-f"_qs, u"bv*+ba/b"_qs, u"-S"_qs, u"res,fps,vcodec:h264,acodec:m4a"_qs, u"--merge-output-format"_qs,
        u"mp4"_qs, u"--concurrent-fragments"_qs, u"8"_qs, u"--retries"_qs, u"5"_qs, u"--fragment-retries"_qs,
        u"5"_qs, u"--newline"_qs, u"--progress"_qs, u"--progress-template"_qs,
        u"download:VDPROG|%(progress.status)s|%(progress.downloaded_bytes)s|%(progress.total_bytes)s|"
        u"%(progress.total_bytes_estimate)s|%(progress.speed)s|%(progress.eta)s"_qs,
        u"--print"_qs, u"before_dl:VDTITLE|%(title)s"_qs, u"--print"_qs, u"before_dl:VDTHUMB|%(thumbnail)s"_qs,
        u"--print"_qs, u"before_dl:VDCODEC|%(vcodec)s|%(height)s"_qs, u"--print"_qs,
        u"after_move:VDFILE|%(filepath)s"_qs, u"-P"_qs, u"/dl/.vrl-X"_qs, u"-o"_qs,
        u"%(title).120B [%(id)s].%(ext)s"_qs, u"--no-warnings"_qs};
    ASSERT_EQ(fixed.size(), 34);
    EXPECT_EQ(r.arguments(), fixed + (QStringList{u"--"_qs, r.url}));

    r.ffmpegPath = u"/opt/ff/ffmpeg"_qs;
    r.cookies = CookieBrowser::chrome;
    r.jsRuntime = u"node:/usr/bin/node"_qs;
    r.headers = {{u"Referer"_qs, u"https://www.youtube.com/"_qs},
                 {u"User-Agent"_qs, u"UA"_qs},
                 {u"Cookie"_qs, u"a=b"_qs},
                 {u"cookie"_qs, u"c=d"_qs},
                 {u"Origin"_qs, u"https://www.youtube.com"_qs}};
    EXPECT_EQ(r.arguments().mid(34),
              (QStringList{u"--ffmpeg-location"_qs, u"/opt/ff/ffmpeg"_qs, u"--cookies-from-browser"_qs,
                           u"chrome"_qs, u"--js-runtimes"_qs, u"node:/usr/bin/node"_qs, u"--referer"_qs,
                           u"https://www.youtube.com/"_qs, u"--user-agent"_qs, u"UA"_qs, u"--add-header"_qs,
                           u"Origin:https://www.youtube.com"_qs, u"--"_qs, r.url}));
}

TEST(YtDlpRequest, LowerCaseHeaderNamesAndAnAddressThatLooksLikeAnOption)
{
    YtDlpRequest r = request(u"--exec=touch /tmp/x"_qs);
    r.headers = {{u"referer"_qs, u"R"_qs}, {u"user-agent"_qs, u"U"_qs}, {u"X-A"_qs, u"1"_qs}};
    const QStringList args = r.arguments();
    EXPECT_EQ(args.mid(34), (QStringList{u"--referer"_qs, u"R"_qs, u"--user-agent"_qs, u"U"_qs, u"--add-header"_qs,
                                         u"X-A:1"_qs, u"--"_qs, u"--exec=touch /tmp/x"_qs}));
}

TEST(YtDlpRequest, OutputTemplateTakesAMeaningfulNameFromTheAddress)
{
    const struct
    {
        QString url;
        std::optional<QString> fallback;
        QString expected;
    } cases[] = {
        {u"https://www.youtube.com/watch?v=1"_qs, std::nullopt, u"%(title).120B [%(id)s].%(ext)s"_qs},
        {u"https://cdn.example.com/v/abc123/master.m3u8"_qs, std::nullopt, u"%(title).120B [abc123].%(ext)s"_qs},
        {u"https://cdn.example.com/v/abc123/chunklist_b1.M3U8"_qs, std::nullopt,
         u"%(title).120B [abc123].%(ext)s"_qs},
        {u"https://cdn.example.com/x:clip42/index.mpd"_qs, std::nullopt, u"%(title).120B [clip42].%(ext)s"_qs},
        {u"https://cdn.example.com/media/video.mp4"_qs, std::nullopt, u"%(title).120B [video].%(ext)s"_qs},
        {u"https://cdn.example.com/100%25/clip.webm"_qs, u"Trailer"_qs, u"Trailer [clip].%(ext)s"_qs},
        {u"https://cdn.example.com/a%25b.ts"_qs, u"master"_qs, u"%(title).120B [a%%b].%(ext)s"_qs},
        {u"https://cdn.example.com/s.mov"_qs, u"50% off/now"_qs, u"50%% off-now [s].%(ext)s"_qs},
        // The title takes at most 120 bytes, like yt-dlp's own "%(title).120B", cut between characters.
        {u"https://cdn.example.com/s.mp4"_qs, QString(90, u'字'), QString(40, u'字') + u" [s].%(ext)s"_qs},
        {u"https://cdn.example.com/s.mp4"_qs, u"😀"_qs.repeated(70), u"😀"_qs.repeated(30) + u" [s].%(ext)s"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(templateOf(request(c.url, c.fallback).arguments()), c.expected) << c.url.toStdString();
}

TEST(YtDlpRequest, GenericTitles)
{
    for (const std::optional<QString> &title : {std::optional<QString>(), std::optional<QString>(u""_qs),
                                                std::optional<QString>(u"  "_qs), std::optional<QString>(u"Master"_qs),
                                                std::optional<QString>(u"\tvideoplayback "_qs),
                                                std::optional<QString>(u"chunklist_b123"_qs)})
        EXPECT_TRUE(YtDlpRequest::isGenericTitle(title)) << title.value_or(u"<none>"_qs).toStdString();
    EXPECT_FALSE(YtDlpRequest::isGenericTitle(u"Trailer"_qs));
}

TEST(YtDlpRequest, EachRequestStagesInAFolderOfItsOwn)
{
    const YtDlpRequest a;
    const YtDlpRequest b;
    EXPECT_TRUE(a.stagingName.startsWith(u".vrl-"_qs));
    EXPECT_EQ(a.stagingName.size(), 5 + 36);
    EXPECT_EQ(a.stagingName, a.stagingName.toUpper().replace(u".VRL-"_qs, u".vrl-"_qs));
    EXPECT_NE(a.stagingName, b.stagingName);
}

} // namespace
