// The Vimeo player reader against the local server, with the real
// /usr/bin/curl as its fallback fetcher (trusting the test certificate).
#include "resolver_testing.h"

#include "resolver/VimeoPlayer.h"

#include "support/ConnectionCounter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

const QString root = u"https://vimeo.com/"_s;

QByteArray playerPage(const QStringList &streams, const QString &title = u"Night Ride"_s)
{
    QString cdns;
    for (qsizetype i = 0; i < streams.size(); ++i)
        cdns += (i ? u","_s : QString()) + u"\"cdn%1\":{\"url\":\""_s.arg(i) + streams[i] + u"\"}"_s;
    return (u"<html><script>window.playerConfig = {\"video\":{\"title\":\""_s + title
            + u"\"},\"request\":{\"files\":{\"hls\":{\"default_cdn\":\"cdn0\",\"cdns\":{"_s + cdns
            + u"}}}}}; window.other = {};</script></html>"_s)
        .toUtf8();
}

bool fromCurl(const FixtureServer::Request &r) { return !r.header(u"Accept-Encoding"_s); }

class VimeoTest : public ResolverServerTest
{
protected:
    // The curl program sends no Accept-Encoding; the reader's own client does.
    static void routeForCurl(const QString &host, const QString &path, const QByteArray &body, int status = 200)
    {
        FixtureServer::Response r;
        r.status = status;
        r.body = body;
        server->route(host, path, r, {}, {u"Accept-Encoding"_s});
    }
    static QList<FixtureServer::Request> playerRequests() { return server->requestsTo(u"player.vimeo.com"_s); }
};

TEST_F(VimeoTest, PrivateLinkReadsThePlayerWithItsHash)
{
    const QString link = u"https://vimeo.com/123456789/abcdef0123"_s;
    const QString player = u"https://player.vimeo.com/video/123456789?h=abcdef0123"_s;
    const QStringList streams{u"https://a.vimeocdn.com/1/master.m3u8"_s, u"https://b.vimeocdn.com/1/master.m3u8"_s,
                              u"https://c.vimeocdn.com/1/master.m3u8"_s, u"https://d.vimeocdn.com/1/master.m3u8"_s};
    text(u"player.vimeo.com"_s, u"/video/123456789?h=abcdef0123"_s, playerPage(streams));

    const auto jobs = resolve(link, DownloadIntent::video);
    EXPECT_EQ(jobs,
              (QList{ResolvedDownload{.title = u"Night Ride"_s,
                                      .site = Site::vimeo,
                                      .kind = MediaKind::video,
                                      .headers = {{u"Referer"_s, root}},
                                      .ytDlpURL = streams[0],
                                      .filenameHint = u"Night Ride"_s,
                                      .preferYtDlp = true,
                                      .ytDlpFallbacks = {streams[1], streams[2], player, link, player}}}));
    const auto seen = playerRequests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].header(u"User-Agent"_s), QString::fromLatin1(VimeoPlayer::safariUserAgent));
    EXPECT_EQ(seen[0].header(u"Referer"_s), root);
    EXPECT_EQ(seen[0].header(u"Sec-Fetch-Dest"_s), u"iframe"_s);
    EXPECT_EQ(seen[0].header(u"Cookie"_s), std::nullopt);
    EXPECT_TRUE(server->requestsTo(u"vimeo.com"_s).isEmpty());
}

TEST_F(VimeoTest, CurlFetchesWhenTheSessionGetsNoPlayer)
{
    const QString link = u"https://vimeo.com/555666777?h=00ff00ff00"_s;
    const QString stream = u"https://a.vimeocdn.com/2/master.m3u8"_s;
    text(u"player.vimeo.com"_s, u"/video/555666777"_s, "blocked", 403);
    routeForCurl(u"player.vimeo.com"_s, u"/video/555666777"_s, playerPage({stream}, u"By curl"_s));

    const auto jobs = resolve(link, DownloadIntent::post);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].ytDlpURL, stream);
    EXPECT_EQ(jobs[0].title, u"By curl"_s);
    const auto seen = playerRequests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_FALSE(fromCurl(seen[0]));
    EXPECT_TRUE(fromCurl(seen[1]));
    EXPECT_EQ(seen[1].target, u"/video/555666777?h=00ff00ff00"_s);
    EXPECT_EQ(seen[1].header(u"User-Agent"_s), QString::fromLatin1(VimeoPlayer::safariUserAgent));
    EXPECT_EQ(seen[1].header(u"Referer"_s), root);
    EXPECT_EQ(seen[1].header(u"Sec-Fetch-Site"_s), u"same-site"_s);
}

