// The Vimeo player reader against the local server, with the real
// /usr/bin/curl as its fallback fetcher (trusting the test certificate).
#include "resolver_testing.h"

#include "resolver/VimeoPlayer.h"

#include "support/ConnectionCounter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString root = u"https://vimeo.com/"_qs;

QByteArray playerPage(const QStringList &streams, const QString &title = u"Night Ride"_qs)
{
    QString cdns;
    for (qsizetype i = 0; i < streams.size(); ++i)
        cdns += (i ? u","_qs : QString()) + u"\"cdn%1\":{\"url\":\""_qs.arg(i) + streams[i] + u"\"}"_qs;
    return (u"<html><script>window.playerConfig = {\"video\":{\"title\":\""_qs + title
            + u"\"},\"request\":{\"files\":{\"hls\":{\"default_cdn\":\"cdn0\",\"cdns\":{"_qs + cdns
            + u"}}}}}; window.other = {};</script></html>"_qs)
        .toUtf8();
}

bool fromCurl(const FixtureServer::Request &r) { return !r.header(u"Accept-Encoding"_qs); }

class VimeoTest : public ResolverServerTest
{
protected:
    // The curl program sends no Accept-Encoding; the reader's own client does.
    static void routeForCurl(const QString &host, const QString &path, const QByteArray &body, int status = 200)
    {
        FixtureServer::Response r;
        r.status = status;
        r.body = body;
        server->route(host, path, r, {}, {u"Accept-Encoding"_qs});
    }
    static QList<FixtureServer::Request> playerRequests() { return server->requestsTo(u"player.vimeo.com"_qs); }
};

TEST_F(VimeoTest, PrivateLinkReadsThePlayerWithItsHash)
{
    const QString link = u"https://vimeo.com/123456789/abcdef0123"_qs;
    const QString player = u"https://player.vimeo.com/video/123456789?h=abcdef0123"_qs;
    const QStringList streams{u"https://a.vimeocdn.com/1/master.m3u8"_qs, u"https://b.vimeocdn.com/1/master.m3u8"_qs,
                              u"https://c.vimeocdn.com/1/master.m3u8"_qs, u"https://d.vimeocdn.com/1/master.m3u8"_qs};
    text(u"player.vimeo.com"_qs, u"/video/123456789?h=abcdef0123"_qs, playerPage(streams));

    const auto jobs = resolve(link, DownloadIntent::video);
    EXPECT_EQ(jobs, (QList{ResolvedDownload{.title = u"Night Ride"_qs,
                                           .site = Site::vimeo,
                                           .kind = MediaKind::video,
                                           .headers = {{u"Referer"_qs, root}},
                                           .ytDlpURL = streams[0],
                                           .filenameHint = u"Night Ride"_qs,
                                           .preferYtDlp = true,
                                           .ytDlpFallbacks = {streams[1], streams[2], player, link, player}}}));
    const auto seen = playerRequests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].header(u"User-Agent"_qs), QString::fromLatin1(VimeoPlayer::safariUserAgent));
    EXPECT_EQ(seen[0].header(u"Referer"_qs), root);
    EXPECT_EQ(seen[0].header(u"Sec-Fetch-Dest"_qs), u"iframe"_qs);
    EXPECT_EQ(seen[0].header(u"Cookie"_qs), std::nullopt);
    EXPECT_TRUE(server->requestsTo(u"vimeo.com"_qs).isEmpty());
}

TEST_F(VimeoTest, CurlFetchesWhenTheSessionGetsNoPlayer)
{
    const QString link = u"https://vimeo.com/555666777?h=00ff00ff00"_qs;
    const QString stream = u"https://a.vimeocdn.com/2/master.m3u8"_qs;
    text(u"player.vimeo.com"_qs, u"/video/555666777"_qs, "blocked", 403);
    routeForCurl(u"player.vimeo.com"_qs, u"/video/555666777"_qs, playerPage({stream}, u"By curl"_qs));

    const auto jobs = resolve(link, DownloadIntent::post);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].ytDlpURL, stream);
    EXPECT_EQ(jobs[0].title, u"By curl"_qs);
    const auto seen = playerRequests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_FALSE(fromCurl(seen[0]));
    EXPECT_TRUE(fromCurl(seen[1]));
    EXPECT_EQ(seen[1].target, u"/video/555666777?h=00ff00ff00"_qs);
    EXPECT_EQ(seen[1].header(u"User-Agent"_qs), QString::fromLatin1(VimeoPlayer::safariUserAgent));
    EXPECT_EQ(seen[1].header(u"Referer"_qs), root);
    EXPECT_EQ(seen[1].header(u"Sec-Fetch-Site"_qs), u"same-site"_qs);
}

TEST_F(VimeoTest, PlayerWithoutConfigFallsBackToThePlainJob)
{
    // 200 without "playerConfig": curl is asked, brings nothing better, and the first page is parsed.
    const QString link = u"https://vimeo.com/222333444/0a23456789"_qs;
    text(u"player.vimeo.com"_qs, u"/video/222333444"_qs, "<html>no config</html>");
    EXPECT_EQ(resolve(link, DownloadIntent::video), QList{Resolver::video(link, Site::vimeo)});
    EXPECT_EQ(playerRequests().size(), 2);
    EXPECT_TRUE(server->requestsTo(u"vimeo.com"_qs).isEmpty());
}

