// The real yt-dlp through the system's runner and its address-checking
// proxy: public names reach the local server (through the test allowance),
// while no literal form, name, redirect or meta refresh ever reaches a
// listener on this machine.
#include "engine/CancelFlag.h"
#include "engine/YtDlpProxy.h"
#include "engine/YtDlpRunner.h"
#include "resolver/CurlSession.h"

#include "support/ConnectionCounter.h"
#include "support/FixtureServer.h"
#include "support/PrintValues.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class YtDlpProxyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        config = std::make_unique<QTemporaryDir>();
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
        // The local server's certificate is its own.
        QDir(config->path()).mkpath(u"yt-dlp"_s);
        QFile file(config->filePath(u"yt-dlp/config"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("--no-check-certificates\n--socket-timeout 5\n--retries 0\n");
        file.close();
        // Made before the proxy's threads start, so the fork is of a one-thread process.
        QProcess ffmpeg;
        ffmpeg.start(u"/usr/bin/ffmpeg"_s,
                     {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=160x120:rate=10"_s, u"-t"_s,
                      u"1"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"ultrafast"_s, config->filePath(u"clip.mp4"_s)});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        server = std::make_unique<FixtureServer>();
        counter = std::make_unique<ConnectionCounter>();
    }
    static void TearDownTestSuite()
    {
        counter.reset();
        server.reset();
        qputenv("XDG_CONFIG_HOME", savedConfig);
        config.reset();
    }
    void SetUp() override
    {
        server->reset();
        server->mapHostsToLoopback({u"inside.example.com:"_s + port() + u":127.0.0.1"_s,
                                    u"inside6.example.com:"_s + port() + u":[::ffff:127.0.0.1]"_s});
    }

    static QString port() { return QString::number(counter->port()); }

    // The runner's outcome: true when yt-dlp saved a file.
    static bool download(const QString &url)
    {
        QTemporaryDir folder;
        YtDlpRequest request;
        request.url = url;
        request.destination = folder.path();
        request.ytDlpPath = u"/usr/bin/yt-dlp"_s;
        CancelFlag cancel;
        YtDlpRunner runner;
        try {
            runner.run(request, cancel, [](const YtEvent &) {});
            return true;
        } catch (...) {
            return false;
        }
    }

    static inline std::unique_ptr<QTemporaryDir> config;
    static inline QByteArray savedConfig;
    static inline std::unique_ptr<FixtureServer> server;
    static inline std::unique_ptr<ConnectionCounter> counter;
};

TEST_F(YtDlpProxyTest, PublicNamesPassThroughTheProxy)
{
    FixtureServer::Response file;
    file.file = config->filePath(u"clip.mp4"_s);
    file.headers = {{u"Content-Type"_s, u"video/mp4"_s}};
    server->route(u"media.example.com"_s, u"/clip.mp4"_s, file);

    for (const QString &url : {u"http://media.example.com/clip.mp4"_s, u"https://media.example.com/clip.mp4"_s})
        EXPECT_TRUE(download(url)) << url.toStdString();
    // A login in the address never reaches the site.
    EXPECT_TRUE(download(u"http://user:secret@media.example.com/clip.mp4"_s));
    const auto seen = server->requestsTo(u"media.example.com"_s);
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.first().scheme, u"http"_s);
    for (const auto &request : seen) {
        EXPECT_EQ(request.header(u"Authorization"_s), std::nullopt);
        EXPECT_EQ(request.header(u"Proxy-Connection"_s), std::nullopt);
    }
}