TEST_F(VimeoTest, PlayerWithoutConfigFallsBackToThePlainJob)
{
    // 200 without "playerConfig": curl is asked, brings nothing better, and the first page is parsed.
    const QString link = u"https://vimeo.com/222333444/0a23456789"_s;
    text(u"player.vimeo.com"_s, u"/video/222333444"_s, "<html>no config</html>");
    EXPECT_EQ(resolve(link, DownloadIntent::video), QList{Resolver::video(link, Site::vimeo)});
    EXPECT_EQ(playerRequests().size(), 2);
    EXPECT_TRUE(server->requestsTo(u"vimeo.com"_s).isEmpty());
}

TEST_F(VimeoTest, MissingHashIsLookedUpOnTheVideoPage)
{
    const QString link = u"https://vimeo.com/987654321"_s;
    const QString stream = u"https://a.vimeocdn.com/3/master.m3u8"_s;
    text(u"player.vimeo.com"_s, u"/video/987654321"_s, "private", 403);
    text(u"player.vimeo.com"_s, u"/video/987654321?h=a1b2c3d4e5"_s, playerPage({stream}));
    text(u"vimeo.com"_s, u"/987654321"_s, "<html>Verify to continue</html>");
    routeForCurl(u"vimeo.com"_s, u"/987654321"_s,
                 "<a href=\"https://player.vimeo.com/video/987654321?badge=0&amp;h=a1b2c3d4e5\">");

    const auto jobs = resolve(link, DownloadIntent::video);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].ytDlpURL, stream);
    EXPECT_EQ(jobs[0].ytDlpFallbacks,
              QStringList({u"https://player.vimeo.com/video/987654321?h=a1b2c3d4e5"_s, link,
                           u"https://player.vimeo.com/video/987654321"_s}));
    const auto pages = server->requestsTo(u"vimeo.com"_s, u"/987654321"_s);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(fromCurl(pages[1]));

    // A readable video page without a hash ends the attempt without curl.
    server->reset();
    text(u"player.vimeo.com"_s, u"/video/987654321"_s, "private", 403);
    routeForCurl(u"player.vimeo.com"_s, u"/video/987654321"_s, "private", 403);
    text(u"vimeo.com"_s, u"/987654321"_s, "<html>\"unlisted_hash\": null</html>");
    EXPECT_EQ(resolve(link, DownloadIntent::video), QList{Resolver::video(link, Site::vimeo)});
    EXPECT_EQ(server->requestsTo(u"vimeo.com"_s, u"/987654321"_s).size(), 1);

    // The hash may also stand as "unlisted_hash".
    server->reset();
    text(u"player.vimeo.com"_s, u"/video/987654321"_s, "private", 403);
    text(u"player.vimeo.com"_s, u"/video/987654321?h=feedbeef42"_s, playerPage({stream}));
    text(u"vimeo.com"_s, u"/987654321"_s, "{\"unlisted_hash\":\"feedbeef42\"}");
    EXPECT_EQ(resolve(link, DownloadIntent::video).value(0).ytDlpURL, stream);
}

TEST_F(VimeoTest, CurlTrailerGivesTheStatus)
{
    routeForCurl(u"player.vimeo.com"_s, u"/video/404"_s, "gone\nfor good", 404);
    EXPECT_EQ(VimeoPlayer::fetchCurl(u"https://player.vimeo.com/video/404"_s, root),
              VimeoPlayer::Page(404, u"gone\nfor good"_s));
    EXPECT_EQ(VimeoPlayer::fetchSession(u"https://player.vimeo.com/video/404"_s, root),
              VimeoPlayer::Page(404, u"no fixture route\n"_s));
    EXPECT_EQ(VimeoPlayer::fetchSession(u"not a url"_s, root), std::nullopt);
}