TEST_F(VimeoTest, MissingHashIsLookedUpOnTheVideoPage)
{
    const QString link = u"https://vimeo.com/987654321"_qs;
    const QString stream = u"https://a.vimeocdn.com/3/master.m3u8"_qs;
    text(u"player.vimeo.com"_qs, u"/video/987654321"_qs, "private", 403);
    text(u"player.vimeo.com"_qs, u"/video/987654321?h=a1b2c3d4e5"_qs, playerPage({stream}));
    text(u"vimeo.com"_qs, u"/987654321"_qs, "<html>Verify to continue</html>");
    routeForCurl(u"vimeo.com"_qs, u"/987654321"_qs,
                 "<a href=\"https://player.vimeo.com/video/987654321?badge=0&amp;h=a1b2c3d4e5\">");

    const auto jobs = resolve(link, DownloadIntent::video);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].ytDlpURL, stream);
    EXPECT_EQ(jobs[0].ytDlpFallbacks,
              QStringList({u"https://player.vimeo.com/video/987654321?h=a1b2c3d4e5"_qs, link,
                           u"https://player.vimeo.com/video/987654321"_qs}));
    const auto pages = server->requestsTo(u"vimeo.com"_qs, u"/987654321"_qs);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(fromCurl(pages[1]));

    // A readable video page without a hash ends the attempt without curl.
    server->reset();
    text(u"player.vimeo.com"_qs, u"/video/987654321"_qs, "private", 403);
    routeForCurl(u"player.vimeo.com"_qs, u"/video/987654321"_qs, "private", 403);
    text(u"vimeo.com"_qs, u"/987654321"_qs, "<html>\"unlisted_hash\": null</html>");
    EXPECT_EQ(resolve(link, DownloadIntent::video), QList{Resolver::video(link, Site::vimeo)});
    EXPECT_EQ(server->requestsTo(u"vimeo.com"_qs, u"/987654321"_qs).size(), 1);

    // The hash may also stand as "unlisted_hash".
    server->reset();
    text(u"player.vimeo.com"_qs, u"/video/987654321"_qs, "private", 403);
    text(u"player.vimeo.com"_qs, u"/video/987654321?h=feedbeef42"_qs, playerPage({stream}));
    text(u"vimeo.com"_qs, u"/987654321"_qs, "{\"unlisted_hash\":\"feedbeef42\"}");
    EXPECT_EQ(resolve(link, DownloadIntent::video).value(0).ytDlpURL, stream);
}

TEST_F(VimeoTest, CurlTrailerGivesTheStatus)
{
    routeForCurl(u"player.vimeo.com"_qs, u"/video/404"_qs, "gone\nfor good", 404);
    EXPECT_EQ(VimeoPlayer::fetchCurl(u"https://player.vimeo.com/video/404"_qs, root),
              VimeoPlayer::Page(404, u"gone\nfor good"_qs));
    EXPECT_EQ(VimeoPlayer::fetchSession(u"https://player.vimeo.com/video/404"_qs, root),
              VimeoPlayer::Page(404, u"no fixture route\n"_qs));
    EXPECT_EQ(VimeoPlayer::fetchSession(u"not a url"_qs, root), std::nullopt);
}

TEST_F(VimeoTest, CurlFollowsOnlyCheckedHttpsHops)
{
    ConnectionCounter counter;
    const QString port = QString::number(counter.port());
    const QString hop = u"https://player.vimeo.com/video/hop"_qs;

    // A public https hop is followed by hand.
    server->redirect(u"player.vimeo.com"_qs, u"/video/hop"_qs, u"https://vimeo.com/landed"_qs);
    routeForCurl(u"vimeo.com"_qs, u"/landed"_qs, "here");
    EXPECT_EQ(VimeoPlayer::fetchCurl(hop, root), VimeoPlayer::Page(200, u"here"_qs));

    // A hop to this machine, to plain http or to another scheme is never taken.
    for (const QString &target : {u"https://127.0.0.1:"_qs + port + u"/x"_qs, u"https://[::ffff:127.0.0.1]:"_qs + port + u"/x"_qs,
                                  u"http://vimeo.com/plain"_qs, u"ftp://vimeo.com/file"_qs}) {
        server->reset();
        server->redirect(u"player.vimeo.com"_qs, u"/video/hop"_qs, target);
        EXPECT_EQ(VimeoPlayer::fetchCurl(hop, root), std::nullopt) << target.toStdString();
        EXPECT_EQ(server->requests().size(), 1) << target.toStdString();
    }

    // A name that resolves to this machine is not connected to at all.
    server->mapHostsToLoopback({u"inside.vimeo.com:"_qs + port + u":127.0.0.1"_qs});
    EXPECT_EQ(VimeoPlayer::fetchCurl(u"https://inside.vimeo.com:"_qs + port + u"/"_qs, root), std::nullopt);
    server->mapHostsToLoopback();
    EXPECT_EQ(counter.connections(), 0);
}

TEST_F(VimeoTest, CurlIgnoresProxiesAndCurlrc)
{
    ConnectionCounter counter;
    const QString proxy = u"http://127.0.0.1:"_qs + QString::number(counter.port());
    QTemporaryDir home;
    QFile curlrc(QDir(home.path()).filePath(u".curlrc"_qs));
    ASSERT_TRUE(curlrc.open(QIODevice::WriteOnly));
    curlrc.write(("proxy = \"" + proxy + "\"\nlocation\n").toUtf8());
    curlrc.close();
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(name, proxy.toUtf8());

    routeForCurl(u"player.vimeo.com"_qs, u"/video/direct"_qs, "direct");
    const auto page = VimeoPlayer::fetchCurl(u"https://player.vimeo.com/video/direct"_qs, root);

    qputenv("HOME", savedHome);
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    EXPECT_EQ(page, VimeoPlayer::Page(200, u"direct"_qs));
    EXPECT_EQ(counter.connections(), 0);
}

} // namespace