TEST_F(YtDlpProxyTest, NothingReachesThisMachine)
{
    const QString inside = u"127.0.0.1:"_s + port();
    server->redirect(u"www.example.com"_s, u"/moved"_s, u"http://"_s + inside + u"/clip.mp4"_s);
    server->redirect(u"www.example.com"_s, u"/moved-tls"_s, u"https://"_s + inside + u"/clip.mp4"_s);
    server->routeText(u"www.example.com"_s, u"/refresh"_s,
                      ("<html><head><meta http-equiv=\"refresh\" content=\"0;url=http://" + inside
                       + "/page\"></head><body></body></html>")
                          .toUtf8(),
                      200, {{u"Content-Type"_s, u"text/html"_s}});
    const QStringList links = {
        u"http://"_s + inside + u"/clip.mp4"_s,
        u"https://"_s + inside + u"/clip.mp4"_s,
        u"http://[::ffff:127.0.0.1]:"_s + port() + u"/clip.mp4"_s,
        u"http://[::]:"_s + port() + u"/clip.mp4"_s,
        u"http://[::1]:"_s + port() + u"/clip.mp4"_s,
        u"http://localhost.:"_s + port() + u"/clip.mp4"_s,
        u"http://LocalHost:"_s + port() + u"/clip.mp4"_s,
        u"http://inside.example.com:"_s + port() + u"/clip.mp4"_s,
        u"https://inside6.example.com:"_s + port() + u"/clip.mp4"_s,
        u"http://user:pass@127.0.0.1:"_s + port() + u"/clip.mp4"_s,
        u"http://www.example.com/moved"_s,
        u"https://www.example.com/moved-tls"_s,
        u"http://www.example.com/refresh"_s,
    };
    for (const QString &link : links)
        EXPECT_FALSE(download(link)) << link.toStdString();
    EXPECT_EQ(counter->connections(), 0);
    // The redirects and the refresh were read, so yt-dlp did reach the proxy.
    EXPECT_FALSE(server->requestsTo(u"www.example.com"_s, u"/refresh"_s).isEmpty());
    EXPECT_FALSE(server->requestsTo(u"www.example.com"_s, u"/moved-tls"_s).isEmpty());
}

// The status line the proxy answers to one raw request.
QByteArray answerTo(const QByteArray &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(QUrl(YtDlpProxy::url()).port());
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, got);
    }
    ::close(fd);
    return answer.left(answer.indexOf("\r\n"));
}

TEST_F(YtDlpProxyTest, ProxyAnswersRefusalsItself)
{
    ASSERT_TRUE(YtDlpProxy::url().startsWith(u"http://127.0.0.1:"_s));
    const QByteArray inside = "127.0.0.1:" + port().toLatin1();
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"GET http://" + inside + "/ HTTP/1.1\r\nHost: " + inside + "\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"CONNECT " + inside + " HTTP/1.1\r\nHost: " + inside + "\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"CONNECT [::1]:" + port().toLatin1() + " HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"GET ftp://www.example.com/ HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"GET /relative HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"nonsense\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto &[request, status] : cases)
        EXPECT_EQ(answerTo(request), status) << request.toStdString();
    EXPECT_EQ(counter->connections(), 0);
}

// Everything the proxy sends back to one raw request, to the end.
QByteArray exchange(const QByteArray &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(QUrl(YtDlpProxy::url()).port());
    // A relay that stalls fails the test instead of hanging it.
    const timeval ceiling{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &ceiling, sizeof ceiling);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        for (ssize_t got; (got = ::recv(fd, buffer.data(), size_t(buffer.size()), 0)) > 0;)
            answer.append(buffer.constData(), got);
    }
    ::close(fd);
    return answer;
}

// A download several times the relay's pipe arrives byte for byte, both as an
// absolute-address request and through a tunnel (with the request sent in the
// same packet as the CONNECT).
TEST_F(YtDlpProxyTest, LargeAnswersArriveWhole)
{
    QByteArray content(5 * 1024 * 1024 + 12345, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &byte : content) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    QFile file(config->filePath(u"large.bin"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    FixtureServer::Response response;
    response.file = file.fileName();
    server->route(u"media.example.com"_s, u"/large.bin"_s, response);

    const QByteArray get = "GET /large.bin HTTP/1.1\r\nHost: media.example.com\r\nConnection: close\r\n\r\n";
    const std::pair<const char *, QByteArray> cases[] = {
        {"absolute address", "GET http://media.example.com/large.bin HTTP/1.1\r\nHost: media.example.com\r\n\r\n"},
        {"tunnel", "CONNECT media.example.com:80 HTTP/1.1\r\nHost: media.example.com:80\r\n\r\n" + get},
    };
    for (const auto &[name, request] : cases) {
        QByteArray answer = exchange(request);
        if (answer.startsWith("HTTP/1.1 200 Connection established\r\n\r\n"))
            answer.remove(0, qsizetype(qstrlen("HTTP/1.1 200 Connection established\r\n\r\n")));
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << name;
        const qsizetype body = answer.indexOf("\r\n\r\n");
        ASSERT_GE(body, 0) << name;
        EXPECT_EQ(answer.size() - body - 4, content.size()) << name;
        EXPECT_TRUE(answer.mid(body + 4) == content) << name;
    }
    EXPECT_EQ(server->requestsTo(u"media.example.com"_s, u"/large.bin"_s).size(), 2);
}

} // namespace