TEST_F(VimeoTest, CurlFollowsOnlyCheckedHttpsHops)
{
    ConnectionCounter counter;
    const QString port = QString::number(counter.port());
    const QString hop = u"https://player.vimeo.com/video/hop"_s;

    // A public https hop is followed by hand.
    server->redirect(u"player.vimeo.com"_s, u"/video/hop"_s, u"https://vimeo.com/landed"_s);
    routeForCurl(u"vimeo.com"_s, u"/landed"_s, "here");
    EXPECT_EQ(VimeoPlayer::fetchCurl(hop, root), VimeoPlayer::Page(200, u"here"_s));

    // A hop to this machine, to plain http or to another scheme is never taken.
    for (const QString &target :
         {u"https://127.0.0.1:"_s + port + u"/x"_s, u"https://[::ffff:127.0.0.1]:"_s + port + u"/x"_s,
          u"http://vimeo.com/plain"_s, u"ftp://vimeo.com/file"_s}) {
        server->reset();
        server->redirect(u"player.vimeo.com"_s, u"/video/hop"_s, target);
        EXPECT_EQ(VimeoPlayer::fetchCurl(hop, root), std::nullopt) << target.toStdString();
        EXPECT_EQ(server->requests().size(), 1) << target.toStdString();
    }

    // A name that resolves to this machine is not connected to at all.
    server->mapHostsToLoopback({u"inside.vimeo.com:"_s + port + u":127.0.0.1"_s});
    EXPECT_EQ(VimeoPlayer::fetchCurl(u"https://inside.vimeo.com:"_s + port + u"/"_s, root), std::nullopt);
    server->mapHostsToLoopback();
    EXPECT_EQ(counter.connections(), 0);
}

TEST_F(VimeoTest, CurlIgnoresProxiesAndCurlrc)
{
    ConnectionCounter counter;
    const QString proxy = u"http://127.0.0.1:"_s + QString::number(counter.port());
    QTemporaryDir home;
    QFile curlrc(QDir(home.path()).filePath(u".curlrc"_s));
    ASSERT_TRUE(curlrc.open(QIODevice::WriteOnly));
    curlrc.write(("proxy = \"" + proxy + "\"\nlocation\n").toUtf8());
    curlrc.close();
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(name, proxy.toUtf8());

    routeForCurl(u"player.vimeo.com"_s, u"/video/direct"_s, "direct");
    const auto page = VimeoPlayer::fetchCurl(u"https://player.vimeo.com/video/direct"_s, root);

    qputenv("HOME", savedHome);
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    EXPECT_EQ(page, VimeoPlayer::Page(200, u"direct"_s));
    EXPECT_EQ(counter.connections(), 0);
}

TEST_F(VimeoTest, AVideoInACollectionReadsItsOwnPlayer)
{
    const QStringList streams{u"https://a.vimeocdn.com/2/master.m3u8"_s};
    // The collection's number is another video's: its player must not be read.
    text(u"player.vimeo.com"_s, u"/video/3253534"_s, playerPage({u"https://a.vimeocdn.com/wrong/master.m3u8"_s}));
    text(u"player.vimeo.com"_s, u"/video/119195465"_s, playerPage(streams, u"In the showcase"_s));
    const QString link = u"https://vimeo.com/showcase/3253534/video/119195465"_s;
    const auto jobs = resolve(link, DownloadIntent::video);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].ytDlpURL, streams[0]);
    EXPECT_EQ(jobs[0].title, u"In the showcase"_s);
    EXPECT_EQ(server->requestsTo(u"player.vimeo.com"_s, u"/video/3253534"_s).size(), 0);

    // A showcase page alone names no video: yt-dlp gets it unchanged, nothing is fetched.
    server->clearRequests();
    const QString showcase = u"https://vimeo.com/showcase/3253534"_s;
    EXPECT_EQ(resolve(showcase, DownloadIntent::video), QList{Resolver::video(showcase, Site::vimeo)});
    EXPECT_TRUE(Resolver::video(showcase, Site::vimeo).ytDlpFallbacks.isEmpty());
    EXPECT_TRUE(server->requests().isEmpty());
}

} // namespace
